// XmlReader::elementTree: the TinyXML tree of the reader's current element,
// built from libxml2's expanded nodes. The result must equal what TinyXML
// makes of the printed element (xmlNodeDump, then TiXmlLoad with UTF-8), so
// the builder follows how that printer escapes and how TinyXML reads back:
// - texts print with <, >, & and CR escaped and everything else as it is;
//   TinyXML decodes the escapes again, so a text's value is libxml2's;
// - TinyXML drops a text that is blank, or whose raw bytes are only white
//   space and UTF-8 byte-order-mark-like sequences (its SkipWhiteSpace steps
//   over those before it looks for the next tag); an escaped CR is not raw
//   white space;
// - condensing (a TinyXML setting) folds each run of raw white space inside
//   a text into one space and drops leading and trailing runs;
// - CDATA sections and comments keep their content as it is, even blank
//   (a section holding "]]>" prints as two);
// - attribute values print fully escaped and read back as they are;
//   namespace declarations print first, their values unescaped.
// What this does not mirror goes the printed way (see needsPrintedRoute).
// XmlElementView answers from the same nodes what the built tree would
// answer, and is handed out only for subtrees the builder mirrors.

#include "toolkit/xml/XmlReader.h"

#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlDepth.h"
#include "toolkit/xml/XmlElementView.h"
#include "toolkit/xml/XmlException.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel::toolkit {

namespace {

const char* asText(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

// TinyXML's own white-space test (locale's isspace plus CR and LF), which
// is protected in its base class.
struct TinyXmlSpace : TiXmlBase {
    static bool is(char c) { return IsWhiteSpace(c); }
};

// The length of the sequence TinyXML's SkipWhiteSpace steps over at i when
// reading UTF-8: 3 for EF BB BF, EF BF BE and EF BF BF; 0 for anything else.
size_t byteOrderMarkLength(std::string_view text, size_t i) {
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xEF)
        return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    const bool mark = (second == 0xBB && third == 0xBF) || (second == 0xBF && (third == 0xBE || third == 0xBF));
    return mark ? 3 : 0;
}

// White space as printed raw: a CR prints as a character reference.
bool isRawSpace(char c) {
    return c != '\r' && TinyXmlSpace::is(c);
}

// Where TinyXML's SkipWhiteSpace stops in the printed text.
size_t skipRawSpace(std::string_view text, size_t i) {
    while (i < text.size()) {
        if (const size_t mark = byteOrderMarkLength(text, i))
            i += mark;
        else if (isRawSpace(text[i]))
            ++i;
        else
            break;
    }
    return i;
}

bool isBlank(std::string_view text) {
    for (const char c : text) {
        if (!TinyXmlSpace::is(c))
            return false;
    }
    return true;
}

// TinyXML's condensing read from start: it tests for white space at each
// character's first byte and steps over whole UTF-8 characters.
std::string condensed(std::string_view text, size_t start) {
    std::string out;
    out.reserve(text.size() - start);
    bool space = false;
    size_t i = start;
    while (i < text.size()) {
        if (isRawSpace(text[i])) {
            space = true;
            ++i;
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        const int step = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(text[i])];
        const size_t length = step > 0 ? std::min(size_t(step), text.size() - i) : 1;
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Whether TinyXML keeps a text that prints as it stands (white space kept):
// it drops one it skips as white space and one that is blank.
bool keepsText(std::string_view text) {
    return skipRawSpace(text, 0) != text.size() && !isBlank(text);
}

// The TinyXML name of an element or attribute: prefix and local name.
std::string qualifiedName(const xmlNs* ns, const xmlChar* name) {
    if (ns && ns->prefix)
        return std::string(asText(ns->prefix)) + ':' + asText(name);
    return asText(name);
}

// A name TinyXML takes as an element or attribute when it reads it back:
// it must start with a letter, '_' or a byte of 127 or more.
bool startsLikeTinyXmlName(const std::string& name) {
    if (name.empty())
        return false;
    const auto first = static_cast<unsigned char>(name[0]);
    return first >= 127 || first == '_' || std::isalpha(first);
}

// Declarations print before the attributes, "xml" ones not at all.
bool isPrintedDeclaration(const xmlNs& ns) {
    return ns.type == XML_NAMESPACE_DECL && ns.href && std::string_view(asText(ns.prefix)) != "xml";
}

// A declaration's value prints unescaped: one TinyXML would decode, or whose
// quote would end it, does not read back as it is.
bool declarationReadsBack(const xmlNs& ns) {
    return std::string_view(asText(ns.href)).find_first_of("&\"\r") == std::string_view::npos;
}

class TiTreeBuilder {
public:
    explicit TiTreeBuilder(TiXmlWhiteSpace whiteSpace) : condense_(whiteSpace == TiXmlWhiteSpace::Condense) {}

    // The element's tree; null when its subtree holds something only the
    // printed route reads exactly.
    std::unique_ptr<TiXmlElement> build(const xmlNode& node) {
        if (node.type != XML_ELEMENT_NODE)
            return nullptr;
        auto element = std::make_unique<TiXmlElement>(qualifiedName(node.ns, node.name));
        if (!fill(node, *element, 1))
            return nullptr;
        return element;
    }

private:
    // depth: the element's level in the tree built, 1 for its root. A
    // subtree deeper than TiXmlLoad reads goes the printed way, where
    // TiXmlLoad refuses it.
    bool fill(const xmlNode& node, TiXmlElement& element, unsigned depth) {
        if (!startsLikeTinyXmlName(element.ValueStr()) || !addNamespaces(node, element) ||
            !addAttributes(node, element))
            return false;
        std::string text;
        for (const xmlNode* child = node.children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE) {
                // Neighbouring texts print as one.
                text += asText(child->content);
                continue;
            }
            addText(text, element);
            text.clear();
            if (!addChild(*child, element, depth))
                return false;
        }
        addText(text, element);
        return true;
    }

    bool addChild(const xmlNode& child, TiXmlElement& parent, unsigned parentDepth) {
        switch (child.type) {
        case XML_ELEMENT_NODE: {
            if (parentDepth >= kMaxXmlDepth)
                return false;
            auto* element = new TiXmlElement(qualifiedName(child.ns, child.name));
            parent.LinkEndChild(element);
            return fill(child, *element, parentDepth + 1);
        }
        case XML_CDATA_SECTION_NODE:
            addCdata(asText(child.content), parent);
            return true;
        case XML_COMMENT_NODE: {
            auto* comment = new TiXmlComment();
            comment->SetValue(asText(child.content));
            parent.LinkEndChild(comment);
            return true;
        }
        default:
            return false;
        }
    }

    // libxml2 joins neighbouring sections into one node; its printer splits
    // the content after each "]]" that "]]>" ends, and TinyXML reads each
    // printed section as a node of its own.
    static void addCdata(const std::string& content, TiXmlElement& parent) {
        size_t start = 0;
        for (size_t end = 0; end < content.size(); ++end) {
            if (content.compare(end, 3, "]]>") == 0) {
                end += 2;
                addCdataSection(content.substr(start, end - start), parent);
                start = end;
            }
        }
        if (start != content.size() || content.empty())
            addCdataSection(content.substr(start), parent);
    }

    static void addCdataSection(const std::string& content, TiXmlElement& parent) {
        auto* section = new TiXmlText(content);
        section->SetCDATA(true);
        parent.LinkEndChild(section);
    }

    void addText(const std::string& text, TiXmlElement& parent) const {
        if (!condense_) {
            if (keepsText(text))
                parent.LinkEndChild(new TiXmlText(text));
            return;
        }
        const std::string value = condensedTiXmlText(text);
        if (!value.empty())
            parent.LinkEndChild(new TiXmlText(value));
    }

    // Declarations print before the attributes, "xml" ones not at all, and
    // their values unescaped: values TinyXML would decode go the printed
    // way.
    static bool addNamespaces(const xmlNode& node, TiXmlElement& element) {
        for (const xmlNs* ns = node.nsDef; ns; ns = ns->next) {
            if (!isPrintedDeclaration(*ns))
                continue;
            if (!declarationReadsBack(*ns))
                return false;
            const std::string prefix = asText(ns->prefix);
            element.SetAttribute(prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix, asText(ns->href));
        }
        return true;
    }

    static bool addAttributes(const xmlNode& node, TiXmlElement& element) {
        for (const xmlAttr* attribute = node.properties; attribute; attribute = attribute->next) {
            const std::string name = qualifiedName(attribute->ns, attribute->name);
            if (!startsLikeTinyXmlName(name))
                return false;
            std::string value;
            for (const xmlNode* part = attribute->children; part; part = part->next) {
                if (part->type != XML_TEXT_NODE)
                    return false;
                value += asText(part->content);
            }
            element.SetAttribute(name, value);
        }
        return true;
    }

    const bool condense_;
};

} // namespace

std::string condensedTiXmlText(std::string_view text) {
    std::string value = condensed(text, skipRawSpace(text, 0));
    return isBlank(value) ? std::string() : value;
}

_xmlNode* XmlReader::expandedElement() {
    raisePendingError();
    xmlNodePtr node = xmlTextReaderExpand(reader_);
    // libxml2 stops expanding at its own depth limit: that refusal is the
    // reason the subtree cannot be read, not the empty markup it leaves.
    if (!node && libxmlTooDeep_)
        raisePendingError();
    return node;
}

std::unique_ptr<TiXmlElement> XmlReader::elementTree(TiXmlWhiteSpace whiteSpace) {
    return treeOf(expandedElement(), whiteSpace);
}

XmlElementView XmlReader::elementView(const char* name, std::unique_ptr<TiXmlElement>& tree) {
    _xmlNode* node = expandedElement();
    if (node && node->type == XML_ELEMENT_NODE && XmlElementView(node).isNamed(name) &&
        XmlElementView::mirrorsTree(*node))
        return XmlElementView(node);
    tree = treeOf(node, TiXmlWhiteSpace::Keep);
    return XmlElementView();
}

std::unique_ptr<TiXmlElement> XmlReader::treeOf(_xmlNode* node, TiXmlWhiteSpace whiteSpace) {
    if (node) {
        if (std::unique_ptr<TiXmlElement> element = TiTreeBuilder(whiteSpace).build(*node))
            return element;
    }
    // The printed route: what the builder does not mirror, and the failures.
    TiXmlDocument document;
    if (!TiXmlLoad::fromBytes(document, printed(node), TIXML_ENCODING_UTF8, whiteSpace))
        throw XmlParseError(String(TiXmlLoad::errorText(document).c_str()));
    const TiXmlElement* root = document.RootElement();
    return std::unique_ptr<TiXmlElement>(root ? static_cast<TiXmlElement*>(root->Clone()) : nullptr);
}

// ------------------------------------------------------------ the view

namespace {

// Whether the name of a node or attribute, prefix and local name, is text.
bool hasQualifiedName(const xmlNs* ns, const xmlChar* localName, const char* text) {
    if (ns && ns->prefix) {
        const char* prefix = asText(ns->prefix);
        const size_t length = std::strlen(prefix);
        if (std::strncmp(text, prefix, length) != 0 || text[length] != ':')
            return false;
        text += length + 1;
    }
    return std::strcmp(asText(localName), text) == 0;
}

// The builder's checks, without building: depth is the element's level in
// the tree, 1 for its root.
bool subtreeMirrors(const xmlNode& node, unsigned depth) {
    if (!startsLikeTinyXmlName(qualifiedName(node.ns, node.name)))
        return false;
    for (const xmlNs* ns = node.nsDef; ns; ns = ns->next) {
        if (isPrintedDeclaration(*ns) && !declarationReadsBack(*ns))
            return false;
    }
    for (const xmlAttr* attribute = node.properties; attribute; attribute = attribute->next) {
        if (!startsLikeTinyXmlName(qualifiedName(attribute->ns, attribute->name)))
            return false;
        // A value the view answers in place: one text at most.
        const xmlNode* part = attribute->children;
        if (part && (part->type != XML_TEXT_NODE || part->next))
            return false;
    }
    for (const xmlNode* child = node.children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            if (depth >= kMaxXmlDepth || !subtreeMirrors(*child, depth + 1))
                return false;
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
            break;
        default:
            return false;
        }
    }
    return true;
}

const xmlNode* elementFrom(const xmlNode* node, const char* name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && (!name || hasQualifiedName(node->ns, node->name, name)))
            return node;
    }
    return nullptr;
}

} // namespace

bool XmlElementView::mirrorsTree(const _xmlNode& node) {
    return subtreeMirrors(node, 1);
}

bool XmlElementView::isNamed(const char* name) const {
    return node_ && hasQualifiedName(node_->ns, node_->name, name);
}

std::string XmlElementView::name() const {
    return node_ ? qualifiedName(node_->ns, node_->name) : std::string();
}

XmlElementView XmlElementView::firstChild(const char* name) const {
    return XmlElementView(node_ ? elementFrom(node_->children, name) : nullptr);
}

XmlElementView XmlElementView::nextSibling(const char* name) const {
    return XmlElementView(node_ ? elementFrom(node_->next, name) : nullptr);
}

const char* XmlElementView::attribute(const char* name) const {
    if (!node_)
        return nullptr;
    for (const xmlAttr* attribute = node_->properties; attribute; attribute = attribute->next) {
        if (hasQualifiedName(attribute->ns, attribute->name, name))
            return attribute->children ? asText(attribute->children->content) : "";
    }
    return nullptr;
}

// As the builder makes the text children: neighbouring texts join, and a
// joined text TinyXML would drop is left out; sections count whole.
std::string_view XmlElementView::text(std::string& storage) const {
    storage.clear();
    if (!node_)
        return storage;
    const xmlNode* only = node_->children;
    if (only && !only->next && only->type == XML_TEXT_NODE) {
        const std::string_view content(asText(only->content));
        return keepsText(content) ? content : std::string_view();
    }
    std::string joined;
    for (const xmlNode* child = node_->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            joined += asText(child->content);
            continue;
        }
        if (keepsText(joined))
            storage += joined;
        joined.clear();
        if (child->type == XML_CDATA_SECTION_NODE)
            storage += asText(child->content);
    }
    if (keepsText(joined))
        storage += joined;
    return storage;
}

} // namespace vantorel::toolkit
