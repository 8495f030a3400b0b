/*
 * Reads a page's decoded content, works out the transformation matrix in force where a named
 * XObject is painted, and reads Cos arrays of numbers. Content comes in two forms:
 * readPageContents fills a host-allocated buffer and lets host errors through, while
 * pageContentsText builds a string and gives an empty one for content it does not accept.
 * xobjectPlacementMatrix works on such text alone and needs no host object.
 */
#include "pdfgeo/PageContents.h"

#include "host/Error.h"
#include "host/Memory.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdfAtoms.h"
#include "toolkit/NumberText.h"

#include <cstring>

namespace vantorel::pdflkit {

namespace {

constexpr std::size_t kChunk = 20480;

// The content streams of a page: a stream, the elements of an array, or
// none for an absent entry.
std::vector<host::CosObj> contentStreams(host::PDPage page) {
    const host::CosObj contents = host::cosDictGet(host::pdPageCosObj(page), pdfAtoms().contents);
    switch (host::cosType(contents)) {
    case host::CosType::Null:
        return {};
    case host::CosType::Stream:
        return {contents};
    case host::CosType::Array: {
        std::vector<host::CosObj> streams;
        const std::size_t count = host::cosArrayLength(contents);
        for (std::size_t i = 0; i < count; ++i)
            streams.push_back(host::cosArrayGet(contents, i));
        return streams;
    }
    default:
        // An entry of another type raises instead of counting as an empty page. readPageContents
        // calls this before it allocates, so nothing has to be freed then.
        host::raiseError(host::errors::WrongObjectKind);
    }
}

// Appends the stream's decoded data to the buffer in chunks, growing it
// before each chunk.
void appendStream(char*& buffer, std::size_t& length, host::CosObj stream) {
    host::ReadStream reader = host::streamOpenCosStream(stream);
    try {
        for (;;) {
            // The block grows from the bytes really read, so there is room for a whole chunk at
            // buffer + length. A stream of 30000 bytes reads 20480, then 9520, and the short read
            // ends the loop; one of exactly 20480 needs a second read that gives 0. Buffer and
            // length are the caller's own variables, so after a throw the caller frees the current
            // block, not one that was moved.
            buffer = static_cast<char*>(host::hostRealloc(buffer, length + kChunk));
            const std::size_t got = host::streamRead(buffer + length, 1, kChunk, reader);
            length += got;
            if (got < kChunk)
                break;
        }
    } catch (...) {
        host::streamClose(reader);
        throw;
    }
    host::streamClose(reader);
}

bool hasIntegerLength(host::CosObj stream) {
    return host::cosType(stream) == host::CosType::Stream &&
           host::cosType(host::cosDictGet(host::cosStreamDict(stream), pdfAtoms().length)) ==
               host::CosType::Integer;
}

// Pops the last operand, or gives the empty text when none is pending.
std::string popOperand(std::vector<std::string>& operands) {
    if (operands.empty())
        return {};
    std::string last = std::move(operands.back());
    operands.pop_back();
    return last;
}

double operandValue(const std::string& text) {
    char* end = nullptr;
    return toolkit::strtodSafe(text.c_str(), end);
}

// m applied first, then current (the row-vector product m x current).
DoubleMatrix product(const DoubleMatrix& m, const DoubleMatrix& cur) {
    // The newer matrix stands on the left, so its offsets are measured in the units already in
    // force. With cur scaling by 2 and m moving by (10, 20), e is 10 * 2 = 20 and f is 20 * 2 =
    // 40; the other order would leave the move at (10, 20).
    return DoubleMatrix{m.a * cur.a + m.b * cur.c,         m.a * cur.b + m.b * cur.d,
                        m.c * cur.a + m.d * cur.c,         m.c * cur.b + m.d * cur.d,
                        m.e * cur.a + m.f * cur.c + cur.e, m.e * cur.b + m.f * cur.d + cur.f};
}

bool isContentSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

} // namespace

char* readPageContents(host::PDPage page, std::size_t& length) {
    const std::vector<host::CosObj> streams = contentStreams(page);
    length = 0;
    // Starting from a zero-size block lets the loop and the error path use hostRealloc and
    // hostFree without a special case. The caller takes over the buffer, which has no terminating
    // zero and may be larger than length, so length alone tells where the data ends.
    char* buffer = static_cast<char*>(host::hostMalloc(0));
    try {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (i > 0) {
                buffer = static_cast<char*>(host::hostRealloc(buffer, length + 1));
                // The space keeps the last token of one stream from running into the first token
                // of the next.
                buffer[length++] = ' ';
            }
            appendStream(buffer, length, streams[i]);
        }
    } catch (...) {
        host::hostFree(buffer);
        length = 0;
        throw;
    }
    return buffer;
}

std::string pageContentsText(host::PDPage page) {
    return host::guardedCall(
        [&]() -> std::string {
            const host::CosObj contents =
                host::cosDictGet(host::pdPageCosObj(page), pdfAtoms().contents);
            std::vector<host::CosObj> streams;
            if (host::cosType(contents) == host::CosType::Stream) {
                streams.push_back(contents);
            } else if (host::cosType(contents) == host::CosType::Array) {
                const std::size_t count = host::cosArrayLength(contents);
                for (std::size_t i = 0; i < count; ++i)
                    streams.push_back(host::cosArrayGet(contents, i));
            }
            std::string text;
            for (const host::CosObj& stream : streams) {
                // One stream that fails the test empties the whole result, including text already
                // gathered, so the caller does not take part of a page for all of it.
                if (!hasIntegerLength(stream))
                    return {};
                text += host::cosStreamDecodedData(stream);
            }
            return text;
        },
        std::string());
}

// Follows q, Q and cm up to the first Do that paints the name, which is given without its slash.
// For "q 2 0 0 2 0 0 cm 1 0 0 1 10 20 cm /Im0 Do Q" and Im0 the result is 2 0 0 2 20 40. An empty
// name gives the default matrix at once; a name that is not painted gives whatever matrix is in
// force at the end of the content.
DoubleMatrix xobjectPlacementMatrix(const std::string& content, const toolkit::String& name) {
    DoubleMatrix current;
    if (name.isEmpty())
        return current;
    const std::string target = std::string("/") + name.c_str();
    std::vector<DoubleMatrix> saved;
    std::vector<std::string> operands;
    std::size_t pos = 0;
    while (pos < content.size()) {
        while (pos < content.size() && isContentSpace(content[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < content.size() && !isContentSpace(content[pos]))
            ++pos;
        if (start == pos)
            break;
        const std::string token = content.substr(start, pos - start);
        // Operators are told by their first characters: "Do" and "cm" as
        // prefixes, "q" and "Q" only alone.
        if (token.compare(0, 2, "Do") == 0) {
            // Only the last operand is compared, so tokens still pending before the name do not
            // disturb the match.
            const bool painted = popOperand(operands) == target;
            operands.clear();
            if (painted)
                break;
        } else if (token == "Q") {
            // A Q without a matching q keeps the current matrix, since there is nothing to
            // restore.
            if (!saved.empty()) {
                current = saved.back();
                saved.pop_back();
            }
            operands.clear();
        } else if (token.compare(0, 2, "cm") == 0) {
            if (operands.size() == 6) {
                const DoubleMatrix m{operandValue(operands[0]), operandValue(operands[1]),
                                     operandValue(operands[2]), operandValue(operands[3]),
                                     operandValue(operands[4]), operandValue(operands[5])};
                current = product(m, current);
            }
            operands.clear();
        } else if (token == "q") {
            saved.push_back(current);
            operands.clear();
        } else {
            operands.push_back(token);
        }
    }
    return current;
}

bool readNumberArray(std::vector<double>& values, host::CosObj array) {
    if (host::cosType(array) == host::CosType::Array) {
        const std::size_t count = host::cosArrayLength(array);
        if (values.size() != count)
            values.assign(count, 0.0);
        // Strings are let through to readCosNumber, which decides whether they hold a number. The
        // first item that fails ends the loop, and values then comes back empty, without the
        // numbers read so far or those the caller passed in. An empty array succeeds with no
        // values, so the result, not the size, tells failure.
        bool allNumbers = true;
        for (std::size_t i = 0; i < count && allNumbers; ++i) {
            const host::CosObj item = host::cosArrayGet(array, i);
            const host::CosType kind = host::cosType(item);
            allNumbers = (kind == host::CosType::Integer || kind == host::CosType::Real ||
                          kind == host::CosType::String) &&
                         readCosNumber(values[i], item);
        }
        if (allNumbers)
            return true;
    }
    values.clear();
    values.shrink_to_fit();
    return false;
}

} // namespace vantorel::pdflkit
