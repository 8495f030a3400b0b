#pragma once
// A read-only view of an element the pull reader has expanded
// (XmlReader::elementView), answering what the TinyXML tree of
// XmlReader::elementTree(TiXmlWhiteSpace::Keep) of the same element would
// answer, without building that tree: element names as TinyXML writes them
// ("prefix:local"), attributes by qualified name, and texts with the blank
// ones TinyXML drops left out. Readers of large documents take each
// element's fields straight from the view.
//
// Limits: namespace declarations are not among the attributes (TinyXML
// lists them as "xmlns" attributes). A view is only handed out for a
// subtree whose tree would be built straight from libxml2's nodes, so it
// never has to mirror TinyXML's reading of printed markup.
//
// Lifetime: a view and every view, text and attribute value taken from it
// stay valid until the reader moves on; the reader owns the nodes.

#include <string>
#include <string_view>

struct _xmlNode;

namespace vantorel::toolkit {

class XmlElementView {
public:
    // No element.
    XmlElementView() = default;

    explicit operator bool() const { return node_ != nullptr; }

    // Whether the element's qualified name is name.
    bool isNamed(const char* name) const;
    // The qualified name, as TinyXML's Value() would give it.
    std::string name() const;
    // The first child element (of that name, when name is not null); no
    // element when there is none.
    XmlElementView firstChild(const char* name = nullptr) const;
    // The next sibling element (of that name, when name is not null); no
    // element when there is none.
    XmlElementView nextSibling(const char* name = nullptr) const;
    // The value of the attribute of that qualified name; null when absent.
    const char* attribute(const char* name) const;
    // The concatenated texts and CDATA sections directly inside the
    // element, as the TinyXML element's text children would give them. The
    // result shows the node's own text when the element holds one text
    // node only, else storage, which then holds the concatenation.
    std::string_view text(std::string& storage) const;

private:
    friend class XmlReader;
    explicit XmlElementView(const _xmlNode* node) : node_(node) {}
    // Whether elementTree would build the subtree of node straight from its
    // nodes, every attribute value being one text at most.
    static bool mirrorsTree(const _xmlNode& node);

    const _xmlNode* node_ = nullptr;
};

} // namespace vantorel::toolkit
