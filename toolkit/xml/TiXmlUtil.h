#pragma once
// Node selection in TinyXML documents by a small slash-separated path
// language, and helpers that build simple elements.
//
// Paths:
//   "./a/b"   the b children of the a children of the context node
//   "../a"    the a children of the context node's parent
//   "/a/b"    from the topmost ancestor of the context node (the document)
// A step is an element name or "*" (any child node), optionally followed by
// one condition in square brackets: [@attr='value'] (single quotes
// optional) or [@attr=*] (the attribute only has to exist). Matches come in
// document order. A path of any other form selects nothing and logs an
// error. Selection never throws.
//
// Users of these functions include tinyxml.h themselves; the library is
// compiled with TIXML_USE_STL, which the toolkit target passes on.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

class TiXmlNode;
class TiXmlElement;

namespace vantorel::toolkit {

using TiXmlNodeList = TypedVec<TiXmlNode>;

class TiXmlUtil {
public:
    TiXmlUtil() = delete;

    // A new list of the matches, which the caller deletes; the list does not
    // own the nodes. A null node gives an empty list.
    static TiXmlNodeList* selectNodes(TiXmlNode* node, const String& path);
    // Appends the matches to list.
    static void selectNodes(TiXmlNode* node, const String& path, TiXmlNodeList& list);
    // The first match, or null.
    static TiXmlNode* selectSingleNode(TiXmlNode* node, const String& path);

    // Sets the attribute when both name and value are non-empty; otherwise
    // leaves the element as it is.
    static void setAttribute(TiXmlElement* element, const String& name, const String& value);
    // A new element (owned by the caller) with one text child holding text,
    // or no child when text is empty; null when name is empty.
    static TiXmlElement* newTextElement(const String& name, const String& text);
};

} // namespace vantorel::toolkit
