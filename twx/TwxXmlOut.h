#pragma once
// Where the TWX and KML writers build their elements: either a TinyXML tree
// (the element builders that hand out trees) or compact text appended to a
// buffer (the writers' fast path, which builds no tree). The text is byte
// for byte what TinyXML's printer writes for the same tree without indent
// and line breaks: "<a x=\"1\" />", "<a>text</a>", "<a></a>" for an empty
// text, attribute values in single quotes when they hold a double quote,
// and TinyXML's escapes (every '&' as "&amp;", "&#x" included, so a text
// that looks like a reference reads back as written).
//
// Values go in as they are: callers make them safe for XML first. Calls
// must nest as elements do (an attribute right after its startElement);
// misuse is a programming error and is not checked.
//
// Threads: an object is used by one thread at a time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

namespace vantorel::toolkit {
class XmlWriter;
}

namespace vantorel::twx {

class TwxGeometry;

class IXmlOut {
public:
    virtual ~IXmlOut() = default;
    virtual void startElement(const char* name) = 0;
    virtual void attribute(const char* name, std::string_view value) = 0;
    // A text child; an empty one still gives the element content.
    virtual void text(std::string_view value) = 0;
    // A text child of digits, signs, points, letters, commas and spaces
    // only (numbers), which nothing in it needs escaping.
    virtual void plainText(std::string_view value) { text(value); }
    // A CDATA section child, its bytes written as they are.
    virtual void cdata(std::string_view value) = 0;
    // A finished element as a child of the open one (the output owns it).
    virtual void element(std::unique_ptr<TiXmlElement> child) = 0;
    virtual void endElement() = 0;
    // Ends the open element, or drops it whole when it got no child; false
    // when dropped.
    virtual bool endElementUnlessEmpty() = 0;
};

// Builds a tree; take() hands out the outermost element once it is ended.
class TiXmlTreeOut : public IXmlOut {
public:
    TiXmlTreeOut();
    ~TiXmlTreeOut() override;
    void startElement(const char* name) override;
    void attribute(const char* name, std::string_view value) override;
    void text(std::string_view value) override;
    void cdata(std::string_view value) override;
    void element(std::unique_ptr<TiXmlElement> child) override;
    void endElement() override;
    bool endElementUnlessEmpty() override;
    // The outermost element (null when it was dropped); the caller owns it.
    std::unique_ptr<TiXmlElement> take();

private:
    void addChild(TiXmlElement* child);

    std::unique_ptr<TiXmlElement> root_;
    std::vector<TiXmlElement*> open_;
};

// Appends compact text to a buffer the caller owns (and may empty between
// elements).
class CompactXmlOut : public IXmlOut {
public:
    explicit CompactXmlOut(std::string& buffer);
    void startElement(const char* name) override;
    void attribute(const char* name, std::string_view value) override;
    void text(std::string_view value) override;
    void plainText(std::string_view value) override;
    void cdata(std::string_view value) override;
    void element(std::unique_ptr<TiXmlElement> child) override;
    void endElement() override;
    bool endElementUnlessEmpty() override;

private:
    struct Open {
        const char* name;
        size_t start;     // where the element's text begins in the buffer
        bool hasContent;  // its start tag is closed by a child
    };
    // Closes the open element's start tag before its first child.
    void beginContent();
    void appendEscaped(std::string_view value);

    std::string& buffer_;
    std::vector<Open> open_;
};

// Compact elements gathered and handed to an XmlWriter as raw text in parts
// of some tens of kilobytes, rather than one call per element. What is not
// flushed is dropped when the object goes (the document failed anyway).
class XmlTextBatch {
public:
    explicit XmlTextBatch(toolkit::XmlWriter& writer);
    IXmlOut& out() { return out_; }
    // Call after each whole element: writes the gathered text once it is
    // large enough.
    void elementDone();
    // Writes what is gathered; call before the writer goes on by itself.
    void flush();

private:
    toolkit::XmlWriter& writer_;
    std::string text_;
    CompactXmlOut out_;
};

// How a polygon's ring is written: as the markup holds it (TWX), or closed
// as KML 2.2 requires of a `LinearRing` (its first coordinate repeated at
// the end when the last one is not equal to it).
enum class RingOutput { kAsStored, kClosed };

// The element of a point ("Point"), polyline ("LineString") or polygon
// ("Polygon" with its outer ring), its coordinates in one text; nothing for
// other kinds. `coordinates` is scratch space the caller may reuse.
void putGeometryElement(IXmlOut& out, const TwxGeometry& geometry, std::string& coordinates,
                        RingOutput rings = RingOutput::kAsStored);

} // namespace vantorel::twx
