#include "toolkit/web/WGetHelper.h"

#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/web/HttpRequest.h"
#include "toolkit/web/HttpResponse.h"
#include "toolkit/web/Url.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vantorel::webkit {

using toolkit::String;

namespace {

// Longest file name we make, leaving room for a collision number within
// the usual 255-byte limit.
const size_t kMaxNameBytes = 200;
const size_t kMaxExtensionBytes = 32;

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The Content-Type's subtype with only characters that are safe in a file
// name extension: "text/xml; charset=UTF-8" gives "xml".
std::string safeSubtype(const std::string& contentType) {
    const size_t slash = contentType.find('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string subtype = contentType.substr(slash + 1, contentType.find(';', slash) - slash - 1);
    std::string safe;
    for (const char c : subtype) {
        if (std::isalnum((unsigned char)c) || std::strchr("+-._", c))
            safe += c;
    }
    return safe.substr(0, kMaxExtensionBytes);
}

// The name after "filename=" in a Content-disposition value, made safe: the
// quoted text or the text up to ';', without quotes or control characters,
// and only its last path step, so that a server cannot name a file outside
// the download folder. Empty when nothing usable is left.
std::string attachmentName(const std::string& disposition) {
    const size_t at = disposition.find("filename=");
    std::string name = trimmed(disposition.substr(at + std::strlen("filename=")));
    if (!name.empty() && name[0] == '"') {
        name = name.substr(1, name.find('"', 1) - 1);
    } else {
        name = name.substr(0, name.find(';'));
    }
    std::string clean;
    for (const char c : name) {
        if ((unsigned char)c >= 0x20 && c != 0x7f && c != '"')
            clean += c;
    }
    const size_t separator = clean.find_last_of("/\\");
    if (separator != std::string::npos)
        clean.erase(0, separator + 1);
    clean = trimmed(clean);
    if (clean.empty() || clean == "." || clean == ".." || clean.size() > kMaxNameBytes)
        return std::string();
    return clean;
}

// The name a response is saved under, before collisions; empty when it has
// no Content-Type.
String responseFileName(const HttpResponse& response) {
    const std::string contentType = response.header("Content-Type").toStdString();
    if (contentType.empty())
        return String();
    const std::string disposition = response.header("Content-disposition").toStdString();
    if (disposition.find("attachment;") != std::string::npos && disposition.find("filename=") != std::string::npos) {
        const std::string name = attachmentName(disposition);
        if (!name.empty())
            return String(name);
    }
    return String("download." + safeSubtype(contentType));
}

// The text after the ';' that follows the Content-Type's '/', trimmed.
std::string contentTypeParameters(const std::string& contentType) {
    const size_t slash = contentType.find('/');
    const size_t semicolon = slash == std::string::npos ? slash : contentType.find(';', slash);
    return semicolon == std::string::npos ? std::string() : trimmed(contentType.substr(semicolon + 1));
}

} // namespace

WGetHelper& WGetHelper::instance() {
    static WGetHelper downloader;
    return downloader;
}

WGetHelper::WGetHelper(const HttpClientOpts& opts) : opts_(opts) {}

WGetHelper::~WGetHelper() = default;

String WGetHelper::folder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tempDir_ ? tempDir_->path() : String();
}

void WGetHelper::download(String& localPath, const String& location, char** parameterText) {
    localPath = String();
    if (parameterText)
        *parameterText = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tempDir_)
            tempDir_ = std::make_unique<toolkit::TempDir>();
    }
    const Url url(location);
    if (url.isFile()) {
        localPath = url.toLocalPath();
        return;
    }
    if (url.scheme() != "http")
        return;

    HttpRequest request("GET", location);
    const std::unique_ptr<HttpResponse> response(HttpClient::get(request, opts_));
    // An error page is not the resource: saving it would hand, say, a 404
    // page to the caller as the script it asked for.
    if (response->status() >= 400)
        return;
    const String name = responseFileName(*response);
    if (name.isEmpty())
        return;
    const std::string parameters = contentTypeParameters(response->header("Content-Type").toStdString());
    if (parameterText && !parameters.empty())
        *parameterText = strdup(parameters.c_str());
    localPath = saveBody(*response, name);
}

// Writes the body to a new file of that name in the folder; when the name
// is taken, the base name gets a number (first the count of files with the
// same extension, then counting up) until the name is free. An existing file
// is never overwritten. The empty text when the file cannot be written.
String WGetHelper::saveBody(const HttpResponse& response, const String& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const String& dir = tempDir_->path();
    const std::string text = name.toStdString();
    const size_t dot = text.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string base = hasExtension ? text.substr(0, dot) : text;
    const std::string extension = hasExtension ? text.substr(dot + 1) : std::string();

    String candidate = name;
    uint32_t number = 0;
    bool counted = false;
    int fd;
    while ((fd = ::open((dir + candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) < 0) {
        if (errno == EINTR)
            continue;
        if (errno != EEXIST)
            return String();
        if (!counted) {
            toolkit::StringVec sameExtension;
            toolkit::listFiles(String(extension), sameExtension, dir);
            number = sameExtension.count();
            counted = true;
        }
        candidate = String(base + std::to_string(number++) + (hasExtension ? "." + extension : std::string()));
    }
    const String path = dir + candidate;
    const bool written = toolkit::writeAll(fd, response.body(), response.bodyLength());
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return String();
    }
    auto* file = new toolkit::TempFile(dir, candidate);
    if (!files_.append(file)) {
        delete file;
        return String();
    }
    return path;
}

} // namespace vantorel::webkit
