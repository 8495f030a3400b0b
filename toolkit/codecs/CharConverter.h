#pragma once
// Private to the codecs: one direction of one character set, converting a
// single character at a time and keeping whatever state the set needs.
// Every CodecPair owns one decoder and one encoder, so no state is shared
// between pairs; a pair restarts them (or makes new ones) before each of
// its conversions.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantorel::toolkit::codecs {

// Most code points one decoding step may yield: a step may emit a character
// held back by the previous step together with its own, and a few sets map
// one byte sequence to two code points.
constexpr int kMaxDecoded = 8;
// Room an encoder may fill in one step (designation sequences included).
constexpr int kMaxEncoded = 32;

class ICharDecoder {
public:
    virtual ~ICharDecoder() = default;
    // Decodes the character at the start of bytes[0, n), n > 0. Returns the
    // bytes used (at least 1) with 0 to kMaxDecoded code points in out and
    // their number in count, or -1 when the bytes there are invalid or end
    // inside a sequence; even then count may be above 0, for characters held
    // back earlier that the failed step released, which come first.
    virtual int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) = 0;
    // At the end of the input: the code points still held back (0 to
    // kMaxDecoded, written to out); returns their number.
    virtual int flush(uint32_t* out) { return 0; }
    // Decodes whole characters from the start of bytes[0, n) into out, which
    // has room for kRunRoom code points, and stops before the first spot
    // that decode() would fail on. Returns the bytes used, the code points in
    // count (characters held back earlier may come out even when no byte was
    // used); 0 bytes and 0 code points when the first character needs
    // decode() (the default).
    // Decoding a run gives exactly what decode() gives character by
    // character over the same bytes.
    virtual size_t decodeRun(const unsigned char* bytes, size_t n, uint32_t* out, size_t& count) {
        count = 0;
        return 0;
    }
    // Returns the decoder to the state it was made in, dropping whatever
    // it held back, so that the next input decodes as with a new decoder.
    // False when it cannot (the default): the caller then makes a new one.
    virtual bool restart() { return false; }
};

// Room for the code points of one decodeRun.
constexpr size_t kRunRoom = 1024;

class ICharEncoder {
public:
    virtual ~ICharEncoder() = default;
    // Writes cp to out (kMaxEncoded bytes of room); returns the byte count,
    // or -1 when the set cannot represent it.
    virtual int encode(uint32_t cp, unsigned char* out) = 0;
    // At the end of the output: the bytes that return a stateful set to its
    // initial state; returns their number.
    virtual int reset(unsigned char* out) { return 0; }
    // Encodes characters from the start of codePoints[0, n) straight into
    // out (room bytes) and stops before the first one that encode() would
    // fail on or whose bytes do not fit whole. Returns the characters
    // encoded and their bytes in length; 0 when the first character needs
    // encode() (the default, for encoders without a run path: see
    // encodesRuns).
    // Encoding a run gives exactly the bytes, and leaves the state, that
    // encode() gives character by character over the same code points.
    virtual size_t encodeRun(const uint32_t* codePoints, size_t n, unsigned char* out, size_t room,
                             size_t& length) {
        length = 0;
        return 0;
    }
    // Whether encodeRun encodes anything at all.
    virtual bool encodesRuns() const { return false; }
    // Returns the encoder to the state it was made in, as
    // ICharDecoder::restart; false when it cannot (the default).
    virtual bool restart() { return false; }
};

// The byte forms of the UTF-16, UCS-2, UTF-32 and UCS-4 rows.
enum class UnitOrder : uint8_t {
    BigEndian,
    LittleEndian,
    // Decoding honours a leading mark and defaults to big-endian;
    // encoding is big-endian.
    Marked,
};
struct UnitForm {
    uint8_t unitSize;    // 2 or 4
    UnitOrder order;
    bool bmpOnly;        // UCS-2: no surrogate pairs
    bool writesMark;     // the encoder starts its output with FE FF / 00 00 FE FF
};

// How a row of the table converts.
enum class ConverterKind : uint8_t {
    None,        // no converter on this system: every conversion fails
    Iconv,       // glibc iconv under iconvName
    Utf8,
    Latin1,      // ISO-8859-1: bytes and code points 0x00-0xFF one to one
    Units,       // UTF-16 / UCS-2 / UTF-32 / UCS-4, see UnitForm
    C99,
    Java,
    Hz,
    Nextstep,
    Iso2022Jp1,  // decoded as ISO-2022-JP-2, encoded with the JIS sets only
};

} // namespace vantorel::toolkit::codecs

namespace vantorel::toolkit {

// The converter binding of one table row (opaque in Codec.h).
struct CodecBinding {
    codecs::ConverterKind kind;
    const char* iconvName;
    codecs::UnitForm form;
    // The decoder may hold a character back to combine it with the next
    // (CP1255, CP1258, TCVN and the BIG5-HKSCS-style rows).
    bool holdsBack = false;
};

} // namespace vantorel::toolkit

namespace vantorel::toolkit::codecs {

// Factories; they never return null (a converter that cannot be set up on
// this system is replaced by one that fails every character).
std::unique_ptr<ICharDecoder> makeDecoder(const CodecBinding& binding);
std::unique_ptr<ICharEncoder> makeEncoder(const CodecBinding& binding);

std::unique_ptr<ICharDecoder> makeFailingDecoder();
std::unique_ptr<ICharEncoder> makeFailingEncoder();
// Null when glibc has no converter of that name.
std::unique_ptr<ICharDecoder> makeIconvDecoder(const char* name, bool holdsBack = false);
std::unique_ptr<ICharEncoder> makeIconvEncoder(const char* name, bool holdsBack = false);
std::unique_ptr<ICharDecoder> makeUtf8Decoder();
std::unique_ptr<ICharEncoder> makeUtf8Encoder();
std::unique_ptr<ICharDecoder> makeLatin1Decoder();
std::unique_ptr<ICharEncoder> makeLatin1Encoder();
std::unique_ptr<ICharDecoder> makeUnitDecoder(UnitForm form);
std::unique_ptr<ICharEncoder> makeUnitEncoder(UnitForm form);
std::unique_ptr<ICharDecoder> makeEscapeDecoder(bool javaSurrogates);
std::unique_ptr<ICharEncoder> makeEscapeEncoder(bool javaSurrogates);
std::unique_ptr<ICharDecoder> makeHzDecoder();
std::unique_ptr<ICharEncoder> makeHzEncoder();
std::unique_ptr<ICharDecoder> makeNextstepDecoder();
std::unique_ptr<ICharEncoder> makeNextstepEncoder();
std::unique_ptr<ICharEncoder> makeIso2022Jp1Encoder();

} // namespace vantorel::toolkit::codecs
