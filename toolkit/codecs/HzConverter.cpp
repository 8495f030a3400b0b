// HZ: 7-bit GB 2312 text for mail and news. "~{" switches to GB mode, in
// which each pair of bytes 21-7E is one GB 2312 character; "~}" switches back
// to ASCII. In ASCII mode "~~" is a tilde and "~" before a line feed is a
// line continuation that stands for nothing. The GB 2312 characters
// themselves are converted through EUC-CN (the same code with the high bit
// set on both bytes).

#include "toolkit/codecs/CharConverter.h"

namespace vantorel::toolkit::codecs {

namespace {

constexpr const char* kGb2312 = "EUC-CN";

class HzDecoder final : public ICharDecoder {
public:
    explicit HzDecoder(std::unique_ptr<ICharDecoder> gb) : gb_(std::move(gb)) {}

    int decode(const unsigned char* bytes, size_t n, uint32_t* out, int& count) override {
        count = 0;
        const unsigned char c = bytes[0];
        if (c == '~')
            return shift(bytes, n, out, count);
        if (c >= 0x80)
            return -1;
        if (!gbMode_) {
            out[count++] = c;
            return 1;
        }
        if (n < 2)
            return -1;
        const unsigned char pair[2] = {uint8_t(c | 0x80), uint8_t(bytes[1] | 0x80)};
        if (c < 0x21 || c > 0x7E || bytes[1] < 0x21 || bytes[1] > 0x7E)
            return -1;
        return gb_->decode(pair, 2, out, count) == 2 ? 2 : -1;
    }

private:
    int shift(const unsigned char* bytes, size_t n, uint32_t* out, int& count) {
        if (n < 2)
            return -1;
        const unsigned char c = bytes[1];
        if (!gbMode_ && c == '~')
            out[count++] = '~';
        else if (!gbMode_ && c == '{')
            gbMode_ = true;
        else if (!gbMode_ && c == '\n')
            ;
        else if (gbMode_ && c == '}')
            gbMode_ = false;
        else
            return -1;
        return 2;
    }

    std::unique_ptr<ICharDecoder> gb_;
    bool gbMode_ = false;
};

class HzEncoder final : public ICharEncoder {
public:
    explicit HzEncoder(std::unique_ptr<ICharEncoder> gb) : gb_(std::move(gb)) {}

    int encode(uint32_t cp, unsigned char* out) override {
        int length = 0;
        if (cp < 0x80) {
            length = reset(out);
            out[length++] = uint8_t(cp);
            if (cp == '~')
                out[length++] = '~';
            return length;
        }
        unsigned char pair[kMaxEncoded];
        if (gb_->encode(cp, pair) != 2 || pair[0] < 0xA1 || pair[1] < 0xA1)
            return -1;
        if (!gbMode_) {
            out[length++] = '~';
            out[length++] = '{';
            gbMode_ = true;
        }
        out[length++] = pair[0] & 0x7F;
        out[length++] = pair[1] & 0x7F;
        return length;
    }

    int reset(unsigned char* out) override {
        if (!gbMode_)
            return 0;
        gbMode_ = false;
        out[0] = '~';
        out[1] = '}';
        return 2;
    }

private:
    std::unique_ptr<ICharEncoder> gb_;
    bool gbMode_ = false;
};

} // namespace

std::unique_ptr<ICharDecoder> makeHzDecoder() {
    auto gb = makeIconvDecoder(kGb2312);
    return gb ? std::make_unique<HzDecoder>(std::move(gb)) : nullptr;
}

std::unique_ptr<ICharEncoder> makeHzEncoder() {
    auto gb = makeIconvEncoder(kGb2312);
    return gb ? std::make_unique<HzEncoder>(std::move(gb)) : nullptr;
}

} // namespace vantorel::toolkit::codecs
