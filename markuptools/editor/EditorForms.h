#pragma once
// The markup editor's Forms page without its window: the form page built
// from a markup's form records, the values read back from the page's
// "GetResults" text, the forms of the user's library that can be attached,
// and attaching and detaching forms on a markup.
//
// Form records are the markup's schema-data records of user forms; the
// built-in records (the markup's own and its author's) are never shown,
// read back, attached or detached. The page addresses each form section by
// the record's id text, XML-escaped (recordIdText).
//
// Names and labels go into the page as element text, which the page writes
// as it stands: every text from a markup is escaped here, so that a name
// holding markup shows as text and injects nothing.
//
// Failure: a record whose form its store lacks is left out (not shown, not
// read). Results that do not parse, or that lack a record's form section,
// leave that record's values as they were. Nothing throws but memory
// exhaustion.
//
// Threads: the thread that owns the markup's store (the user-interface
// thread for the editor).

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <vector>

namespace vantorel::qmzkit {
class QmzClient;
}
namespace vantorel::twx {
class Twixie;
class TwxSchema;
class TwxSchemaData;
class TwxSchemaField;
class TwxStore;
} // namespace vantorel::twx

namespace vantorel::markuptools {

class FormPage;

// The section id of a form record on the page: its id text, XML-escaped.
toolkit::String recordIdText(const twx::TwxSchemaData& record);

// The HTML of the form page for the markup: one section per form record
// (forms named "Pinlore" or "Author" left out), titled with the form's
// name, holding its own fields and then each group's heading and fields.
// Apostrophes are written as "&#39;", which the embedded browser shows.
toolkit::String buildFormPageHtml(const twx::Twixie& markup);

// Adds the rows of one form (group null) or of one of its groups to the
// record's section: a list for list-box and combo-box fields, no row for
// check boxes and radio buttons, a text input for every other kind. Each
// row takes the next rowNumber as its tab index. A group's values are the
// record's values in the group's id; its rows follow the heading with the
// group's name.
void addFormFieldRows(const std::vector<twx::TwxSchemaField>& fields, const twx::TwxSchemaData& record,
                      const toolkit::String& idText, FormPage& page, int& rowNumber, const twx::TwxSchema* group);

// Copies the values of the results (the page's "GetResults" text) into the
// markup's form records (records of forms whose id begins with "twx" left
// alone).
void readFormResults(twx::Twixie& markup, const toolkit::String& results);

// Stores the values the results page holds for the fields of one form
// (group null) or group of the record: a text field's input text (empty
// when the page has no such input); a list's chosen values joined with ","
// (a value holding a comma written in double quotes); a field without a
// list on the page keeps its value.
void readFormFieldValues(const std::vector<twx::TwxSchemaField>& fields, const FormPage& results,
                         const toolkit::String& idText, twx::TwxSchemaData& record, const twx::TwxSchema* group);

// Reads the forms library file into library (a missing or unreadable file
// gives an empty library) and lists its forms that the user's FormsList
// names, stably sorted by name (byte-wise). The forms belong to library.
void collectLibraryForms(twx::TwxStore& library, std::vector<const twx::TwxSchema*>& forms);

// The form the user means by a name chosen from the library list: the last
// of that name in the list; null when none has it.
const twx::TwxSchema* libraryFormNamed(const std::vector<const twx::TwxSchema*>& forms, const toolkit::String& name);

// Renames every form of the document store that the library holds under
// another id (the same form renamed apart: same id up to its first "~",
// same base, fields and groups) to the library's id; the records of markup
// (not in the store) follow too.
void alignFormIdsWithLibrary(twx::TwxStore& document, const twx::TwxStore& library, twx::Twixie& markup);

// Attaches each library form to the markup: the form goes into the
// document store (replacing a different form of its id only when the
// form-name-conflict question says so), the markup gets a record of it, and
// the manager locks it while it runs. Returns how many were attached.
int attachLibraryForms(const std::vector<const twx::TwxSchema*>& chosen, twx::TwxStore& document,
                       twx::Twixie& markup, qmzkit::QmzClient& manager);

// The id texts of the markup's form records, in the markup's order.
toolkit::StringVec attachedFormIds(const twx::Twixie& markup);

// The titles the results page shows for the records of those ids; an id
// without a section adds none.
toolkit::StringVec pageFormTitles(const toolkit::String& results, const toolkit::StringVec& ids);

// Removes the markup's form records of those id texts, each unlocked in
// the manager first while it runs. Returns how many were removed.
int detachForms(const toolkit::StringVec& ids, twx::Twixie& markup, qmzkit::QmzClient& manager);

} // namespace vantorel::markuptools
