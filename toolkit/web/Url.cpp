#include "toolkit/web/Url.h"

#include "toolkit/NumberText.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/Path.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vantorel::webkit {

using toolkit::String;

namespace {

const char* const kInvalidPathText = "This path is invalid.  No host, path, or file name could be determined.";

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool startsWithNoCase(const std::string& text, const char* prefix) {
    return toolkit::startsWithNoCase(text.data(), text.size(), prefix);
}

// A drive letter followed by ':' or by '|', the old URL spelling of ':'.
bool startsWithDrive(const std::string& text) {
    return text.size() >= 2 && std::isalpha((unsigned char)text[0]) && (text[1] == ':' || text[1] == '|');
}

// A port text that passed isWholeNumber: decimal, octal (leading 0) or
// hexadecimal ("0x").
int32_t wholeNumberValue(const std::string& text) {
    int base = 10;
    size_t start = 0;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    uint32_t value = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), value, base);
    return int32_t(value);
}

} // namespace

Url::Url(const String& text) : text_(text) { parse(); }

Url::~Url() = default;

bool Url::isFile() const { return scheme_.toUpper() == "FILE"; }

bool Url::isRemoteFile() const { return isFile() && !host_.isEmpty(); }

String Url::toLocalPath() const { return isRemoteFile() ? "\\\\" + host_ + "/" + path_ : path_; }

void Url::parse() {
    const std::string text = text_.toStdString();
    const size_t colon = text.find(':');
    bool fileNameSet = false;
    // A bare "www." address is an http location even when a port or the
    // query holds a ':'.
    if (startsWithNoCase(text, "www.")) {
        scheme_ = "http";
        parseNetworkUrl(text, 0);
    } else if (colon == std::string::npos) {
        scheme_ = "file";
        if (startsWith(text, "\\\\"))
            parseUncPath(text);
        else
            parseLocalPath(text);
        fileNameSet = true;
    } else if (colon == 1) {
        scheme_ = "file";
        path_ = text_;
        fileName_ = toolkit::Path(text_).fileName();
        fileNameSet = true;
    } else {
        scheme_ = String(text.substr(0, colon)).toLower();
        const size_t hostStart = std::min(colon + 3, text.size());
        if (scheme_ == "file")
            parseFileUrl(text, hostStart);
        else
            parseNetworkUrl(text, hostStart);
    }
    if (!fileNameSet) {
        const int slash = path_.rfind('/');
        fileName_ = slash >= 0 ? path_.substring(unsigned(slash) + 1) : path_;
    }
}

// \\server\folder\file: the file name is the last step after the server,
// whichever separator comes before it.
void Url::parseUncPath(const std::string& text) {
    size_t hostEnd = text.find('\\', 2);
    if (hostEnd == std::string::npos)
        hostEnd = text.find('/', 2);
    if (hostEnd == std::string::npos) {
        host_ = String(text.substr(2));
        return;
    }
    host_ = String(text.substr(2, hostEnd - 2));
    path_ = String(text.substr(hostEnd + 1));
    const size_t lastSeparator = text.find_last_of("\\/");
    fileName_ = String(text.substr(lastSeparator + 1));
}

void Url::parseLocalPath(const std::string& text) {
    path_ = text_;
    fileName_ = toolkit::Path(text_).fileName();
    if (host_.isEmpty() && fileName_.isEmpty())
        error_ = kInvalidPathText;
}

// file:///C|/x gives C:/x; file:///home/x keeps its root and gives
// /home/x; file://server/share/x names a server.
void Url::parseFileUrl(const std::string& text, size_t hostStart) {
    if (hostStart < text.size() && text[hostStart] == '/') {
        std::string path = text.substr(hostStart + 1);
        if (startsWithDrive(path))
            path[1] = ':';
        else
            path.insert(0, "/");
        path_ = String(path);
        return;
    }
    const size_t hostEnd = text.find('/', hostStart);
    if (hostEnd == std::string::npos) {
        host_ = String(text.substr(hostStart));
        return;
    }
    host_ = String(text.substr(hostStart, hostEnd - hostStart));
    path_ = String(text.substr(hostEnd + 1));
}

// host[:port][/path][?query]; the host part ends at the first '/' or '?'.
void Url::parseNetworkUrl(const std::string& text, size_t hostStart) {
    size_t hostEnd = text.find_first_of("/?", hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = text.size();
    std::string hostPart = text.substr(hostStart, hostEnd - hostStart);
    const size_t portColon = hostPart.find(':');
    if (portColon != std::string::npos) {
        const std::string portText = hostPart.substr(portColon + 1);
        if (toolkit::isWholeNumber(portText.c_str()))
            port_ = wholeNumberValue(portText);
        hostPart.resize(portColon);
    }
    host_ = String(hostPart).toLower();

    const size_t question = text.find('?', hostEnd);
    if (hostEnd < text.size() && text[hostEnd] == '/') {
        const size_t pathEnd = question == std::string::npos ? text.size() : question;
        path_ = String(text.substr(hostEnd + 1, pathEnd - hostEnd - 1));
    }
    if (question != std::string::npos)
        parseQuery(text.substr(question + 1));
}

// Items separated by ';' when the query holds one, else by '&'; each item
// is name=value split at its first '='.
void Url::parseQuery(const std::string& query) {
    const char separator = query.find(';') != std::string::npos ? ';' : '&';
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find(separator, start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const size_t equals = item.find('=');
        const String name(item.substr(0, equals));
        const String value(equals == std::string::npos ? std::string() : item.substr(equals + 1));
        if (query_.contains(name))
            continue;
        String* cell = toolkit::newStringCell(value);
        if (cell && !query_.put(name, cell))
            toolkit::deleteStringCell(cell);
    }
}

} // namespace vantorel::webkit
