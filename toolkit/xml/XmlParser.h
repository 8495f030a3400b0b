#pragma once
// The lenient character-driven state machine behind XmlDoc::parse. Internal
// to the XML document model.

#include "toolkit/xml/XmlDoc.h"

namespace vantorel::toolkit {

class XmlParser {
public:
    // Parses n UTF-8 bytes into doc, whose root and prolog must be fresh.
    // Stops at the end or at the first byte sequence that is not UTF-8.
    static void parse(const char* bytes, size_t n, XmlDoc& doc);
};

} // namespace vantorel::toolkit
