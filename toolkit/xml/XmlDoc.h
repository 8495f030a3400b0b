#pragma once
// The library's own small XML document model and its lenient parser.
//
// The parser never rejects malformed markup: it keeps what it can recognise
// (unrecognised markup becomes UnknownElement nodes or is skipped, end tags
// that do not match the open element are ignored, an unclosed root keeps what
// was read). Stored configuration files and package manifests rely on this.
// The only error it reports is an input with neither an XML declaration nor
// a root element.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/xml/XmlDepth.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::toolkit {

class BufferedByteServer;

// A node of the tree: a plain element, and the base of every other kind.
// Kinds other than elements (content, comments, CDATA, unknown markup) have an
// empty name.
class XmlElement : NonCopyable {
public:
    using Attribute = std::pair<String, String>;  // name, unescaped value

    XmlElement() = default;
    explicit XmlElement(const String& name) : name_(name) {}
    virtual ~XmlElement();

    // The node as indented text; indent is the number of leading spaces.
    virtual String toString(unsigned indent) const;
    // A deep copy; the copy's children belong to it.
    virtual XmlElement* clone() const;
    // Takes ownership of child, appends it and sets its parent and index.
    virtual bool addChild(XmlElement* child);
    // The text of the first child when that child has no children of its
    // own, else the empty text.
    virtual String text() const;
    // Sets the text of the first child when it qualifies as above.
    virtual void setText(const String& text);

    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }

    const std::vector<Attribute>& attributes() const { return attributes_; }
    std::vector<Attribute>& attributes() { return attributes_; }
    // The value of the first attribute of that name, or null.
    const String* attribute(const String& name) const;

    const std::vector<XmlElement*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    XmlElement* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // The first child of exactly that name, or null.
    XmlElement* firstChildNamed(const String& name) const;
    // Deletes the child at index and puts node (owned from now on) there.
    void replaceChild(size_t index, XmlElement* node);

    XmlElement* parent() const { return parent_; }
    size_t index() const { return index_; }

    // Frees unused room in the attribute and child vectors.
    void trimToSize();

protected:
    // Appends what toString(indent) returns; an element prints its subtree
    // into the same buffer. Node kinds that print themselves derive from
    // LeafNode, which appends their toString.
    virtual void appendTo(std::string& out, unsigned indent) const;
    // Copies name and attributes and clones the children into copy.
    void copyInto(XmlElement& copy) const;
    String attributesText() const;
    // Whether a node printed as a child of this node's parent gets its indent.
    bool hasSiblings() const { return parent_ && parent_->children_.size() > 1; }

private:
    friend class XmlParser;

    String name_;
    std::vector<Attribute> attributes_;
    std::vector<XmlElement*> children_;
    XmlElement* parent_ = nullptr;
    size_t index_ = 0;
};

// A document: an optional XML declaration with the nodes that follow it
// before the root element, one root and an error text.
class XmlDoc : NonCopyable {
public:
    // A node kind that takes no children: takeChild deletes what it is given.
    class LeafNode : public XmlElement {
    public:
        bool addChild(XmlElement* child) override { return takeChild(child); }
        virtual bool takeChild(XmlElement* child);
    protected:
        using XmlElement::XmlElement;
        void appendTo(std::string& out, unsigned indent) const override;
    };

    // An element written as an empty tag ("<a/>").
    class EmptyElement : public LeafNode {
    public:
        explicit EmptyElement(const String& name) : LeafNode(name) {}
        String toString(unsigned indent) const override;
        XmlElement* clone() const override;
    };

    // A node that holds one text.
    class ValueNode : public LeafNode {
    public:
        explicit ValueNode(const String& value) : value_(value) {}
        const String& value() const { return value_; }
        void setValue(const String& value) { value_ = value; }
    protected:
        String value_;
    };

    // Character content, whitespace-normalised and unescaped.
    class Content : public ValueNode {
    public:
        using ValueNode::ValueNode;
        String toString(unsigned indent) const override;
        XmlElement* clone() const override { return new Content(value_); }
        String text() const override { return value_; }
        void setText(const String& text) override { value_ = text; }
    };

    class Comment : public ValueNode {
    public:
        using ValueNode::ValueNode;
        String toString(unsigned indent) const override;
        XmlElement* clone() const override { return new Comment(value_); }
    };

    class Cdata : public ValueNode {
    public:
        using ValueNode::ValueNode;
        String toString(unsigned indent) const override;
        XmlElement* clone() const override { return new Cdata(value_); }
    };

    // Markup the parser did not recognise, kept raw from '<' to '>'.
    class UnknownElement : public ValueNode {
    public:
        explicit UnknownElement(const String& value = String()) : ValueNode(value) {}
        String toString(unsigned indent) const override;
        XmlElement* clone() const override { return new UnknownElement(value_); }
    };

    // The XML declaration and the nodes between it and the root element.
    class Prolog : NonCopyable {
    public:
        ~Prolog();
        String version;
        String encoding;
        String standalone;
        const std::vector<XmlElement*>& nodes() const { return nodes_; }
        // Takes ownership of node.
        void addNode(XmlElement* node) { nodes_.push_back(node); }
        String toString() const;
    private:
        std::vector<XmlElement*> nodes_;
    };

    // Elements nested deeper than this are skipped with their content, so
    // that hostile input cannot exhaust the stack of the recursive
    // operations (printing, copying, deleting, merging), and the document
    // is refused: error() gives xmlTooDeepMessage().
    static constexpr unsigned kMaxDepth = kMaxXmlDepth;

    XmlDoc();
    ~XmlDoc();

    // Parses UTF-8 bytes; never fails, see error(). Reading ends early at a
    // NUL byte or at bytes that are not UTF-8, keeping what came before.
    static XmlDoc* parse(BufferedByteServer& input);
    static XmlDoc* parse(const void* bytes, size_t n);

    // Fills the document from a byte block. When codecId is 0 and the block
    // begins with "<?" in UTF-16 (little or big endian, no byte-order mark)
    // it is converted to UTF-8 first; another codec id converts from that set.
    void load(const void* bytes, size_t n, int32_t codecId = 0);
    // Replaces root and prolog with those read from the file; true when the
    // file was read without error.
    bool loadFile(const String& path);

    XmlElement* root() const { return root_; }
    // Deletes the old root and takes newRoot (an empty unknown node for null).
    void setRoot(XmlElement* newRoot);
    // Takes the root out of the document, leaving an empty unknown node.
    XmlElement* releaseRoot();

    const Prolog& prolog() const { return *prolog_; }
    Prolog& prolog() { return *prolog_; }

    // Null when there is no error.
    const char* error() const { return hasError_ ? error_.c_str() : nullptr; }
    void setError(const String& text) { error_ = text; hasError_ = true; }
    void clearError() { error_ = String(); hasError_ = false; }

    String toString() const;

private:
    friend class XmlParser;
    void setProlog(Prolog* prolog);

    XmlElement* root_;
    Prolog* prolog_;
    String error_;
    bool hasError_ = false;
};

// XML text escaping: control characters U+0001-U+001F become decimal
// character references, and " & ' < > their entity references.
String escapeXml(const String& text);
// Replaces the five entity references and decimal ("&#65;", up to 7 digits)
// or hexadecimal ("&#x41;", up to 8 digits) references of characters up to
// U+10FFFF that are not surrogates (nor U+0000); everything else stays.
String unescapeXml(const String& text);

} // namespace vantorel::toolkit
