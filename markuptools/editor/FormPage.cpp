/*
 * Keeps an HTML form as a TinyXML tree, builds it up element by element and reads the entered
 * values back out of it. The constructor fills the tree from a template file, or with a message
 * page when that cannot be loaded, and parse() replaces it with a form given as text. A section is
 * a div inside the form element and must be added before its fields, since fields are appended to
 * a section looked up by id. Group headings are siblings of the fields, so the order of calls
 * decides which group a field belongs to, and the reading methods depend on that same order.
 */
#include "markuptools/editor/FormPage.h"

#include "platform/SpecialFolders.h"
#include "toolkit/Tokenizer.h"
#include "toolkit/Translate.h"
#include "toolkit/xml/TiHtmlPrinter.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlDoc.h"

#include <cstdlib>
#include <string>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;

namespace {

constexpr const char* kFormPageSupportFileMessage =
    "A support file is corrupt or missing. Product must be re-installed for Pinlore form functionality.";

// The first element named name at or below node, in document order.
TiXmlElement* formPageFirstNamed(const TiXmlNode* node, const char* name) {
    // The search starts with the children, so node itself is not tested. Each child is tested
    // before its descendants, and those before its next sibling.
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == name)
            return const_cast<TiXmlElement*>(child);
        if (TiXmlElement* found = formPageFirstNamed(child, name))
            return found;
    }
    return nullptr;
}

// The first div below node, depth first, whose id is id.
TiXmlElement* formPageDivWithId(const TiXmlNode* node, const String& id) {
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // Attribute gives null for a missing id, as on the header div that addFormSection makes,
        // so the test for null has to come before the comparison.
        const char* value = child->Attribute("id");
        if (child->ValueStr() == "div" && value && id == value)
            return const_cast<TiXmlElement*>(child);
        if (TiXmlElement* found = formPageDivWithId(child, id))
            return found;
    }
    return nullptr;
}

// An element holding one text child, written as an element with an end tag
// even when the text is empty.
TiXmlElement* formPageTextElement(const char* name, const String& text) {
    auto* element = new TiXmlElement(name);
    // LinkEndChild takes ownership of the text. The returned element has no owner until the caller
    // links it into a tree.
    element->LinkEndChild(new TiXmlText(text.c_str()));
    return element;
}

// The id, tab index and read-only marks that inputs and lists share.
void formPageFieldAttributes(TiXmlElement& field, const String& fieldId, int tabIndex, bool readOnly) {
    field.SetAttribute("id", fieldId.c_str());
    field.SetAttribute("tabindex", std::to_string(tabIndex));
    if (readOnly) {
        field.SetAttribute("readonly", "readonly");
        field.SetAttribute("bgcolor", "Grey");
    }
}

TiXmlElement* formPageLabel(const String& fieldId, const String& label) {
    TiXmlElement* element = formPageTextElement("label", label);
    element->SetAttribute("for", fieldId.c_str());
    return element;
}

// The text of the element's first text child; empty without one.
String formPageElementText(const TiXmlElement& element) {
    // GetText looks only at the first child and gives null when there is none or when it is
    // another element.
    const char* text = element.GetText();
    return String(text ? text : "");
}

String formPageCommonDataFolder() {
    const char* value = std::getenv("VANTOREL_COMMON_DIR");
    // A variable that is set but empty counts as unset, so the folder below the install prefix is
    // used.
    if (value && *value)
        return String(value);
    return String(platform::pathBelow(platform::installPrefix(), "share/vantorel/common").c_str());
}

} // namespace

String FormPage::templateFolder() {
    std::string folder = formPageCommonDataFolder().toStdString();
    // A trailing '/' would give style-sheet links starting with "//", which
    // a browser reads as a host name.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A folder of "/opt/common//" thus becomes "/opt/common/Forms-1.0".
    return String(folder + "/Forms-1.0");
}

FormPage::FormPage() {
    const String folder = templateFolder();
    if (!toolkit::TiXmlLoad::fromFile(document_, folder + "/kvxform.html"))
        showSupportFileMessage();
    // On the message page this does nothing, because that page has no head element.
    linkStyleSheets(folder);
}

void FormPage::showSupportFileMessage() {
    document_.Clear();
    // Clear removes the nodes but keeps the error state of the failed load, which has to be reset
    // separately.
    document_.ClearError();
    auto* html = new TiXmlElement("html");
    html->LinkEndChild(new TiXmlElement("body"));
    // The skeleton must be linked before addBodyText, which finds the body by searching the
    // document.
    document_.LinkEndChild(html);
    addBodyText(toolkit::translate(kFormPageSupportFileMessage), true);
}

void FormPage::linkStyleSheets(const String& folder) {
    TiXmlElement* root = document_.RootElement();
    TiXmlElement* head = root ? root->FirstChildElement("head") : nullptr;
    if (!head)
        return;
    // The order matters: where rules of equal weight conflict, the later sheet wins, so
    // user-style.css can override kvxstyle.css.
    for (const char* sheet : {"/kvxstyle.css", "/user-style.css"}) {
        auto* link = new TiXmlElement("link");
        link->SetAttribute("rel", "StyleSheet");
        link->SetAttribute("href", (folder + sheet).c_str());
        link->SetAttribute("type", "text/css");
        link->SetAttribute("media", "screen");
        head->LinkEndChild(link);
    }
}

bool FormPage::parse(const String& text) {
    document_.Clear();
    const std::string bytes = text.toStdString();
    if (toolkit::TiXmlLoad::fromBytes(document_, bytes, TIXML_DEFAULT_ENCODING, toolkit::TiXmlWhiteSpace::Keep))
        return true;
    // Drops whatever was read before the error. After a failure form() and body() find nothing, so
    // additions and reads fail or do nothing until a later parse succeeds.
    document_.Clear();
    return false;
}

String FormPage::toHtml() const {
    toolkit::TiHtmlPrinter printer;
    document_.Accept(&printer);
    return String(printer.Str());
}

// Searched anew on each call rather than stored, because parse() deletes the nodes that an earlier
// pointer would refer to.
TiXmlElement* FormPage::form() const { return formPageFirstNamed(&document_, "form"); }

TiXmlElement* FormPage::body() const { return formPageFirstNamed(&document_, "body"); }

TiXmlElement* FormPage::section(const String& sectionId) const {
    TiXmlElement* formElement = form();
    return formElement ? formPageDivWithId(formElement, sectionId) : nullptr;
}

// Section ids should be unique: with a repeated id, section() finds the first div and later fields
// go there. The title also forms class names, so "Pump" gives the classes "zvqPinloreForm Pump"
// and "Pump-header", and a space in it separates classes.
bool FormPage::addFormSection(const String& sectionId, const String& title) {
    TiXmlElement* formElement = form();
    if (!formElement)
        return false;
    auto* div = new TiXmlElement("div");
    div->SetAttribute("id", sectionId.c_str());
    div->SetAttribute("class", ("zvqPinloreForm " + title).c_str());
    TiXmlElement* header = formPageTextElement("div", String());
    header->SetAttribute("class", (title + "-header").c_str());
    div->LinkEndChild(header);
    div->LinkEndChild(formPageTextElement("h1", title));
    formElement->LinkEndChild(div);
    return true;
}

// The heading applies to the fields added after it, up to the next heading. Fields added before
// the first heading belong to the group with the empty name.
void FormPage::addGroupHeading(const String& sectionId, const String& text) {
    if (TiXmlElement* div = section(sectionId))
        div->LinkEndChild(formPageTextElement("h2", text));
}

bool FormPage::addTextField(const String& value, const String& sectionId, const String& fieldId,
                            const String& label, int tabIndex, bool readOnly) {
    TiXmlElement* div = section(sectionId);
    if (!div)
        return false;
    div->LinkEndChild(formPageLabel(fieldId, label));
    TiXmlElement* input = formPageTextElement("input", String());
    formPageFieldAttributes(*input, fieldId, tabIndex, readOnly);
    input->SetAttribute("type", "text");
    input->SetAttribute("value", value.c_str());
    div->LinkEndChild(input);
    return true;
}

bool FormPage::addSelectField(const String& sectionId, const String& fieldId, const String& label, int tabIndex,
                              bool readOnly, const String& allowedValues, bool multiple,
                              const StringVec& selectedValues) {
    TiXmlElement* div = section(sectionId);
    if (!div)
        return false;
    div->LinkEndChild(formPageLabel(fieldId, label));
    // Unescaped before splitting, so that the tokens are plain text like the entries of
    // selectedValues they are looked up in.
    toolkit::Tokenizer values(toolkit::unescapeXml(allowedValues));
    auto* list = new TiXmlElement("select");
    formPageFieldAttributes(*list, fieldId, tabIndex, readOnly);
    // A multiple list is as tall as its number of values, so three values give size 3; a single
    // choice gets size 1, which browsers show as a drop-down.
    list->SetAttribute("size", multiple ? static_cast<int>(values.count()) : 1);
    if (multiple)
        list->SetAttribute("multiple", "multiple");
    String value;
    while (values.nextToken(value, true)) {
        // The tree holds the escaped form, which readSelectedValues undoes when it collects the
        // values.
        const String escaped = toolkit::escapeXml(value);
        TiXmlElement* option = formPageTextElement("option", escaped);
        option->SetAttribute("value", escaped.c_str());
        // A selected value that is not among the allowed ones gets no option and is therefore
        // lost.
        if (selectedValues.find(value) >= 0)
            option->SetAttribute("selected", "selected");
        list->LinkEndChild(option);
    }
    div->LinkEndChild(list);
    return true;
}

void FormPage::addBodyText(const String& text, bool atStart) {
    TiXmlElement* bodyElement = body();
    if (!bodyElement)
        return;
    TiXmlElement* div = formPageTextElement("div", text);
    // An empty body has no first child to insert before, so the text is appended even with
    // atStart.
    if (atStart && bodyElement->FirstChild()) {
        bodyElement->InsertBeforeChild(bodyElement->FirstChild(), *div); // links a copy
        delete div;
    } else {
        // Here the body takes ownership of div itself, so it must not be deleted as in the branch
        // above.
        bodyElement->LinkEndChild(div);
    }
}

const TiXmlElement* FormPage::findField(const TiXmlNode* node, const String& group, const String& fieldId,
                                        const char* tag) {
    // Each level of the recursion starts with an empty heading, so a field inside a nested element
    // is not matched by a heading outside that element. With "Size", field w, "Weight", field w as
    // siblings, asking for w in "Weight" passes over the first w and returns the second.
    String heading;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == "h2") {
            heading = formPageElementText(*child);
            continue;
        }
        const char* id = child->Attribute("id");
        if (child->ValueStr() == tag && id && fieldId == id && heading == group)
            return child;
        if (const TiXmlElement* found = findField(child, group, fieldId, tag))
            return found;
    }
    return nullptr;
}

bool FormPage::readTextValue(const String& sectionId, const String& group, const String& fieldId,
                             String& out) const {
    const TiXmlElement* div = section(sectionId);
    const TiXmlElement* input = div ? findField(div, group, fieldId, "input") : nullptr;
    const char* value = input ? input->Attribute("value") : nullptr;
    // An empty value attribute is still a value: out becomes empty and the result is true. On
    // false, out is left as it was.
    if (!value)
        return false;
    out = String(value);
    return true;
}

bool FormPage::readSelectedValues(const String& sectionId, const String& group, const String& fieldId,
                                  StringVec& outList) const {
    const TiXmlElement* div = section(sectionId);
    const TiXmlElement* list = div ? findField(div, group, fieldId, "select") : nullptr;
    if (!list)
        return false;
    // Matches are appended without clearing outList, and a list with nothing selected still
    // returns true. Only direct option children are visited.
    for (const TiXmlElement* option = list->FirstChildElement("option"); option;
         option = option->NextSiblingElement("option")) {
        const char* selected = option->Attribute("selected");
        const char* value = option->Attribute("value");
        if (selected && std::string(selected) == "selected")
            outList.add(toolkit::unescapeXml(String(value ? value : "")));
    }
    return true;
}

void FormPage::collectSectionTitles(const StringVec& sectionIds, StringVec& outList) const {
    for (uint32_t i = 0; i < sectionIds.count(); ++i) {
        const TiXmlElement* div = section(sectionIds[i]);
        const TiXmlElement* title = div ? div->FirstChildElement("h1") : nullptr;
        // Ids without a section or title are skipped, so positions in outList need not match those
        // in sectionIds: for a, b, c with b absent, the title of c comes second.
        if (title)
            outList.add(formPageElementText(*title));
    }
}

} // namespace vantorel::markuptools
