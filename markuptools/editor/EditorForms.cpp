/*
 * Turns the forms attached to a markup into an HTML page, reads the edited page back into the
 * markup's records, and attaches or detaches forms. Writing and reading meet through FormPage: a
 * field is found by its escaped record id, its group's name as heading and its own name, so both
 * directions have to change together. Library forms are passed around as pointers into the store
 * that collectLibraryForms fills, so that store must outlive them. Records whose form cannot be
 * found are skipped when the page is built or read.
 */
#include "markuptools/editor/EditorForms.h"

#include "markuptools/editor/EditorFields.h"
#include "markuptools/editor/FormPage.h"
#include "markuptools/editor/FormsLibrary.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationStore.h"
#include "toolkit/Exception.h"
#include "toolkit/Tokenizer.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"
#include "webkit/QmzClient.h"

#include <algorithm>
#include <string>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;
using twx::TwxSchema;
using twx::TwxSchemaData;
using twx::TwxSchemaField;

namespace {

// Records of these two types belong to the markup itself, so attachedFormIds leaves them out of
// the forms a user can detach.
const char* const kFormsMarkupTypeId = "twx/twixie/1.2";
const char* const kFormsAuthorTypeId = "twx/author/1.0";

// The record's form; null when its store lacks it, so that one broken
// record does not take the whole page with it.
const TwxSchema* formOf(const TwxSchemaData& record) {
    if (!record.store)
        return nullptr;
    try {
        return record.store->getSchema(record.schemaId);
    } catch (const common::Exception&) {
        return nullptr;
    }
}

bool isBuiltInFormName(const String& name) { return name == "Pinlore" || name == "Author"; }

// A stored list value split into its chosen values, as the list's allowed
// values are split: quoted parts keep their commas and lose their quotes.
StringVec chosenValues(const String& value) {
    // The text red,"a,b" gives the two values red and a,b; joinedValues turns them back into the
    // same text.
    StringVec values;
    toolkit::Tokenizer tokens(value);
    String token;
    while (tokens.nextToken(token, true))
        values.add(token);
    return values;
}

// The chosen values as one stored text; a value with a comma goes between
// double quotes so that it reads back as one value.
String joinedValues(const StringVec& values) {
    std::string joined;
    for (uint32_t i = 0; i < values.count(); ++i) {
        if (i > 0)
            joined += ',';
        const std::string value = values[i].toStdString();
        if (value.find(',') != std::string::npos)
            joined += '"' + value + '"';
        else
            joined += value;
    }
    return String(joined);
}

// A null group means a field of the form itself. Group values are kept under the group's id, so a
// group field and a form field may share a name.
void storeFieldValue(TwxSchemaData& record, const TwxSchema* group, const String& fieldName, const String& text) {
    const twx::TwxDataValue value{0, text};
    if (group)
        record.setGroupValue(group->id, fieldName, value);
    else
        record.setValue(value, fieldName);
}

// Asks for the title of this one id; a section that is on the page yields exactly one.
bool formSectionShown(const FormPage& page, const String& idText) {
    StringVec ids;
    ids.add(idText);
    StringVec titles;
    page.collectSectionTitles(ids, titles);
    return titles.count() == 1;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text,
// as "&amp;" contains "&", is not replaced again. The searched text must not be empty, or the loop
// would not end.
std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Building and reading both use this escaped form as the section's key. attachedFormIds returns
// the ids unescaped, and pageFormTitles escapes them itself.
String recordIdText(const TwxSchemaData& record) { return escapeText(record.id.toText()); }

// Adds one section for each record whose form is found and is not built in: first the form's own
// fields, then each group under its heading. The row number is passed by reference and runs on
// through all sections, so no two rows share one.
String buildFormPageHtml(const twx::Twixie& markup) {
    FormPage page;
    int rowNumber = 1;
    for (const TwxSchemaData* record : markup.schemaData()) {
        const TwxSchema* form = formOf(*record);
        if (!form)
            continue;
        const String title = escapeText(form->name);
        if (isBuiltInFormName(title))
            continue;
        const String idText = recordIdText(*record);
        page.addFormSection(idText, title);
        addFormFieldRows(sortedFields(*form), *record, idText, page, rowNumber, nullptr);
        // The groups are copies that live as long as this loop, so the address passed on must not
        // be kept after the call.
        for (const TwxSchema& group : sortedGroups(*form)) {
            page.addGroupHeading(idText, escapeText(group.name));
            addFormFieldRows(sortedFields(group), *record, idText, page, rowNumber, &group);
        }
    }
    // The embedded browser shows "&apos;" literally in HTML.
    return String(replacedAll(page.toHtml().toStdString(), "&apos;", "&#39;"));
}

void addFormFieldRows(const std::vector<TwxSchemaField>& fields, const TwxSchemaData& record, const String& idText,
                      FormPage& page, int& rowNumber, const TwxSchema* group) {
    for (const TwxSchemaField& field : fields) {
        String value;
        if (group)
            record.getValueOr(group->id, field.name, value);
        else
            record.getValue(field.name, value);
        // A display name may hold references already (stored escaped) or
        // markup of someone else's making: it shows once, and as text.
        const String label = escapeText(unescapeText(field.displayName));
        // Check boxes and radio buttons get no row and use up no number: an entry, a check box and
        // a list box take rows 1 and 2.
        switch (field.control) {
        case TwxSchemaField::kCheckBox:
        case TwxSchemaField::kRadioButtons:
            break;
        case TwxSchemaField::kListBox:
        case TwxSchemaField::kComboBox:
            page.addSelectField(idText, field.getNameUtf8(), label, rowNumber++, field.readonly, field.values,
                                field.multiple, chosenValues(value));
            break;
        default:
            page.addTextField(value, idText, field.getNameUtf8(), label, rowNumber++, field.readonly);
            break;
        }
    }
}

void readFormResults(twx::Twixie& markup, const String& results) {
    FormPage page;
    // No page (no browser, or not loaded yet) reads nothing rather than
    // emptying every text field.
    if (!page.parse(results))
        return;
    for (TwxSchemaData* record : markup.schemaData()) {
        // Records whose form id starts with "twx" are not edited through this page and keep their
        // values.
        if (record->schemaId.startsWith("twx"))
            continue;
        const TwxSchema* form = formOf(*record);
        const String idText = recordIdText(*record);
        // A record without a section on the page must be left alone, because reading it would find
        // no text fields and store empty values over the old ones.
        if (!form || !formSectionShown(page, idText))
            continue;
        readFormFieldValues(sortedFields(*form), page, idText, *record, nullptr);
        for (const TwxSchema* group : form->groups())
            readFormFieldValues(sortedFields(*group), page, idText, *record, group);
    }
}

void readFormFieldValues(const std::vector<TwxSchemaField>& fields, const FormPage& results, const String& idText,
                         TwxSchemaData& record, const TwxSchema* group) {
    // The page finds a group's fields under its heading, which shows the
    // group's name; the values live under the group's id.
    const String heading = group ? group->name : String();
    for (const TwxSchemaField& field : fields) {
        String value;
        // The two kinds differ when the page does not report a field: a text entry is stored as
        // empty, while any other control keeps its stored value.
        if (field.control == TwxSchemaField::kEntry) {
            if (!results.readTextValue(idText, heading, field.getNameUtf8(), value))
                value = String();
        } else {
            StringVec chosen;
            if (!results.readSelectedValues(idText, heading, field.getNameUtf8(), chosen))
                continue;
            value = joinedValues(chosen);
        }
        storeFieldValue(record, group, field.name, value);
    }
}

// Fills forms with pointers into library, sorted by name. With no registered forms or a store file
// that does not load, the list stays as it was.
void collectLibraryForms(twx::TwxStore& library, std::vector<const TwxSchema*>& forms) {
    const StringVec registered = plugin::UserPreferences::readFormsList();
    if (registered.count() == 0)
        return;
    const String path = plotwise::notification::collaborationStorePath();
    String error;
    if (!twx::loadStoreFile(path, library, error))
        return;
    library.setSourcePath(path);
    for (uint32_t i = 0; i < registered.count(); ++i) {
        // A registered name that the store does not know is left out.
        if (const TwxSchema* form = library.tableSchema(registered[i]))
            forms.push_back(form);
    }
    std::stable_sort(forms.begin(), forms.end(),
                     [](const TwxSchema* a, const TwxSchema* b) { return a->name.lessThan(b->name); });
}

// The loop runs to the end, so of several forms with the same name the last one wins; null means
// there is none.
const TwxSchema* libraryFormNamed(const std::vector<const TwxSchema*>& forms, const String& name) {
    const TwxSchema* found = nullptr;
    for (const TwxSchema* form : forms) {
        if (form->name == name)
            found = form;
    }
    return found;
}

// The matches are gathered first and the renames done afterwards, so the document's schemas are
// not changed while forEach walks them. The markup goes along in followers, so that each rename is
// given it too.
void alignFormIdsWithLibrary(twx::TwxStore& document, const twx::TwxStore& library, twx::Twixie& markup) {
    std::vector<twx::TwxSchemaMappings::Pair> pairs;
    document.schemas().forEach([&](const String&, const TwxSchema* schema) {
        twx::TwxSchemaMappings::addMatches(*schema, library, pairs);
    });
    twx::TwixieCollection followers(&document, false);
    followers.append(&markup);
    for (const twx::TwxSchemaMappings::Pair& pair : pairs)
        document.renameSchema(pair.targetId, pair.incomingId, &followers);
}

int attachLibraryForms(const std::vector<const TwxSchema*>& chosen, twx::TwxStore& document, twx::Twixie& markup,
                       qmzkit::QmzClient& manager) {
    int attached = 0;
    for (const TwxSchema* form : chosen) {
        // The user's decision is needed only when the document holds a conflicting form; otherwise
        // the right side is not evaluated and replace is false.
        const bool replace = document.hasConflictingSchema(*form) && twx::resolveFormNameConflict(*form);
        // The form goes into the document before the record that names it, so that the record's
        // form can be found there.
        document.addSchema(*form, replace);
        markup.addSchemaData(form->id);
        ++attached;
        // A refused lock changes nothing here: the form is attached anyway.
        if (manager.running())
            manager.lockForm(form->id);
    }
    return attached;
}

// Returns the ids of the records, not of their forms; detachForms looks records up by these same
// texts.
StringVec attachedFormIds(const twx::Twixie& markup) {
    StringVec ids;
    for (const TwxSchemaData* record : markup.schemaData()) {
        if (!(record->schemaId == kFormsMarkupTypeId) && !(record->schemaId == kFormsAuthorTypeId))
            ids.add(record->id.toText());
    }
    return ids;
}

// Gives no titles when the page cannot be parsed.
StringVec pageFormTitles(const String& results, const StringVec& ids) {
    StringVec titles;
    FormPage page;
    if (!page.parse(results))
        return titles;
    StringVec sectionIds;
    for (uint32_t i = 0; i < ids.count(); ++i)
        sectionIds.add(escapeText(ids[i]));
    page.collectSectionTitles(sectionIds, titles);
    return titles;
}

// Returns how many records were removed. An id without a record is passed over, so three ids with
// one unknown give 2.
int detachForms(const StringVec& ids, twx::Twixie& markup, qmzkit::QmzClient& manager) {
    int removed = 0;
    for (uint32_t i = 0; i < ids.count(); ++i) {
        TwxSchemaData* record = markup.findSchemaDataById(twx::TwxUuid::fromText(ids[i]));
        if (!record)
            continue;
        // The unlock comes first because it reads the form's id from the record that the next step
        // removes.
        if (manager.running())
            manager.unlockForm(record->schemaId);
        markup.removeSchemaData(record);
        ++removed;
    }
    return removed;
}

} // namespace vantorel::markuptools
