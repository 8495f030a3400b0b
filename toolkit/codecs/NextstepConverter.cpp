// NEXTSTEP: ASCII in the lower half, a table of its own in the upper half.

#include "toolkit/codecs/CharConverter.h"
#include "toolkit/codecs/NextstepTable.h"

namespace vantorel::toolkit::codecs {

namespace {

// Maps one byte to one code point and back. The decoder indexes the upper-half table by byte,
// while the encoder searches the same table for the code point. Neither side keeps state between
// calls.
class NextstepDecoder final : public ICharDecoder {
public:
    int decode(const unsigned char* bytes, size_t, uint32_t* out, int& count) override {
        count = 0;
        const uint32_t cp = bytes[0] < 0x80 ? bytes[0] : kNextstepUpperHalf[bytes[0] - 0x80];
        // The byte is tested as well as the value because byte 00 rightly decodes to 0, while a 0
        // from the table means the byte has no character.
        if (bytes[0] >= 0x80 && cp == 0)
            return -1;
        out[count++] = cp;
        return 1;
    }
};

class NextstepEncoder final : public ICharEncoder {
public:
    int encode(uint32_t cp, unsigned char* out) override {
        if (cp < 0x80) {
            out[0] = uint8_t(cp);
            return 1;
        }
        // Only values from 0x80 up get here, so a code point of 0 can't match an empty entry. A
        // match at index 0x10 gives byte 0x90.
        for (int i = 0; i < 128; ++i)
            if (kNextstepUpperHalf[i] == cp) {
                out[0] = uint8_t(0x80 + i);
                return 1;
            }
        return -1;
    }
};

} // namespace

std::unique_ptr<ICharDecoder> makeNextstepDecoder() { return std::make_unique<NextstepDecoder>(); }
std::unique_ptr<ICharEncoder> makeNextstepEncoder() { return std::make_unique<NextstepEncoder>(); }

} // namespace vantorel::toolkit::codecs
