#pragma once
// Streaming XML output through libxml2's text writer, into a file, a memory
// buffer or a sink of the caller's. Every call that libxml2 rejects throws
// XmlWriterError.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstddef>

struct _xmlTextWriter;
struct _xmlBuffer;

namespace vantorel::toolkit {

// Where a sink-backed XmlWriter puts its output.
class IXmlSink {
public:
    virtual ~IXmlSink() = default;
    // Takes the next length bytes of the document; false when they could not
    // be kept, which fails the writer call that passed them on.
    virtual bool write(const char* bytes, size_t length) = 0;
};

class XmlWriter : public NonCopyable {
public:
    // Writes to the file at path (created or truncated, not compressed).
    // Throws XmlInternalError when the file cannot be created.
    explicit XmlWriter(const String& path);
    // Writes into a memory buffer of its own; see bytes() and length().
    // Throws XmlInternalError when libxml2 makes no writer.
    XmlWriter();
    // Writes to sink, which must outlive the writer. The output reaches the
    // sink in parts of a few kilobytes as libxml2's buffer fills, the rest
    // on flush(); joined, the parts are what the memory buffer would hold.
    // Throws XmlInternalError when libxml2 makes no writer.
    explicit XmlWriter(IXmlSink& sink);
    ~XmlWriter();

    // The XML declaration. An empty version or encoding is left to libxml2
    // (version 1.0, no encoding named); an empty standalone is left out.
    void startDocument(const String& version, const String& encoding, const String& standalone);
    void startElement(const String& name);
    void writeAttribute(const String& name, const String& value);
    // An element holding text, escaped.
    void writeElement(const String& name, const String& text);
    // Text written as it stands, without escaping.
    void writeRaw(const String& text);
    void endElement();
    // Pushes buffered output to the file or the memory buffer.
    void flush();

    // The memory buffer's document after flush(); null and 0 for a file.
    const char* bytes() const;
    unsigned length() const;

    // Throws XmlWriterError("Failed in " + operation) when result is -1;
    // returns any other result.
    static int check(int result, const char* operation);

private:
    _xmlTextWriter* writer_ = nullptr;
    _xmlBuffer* buffer_ = nullptr;
};

} // namespace vantorel::toolkit
