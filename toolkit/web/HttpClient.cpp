#include "toolkit/web/HttpClient.h"

#include "toolkit/Exception.h"
#include "toolkit/NumberText.h"
#include "toolkit/web/HttpLog.h"
#include "toolkit/web/HttpRequest.h"
#include "toolkit/web/HttpResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vantorel::webkit {

using common::AdHocException;
using toolkit::String;

namespace {

const char* const kUserAgent = "Vantorel Mobile";
const long kMaxRedirects = 20;
// A declared length reserves at most this much before the data arrives, so
// that a false Content-Length cannot force a huge allocation.
const size_t kMaxReserve = size_t(64) << 20;

// curl's global state is set up once, while the library loads, before other
// threads run. It is never torn down: other modules of the process may still
// use the TLS library at exit.
bool initialiseCurl() {
    static const bool ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return ready;
}
const bool curlReadyAtLoad = initialiseCurl();

[[noreturn]] void fail(const std::string& text) { throw AdHocException(text.c_str()); }

// The growing body block, kept with room for the terminating zero that the
// response keeps after the bytes.
class BodyBuffer {
public:
    ~BodyBuffer() { std::free(data_); }

    // False, with failure set, when the block cannot grow.
    bool reserve(size_t bytes) {
        if (bytes + 1 <= capacity_)
            return true;
        const size_t capacity = std::max(bytes + 1, capacity_ * 2);
        char* grown = static_cast<char*>(std::realloc(data_, capacity));
        if (!grown) {
            failure = String::format("Unable to allocate %d bytes for buffer. errno = %d", int(capacity),
                                     errno).toStdString();
            return false;
        }
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
    bool append(const char* bytes, size_t n) {
        if (size_ + n >= UINT32_MAX) {
            failure = "The response body is larger than 4 GB.";
            return false;
        }
        if (!reserve(size_ + n))
            return false;
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        return true;
    }
    uint32_t size() const { return uint32_t(size_); }
    // Hands the terminated block over (null when no block can be made).
    char* release() {
        if (!reserve(size_))
            return nullptr;
        data_[size_] = '\0';
        char* block = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

    std::string failure;

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// What one exchange collects.
struct Transfer {
    CURL* curl = nullptr;
    // The last header block only: a new status line (after a 100 Continue
    // or a redirect) starts the block afresh.
    std::string rawHeaders;
    std::string statusLine;
    BodyBuffer body;
    bool reserved = false;
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        transfer.statusLine.assign(data, n);
        transfer.rawHeaders.clear();
    }
    transfer.rawHeaders.append(data, n);
    return n;
}

size_t onBodyData(char* data, size_t size, size_t count, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!transfer.reserved) {
        transfer.reserved = true;
        curl_off_t declared = -1;
        if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0 && !transfer.body.reserve(std::min(size_t(declared), kMaxReserve)))
            return 0;
    }
    return transfer.body.append(data, n) ? n : 0;
}

// The text after the status code of a status line such as
// "HTTP/1.1 404 Not Found" (empty for "HTTP/2 200").
String reasonPhrase(const std::string& statusLine) {
    size_t end = statusLine.find_first_of("\r\n");
    if (end == std::string::npos)
        end = statusLine.size();
    const size_t codeStart = statusLine.find(' ');
    if (codeStart == std::string::npos || codeStart >= end)
        return String();
    const size_t reasonStart = statusLine.find(' ', codeStart + 1);
    if (reasonStart == std::string::npos || reasonStart >= end)
        return String();
    return String(statusLine.substr(reasonStart + 1, end - reasonStart - 1));
}

// An HTTP token: a method or a header name, which cannot alter the request's
// lines.
bool isToken(const String& text) {
    static const char* const kTokenPunctuation = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    for (const char* p = text.c_str(); *p; ++p) {
        const unsigned char c = *p;
        if (c >= 0x80 || (!std::isalnum(c) && !std::strchr(kTokenPunctuation, c)))
            return false;
    }
    return true;
}

bool holdsLineBreak(const String& text) { return std::strpbrk(text.c_str(), "\r\n") != nullptr; }

// localhost, an address 127.x.x.x or ::1.
bool isLoopbackHost(const String& host) {
    const String lower = host.toLower();
    if (lower == "localhost" || lower.endsWith(".localhost") || lower == "[::1]")
        return true;
    return lower.startsWith("127.") && std::strspn(lower.c_str(), "0123456789.") == lower.byteLength() - 1;
}

// curl's list of header lines, freed with the exchange.
class HeaderList {
public:
    ~HeaderList() { curl_slist_free_all(list_); }
    void add(const std::string& line) {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (!grown)
            fail("Unable to allocate the request headers.");
        list_ = grown;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// The request's headers as lines; curl's own Expect and Content-Type lines
// are suppressed unless the request carries them.
void collectHeaders(HttpRequest& request, HeaderList& lines) {
    bool hasExpect = false;
    bool hasContentType = false;
    std::string unsafe;
    std::vector<std::string> texts;
    request.headers().forEachPair([&](const String& name, String* value) {
        const String text = value ? *value : String();
        // A header name is one token and no value breaks the line, so that
        // nothing can add lines of its own to the request.
        if (!isToken(name) || holdsLineBreak(text)) {
            unsafe = name.toStdString();
            return;
        }
        hasExpect = hasExpect || name.toLower() == "expect";
        hasContentType = hasContentType || name.toLower() == "content-type";
        // "Name;" is curl's spelling of a header with an empty value.
        texts.push_back(name.toStdString() + (text.isEmpty() ? ";" : ": " + text.toStdString()));
    });
    if (!unsafe.empty())
        fail("Invalid HTTP header: " + unsafe);
    for (const std::string& text : texts)
        lines.add(text);
    if (!hasExpect)
        lines.add("Expect:");
    if (!hasContentType)
        lines.add("Content-Type:");
}

// The method and the body.
void setMethod(CURL* curl, HttpRequest& request) {
    const String& method = request.method();
    if (!isToken(method))
        fail("Invalid HTTP method: " + method.toStdString());
    const char* body = request.body();
    const uint32_t length = request.bodyLength();
    if (length > 0 && !body)
        fail("The request body is missing.");
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    if (method == "GET" && length == 0) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, length > 0 ? body : "");
    // POST is curl's own method for a body, and it turns into GET after a
    // 301, 302 or 303 redirect as browsers do; others are named as given.
    if (method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
}

std::string requestUrl(const HttpRequest& request) {
    const char* scheme = request.secure() ? "https" : "http";
    return std::string(scheme) + "://" + request.host().toStdString() + ":" +
           toolkit::intToString(request.port()).toStdString() +
           HttpClient::encodeRequestTarget(request.path()).toStdString();
}

class EasyHandle {
public:
    EasyHandle() : curl_(curl_easy_init()) {
        if (!curl_)
            fail("Unable to start an HTTP session.");
    }
    ~EasyHandle() { curl_easy_cleanup(curl_); }
    CURL* get() const { return curl_; }

private:
    CURL* curl_;
};

} // namespace

String HttpClient::encodeRequestTarget(const String& path) {
    static const char* const kAllowed = "-._~!$&'()*+,;=:@/?";
    static const char* const kHex = "0123456789ABCDEF";
    const char* text = path.c_str();
    std::string target;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = *p;
        const bool isEscape = c == '%' && toolkit::hexDigitValue(p[1]) >= 0 && toolkit::hexDigitValue(p[2]) >= 0;
        if (isEscape || (c < 0x80 && std::isalnum(c)) || (c > ' ' && c < 0x80 && std::strchr(kAllowed, c))) {
            target += char(c);
        } else {
            target += '%';
            target += kHex[c >> 4];
            target += kHex[c & 15];
        }
    }
    return String(target);
}

HttpResponse* HttpClient::get(HttpRequest& request, const HttpClientOpts& opts) {
    detail::logDebug("Starting HTTP POST");
    if (!request.error().isEmpty())
        fail(request.error().toStdString());
    if (!initialiseCurl())
        fail("Unable to initialise the HTTP library.");

    EasyHandle easy;
    CURL* curl = easy.get();
    const std::string url = requestUrl(request);
    HeaderList headers;
    collectHeaders(request, headers);
    setMethod(curl, request);

    char errorText[CURL_ERROR_SIZE] = "";
    Transfer transfer;
    transfer.curl = curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, opts.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, opts.transferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    if (!request.referrer().isEmpty())
        curl_easy_setopt(curl, CURLOPT_REFERER, request.referrer().c_str());
    // A loopback peer is never reached through a proxy, whatever the
    // environment's proxy settings say.
    if (isLoopbackHost(request.host()))
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBodyData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    detail::logDebug("url opened: %s", request.url().c_str());

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        if (!transfer.body.failure.empty())
            fail(transfer.body.failure);
        fail(errorText[0] ? errorText : curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const uint32_t bodyLength = transfer.body.size();
    char* body = transfer.body.release();
    if (!body)
        fail(transfer.body.failure);
    try {
        return new HttpResponse(uint16_t(status), reasonPhrase(transfer.statusLine), String(transfer.rawHeaders),
                                body, bodyLength);
    } catch (...) {
        std::free(body);
        throw;
    }
}

} // namespace vantorel::webkit
