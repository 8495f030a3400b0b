#include "toolkit/xml/XmlDoc.h"

#include "toolkit/ByteStream.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/xml/XmlParser.h"
#include "toolkit/Translate.h"


#include <string>

namespace vantorel::toolkit {
namespace {

String spaces(unsigned n) { return n ? String(n, ' ') : String(); }

// Converts UTF-16 bytes without byte-order mark to UTF-8 text.
std::string utf16ToUtf8(const unsigned char* bytes, size_t n, bool bigEndian) {
    std::u16string units(n / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned char a = bytes[2 * i], b = bytes[2 * i + 1];
        units[i] = char16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    String text;
    text.assignUtf16(units.data(), unsigned(units.size()));
    return std::string(text.c_str(), text.byteLength());
}

} // namespace

// ---- XmlElement ----

XmlElement::~XmlElement() {
    for (XmlElement* child : children_)
        delete child;
}

const String* XmlElement::attribute(const String& name) const {
    for (const Attribute& attribute : attributes_)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

XmlElement* XmlElement::firstChildNamed(const String& name) const {
    for (XmlElement* child : children_)
        if (child->name() == name)
            return child;
    return nullptr;
}

bool XmlElement::addChild(XmlElement* child) {
    child->parent_ = this;
    child->index_ = children_.size();
    children_.push_back(child);
    return true;
}

void XmlElement::replaceChild(size_t index, XmlElement* node) {
    delete children_[index];
    node->parent_ = this;
    node->index_ = index;
    children_[index] = node;
}

void XmlElement::trimToSize() {
    attributes_.shrink_to_fit();
    children_.shrink_to_fit();
}

String XmlElement::text() const {
    if (!children_.empty() && children_[0]->childCount() == 0)
        return children_[0]->text();
    return String();
}

void XmlElement::setText(const String& text) {
    if (!children_.empty() && children_[0]->childCount() == 0)
        children_[0]->setText(text);
}

void XmlElement::copyInto(XmlElement& copy) const {
    copy.name_ = name_;
    copy.attributes_ = attributes_;
    for (const XmlElement* child : children_)
        copy.addChild(child->clone());
}

XmlElement* XmlElement::clone() const {
    auto* copy = new XmlElement;
    copyInto(*copy);
    return copy;
}

String XmlElement::attributesText() const {
    String out;
    for (const Attribute& attribute : attributes_)
        out += " " + attribute.first + "=\"" + escapeXml(attribute.second) + "\"";
    return out;
}

String XmlElement::toString(unsigned indent) const {
    std::string out;
    appendTo(out, indent);
    return String(out);
}

// The whole subtree goes into one buffer: returning each child's text to be
// copied into its parent's would copy deep subtrees once per level.
void XmlElement::appendTo(std::string& out, unsigned indent) const {
    const std::string name = name_.toStdString();
    out.append(indent, ' ');
    out += '<' + name + attributesText().toStdString() + '>';
    const bool inlineText = children_.size() == 1 && children_[0]->childCount() == 0 && children_[0]->name().isEmpty();
    if (inlineText) {
        children_[0]->appendTo(out, indent + 2);
        out += "</" + name + '>';
        return;
    }
    for (const XmlElement* child : children_) {
        out += '\n';
        child->appendTo(out, indent + 2);
    }
    out += '\n';
    out.append(indent, ' ');
    out += "</" + name + '>';
}

// ---- node kinds ----

void XmlDoc::LeafNode::appendTo(std::string& out, unsigned indent) const {
    out += toString(indent).toStdString();
}

bool XmlDoc::LeafNode::takeChild(XmlElement* child) {
    delete child;
    return false;
}

XmlElement* XmlDoc::EmptyElement::clone() const {
    auto* copy = new EmptyElement(name());
    copy->attributes() = attributes();
    return copy;
}

String XmlDoc::EmptyElement::toString(unsigned indent) const {
    return spaces(indent) + "<" + name() + attributesText() + "/>";
}

String XmlDoc::Content::toString(unsigned indent) const {
    return (hasSiblings() ? spaces(indent) : String()) + escapeXml(value_);
}

String XmlDoc::Comment::toString(unsigned indent) const {
    return (hasSiblings() && indent ? spaces(indent) : String()) + "<!--" + value_ + "-->";
}

String XmlDoc::Cdata::toString(unsigned indent) const {
    return (hasSiblings() && indent ? spaces(indent) : String()) + "<![CDATA[" + value_ + "]]>";
}

String XmlDoc::UnknownElement::toString(unsigned indent) const {
    return (hasSiblings() && indent ? spaces(indent) : String()) + value_;
}

// ---- Prolog ----

XmlDoc::Prolog::~Prolog() {
    for (XmlElement* node : nodes_)
        delete node;
}

String XmlDoc::Prolog::toString() const {
    if (version.isEmpty() && encoding.isEmpty() && standalone.isEmpty())
        return String();
    String out = "<?xml";
    if (!version.isEmpty())
        out += " version=\"" + version + "\"";
    if (!encoding.isEmpty())
        out += " encoding=\"" + encoding + "\"";
    if (!standalone.isEmpty())
        out += " standalone=\"" + standalone + "\"";
    out += "?>";
    for (const XmlElement* node : nodes_)
        out += "\n" + node->toString(0);
    return out;
}

// ---- XmlDoc ----

XmlDoc::XmlDoc() : root_(new UnknownElement), prolog_(new Prolog) {}

XmlDoc::~XmlDoc() {
    delete root_;
    delete prolog_;
}

void XmlDoc::setRoot(XmlElement* newRoot) {
    delete root_;
    root_ = newRoot ? newRoot : new UnknownElement;
}

XmlElement* XmlDoc::releaseRoot() {
    XmlElement* old = root_;
    root_ = new UnknownElement;
    return old;
}

void XmlDoc::setProlog(Prolog* prolog) {
    delete prolog_;
    prolog_ = prolog;
}

XmlDoc* XmlDoc::parse(const void* bytes, size_t n) {
    auto* doc = new XmlDoc;
    XmlParser::parse(static_cast<const char*>(bytes), n, *doc);
    return doc;
}

XmlDoc* XmlDoc::parse(BufferedByteServer& input) {
    std::string bytes;
    const uint8_t* chunk;
    while (size_t n = input.peek(chunk)) {
        bytes.append(reinterpret_cast<const char*>(chunk), n);
        input.advance(n);
    }
    return parse(bytes.data(), bytes.size());
}

void XmlDoc::load(const void* bytes, size_t n, int32_t codecId) {
    setRoot(nullptr);
    setProlog(new Prolog);
    clearError();
    if (!bytes || n == 0) {
        setError(toolkit::translate("The application cannot access the file"));
        return;
    }
    const auto* b = static_cast<const unsigned char*>(bytes);
    std::string converted;
    if (codecId == 0 && n >= 4 && b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0)
        converted = utf16ToUtf8(b, n, false);
    else if (codecId == 0 && n >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?')
        converted = utf16ToUtf8(b, n, true);
    else if (codecId != 0 && codecId != kCodecUtf8) {
        EncodedText text(kCodecUtf8, codecId, bytes, n);
        if (text.bytes() && text.length() > 1)
            converted.assign(reinterpret_cast<const char*>(text.bytes()), text.length() - 1);
    } else {
        XmlParser::parse(static_cast<const char*>(bytes), n, *this);
        return;
    }
    XmlParser::parse(converted.data(), converted.size(), *this);
}

bool XmlDoc::loadFile(const String& path) {
    MemFile file(path);
    // The mapped view excludes a byte-order mark; UTF-16 with a mark is
    // decoded here, everything else goes through the detection of load().
    const ByteOrderMark mark = file.byteOrderMark();
    if (file.data() && file.size() && (mark == kBomUtf16Le || mark == kBomUtf16Be)) {
        const std::string text = utf16ToUtf8(file.data(), file.size(), mark == kBomUtf16Be);
        load(text.data(), text.size(), kCodecUtf8);
    } else {
        load(file.data(), file.size());
    }
    return error() == nullptr;
}

String XmlDoc::toString() const {
    String out = prolog_->toString();
    if (!out.isEmpty())
        out += "\n";
    const String rootText = root_->toString(0);
    out += rootText;
    if (!rootText.isEmpty())
        out += "\n";
    return out;
}

} // namespace vantorel::toolkit
