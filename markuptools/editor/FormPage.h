#pragma once
// The markup editor's form page: an XHTML document (TinyXML) built from the
// installed template "Forms-1.0/kvxform.html" below the common data folder,
// with one section per attached form, and read back from the text that the
// page's script "GetResults" returns.
//
// Page structure built here, all inside the template's first "form":
//   div id=<section id> class="zvqPinloreForm <title>"
//     div class="<title>-header" (empty)
//     h1 <title>
//     h2 <group>                         one per group heading
//     label for=<field id> <label>
//     input id tabindex [readonly bgcolor] type="text" value
//     select id tabindex [readonly bgcolor] size [multiple]
//       option value [selected="selected"] <value>
// Element texts (titles, headings, labels, body text) are written as they
// are stored, so callers pass them already escaped; values go into
// attributes unescaped and are escaped on output.
//
// Lookups: a section is the first div below the form, in document order,
// with that id. A field is found by findField: an h2 sets the group of the
// fields after it on the same level; fields outside any group have the
// empty group.
//
// Failure: a missing or unreadable template leaves a page that shows only
// the support-file message and has no form; every add operation then
// answers false and every read finds nothing. Lookups that miss answer
// false and leave their outputs as they were. Nothing throws.
//
// Threads: one page belongs to one thread; the template is read at
// construction.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <tinyxml.h>

namespace vantorel::markuptools {

class FormPage {
public:
    // Loads the template from "Forms-1.0/kvxform.html" below the common data
    // folder ($VANTOREL_COMMON_DIR, else the installed one) and links the
    // two style sheets of that folder into its head.
    FormPage();
    FormPage(const FormPage&) = delete;
    FormPage& operator=(const FormPage&) = delete;

    // Replaces the whole page with the parsed text, as "GetResults" returns
    // it. Texts keep their white space, so group headings match the names
    // they were written with. False for text that does not parse; the page
    // is empty then.
    bool parse(const toolkit::String& text);

    // The whole document as HTML.
    toolkit::String toHtml() const;

    // Appends a section with its header and h1 title to the form; false
    // when the page has no form.
    bool addFormSection(const toolkit::String& sectionId, const toolkit::String& title);
    // Appends an h2 heading to the section; nothing when there is none.
    void addGroupHeading(const toolkit::String& sectionId, const toolkit::String& text);
    // Appends a label and a text input to the section; false when the form
    // or the section is missing.
    bool addTextField(const toolkit::String& value, const toolkit::String& sectionId, const toolkit::String& fieldId,
                      const toolkit::String& label, int tabIndex, bool readOnly);
    // Appends a label and a list to the section. allowedValues is one
    // comma-separated text (entity references decoded first, quoted parts
    // keep their commas); an option is marked selected when selectedValues
    // holds its value byte for byte. The list shows all values when
    // multiple, else one line. False when the form or section is missing.
    bool addSelectField(const toolkit::String& sectionId, const toolkit::String& fieldId,
                        const toolkit::String& label, int tabIndex, bool readOnly,
                        const toolkit::String& allowedValues, bool multiple,
                        const toolkit::StringVec& selectedValues);
    // Adds a div holding the text to the first body: as its first child when
    // atStart and the body has children, else as its last. Nothing without
    // a body.
    void addBodyText(const toolkit::String& text, bool atStart);

    // out = the value attribute of the text input; false when the form,
    // section, input or attribute is missing.
    bool readTextValue(const toolkit::String& sectionId, const toolkit::String& group,
                       const toolkit::String& fieldId, toolkit::String& out) const;
    // Appends the value of every option marked selected="selected", entity
    // references decoded, in option order; false when the list is missing.
    bool readSelectedValues(const toolkit::String& sectionId, const toolkit::String& group,
                            const toolkit::String& fieldId, toolkit::StringVec& outList) const;
    // For each id whose section exists and has an h1, appends the h1's text.
    void collectSectionTitles(const toolkit::StringVec& sectionIds, toolkit::StringVec& outList) const;

    // The first element below node, depth first, named tag with that id
    // whose group (the text of the last h2 before it on its own level,
    // empty before any) equals group; null when there is none.
    static const TiXmlElement* findField(const TiXmlNode* node, const toolkit::String& group,
                                         const toolkit::String& fieldId, const char* tag);

    // The template's folder: "Forms-1.0" below the common data folder, read
    // at every call; no trailing '/'.
    static toolkit::String templateFolder();

private:
    void showSupportFileMessage();
    void linkStyleSheets(const toolkit::String& folder);
    TiXmlElement* form() const;
    TiXmlElement* section(const toolkit::String& sectionId) const;
    TiXmlElement* body() const;

    TiXmlDocument document_;
};

} // namespace vantorel::markuptools
