// The character-set codecs on text of unknown origin: the first byte chooses
// the source set and the second the target set (ids 1-84, 0 and 85-255 map
// onto them, with a few ids that have no row); the rest is the text. It is
// decoded to UTF-8, encoded into the target set and decoded back; the
// detection and decoding tests run over the same bytes.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/UtfSeq.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

// 1-84 are the table's ids; 85 and 86 have no row.
int32_t codecId(uint8_t byte) { return int32_t(byte % 86) + 1; }

bool isUtf8(const unsigned char* bytes, size_t n) {
    const unsigned char* end = bytes + n;
    for (const unsigned char* p = bytes; p < end;) {
        const int length = utf8::validLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// Decodes to UTF-8; what comes out is valid UTF-8 ending in one NUL.
std::string toUtf8(int32_t sourceId, const void* bytes, size_t n, unsigned& failures) {
    const EncodedText text(kCodecUtf8, sourceId, bytes, n);
    failures = text.failures();
    if (!text.bytes())
        return std::string();
    require(text.unitSize() == 1 && text.bytes()[text.length() - 1] == 0, "UTF-8 output ends in one NUL");
    std::string utf8(reinterpret_cast<const char*>(text.bytes()), text.length() - 1);
    require(isUtf8(text.bytes(), text.length() - 1), "decoding gives valid UTF-8");
    return utf8;
}

// Whether the set converts itself, without iconv's tables, so that a round
// trip through it is exact.
bool isUnicodeSet(int32_t id) { return id >= 4 && id <= 16; }

// U+FEFF or U+FFFE first: decoding takes it for a byte-order mark (of either
// byte order, in the sets that detect the order) and drops it.
bool startsWithMarkCharacter(const std::string& utf8) {
    return utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 || utf8.compare(0, 3, "\xEF\xBF\xBE") == 0;
}

} // namespace

VANTOREL_FUZZ_TARGET(Codecs) {
    if (size < 2)
        return 0;
    const int32_t sourceId = codecId(data[0]);
    const int32_t targetId = codecId(data[1]);
    const uint8_t* text = data + 2;
    const size_t n = size - 2;

    const bool decodable = canDecode(text, n, sourceId);
    unsigned decodeFailures = 0;
    const std::string utf8 = toUtf8(sourceId, text, n, decodeFailures);
    if (decodable && findCodec(sourceId))
        require(decodeFailures == 0, "text canDecode accepts decodes without failure");

    // Into the target set and back.
    const EncodedText encoded(targetId, kCodecUtf8, utf8.data(), utf8.size());
    if (encoded.bytes()) {
        unsigned backFailures = 0;
        const std::string back = toUtf8(targetId, encoded.bytes(), encoded.length() - encoded.unitSize(),
                                        backFailures);
        if (isUnicodeSet(targetId) && encoded.failures() == 0 && utf8.find('\0') == std::string::npos &&
            !startsWithMarkCharacter(utf8))
            require(back == utf8 && backFailures == 0, "Unicode sets convert back exactly");
    }

    // A NUL-terminated copy, padded to whole units of any size.
    std::vector<uint8_t> terminated(text, text + n);
    terminated.resize(n + 8 - n % 4, 0);
    (void)fromEncoding(terminated.data(), sourceId);
    (void)detectEncodings(reinterpret_cast<const char*>(terminated.data()));

    // The codec a locale name would give, from the same bytes.
    (void)codecIdFromLocale(reinterpret_cast<const char*>(terminated.data()));
    return 0;
}
