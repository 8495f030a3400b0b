/*
 * Judges an upload's target, type, name and first bytes from the arguments alone. The type and
 * name checks strip no blanks themselves, so header values go through the trimming first. An empty
 * extension or a false means refusal, and choosing the reply is left to the caller.
 */
#include "webkit/PeerProtocol.h"

#include "toolkit/UtfSeq.h"

#include <cstring>
#include <strings.h>

namespace vantorel::webkit {

const char* const kUploadContentType = "Content-Type";
const char* const kUploadContentLength = "Content-Length";
const char* const kUploadFileName = "File-Name";

std::string trimmedHeaderValue(const std::string& value) {
    const char* const blanks = " \t";
    const size_t first = value.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // The last non-blank exists because a first one was found. For " a b\t" first is 1 and the
    // last is 3, so 3 characters are kept: "a b".
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

bool isPeerUploadTarget(const std::string& target) {
    return target == "/twx/collection" || target == "/twx/store";
}

std::string uploadExtension(const std::string& contentType) {
    if (strcasecmp(contentType.c_str(), "application/twz") == 0)
        return ".twz";
    if (strcasecmp(contentType.c_str(), "application/twx") == 0)
        return ".twx";
    return std::string();
}

namespace {

bool isControlCharacter(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The marks, embeddings, overrides and isolates that change the order in
// which the characters around them are shown.
bool isBidiControl(uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool isPlainUploadName(const std::string& name) {
    constexpr size_t kMaxNameBytes = 200;
    // The limit counts bytes, not characters: 100 two-byte letters fit, 101 do not.
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.')
        return false;
    if (!toolkit::utf8::isValid(name.data(), name.size()))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = bytes + name.size();
    // Each decode sets length, which moves the loop on; the validity test has to come first so
    // that only whole sequences are decoded.
    for (int length = 0; bytes < end; bytes += length) {
        const uint32_t c = toolkit::utf8::decode(bytes, end, length);
        if (isControlCharacter(c) || isBidiControl(c) || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool startsLikeZipArchive(const char* bytes, size_t size) {
    static const char kLocalFileHeader[kZipSignatureBytes] = {'P', 'K', 3, 4};
    static const char kEmptyArchiveEnd[kZipSignatureBytes] = {'P', 'K', 5, 6};
    // The size is tested first, so a shorter buffer is never read past its end.
    return size >= kZipSignatureBytes && (std::memcmp(bytes, kLocalFileHeader, kZipSignatureBytes) == 0 ||
                                          std::memcmp(bytes, kEmptyArchiveEnd, kZipSignatureBytes) == 0);
}

} // namespace vantorel::webkit
