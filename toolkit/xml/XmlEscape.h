#pragma once
// Unescaping over raw bytes, for the parser: it reads texts straight from
// its input into one buffer instead of making a String for each step.
// Internal to the XML document model.

#include <string>

namespace vantorel::toolkit::xmlescape {

// Appends the bytes [begin, end) to out with references replaced as
// unescapeXml replaces them.
void appendUnescaped(const char* begin, const char* end, std::string& out);

} // namespace vantorel::toolkit::xmlescape
