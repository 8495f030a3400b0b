// The Forms page without a window: the page built from a markup's form
// records with the installed template, read back into the records as the
// browser's "GetResults" returns it (the page's own XHTML serves as that
// text here), the library's forms, and forms renamed apart in the library.
#include "markuptools/editor/EditorForms.h"

#include "markuptools/editor/FormPage.h"
#include "markuptools/tests/support/FormsFixture.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
namespace mt = vantorel::markuptools;
namespace mt_test = markuptools_test;
using mt::FormPage;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;
using vantorel::twx::Twixie;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaData;
using vantorel::twx::TwxSchemaField;
using vantorel::twx::TwxStore;

std::string recordValue(const TwxSchemaData& record, const char* field, const char* group = "") {
    String value;
    record.getValueOr(String(group), String(field), value);
    return value.toStdString();
}

void collectPageElements(const TiXmlNode* node, const char* tag, std::vector<const TiXmlElement*>& found) {
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == tag)
            found.push_back(child);
        collectPageElements(child, tag, found);
    }
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A store with the site form and one markup holding a filled-in record.
class EditorFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_.addSchema(mt_test::siteForm(), false);
        markup_.reset(Twixie::create(&store_, true));
        record_ = markup_->addSchemaData(String("site"));
        ASSERT_TRUE(record_->setValue({0, String("Alpha")}, String("name")));
        ASSERT_TRUE(record_->setValue({0, String("a,\"b,c\"")}, String("kinds")));
        ASSERT_TRUE(record_->setValue({0, String("1")}, String("done")));
        ASSERT_TRUE(record_->setValue({0, String("y")}, String("mode")));
        ASSERT_TRUE(record_->setGroupValue(String("details"), String("note"), {0, String("N1")}));
    }

    std::string page() { return mt::buildFormPageHtml(*markup_).toStdString(); }
    std::string id() { return mt::recordIdText(*record_).toStdString(); }

    TwxStore store_;
    std::unique_ptr<Twixie> markup_;
    TwxSchemaData* record_ = nullptr;
};

} // namespace

// One section titled with the form's name (apostrophe as "&#39;"), rows for
// the text and the list only, the list's quoted value chosen as one, the
// group under its name with the value kept under its id; read back as it
// stands, every value is stored the same.
TEST_F(EditorFormsTest, PageShowsTheRecordAndReadsBackUnchanged) {
    const std::string html = page();
    ASSERT_EQ(html.find("support file"), std::string::npos) << "no template below "
                                                            << FormPage::templateFolder().toStdString();
    EXPECT_EQ(html.find("&apos;"), std::string::npos);
    EXPECT_NE(html.find("<h1>Site O&#39;Neil</h1>"), std::string::npos) << html;
    EXPECT_EQ(html.find("Done"), std::string::npos) << "a check box has no row";
    EXPECT_EQ(html.find("Mode"), std::string::npos) << "radio buttons have no row";

    FormPage shown;
    ASSERT_TRUE(shown.parse(String(html)));
    StringVec titles;
    shown.collectSectionTitles(mt::attachedFormIds(*markup_), titles);
    ASSERT_EQ(titles.count(), 1u);
    EXPECT_EQ(titles[0].toStdString(), "Site O'Neil");
    String text;
    ASSERT_TRUE(shown.readTextValue(String(id()), String(), String("name"), text));
    EXPECT_EQ(text.toStdString(), "Alpha");
    ASSERT_TRUE(shown.readTextValue(String(id()), String("Details & more"), String("note"), text));
    EXPECT_EQ(text.toStdString(), "N1");
    StringVec chosen;
    ASSERT_TRUE(shown.readSelectedValues(String(id()), String(), String("kinds"), chosen));
    ASSERT_EQ(chosen.count(), 2u);
    EXPECT_EQ(chosen[0].toStdString(), "a");
    EXPECT_EQ(chosen[1].toStdString(), "b,c");

    ASSERT_TRUE(record_->setValue({0, String("changed")}, String("name")));
    ASSERT_TRUE(record_->setValue({0, String("d")}, String("kinds")));
    mt::readFormResults(*markup_, String(html));
    EXPECT_EQ(recordValue(*record_, "name"), "Alpha");
    EXPECT_EQ(recordValue(*record_, "kinds"), "a,\"b,c\"");
    EXPECT_EQ(recordValue(*record_, "done"), "1");
    EXPECT_EQ(recordValue(*record_, "mode"), "y");
    EXPECT_EQ(recordValue(*record_, "note", "details"), "N1");
}

// Values changed on the page: an emptied input and a missing one store the
// empty text, a group's input lands under the group's id, no chosen option
// stores the empty text.
TEST_F(EditorFormsTest, ChangedPageValuesAreStored) {
    std::string html = page();
    html = replacedOnce(html, "value=\"Alpha\"", "value=\"\"");
    html = replacedOnce(html, "value=\"N1\"", "value=\"N2 &amp; &lt;x&gt;\"");
    html = replacedOnce(html, "value=\"a\" selected=\"selected\"", "value=\"a\"");
    html = replacedOnce(html, "value=\"b,c\" selected=\"selected\"", "value=\"b,c\"");
    mt::readFormResults(*markup_, String(html));
    EXPECT_EQ(recordValue(*record_, "name"), "");
    EXPECT_EQ(recordValue(*record_, "note", "details"), "N2 & <x>");
    EXPECT_EQ(recordValue(*record_, "kinds"), "");

    ASSERT_TRUE(record_->setValue({0, String("Beta")}, String("name")));
    mt::readFormResults(*markup_, String(replacedOnce(page(), "type=\"text\" value=\"Beta\"", "type=\"hidden\"")));
    EXPECT_EQ(recordValue(*record_, "name"), "") << "a text field the page lacks";
}

// Results without the record's section (no page loaded, a page without
// forms, another markup's page) leave every value as it was.
TEST_F(EditorFormsTest, ResultsWithoutTheSectionChangeNothing) {
    FormPage withoutForms;
    const std::string other = replacedOnce(page(), "id=\"" + id() + "\"", "id=\"TWXUUID-other\"");
    const std::string emptyPage = withoutForms.toHtml().toStdString();
    for (const std::string& results : {std::string(), std::string("<html"), emptyPage, other}) {
        mt::readFormResults(*markup_, String(results));
        EXPECT_EQ(recordValue(*record_, "name"), "Alpha") << results;
        EXPECT_EQ(recordValue(*record_, "kinds"), "a,\"b,c\"") << results;
        EXPECT_EQ(recordValue(*record_, "note", "details"), "N1") << results;
    }
}

// Display names are shown once and as text: a stored reference decodes
// once, markup stays text (no element in the label).
TEST_F(EditorFormsTest, DisplayNamesShowAsText) {
    const char* const hostile = "<img src=x onerror=\"document.title='x'\">";
    const struct {
        const char* displayName;
        const char* shown;
    } cases[] = {{hostile, hostile}, {"A &amp; B", "A & B"}, {"5 &lt; 6 &#38; O'Neil", "5 < 6 & O'Neil"}};
    for (const auto& c : cases) {
        TwxStore store;
        TwxSchema form(String("#plain"));
        form.name = String(c.displayName);
        form.addField(mt_test::makeFormField("f", c.displayName, TwxSchemaField::kEntry));
        store.addSchema(form, false);
        std::unique_ptr<Twixie> markup(Twixie::create(&store, true));
        markup->addSchemaData(String("plain"));
        const std::string html = mt::buildFormPageHtml(*markup).toStdString();
        EXPECT_EQ(html.find("<img"), std::string::npos) << html;
        TiXmlDocument document;
        document.Parse(html.c_str());
        ASSERT_FALSE(document.Error()) << html;
        std::vector<const TiXmlElement*> labels;
        collectPageElements(&document, "label", labels);
        ASSERT_EQ(labels.size(), 1u) << html;
        EXPECT_EQ(labels[0]->FirstChildElement(), nullptr) << html;
        ASSERT_NE(labels[0]->GetText(), nullptr);
        EXPECT_EQ(std::string(labels[0]->GetText()), c.shown);
    }
}

// Only user forms show and count as attached: a markup with just its
// built-in records gives a page without sections and no ids.
TEST(EditorFormsBuiltIn, BuiltInRecordsAreNoForms) {
    TwxStore store;
    std::unique_ptr<Twixie> markup(Twixie::create(&store, true));
    markup->setUser(String("someone"));
    ASSERT_GT(markup->schemaData().count(), 0u);
    EXPECT_EQ(mt::attachedFormIds(*markup).count(), 0u);
    const std::string html = mt::buildFormPageHtml(*markup).toStdString();
    EXPECT_EQ(html.find("class=\"zvqPinloreForm "), std::string::npos) << html;
}

namespace {

// A registry and application-data folder of the test's own; no manager.
class EditorFormsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
        vantorel::twx::ensureDefaultConverters();
        vantorel::plugin::ShellServices::instance().clear();
    }
    void TearDown() override {
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
    }

    void registerForms(const char* list) { ASSERT_NO_FATAL_FAILURE(mt_test::registerLibraryForms(list)); }
    // The listed forms as "id:name".
    std::vector<std::string> listed() {
        library_.clear();
        std::vector<const TwxSchema*> forms;
        mt::collectLibraryForms(library_, forms);
        std::vector<std::string> result;
        for (const TwxSchema* form : forms)
            result.push_back(form->id.toStdString() + ":" + form->name.toStdString());
        return result;
    }

    vt::TempFolder folder_{"editor-forms"};
    vt::ScopedEnv env_;
    TwxStore library_;
};

} // namespace

// The registered forms the library holds, stably by name; two of one name
// resolve to the later one.
TEST_F(EditorFormsLibraryTest, RegisteredLibraryFormsSortedByName) {
    registerForms("zeta,beta,gone,alpha,beta2");
    EXPECT_TRUE(listed().empty()) << "no library file";
    mt_test::writeFormsLibrary({mt_test::siteForm("alpha", "Survey"), mt_test::siteForm("beta", "Inspection"),
                                mt_test::siteForm("zeta", "Inspection"), mt_test::siteForm("beta2", "Inspection"),
                                mt_test::siteForm("unlisted", "Audit")});
    EXPECT_EQ(listed(), (std::vector<std::string>{"zeta:Inspection", "beta:Inspection", "beta2:Inspection",
                                                  "alpha:Survey"}));
    std::vector<const TwxSchema*> forms;
    library_.clear();
    mt::collectLibraryForms(library_, forms);
    ASSERT_NE(mt::libraryFormNamed(forms, String("Inspection")), nullptr);
    EXPECT_EQ(mt::libraryFormNamed(forms, String("Inspection"))->id.toStdString(), "beta2");
    EXPECT_EQ(mt::libraryFormNamed(forms, String("Nothing")), nullptr);

    registerForms("");
    EXPECT_TRUE(listed().empty()) << "nothing registered";
    registerForms("alpha");
    std::ofstream(plotwise::notification::collaborationStorePath().toStdString()) << "<Document><broken";
    EXPECT_TRUE(listed().empty()) << "unreadable library";
}

// A document form that the library holds under a renamed id takes that id;
// the working copy's record follows it.
TEST_F(EditorFormsTest, DocumentFormsTakeTheLibrarysRenamedIds) {
    TwxStore library;
    library.addSchema(mt_test::siteForm("site~1"), false);
    library.addSchema(mt_test::siteForm("other"), false);
    std::unique_ptr<Twixie> copy(markup_->clone());
    mt::alignFormIdsWithLibrary(store_, library, *copy);
    EXPECT_FALSE(store_.hasSchema(String("site")));
    EXPECT_TRUE(store_.hasSchema(String("site~1")));
    ASSERT_EQ(copy->schemaData().count(), markup_->schemaData().count());
    const TwxSchemaData* moved = copy->findSchemaDataById(record_->id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->schemaId.toStdString(), "site~1");
    EXPECT_EQ(recordValue(*moved, "name"), "Alpha");
}
