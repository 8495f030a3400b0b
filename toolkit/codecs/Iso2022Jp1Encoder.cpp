// ISO-2022-JP-1 output: ISO-2022-JP plus JIS X 0212. glibc only offers the
// wider ISO-2022-JP-2, whose encoder also designates Chinese, Korean and
// ISO-8859 sets that an ISO-2022-JP-1 reader does not know, so the encoder is
// written here over glibc's stateless EUC-JP, which carries JIS X 0208 in two
// bytes A1-FE and JIS X 0212 after the prefix 8F. (Decoding uses glibc's
// ISO-2022-JP-2, which reads every ISO-2022-JP-1 text.)

#include "toolkit/codecs/CharConverter.h"

#include <cstring>

namespace vantorel::toolkit::codecs {

namespace {

enum class JisSet { Ascii, Roman, X0208, X0212 };

const char* designation(JisSet set) {
    switch (set) {
    case JisSet::Ascii: return "\x1b(B";
    case JisSet::Roman: return "\x1b(J";
    case JisSet::X0208: return "\x1b$B";
    case JisSet::X0212: return "\x1b$(D";
    }
    return "";
}

bool isGraphicPair(const unsigned char* p) { return p[0] >= 0xA1 && p[0] <= 0xFE && p[1] >= 0xA1 && p[1] <= 0xFE; }

class Iso2022Jp1Encoder final : public ICharEncoder {
public:
    explicit Iso2022Jp1Encoder(std::unique_ptr<ICharEncoder> eucJp) : eucJp_(std::move(eucJp)) {}

    int encode(uint32_t cp, unsigned char* out) override {
        if (cp < 0x80) {
            const int length = designate(JisSet::Ascii, out);
            out[length] = uint8_t(cp);
            return length + 1;
        }
        // Yen sign and overline are the two JIS-Roman letters that differ
        // from ASCII.
        if (cp == 0xA5 || cp == 0x203E) {
            const int length = designate(JisSet::Roman, out);
            out[length] = cp == 0xA5 ? 0x5C : 0x7E;
            return length + 1;
        }
        unsigned char euc[kMaxEncoded];
        const int n = eucJp_->encode(cp, euc);
        if (n == 2 && isGraphicPair(euc))
            return writePair(JisSet::X0208, euc, out);
        if (n == 3 && euc[0] == 0x8F && isGraphicPair(euc + 1))
            return writePair(JisSet::X0212, euc + 1, out);
        return -1;
    }

    int reset(unsigned char* out) override { return designate(JisSet::Ascii, out); }

private:
    int designate(JisSet set, unsigned char* out) {
        if (set == current_)
            return 0;
        current_ = set;
        const char* escape = designation(set);
        const size_t length = std::strlen(escape);
        std::memcpy(out, escape, length);
        return int(length);
    }

    int writePair(JisSet set, const unsigned char* pair, unsigned char* out) {
        const int length = designate(set, out);
        out[length] = pair[0] & 0x7F;
        out[length + 1] = pair[1] & 0x7F;
        return length + 2;
    }

    std::unique_ptr<ICharEncoder> eucJp_;
    JisSet current_ = JisSet::Ascii;
};

} // namespace

std::unique_ptr<ICharEncoder> makeIso2022Jp1Encoder() {
    auto eucJp = makeIconvEncoder("EUC-JP");
    return eucJp ? std::make_unique<Iso2022Jp1Encoder>(std::move(eucJp)) : nullptr;
}

} // namespace vantorel::toolkit::codecs
