// The Unicode encoding forms (UTF-8, UTF-16, UCS-2, UTF-32, UCS-4), written
// here rather than through iconv: the plain UTF-16, UCS-2, UTF-32 and UCS-4
// rows are big-endian unless a leading mark says otherwise, which glibc's
// converters of those names are not, and UTF-8 is the system's own text, so
// it should not pay for a library call per character.
// Also the converters of a row this system cannot convert.

#include "toolkit/UtfSeq.h"
#include "toolkit/codecs/CharConverter.h"

namespace vantorel::toolkit::codecs {

namespace {

// Converts between code points and the bytes of the Unicode forms, one character per call, with -1
// for input that cannot be converted. The UTF-8 pair also offers run versions that stop in front
// of the first character they cannot take. One decoder and one encoder class cover the forms with
// 2-byte and 4-byte units, steered by the UnitForm given at construction. These two carry state
// from call to call, the byte order found and the mark still to be written, so each object must
// see its text from the start.
class FailingDecoder final : public ICharDecoder {
public:
    int decode(const unsigned char*, size_t, uint32_t*, int& count) override {
        count = 0;
        return -1;
    }
    bool restart() override { return true; }
};

class FailingEncoder final : public ICharEncoder {
public:
    int encode(uint32_t, unsigned char*) override { return -1; }
    bool restart() override { return true; }
};

class Utf8Decoder final : public ICharDecoder {
public:
    int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) override {
        if (utf8::validLength(bytes, bytes + n) == 0)
            return -1;
        int length = 0;
        out[0] = utf8::decode(bytes, bytes + n, length);
        count = 1;
        return length;
    }

    // Consumes whole characters until the input ends, kRunRoom code points are stored, or a
    // sequence is invalid or cut short. The return value counts bytes and count holds code points;
    // a bad sequence at the very start gives 0 for both.
    size_t decodeRun(const unsigned char* bytes, size_t n, uint32_t* out, size_t& count) override {
        const unsigned char* p = bytes;
        const unsigned char* end = bytes + n;
        size_t produced = 0;
        while (p < end && produced < kRunRoom) {
            if (*p < 0x80) {
                out[produced++] = *p++;
                continue;
            }
            // Two-byte sequences (Latin, Greek, Cyrillic...) need no more
            // checks than these.
            if (*p >= 0xC2 && *p < 0xE0 && end - p >= 2 && utf8::isContinuation(p[1])) {
                // The lead starts at C2 because C0 and C1 could only spell values below 0x80. C3
                // A9 gives (3 << 6) | 0x29 = 0xE9.
                out[produced++] = (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
                continue;
            }
            // This check against end must come first, since decodeValid is not told where the
            // input stops.
            if (utf8::validLength(p, end) == 0)
                break;
            int length = 0;
            out[produced++] = utf8::decodeValid(p, length);
            p += length;
        }
        count = produced;
        return size_t(p - bytes);
    }

    // Holds no state between characters.
    bool restart() override { return true; }
};

class Utf8Encoder final : public ICharEncoder {
public:
    int encode(uint32_t cp, unsigned char* out) override {
        return utf8::isValidCodePoint(cp) ? utf8::encode(cp, out) : -1;
    }

    size_t encodeRun(const uint32_t* codePoints, size_t n, unsigned char* out, size_t room,
                     size_t& length) override {
        unsigned char* p = out;
        const unsigned char* end = out + room;
        size_t i = 0;
        for (; i < n; ++i) {
            const uint32_t cp = codePoints[i];
            // With no room left, an ASCII character falls through to the size check below, which
            // ends the run.
            if (cp < 0x80 && p < end) {
                *p++ = static_cast<unsigned char>(cp);
                continue;
            }
            // The size is worked out before writing, so a character that does not fit leaves no
            // partial bytes behind.
            const size_t bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            if (!utf8::isValidCodePoint(cp) || size_t(end - p) < bytes)
                break;
            p += utf8::encode(cp, p);
        }
        length = size_t(p - out);
        return i;
    }
    bool encodesRuns() const override { return true; }
    // Holds no state between characters.
    bool restart() override { return true; }
};

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

// Builds the value from its most significant byte down; little-endian input is indexed from the
// far end. FE FF reads as 0xFEFF in big-endian order and as 0xFFFE in little-endian order.
uint32_t readUnit(const unsigned char* p, int size, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(p[bigEndian ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return value;
}

void writeUnit(uint32_t value, unsigned char* p, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = uint8_t(value >> (8 * (size - 1 - i)));
        p[bigEndian ? i : size - 1 - i] = byte;
    }
}

class UnitDecoder final : public ICharDecoder {
public:
    explicit UnitDecoder(UnitForm form)
        : form_(form), size_(form.unitSize), orderKnown_(form.order != UnitOrder::Marked),
          bigEndian_(form.order != UnitOrder::LittleEndian) {}

    int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) override {
        count = 0;
        // Input shorter than one unit fails before the order is settled, so that state is left
        // untouched.
        if (n < size_t(size_))
            return -1;
        if (!orderKnown_) {
            // Only the first unit of the input may be a mark; without one the
            // text is big-endian.
            orderKnown_ = true;
            // A mark is consumed with count left at 0, so a positive return does not imply a
            // character. Later 0xFEFF units decode as ordinary characters.
            if (readUnit(bytes, size_, true) == 0xFEFF)
                return size_;
            if (readUnit(bytes, size_, false) == 0xFEFF) {
                bigEndian_ = false;
                return size_;
            }
        }
        const uint32_t unit = readUnit(bytes, size_, bigEndian_);
        if (size_ == 4) {
            if (!utf8::isValidCodePoint(unit))
                return -1;
            out[count++] = unit;
            return 4;
        }
        if (isLowSurrogate(unit))
            return -1;
        if (!isHighSurrogate(unit)) {
            out[count++] = unit;
            return 2;
        }
        // A high surrogate is an error in a BMP-only form, and elsewhere it needs two more bytes
        // for its partner.
        if (form_.bmpOnly || n < 4)
            return -1;
        const uint32_t low = readUnit(bytes + 2, 2, bigEndian_);
        if (!isLowSurrogate(low))
            return -1;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        out[count++] = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    }

private:
    UnitForm form_;
    int size_;
    bool orderKnown_;
    bool bigEndian_;
};

class UnitEncoder final : public ICharEncoder {
public:
    explicit UnitEncoder(UnitForm form)
        : form_(form), size_(form.unitSize), bigEndian_(form.order != UnitOrder::LittleEndian),
          markPending_(form.writesMark) {}

    int encode(uint32_t cp, unsigned char* out) override {
        // Rejection comes before the mark is handled, so a refused character leaves the mark
        // pending for the next one.
        if (!utf8::isValidCodePoint(cp) || (form_.bmpOnly && cp > 0xFFFF))
            return -1;
        int length = 0;
        if (markPending_) {
            // The mark shares the call with the first accepted character, so out must hold both:
            // up to 6 bytes with 2-byte units and 8 with 4-byte units.
            markPending_ = false;
            writeUnit(0xFEFF, out, size_, bigEndian_);
            length = size_;
        }
        if (size_ == 4 || cp < 0x10000) {
            writeUnit(cp, out + length, size_, bigEndian_);
            return length + size_;
        }
        // The offset above 0x10000 is split into two 10-bit halves: 0x1F600 leaves 0xF600, giving
        // D83D and DE00.
        writeUnit(0xD800 + ((cp - 0x10000) >> 10), out + length, 2, bigEndian_);
        writeUnit(0xDC00 + ((cp - 0x10000) & 0x3FF), out + length + 2, 2, bigEndian_);
        return length + 4;
    }

private:
    UnitForm form_;
    int size_;
    bool bigEndian_;
    bool markPending_;
};

} // namespace

std::unique_ptr<ICharDecoder> makeFailingDecoder() { return std::make_unique<FailingDecoder>(); }
std::unique_ptr<ICharEncoder> makeFailingEncoder() { return std::make_unique<FailingEncoder>(); }
std::unique_ptr<ICharDecoder> makeUtf8Decoder() { return std::make_unique<Utf8Decoder>(); }
std::unique_ptr<ICharEncoder> makeUtf8Encoder() { return std::make_unique<Utf8Encoder>(); }
std::unique_ptr<ICharDecoder> makeUnitDecoder(UnitForm form) { return std::make_unique<UnitDecoder>(form); }
std::unique_ptr<ICharEncoder> makeUnitEncoder(UnitForm form) { return std::make_unique<UnitEncoder>(form); }

} // namespace vantorel::toolkit::codecs
