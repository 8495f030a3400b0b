/*
 * Turns element calls into XML in one of two forms: a TinyXML tree, or compact text appended to a
 * string. Both forms keep a stack of the open elements, so each call acts on the innermost one.
 * The compact form leaves a start tag unclosed until its first child arrives, which lets
 * attributes follow and lets a childless element end short or be cut out again. The batch lets
 * such text pile up across elements and passes it to the writer in large pieces. The geometry
 * function at the end works through the common interface and so serves both forms.
 */
#include "twx/TwxXmlOut.h"

#include "toolkit/String.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/TwxGeometry.h"

#include <tinyxml.h>

namespace vantorel::twx {

namespace {

// The bytes TinyXML's escaping changes: markup characters and controls.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// Large enough that handing text to the writer costs little per element.
const size_t kBatchBytes = 64 * 1024;

} // namespace

// ------------------------------------------------------------ tree

TiXmlTreeOut::TiXmlTreeOut() = default;
TiXmlTreeOut::~TiXmlTreeOut() = default;

// The tree is owned from the top: root_ owns the outermost element, each parent owns its children,
// and open_ only borrows pointers. With nothing open the child becomes the new root, and a root
// not yet taken is deleted.
void TiXmlTreeOut::addChild(TiXmlElement* child) {
    if (open_.empty())
        root_.reset(child);
    else
        open_.back()->LinkEndChild(child);
}

void TiXmlTreeOut::startElement(const char* name) {
    auto* element = new TiXmlElement(name);
    addChild(element);
    open_.push_back(element);
}

void TiXmlTreeOut::attribute(const char* name, std::string_view value) {
    open_.back()->SetAttribute(std::string(name), std::string(value));
}

void TiXmlTreeOut::text(std::string_view value) {
    open_.back()->LinkEndChild(new TiXmlText(std::string(value)));
}

void TiXmlTreeOut::cdata(std::string_view value) {
    auto* part = new TiXmlText(std::string(value));
    part->SetCDATA(true);
    open_.back()->LinkEndChild(part);
}

// The child goes under the open element and cannot become the root, so an element must be open.
void TiXmlTreeOut::element(std::unique_ptr<TiXmlElement> child) {
    open_.back()->LinkEndChild(child.release());
}

void TiXmlTreeOut::endElement() { open_.pop_back(); }

bool TiXmlTreeOut::endElementUnlessEmpty() {
    TiXmlElement* element = open_.back();
    open_.pop_back();
    // Attributes are not children, so an element that has only attributes is dropped too.
    if (element->FirstChild())
        return true;
    // Both branches delete the element, which is why its pointer leaves the stack first.
    if (open_.empty())
        root_.reset();
    else
        open_.back()->RemoveChild(element);
    return false;
}

// Leaves root_ null, so the same object can build another tree.
std::unique_ptr<TiXmlElement> TiXmlTreeOut::take() { return std::move(root_); }

// ------------------------------------------------------------ compact text

CompactXmlOut::CompactXmlOut(std::string& buffer) : buffer_(buffer) {}

void CompactXmlOut::beginContent() {
    if (open_.empty() || open_.back().hasContent)
        return;
    buffer_ += '>';
    open_.back().hasContent = true;
}

void CompactXmlOut::startElement(const char* name) {
    beginContent();
    // The name is kept as a pointer and read again for the end tag, so its characters must live
    // until the element ends.
    open_.push_back(Open{name, buffer_.size(), false});
    buffer_ += '<';
    buffer_ += name;
}

void CompactXmlOut::attribute(const char* name, std::string_view value) {
    // The value a"b is written as 'a&quot;b': the quote character changes, and the escaping still
    // applies inside it.
    const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    buffer_ += ' ';
    buffer_ += name;
    buffer_ += '=';
    buffer_ += quote;
    appendEscaped(value);
    buffer_ += quote;
}

void CompactXmlOut::text(std::string_view value) {
    beginContent();
    appendEscaped(value);
}

void CompactXmlOut::plainText(std::string_view value) {
    beginContent();
    buffer_ += value;
}

void CompactXmlOut::cdata(std::string_view value) {
    beginContent();
    buffer_ += "<![CDATA[";
    buffer_ += value;
    buffer_ += "]]>";
}

void CompactXmlOut::element(std::unique_ptr<TiXmlElement> child) {
    beginContent();
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    child->Accept(&printer);
    buffer_.append(printer.CStr(), printer.Size());
}

void CompactXmlOut::endElement() {
    const Open element = open_.back();
    open_.pop_back();
    if (!element.hasContent) {
        buffer_ += " />";
        return;
    }
    buffer_ += "</";
    buffer_ += element.name;
    buffer_ += '>';
}

bool CompactXmlOut::endElementUnlessEmpty() {
    if (open_.back().hasContent) {
        endElement();
        return true;
    }
    // Cuts off the start tag with its attributes. Since start is an offset, the buffer must not be
    // emptied or shortened by others while an element is open.
    buffer_.resize(open_.back().start);
    open_.pop_back();
    return false;
}

// Copies the leading run that needs no escaping and encodes only the remainder: for a<b, "a" is
// appended directly and "<b" becomes "&lt;b".
void CompactXmlOut::appendEscaped(std::string_view value) {
    size_t plain = 0;
    while (plain < value.size() && !needsEscape(static_cast<unsigned char>(value[plain])))
        ++plain;
    buffer_.append(value.data(), plain);
    if (plain == value.size())
        return;
    // The rest goes through TinyXML's own escaping, so that the text is the
    // printer's byte for byte.
    TiXmlBase::EncodeString(std::string(value.substr(plain)), &buffer_);
}

// ------------------------------------------------------------ batches

XmlTextBatch::XmlTextBatch(toolkit::XmlWriter& writer) : writer_(writer), out_(text_) {}

// Flushing inside an open element would make the recorded start offsets wrong, hence the call only
// between whole elements.
void XmlTextBatch::elementDone() {
    if (text_.size() >= kBatchBytes)
        flush();
}

void XmlTextBatch::flush() {
    if (text_.empty())
        return;
    writer_.writeRaw(toolkit::String(text_.data(), unsigned(text_.size())));
    text_.clear();
}

// ------------------------------------------------------------ geometry

namespace {

// Repeats the first coordinate at the end of a ring's text unless its last
// coordinate reads the same: compared as written, so that a ring closed
// within the tolerance of equals, but not in six decimals, is closed too.
void closeRingText(std::string& text, const TwxCoord& first) {
    std::string firstText;
    appendCoordText(firstText, first);
    const size_t space = text.rfind(' ');
    const size_t lastStart = space == std::string::npos ? 0 : space + 1;
    if (text.compare(lastStart, std::string::npos, firstText) == 0)
        return;
    text += ' ';
    text += firstText;
}

} // namespace

void putGeometryElement(IXmlOut& out, const TwxGeometry& geometry, std::string& coordinates, RingOutput rings) {
    switch (geometry.kind()) {
    case TwxGeometry::kPoint:
        out.startElement("Point");
        break;
    case TwxGeometry::kPolyLine:
        out.startElement("LineString");
        break;
    case TwxGeometry::kPolygon:
        out.startElement("Polygon");
        out.startElement("outerBoundaryIs");
        out.startElement("LinearRing");
        break;
    default:
        // Returns before anything is started, so the output stays balanced.
        return;
    }
    coordinates.clear();
    for (const TwxCoord* coord : geometry.coordinates()) {
        if (!coordinates.empty())
            coordinates += ' ';
        appendCoordText(coordinates, *coord);
    }
    // The emptiness test also guards at(0). Only the text is closed; the geometry keeps its
    // coordinates as they are.
    if (rings == RingOutput::kClosed && geometry.kind() == TwxGeometry::kPolygon && !coordinates.empty())
        closeRingText(coordinates, geometry.coordinates().at(0));
    out.startElement("coordinates");
    // An empty list leaves the element empty.
    if (!coordinates.empty())
        out.plainText(coordinates);
    out.endElement();
    // A polygon started two extra elements, so LinearRing and outerBoundaryIs end here before the
    // geometry's own element.
    if (geometry.kind() == TwxGeometry::kPolygon) {
        out.endElement();
        out.endElement();
    }
    out.endElement();
}

} // namespace vantorel::twx
