#pragma once
// The questions the TWX element readers ask of an element, for both kinds
// of element they read: a TinyXML element (an element taken out of the
// document whole as a tree) and a view of the pull reader's nodes (markups,
// read without a tree, see XmlReader::elementView). Both answer alike for
// the same element, so each reader is written once, as a template over the
// element handle: `const TiXmlElement*` or toolkit::XmlElementView. A
// handle tests false when there is no element.
//
// Internal to the TWX reader's sources.

#include "toolkit/String.h"
#include "toolkit/xml/XmlElementView.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <string_view>

namespace vantorel::twx::element_access {

using toolkit::String;
using toolkit::XmlElementView;

// The bytes as a String.
inline String stringOf(std::string_view text) {
    return text.empty() ? String() : String(text.data(), unsigned(text.size()));
}

// ---- TinyXML elements

inline const TiXmlElement* firstChildOf(const TiXmlElement* element, const char* name = nullptr) {
    return name ? element->FirstChildElement(name) : element->FirstChildElement();
}

inline const TiXmlElement* nextSiblingOf(const TiXmlElement* element, const char* name = nullptr) {
    return name ? element->NextSiblingElement(name) : element->NextSiblingElement();
}

inline bool isNamed(const TiXmlElement* element, const char* name) {
    return std::strcmp(element->Value(), name) == 0;
}

inline String nameOf(const TiXmlElement* element) {
    return String(element->Value());
}

inline const char* attributeOf(const TiXmlElement* element, const char* name) {
    return element->Attribute(name);
}

inline String textOf(const TiXmlElement* element) {
    return elementText(*element);
}

// The text; storage may hold it.
inline std::string_view textViewOf(const TiXmlElement* element, std::string& storage) {
    storage = textOf(element).c_str();
    return storage;
}

// ---- views of the pull reader's nodes

inline XmlElementView firstChildOf(XmlElementView element, const char* name = nullptr) {
    return element.firstChild(name);
}

inline XmlElementView nextSiblingOf(XmlElementView element, const char* name = nullptr) {
    return element.nextSibling(name);
}

inline bool isNamed(XmlElementView element, const char* name) {
    return element.isNamed(name);
}

inline String nameOf(XmlElementView element) {
    return String(element.name());
}

inline const char* attributeOf(XmlElementView element, const char* name) {
    return element.attribute(name);
}

inline std::string_view textViewOf(XmlElementView element, std::string& storage) {
    return element.text(storage);
}

inline String textOf(XmlElementView element) {
    std::string storage;
    return stringOf(element.text(storage));
}

// ---- both

// The text of the first child element of that name; empty when none.
template <class Element>
String childTextOf(Element element, const char* name) {
    const auto child = firstChildOf(element, name);
    return child ? textOf(child) : String();
}

// The attribute's text, or empty.
template <class Element>
String attributeTextOf(Element element, const char* name) {
    return String(attributeOf(element, name));
}

} // namespace vantorel::twx::element_access
