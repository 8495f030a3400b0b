// Single-character decoding and encoding over glibc iconv. Each direction
// is one converter to or from UTF-32LE; flushing and resetting are
// iconv(cd, NULL, NULL, ...).

#include "toolkit/codecs/CharConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace vantorel::toolkit::codecs {

namespace {

constexpr const char* kUnicode = "UTF-32LE";
// No character of any set is longer; more input would only be left unread.
constexpr size_t kMaxInput = 16;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int codePointsFrom(const unsigned char* buffer, size_t bytes, uint32_t* out) {
    const int count = int(bytes / 4);
    for (int i = 0; i < count; ++i)
        out[i] = readLe32(buffer + 4 * i);
    return count;
}

class IconvDecoder final : public ICharDecoder {
public:
    IconvDecoder(iconv_t cd, bool holdsBack) : cd_(cd), holdsBack_(holdsBack) {}
    ~IconvDecoder() override { iconv_close(cd_); }

    int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) override {
        // The input grows a byte at a time until it holds a whole character:
        // iconv then converts exactly that one, and the output always has
        // room for all it releases. (Offering more input with little room
        // instead loses the characters that the combining sets hold back.)
        const size_t limit = std::min(n, kMaxInput);
        for (size_t offered = 1; offered <= limit; ++offered) {
            unsigned char buffer[4 * kMaxDecoded];
            char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
            size_t inLeft = offered;
            char* outPtr = reinterpret_cast<char*>(buffer);
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            const int error = result == size_t(-1) ? errno : 0;
            if (error == EINVAL && inLeft != 0)
                continue;
            count = codePointsFrom(buffer, sizeof buffer - outLeft, out);
            if (error == 0 || inLeft == 0)
                return int(offered - inLeft);
            // A held-back character comes before the '?' of the bad byte,
            // and nothing can combine with it across that byte.
            if (holdsBack_)
                count += flush(out + count);
            return -1;
        }
        return -1;
    }

    // Whole runs go through one iconv call. The input offered is small
    // enough that the output never runs out of room (a byte yields at most
    // two code points, besides those held back), so iconv stops only at the
    // end of the input or before a bad or incomplete sequence; decode() then
    // takes that spot as it always has.
    size_t decodeRun(const unsigned char* bytes, size_t n, uint32_t* out, size_t& count) override {
        constexpr size_t kMaxOffered = (kRunRoom - kMaxDecoded) / 4;
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        size_t inLeft = std::min(n, kMaxOffered);
        const size_t offered = inLeft;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = 4 * kRunRoom;
        iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
        count = (4 * kRunRoom - outLeft) / 4;
        // The output is UTF-32LE, the machine's own order on this platform.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-32LE output read in place");
        return offered - inLeft;
    }

    int flush(uint32_t* out) override {
        unsigned char buffer[4 * kMaxDecoded];
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        return codePointsFrom(buffer, sizeof buffer - outLeft, out);
    }

    // iconv without input or output puts the converter in its initial
    // state, held-back characters dropped: what iconv_open gives, without
    // loading the set's tables again. (The output, UTF-32LE, writes no
    // mark, so no first-call difference stays behind.)
    bool restart() override {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return true;
    }

private:
    iconv_t cd_;
    bool holdsBack_;
};

class IconvEncoder final : public ICharEncoder {
public:
    IconvEncoder(iconv_t cd, bool holdsBack) : cd_(cd), holdsBack_(holdsBack) {}
    ~IconvEncoder() override { iconv_close(cd_); }

    int encode(uint32_t cp, unsigned char* out) override {
        const int pending = takePending(out);
        unsigned char unit[4] = {uint8_t(cp), uint8_t(cp >> 8), uint8_t(cp >> 16), uint8_t(cp >> 24)};
        char* in = reinterpret_cast<char*>(unit);
        size_t inLeft = 4;
        char* outPtr = reinterpret_cast<char*>(out + pending);
        size_t outLeft = kMaxEncoded - pending;
        const bool failed = iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0;
        const int length = int(kMaxEncoded - outLeft);
        if (!failed)
            return length;
        // The failed character may have released one held back before it
        // (a base letter that waited for a combining mark): those bytes are
        // written with the next step.
        pendingLength_ = length;
        std::memcpy(pending_, out, size_t(length));
        return -1;
    }

    // One iconv call over the run. iconv stops before a character the set
    // cannot represent, having converted exactly the characters before it.
    // The run is cut so that the room always holds its bytes: a stateful
    // set that runs out of room may already have switched its state for
    // the character it could not write. Sets that hold a character back
    // keep to encode(), which tracks what a failure releases.
    size_t encodeRun(const uint32_t* codePoints, size_t n, unsigned char* out, size_t room,
                     size_t& length) override {
        length = 0;
        n = std::min(n, room / kMaxEncoded);
        if (holdsBack_ || pendingLength_ != 0 || n == 0)
            return 0;
        // The input is UTF-32LE, the machine's own order on this platform.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-32LE input read in place");
        char* in = const_cast<char*>(reinterpret_cast<const char*>(codePoints));
        size_t inLeft = 4 * n;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = room;
        iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
        length = room - outLeft;
        return n - inLeft / 4;
    }
    bool encodesRuns() const override { return !holdsBack_; }

    int reset(unsigned char* out) override {
        const int pending = takePending(out);
        char* outPtr = reinterpret_cast<char*>(out + pending);
        size_t outLeft = kMaxEncoded - pending;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        return int(kMaxEncoded - outLeft);
    }

private:
    int takePending(unsigned char* out) {
        const int length = pendingLength_;
        std::memcpy(out, pending_, size_t(length));
        pendingLength_ = 0;
        return length;
    }

    iconv_t cd_;
    bool holdsBack_;
    unsigned char pending_[kMaxEncoded];
    int pendingLength_ = 0;
};

} // namespace

std::unique_ptr<ICharDecoder> makeIconvDecoder(const char* name, bool holdsBack) {
    const iconv_t cd = iconv_open(kUnicode, name);
    if (cd == kNoConverter)
        return nullptr;
    return std::make_unique<IconvDecoder>(cd, holdsBack);
}

std::unique_ptr<ICharEncoder> makeIconvEncoder(const char* name, bool holdsBack) {
    const iconv_t cd = iconv_open(name, kUnicode);
    if (cd == kNoConverter)
        return nullptr;
    return std::make_unique<IconvEncoder>(cd, holdsBack);
}

} // namespace vantorel::toolkit::codecs
