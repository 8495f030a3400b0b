#pragma once
// Streaming XML output through libxml2's text writer, into a file or into a
// memory buffer. Every call that libxml2 rejects throws XmlWriterError.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

struct _xmlTextWriter;
struct _xmlBuffer;

namespace vantorel::toolkit {

class XmlWriter : public NonCopyable {
public:
    // Writes to the file at path (created or truncated, not compressed).
    // Throws XmlInternalError when the file cannot be created.
    explicit XmlWriter(const String& path);
    // Writes into a memory buffer of its own; see bytes() and length().
    // Throws XmlInternalError when libxml2 makes no writer.
    XmlWriter();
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
