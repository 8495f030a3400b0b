#include "toolkit/web/HttpRequest.h"

#include "toolkit/StringVec.h"
#include "toolkit/web/HttpLog.h"

#include <cctype>
#include <charconv>
#include <string>

namespace vantorel::webkit {

using toolkit::String;

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    return toolkit::startsWithNoCase(text.data(), text.size(), prefix);
}

// The length of the scheme when the text begins with "http://" or
// "https://" (any letter case), else 0. Only a real "://" counts, so that a
// host such as "httpbin.example" without a scheme keeps its name.
size_t httpSchemeLength(const std::string& text) {
    if (startsWithNoCase(text, "https://"))
        return 5;
    if (startsWithNoCase(text, "http://"))
        return 4;
    return 0;
}

} // namespace

HttpRequest::HttpRequest(const String& method, const String& url, uint32_t bodyLength, const char* body)
    : body_(body), bodyLength_(bodyLength), method_(method) {
    reset(url);
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::reset(const String& url) {
    url_ = url;
    port_ = 80;
    host_ = String();
    scheme_ = String();
    path_ = String();
    error_ = String();
    secure_ = false;

    const std::string text = url.toStdString();
    size_t position = 0;
    if (const size_t schemeLength = httpSchemeLength(text)) {
        secure_ = schemeLength == 5;
        scheme_ = secure_ ? "https" : "http";
        position = schemeLength + 3;
        // An https URL without a port goes to the TLS port, never in clear
        // text to port 80.
        if (secure_)
            port_ = 443;
    }
    const size_t slash = text.find('/', position);
    if (slash == std::string::npos || !splitHostPart(String(text.substr(position, slash - position)))) {
        error_ = String::format("Can't parse host: %s", url.c_str());
        return false;
    }
    path_ = String(text.substr(slash));
    detail::logDebug("using server %s:%d", host_.c_str(), int(port_));
    return true;
}

// host, host:port, [v6 address] or [v6 address]:port. An empty port text
// keeps the default; a port that is not a decimal number up to 65535 makes
// the host part invalid.
bool HttpRequest::splitHostPart(const String& hostPart) {
    const std::string text = hostPart.toStdString();
    size_t colon = text.rfind(':');
    const size_t bracket = text.rfind(']');
    if (colon != std::string::npos && bracket != std::string::npos && colon < bracket)
        colon = std::string::npos; // the colon belongs to an IPv6 address
    if (colon == std::string::npos) {
        host_ = hostPart;
        return true;
    }
    const char* digits = text.c_str() + colon + 1;
    const char* end = text.c_str() + text.size();
    if (digits != end) {
        unsigned value = 0;
        const auto parsed = std::from_chars(digits, end, value);
        if (parsed.ec != std::errc() || parsed.ptr != end || value > 65535)
            return false;
        port_ = uint16_t(value);
    }
    host_ = String(text.substr(0, colon));
    return true;
}

HeaderMap& HttpRequest::headers() {
    if (headers_.count() == 0)
        loadHeaders();
    return headers_;
}

void HttpRequest::setHeader(const String& name, const String& value) {
    String* cell = toolkit::newStringCell(value);
    if (cell && !headers_.put(name, cell))
        toolkit::deleteStringCell(cell);
}

String HttpRequest::getParameter(const String& name) {
    if (parameters_.count() == 0)
        loadParameters();
    const String* value = parameters_.find(name);
    return value ? *value : String();
}

const char* HttpRequest::body() {
    if (!body_)
        loadBody();
    return body_;
}

uint32_t HttpRequest::bodyLength() {
    if (bodyLength_ == 0)
        loadBodyLength();
    return bodyLength_;
}

void HttpRequest::loadHeaders() {}
void HttpRequest::loadParameters() {}
void HttpRequest::loadBody() {}
void HttpRequest::loadBodyLength() {}

} // namespace vantorel::webkit
