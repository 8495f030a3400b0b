#pragma once
// Character-set codecs: a fixed table of 84 character sets and the
// conversion between any two of them, one character at a time. Conversions
// never throw: a byte sequence that does not decode becomes '?', a character
// the target cannot represent is dropped, and both are counted so that the
// caller decides whether a lossy result is acceptable.
//
// Id 4 (UTF-8) is the system's own text encoding.

#include "toolkit/ByteStream.h"
#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::toolkit {

struct CodecBinding;
namespace codecs {
class ICharDecoder;
class ICharEncoder;
}

constexpr int32_t kCodecUtf8 = 4;

// One row of the codec table.
struct Codec {
    int32_t id;
    const char* name;
    // Bytes per code unit: 2 for UTF-16 and UCS-2, 4 for UTF-32 and UCS-4,
    // 1 for every byte-oriented set.
    uint8_t unitSize;
    // The mark skipped at the start of input in this set, or null.
    const unsigned char* byteOrderMark;
    uint8_t byteOrderMarkSize;
    // How the row converts (private to the codecs).
    const CodecBinding* binding;
};

// The first row with that id, or null.
const Codec* findCodec(int32_t id);

// The codec of a locale name or of a code-set name: the text after the first
// '.' (any "@modifier" removed), or the whole text when it has no '.'. A
// Windows code-page number n gives the row named "CPn"; a code-set name such
// as nl_langinfo(CODESET) returns ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968",
// "utf8") gives the row of that set. 0 when nothing matches.
int32_t codecIdFromLocale(const char* localeName);

// The state of conversions from a source set to a target set, with the
// counters of the last one. A pair may convert many texts one after the
// other: each starts from the initial state of both sets, as with a new
// pair. Not shared between threads.
class CodecPair : NonCopyable {
public:
    CodecPair(int32_t targetId, int32_t sourceId);
    ~CodecPair();

    int32_t targetId() const { return targetId_; }
    int32_t sourceId() const { return sourceId_; }
    // Null for an id without a row.
    const Codec* target() const { return target_; }
    const Codec* source() const { return source_; }

    // Counters of the last conversion.
    uint32_t converted() const { return converted_; }
    uint32_t decodeFailures() const { return decodeFailures_; }
    uint32_t encodeFailures() const { return encodeFailures_; }
    uint32_t failures() const { return decodeFailures_ + encodeFailures_; }

private:
    friend struct CodecLoop;

    const Codec* target_;
    const Codec* source_;
    int32_t targetId_;
    int32_t sourceId_;
    std::unique_ptr<codecs::ICharDecoder> decoder_;
    std::unique_ptr<codecs::ICharEncoder> encoder_;
    // Room for the code points of one decoded run, kept between conversions.
    std::unique_ptr<uint32_t[]> run_;
    uint32_t converted_ = 0;
    uint32_t decodeFailures_ = 0;
    uint32_t encodeFailures_ = 0;
};

// The conversion loop: decodes the source's bytes one character at a time
// (after a leading byte-order mark of the source set) and encodes each into
// the sink. An undecodable byte, or code unit in the 16-bit and 32-bit sets,
// becomes '?'; a character the target cannot represent is dropped. At the end
// held-back characters are flushed and a stateful target is returned to its
// initial state. Returns the decode plus encode failures; when either id has
// no row nothing is written and every input byte counts as a failure.
unsigned convertText(BufferedByteServer& source, CodecPair& pair, BufferedByteStore& sink);

// Converted text in a buffer of its own, ending with one zero unit of the
// target's unit size.
class EncodedText : NonCopyable {
public:
    // Converts n bytes in the source set.
    EncodedText(int32_t targetId, int32_t sourceId, const void* bytes, size_t n);
    // Converts a NUL-terminated byte text.
    EncodedText(int32_t targetId, int32_t sourceId, const char* text);
    ~EncodedText();

    // Unit size of the target set (1 when the target id has no row).
    unsigned unitSize() const { return unitSize_; }
    // Bytes including the terminating unit; 0 when either id has no row.
    size_t length() const { return length_; }
    // Undecodable bytes plus unencodable characters.
    unsigned failures() const { return failures_; }
    // Null when empty.
    const unsigned char* bytes() const { return bytes_; }

private:
    unsigned unitSize_ = 1;
    size_t length_ = 0;
    unsigned failures_ = 0;
    unsigned char* bytes_ = nullptr;
};

// Converts many texts, one after the other, from one set to another, into
// a buffer it keeps: for callers with many short values in one set (the
// fields of a table). The converters are set up once (opening a system
// converter costs far more than converting a short text) and start each
// text from their initial state, so every conversion gives exactly the
// bytes and failures an EncodedText of the same input holds. Not shared
// between threads.
class TextConverter : NonCopyable {
public:
    TextConverter(int32_t targetId, int32_t sourceId);
    ~TextConverter();

    int32_t targetId() const { return pair_.targetId(); }
    int32_t sourceId() const { return pair_.sourceId(); }
    // Converts n bytes in the source set, replacing the last result;
    // returns the failures, as EncodedText::failures().
    unsigned convert(const void* bytes, size_t n);
    // The last result as EncodedText::bytes() and length() hold it: ending
    // with one zero unit of the target's unit size; null and 0 when either
    // id has no row. Valid until the next conversion.
    const unsigned char* bytes() const { return length_ ? buffer_.data() : nullptr; }
    size_t length() const { return length_; }

private:
    CodecPair pair_;
    std::vector<unsigned char> buffer_;
    size_t length_ = 0;
};

// A String from NUL-terminated text in the given set: a byte text for unit
// size 1, a text of 16-bit or 32-bit units, ending with a zero unit, for unit
// sizes 2 and 4. Empty for an id without a row.
String fromEncoding(const void* text, int32_t sourceId);

// UTF-8 text (up to its first NUL) in the target set, without the
// terminating unit; failures, when given, receives the number of bytes and
// characters that could not be converted (they are left out). UTF-8 and
// empty text come back as they are; a target without a row gives empty
// text with the failures counted.
std::string encodeFromUtf8(const std::string& utf8, int32_t targetId, unsigned* failures = nullptr);
// The target set's encoding of the longest run of whole leading characters
// of utf8 whose encoding takes at most maxBytes: never a part of a
// character, also where one character takes several bytes in the target.
std::string encodeFromUtf8Within(const std::string& utf8, int32_t targetId, size_t maxBytes);

// True when, after a leading byte-order mark of that set, all n bytes decode
// without an invalid or incomplete sequence (true for n == 0); false for an
// id without a row or a set this system cannot convert.
bool canDecode(const void* bytes, size_t n, int32_t sourceId);

// Bits of the byte patterns a NUL-terminated text matches: bit 0 all ASCII,
// bit 1 always set, bit 2 well-formed UTF-8 structure, bit 3 Shift_JIS
// structure, bit 4 EUC structure, bit 5 Big5 structure, bit 6 GB18030
// structure. Null or empty text gives 127.
unsigned detectEncodings(const char* text);

} // namespace vantorel::toolkit
