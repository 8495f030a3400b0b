#pragma once
// The lenient character-driven state machine behind XmlDoc::parse. Internal
// to the XML document model.

#include "toolkit/xml/XmlDoc.h"

#include <vector>

namespace vantorel::toolkit {

class XmlParser {
public:
    // Parses n UTF-8 bytes into doc, whose root and prolog must be fresh.
    // Stops at the end, at the first byte sequence that is not UTF-8, or at
    // a NUL byte: U+0000 is no XML character and no String can hold it.
    static void parse(const char* bytes, size_t n, XmlDoc& doc);
    // Appends the nodes to element's children in one allocation, as
    // addChild would one by one, and empties the list: element owns them.
    static void adoptChildren(XmlElement& element, std::vector<XmlElement*>& nodes);
};

} // namespace vantorel::toolkit
