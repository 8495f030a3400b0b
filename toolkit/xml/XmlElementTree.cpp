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

#include "toolkit/xml/XmlReader.h"

#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlDepth.h"
#include "toolkit/xml/XmlException.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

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
size_t byteOrderMarkLength(const std::string& text, size_t i) {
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
size_t skipRawSpace(const std::string& text, size_t i) {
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

bool isBlank(const std::string& text) {
    for (const char c : text) {
        if (!TinyXmlSpace::is(c))
            return false;
    }
    return true;
}

// TinyXML's condensing read from start: it tests for white space at each
// character's first byte and steps over whole UTF-8 characters.
std::string condensed(const std::string& text, size_t start) {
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
        out.append(text, i, length);
        i += length;
    }
    return out;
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
        const size_t start = skipRawSpace(text, 0);
        if (start == text.size())
            return;
        std::string value = condense_ ? condensed(text, start) : text;
        if (isBlank(value))
            return;
        parent.LinkEndChild(new TiXmlText(value));
    }

    // Declarations print before the attributes, "xml" ones not at all, and
    // their values unescaped: values TinyXML would decode go the printed
    // way.
    static bool addNamespaces(const xmlNode& node, TiXmlElement& element) {
        for (const xmlNs* ns = node.nsDef; ns; ns = ns->next) {
            if (ns->type != XML_NAMESPACE_DECL || !ns->href)
                continue;
            const std::string prefix = asText(ns->prefix);
            if (prefix == "xml")
                continue;
            const std::string value = asText(ns->href);
            if (value.find_first_of("&\"\r") != std::string::npos)
                return false;
            element.SetAttribute(prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix, value);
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

std::unique_ptr<TiXmlElement> XmlReader::elementTree(TiXmlWhiteSpace whiteSpace) {
    raisePendingError();
    xmlNodePtr node = xmlTextReaderExpand(reader_);
    // libxml2 stops expanding at its own depth limit: that refusal is the
    // reason the subtree cannot be read, not the empty markup it leaves.
    if (!node && libxmlTooDeep_)
        raisePendingError();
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

} // namespace vantorel::toolkit
