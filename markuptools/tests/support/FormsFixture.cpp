/*
 * Builds form schemas in memory and puts them where the Forms page tests expect them: the library
 * file goes out through a store's exporter, and the registered ids go into the registry. The two
 * writes are independent, so a test that needs a form both on file and registered calls both
 * helpers.
 */
#include "markuptools/tests/support/FormsFixture.h"

#include "plugin/Settings.h"
#include "plugin/notification/CollaborationStore.h"
#include "toolkit/RegistrySettings.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace markuptools_test {

using vantorel::toolkit::String;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaField;

// The field comes from new and is returned raw; siteForm passes its fields straight to addField
// and keeps no pointer.
TwxSchemaField* makeFormField(const char* name, const char* displayName, int control, const char* values,
                              bool multiple) {
    return new TwxSchemaField(String(values), String(name), String(displayName), TwxSchemaField::kString, control,
                              multiple, false, false, 0, String());
}

TwxSchema siteForm(const char* id, const char* name) {
    // The id is given without its "#": "site" makes the schema "#site".
    TwxSchema form(String("#") + id);
    form.name = String(name);
    form.addField(makeFormField("name", "Name", TwxSchemaField::kEntry));
    // The quotes keep the comma inside the second value, so this is a list of three values, not
    // four.
    form.addField(makeFormField("kinds", "Kinds", TwxSchemaField::kListBox, "a,\"b,c\",d", true));
    form.addField(makeFormField("done", "Done", TwxSchemaField::kCheckBox));
    form.addField(makeFormField("mode", "Mode", TwxSchemaField::kRadioButtons, "x,y"));
    auto* group = new TwxSchema(String("#details"));
    group->name = String("Details & more");
    group->addField(makeFormField("note", "Note", TwxSchemaField::kEntry));
    form.setGroup(group);
    return form;
}

void writeFormsLibrary(const std::vector<TwxSchema>& forms) {
    vantorel::twx::TwxStore store;
    for (const TwxSchema& form : forms)
        store.addSchema(form, false);
    const std::string path = plotwise::notification::collaborationStorePath().toStdString();
    // Makes the whole chain of missing parents and accepts one that exists, so repeated calls
    // work.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    store.exportWith(vantorel::twx::TwxExporter::Opts::forTarget("twx", String(path.c_str()),
                                                                 vantorel::toolkit::Path(path.c_str())));
}

void registerLibraryForms(const std::string& list) {
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(vantorel::toolkit::writeRegistryString(String(list.c_str()), vantorel::plugin::kFormsListKey,
                                                       "FormsList"));
}

} // namespace markuptools_test
