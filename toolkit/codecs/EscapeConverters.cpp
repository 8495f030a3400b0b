// C99 and JAVA: ASCII text in which every other character is written as a
// hexadecimal escape. C99 uses \uXXXX below U+10000 and \UXXXXXXXX above;
// JAVA knows only \uXXXX and writes characters above U+FFFF as a surrogate
// pair of two escapes. A backslash that does not start a well-formed escape
// of a valid character stands for itself.

#include "toolkit/UtfSeq.h"
#include "toolkit/codecs/CharConverter.h"

namespace vantorel::toolkit::codecs {

namespace {

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of `digits` hexadecimal digits at p, or -1.
long readHex(const unsigned char* p, int digits) {
    long value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexValue(p[i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// The value of the escape \u + 4 digits (or \U + 8 when allowed) at p, with
// its length; -1 when there is none.
long readEscape(const unsigned char* p, size_t n, bool allowLong, int& length) {
    if (n < 6 || p[0] != '\\')
        return -1;
    if (p[1] == 'u') {
        length = 6;
        return readHex(p + 2, 4);
    }
    if (p[1] == 'U' && allowLong && n >= 10) {
        length = 10;
        return readHex(p + 2, 8);
    }
    return -1;
}

class EscapeDecoder final : public ICharDecoder {
public:
    explicit EscapeDecoder(bool java) : java_(java) {}

    int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) override {
        count = 0;
        if (bytes[0] >= 0x80)
            return -1;
        int length = 0;
        const long value = readEscape(bytes, n, !java_, length);
        if (value >= 0 && java_ && value >= 0xD800 && value < 0xDC00) {
            int lowLength = 0;
            const long low = readEscape(bytes + length, n - length, false, lowLength);
            if (low >= 0xDC00 && low < 0xE000) {
                out[count++] = uint32_t(0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00));
                return length + lowLength;
            }
        } else if (value >= 0 && utf8::isValidCodePoint(uint32_t(value))) {
            out[count++] = uint32_t(value);
            return length;
        }
        out[count++] = bytes[0];
        return 1;
    }

private:
    bool java_;
};

class EscapeEncoder final : public ICharEncoder {
public:
    explicit EscapeEncoder(bool java) : java_(java) {}

    int encode(uint32_t cp, unsigned char* out) override {
        if (!utf8::isValidCodePoint(cp))
            return -1;
        if (cp < 0x80) {
            out[0] = uint8_t(cp);
            return 1;
        }
        if (cp < 0x10000)
            return writeEscape('u', cp, 4, out);
        if (!java_)
            return writeEscape('U', cp, 8, out);
        const int length = writeEscape('u', 0xD800 + ((cp - 0x10000) >> 10), 4, out);
        return length + writeEscape('u', 0xDC00 + ((cp - 0x10000) & 0x3FF), 4, out + length);
    }

private:
    static int writeEscape(char letter, uint32_t value, int digits, unsigned char* out) {
        static const char hex[] = "0123456789abcdef";
        out[0] = '\\';
        out[1] = uint8_t(letter);
        for (int i = 0; i < digits; ++i)
            out[2 + i] = uint8_t(hex[(value >> (4 * (digits - 1 - i))) & 0xF]);
        return 2 + digits;
    }

    bool java_;
};

} // namespace

std::unique_ptr<ICharDecoder> makeEscapeDecoder(bool javaSurrogates) {
    return std::make_unique<EscapeDecoder>(javaSurrogates);
}

std::unique_ptr<ICharEncoder> makeEscapeEncoder(bool javaSurrogates) {
    return std::make_unique<EscapeEncoder>(javaSurrogates);
}

} // namespace vantorel::toolkit::codecs
