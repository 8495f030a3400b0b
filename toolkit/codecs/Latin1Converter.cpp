// ISO-8859-1 written here rather than through iconv: its bytes 0x00-0xFF
// are the code points U+0000-U+00FF one to one, so a run converts with a
// loop and no library call, and common Western text skips the step through
// UTF-32 that iconv takes on every character.

#include "toolkit/codecs/CharConverter.h"

#include <algorithm>

namespace vantorel::toolkit::codecs {

namespace {

constexpr uint32_t kLastLatin1 = 0xFF;

class Latin1Decoder final : public ICharDecoder {
public:
    // Every byte is a character: decoding never fails.
    int decode(const unsigned char* bytes, size_t, uint32_t* out, int& count) override {
        out[0] = bytes[0];
        count = 1;
        return 1;
    }

    size_t decodeRun(const unsigned char* bytes, size_t n, uint32_t* out, size_t& count) override {
        count = std::min(n, kRunRoom);
        for (size_t i = 0; i < count; ++i)
            out[i] = bytes[i];
        return count;
    }
    bool restart() override { return true; }
};

class Latin1Encoder final : public ICharEncoder {
public:
    int encode(uint32_t cp, unsigned char* out) override {
        if (cp > kLastLatin1)
            return -1;
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }

    size_t encodeRun(const uint32_t* codePoints, size_t n, unsigned char* out, size_t room,
                     size_t& length) override {
        const size_t limit = std::min(n, room);
        size_t i = 0;
        for (; i < limit && codePoints[i] <= kLastLatin1; ++i)
            out[i] = static_cast<unsigned char>(codePoints[i]);
        length = i;
        return i;
    }
    bool encodesRuns() const override { return true; }
    bool restart() override { return true; }
};

} // namespace

std::unique_ptr<ICharDecoder> makeLatin1Decoder() { return std::make_unique<Latin1Decoder>(); }
std::unique_ptr<ICharEncoder> makeLatin1Encoder() { return std::make_unique<Latin1Encoder>(); }

} // namespace vantorel::toolkit::codecs
