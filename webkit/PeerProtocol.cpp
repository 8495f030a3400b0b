#include "webkit/PeerProtocol.h"

#include <strings.h>

namespace vantorel::webkit {

const char* const kUploadContentType = "Content-Type";
const char* const kUploadContentLength = "Content-Length";
const char* const kUploadFileName = "File-Name";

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

bool isPlainUploadName(const std::string& name) {
    constexpr size_t kMaxNameBytes = 200;
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.')
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }
    return true;
}

} // namespace vantorel::webkit
