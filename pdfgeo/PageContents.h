#pragma once
// Readers of page content for the georeference readers: the decoded content
// of a page, the matrix in force where a named XObject is painted, and
// arrays of numbers. Host user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vantorel::pdflkit {

// A PDF matrix [a b c d e f] of doubles.
struct DoubleMatrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;
};

// The decoded content of the page's streams in order, one space byte between
// two streams; length receives the byte count (the buffer is not
// terminated). The buffer comes from host::hostMalloc and belongs to the
// caller (host::hostFree); a page without content gives an empty block.
// Raises host::errors::WrongObjectKind when "Contents" is neither a stream,
// an array nor absent; host errors of reading (a filter that cannot be
// undone) pass through, and nothing is left allocated then.
char* readPageContents(host::PDPage page, std::size_t& length);

// The decoded content of the page's streams joined with no separator. Empty
// when "Contents" is of another kind, a stream's "Length" is not an integer,
// or a host error is raised while reading. The text is zero-terminated.
std::string pageContentsText(host::PDPage page);

// The matrix in force where the XObject of that name is first painted
// ("/name Do"), or at the end of the content when it never is. A simple
// scan of white-space separated tokens: "q" and "Q" save and restore, "cm"
// with exactly six pending operands applies [a b c d e f] before the current
// matrix, every other token that is no such operator is an operand. Strings,
// comments and inline images are not recognised. An empty name gives the
// identity. Never fails.
DoubleMatrix xobjectPlacementMatrix(const std::string& content, const toolkit::String& name);

// The elements of an array as numbers (integers, reals, numeric strings);
// true when every element is a number. When the object is no array or an
// element is no number, values is emptied and the result is false.
bool readNumberArray(std::vector<double>& values, host::CosObj array);

} // namespace vantorel::pdflkit
