#pragma once
// The depth to which outside XML may nest its elements. Every reader of
// XML in this code base refuses a document whose elements nest deeper
// (the root element is level 1), before anything recurses over it: TinyXML
// parses, copies, prints and deletes its trees recursively, and so do our
// own walks over the trees the readers make, so a small file nesting
// thousands of elements would otherwise exhaust the stack.

#include <string>

namespace vantorel::toolkit {

constexpr unsigned kMaxXmlDepth = 256;

// The refusal, as the readers report it: "elements nested deeper than 256
// levels".
std::string xmlTooDeepMessage();

} // namespace vantorel::toolkit
