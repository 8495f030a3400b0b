#pragma once
// Telling a file cut short (a download or copy that stopped early) from
// other ill-formed XML, so that a reader can say so instead of passing on
// the parser's words for it ("Extra content at the end of the document",
// "expected '>'").
//
// The file is read once more, in chunks, by a parser that builds nothing,
// loads nothing and substitutes no entity; meant for the failure path of a
// reader only.

#include "toolkit/String.h"

namespace vantorel::toolkit {

// Whether the file is a well-formed beginning of an XML document whose
// root element is still open where the file ends; lastLine then receives
// the number of the file's last line (a final line break ends that line,
// and begins no new one). False for a file that does not open, is whole,
// holds no element, or is ill-formed before its end.
bool xmlFileCutShort(const String& path, int& lastLine);

} // namespace vantorel::toolkit
