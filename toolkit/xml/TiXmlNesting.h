#pragma once
// How deep TinyXML would nest the elements of a text, found without
// recursion, so that TiXmlLoad can refuse a text before TinyXML's
// recursive parser (and its recursive copy, print and delete) sees it.
// Internal to the XML kit.
//
// The scan follows TinyXML's own reading step by step, with TinyXML's own
// helpers wherever they exist (white space, names, attributes,
// declarations, characters and entities), so that it meets the elements
// TinyXML meets and no others: the insides of comments, CDATA sections,
// attribute values and of what TinyXML keeps as unknown nodes (document
// types, processing instructions, each ending at its first '>') count no
// level. Where TinyXML would stop with an error the scan stops too:
// nothing after that point is ever parsed.

#include <tinyxml.h>

namespace vantorel::toolkit {

// Whether TinyXML parsing text (NUL-terminated and followed by as many
// zero bytes as TiXmlLoad pads it with) with that encoding, white space
// condensed or kept, would read no element nested deeper than maxDepth
// levels (the root is level 1).
bool tinyXmlNestsWithin(const char* text, TiXmlEncoding encoding, bool condense, unsigned maxDepth);

// The same measure taken on a tree TinyXML built: the level of the deepest
// element below top (0 for none), found without recursion. For checking
// the scan against TinyXML.
unsigned tinyXmlTreeDepth(const TiXmlNode& top);

} // namespace vantorel::toolkit
