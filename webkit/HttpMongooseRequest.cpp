#include "webkit/HttpMongooseRequest.h"

#include "toolkit/String.h"
#include "webkit/BodyProgress.h"

#include <civetweb.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vantorel::webkit {

using toolkit::String;

namespace {

constexpr int kMaxParameterBytes = 4096;

const mg_request_info* infoOf(mg_connection* connection) {
    return connection ? mg_get_request_info(connection) : nullptr;
}

String requestMethod(mg_connection* connection) {
    const mg_request_info* info = infoOf(connection);
    return String(info && info->request_method ? info->request_method : "");
}

String requestTarget(mg_connection* connection) {
    const mg_request_info* info = infoOf(connection);
    return String(info && info->local_uri ? info->local_uri : "");
}

// The first header of that name, any letter case, as the library framed the
// body by it; null when absent.
const char* headerNoCase(mg_connection* connection, const char* name) {
    const mg_request_info* info = infoOf(connection);
    if (!info)
        return nullptr;
    for (int i = 0; i < info->num_headers; ++i)
        if (info->http_headers[i].name && strcasecmp(info->http_headers[i].name, name) == 0)
            return info->http_headers[i].value ? info->http_headers[i].value : "";
    return nullptr;
}

// How many headers of that name, any letter case, the request has.
int headerCount(mg_connection* connection, const char* name) {
    const mg_request_info* info = infoOf(connection);
    int count = 0;
    for (int i = 0; info && i < info->num_headers; ++i)
        count += info->http_headers[i].name && strcasecmp(info->http_headers[i].name, name) == 0 ? 1 : 0;
    return count;
}

// The "Content-Length" header judged, and its value when Valid: one header,
// decimal digits with optional blanks around them, at most kMaxBodyLength.
// Repeated headers are refused even when they agree, which HTTP/1.1 allows
// a recipient: the conservative reading of a framing others may read
// otherwise. So is a length beside a "Transfer-Encoding" header: the library
// frames such a body by its chunks, others by the length.
HttpMongooseRequest::LengthCheck readContentLength(mg_connection* connection, uint64_t& value) {
    using LengthCheck = HttpMongooseRequest::LengthCheck;
    const char* text = headerNoCase(connection, "Content-Length");
    if (!text)
        return LengthCheck::Missing;
    if (headerCount(connection, "Content-Length") > 1 || headerNoCase(connection, "Transfer-Encoding"))
        return LengthCheck::Malformed;
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t digits = 0;
    value = 0;
    bool tooLarge = false;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + uint64_t(text[digits] - '0');
        if (value > HttpMongooseRequest::kMaxBodyLength)
            tooLarge = true, value = HttpMongooseRequest::kMaxBodyLength + 1; // stays bounded however many digits follow
    }
    const char* rest = text + digits;
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    if (digits == 0 || *rest != '\0')
        return LengthCheck::Malformed;
    return tooLarge ? LengthCheck::TooLarge : LengthCheck::Valid;
}

// Whether blanks stood between the header's name and its colon. The library
// parses the head in place and drops such blanks (a tab there it refuses
// itself): it writes a NUL over the first blank and another over the colon,
// and leaves the blanks after the colon before the value. So between the end
// of a well-formed name and its value lie one NUL (the colon) and blanks; a
// further NUL was a blank before the colon. The walk stops at any other byte,
// so it never leaves the blanks of that one line.
bool blankBeforeColon(const mg_header& header) {
    if (!header.name || !header.value)
        return false;
    const char* at = header.name + std::strlen(header.name) + 1;
    for (; at < header.value && (*at == '\0' || *at == ' ' || *at == '\t'); ++at)
        if (*at == '\0')
            return true;
    return false;
}

} // namespace

HttpMongooseRequest::HttpMongooseRequest(mg_connection* connection, Clock::time_point deadline,
                                         BodyProgress* progress)
    : HttpRequest(requestMethod(connection), requestTarget(connection)), connection_(connection), deadline_(deadline),
      progress_(progress) {}

HttpMongooseRequest::~HttpMongooseRequest() {
    std::free(ownedBody_);
}

String HttpMongooseRequest::getParameter(const String& name) {
    const mg_request_info* info = infoOf(connection_);
    if (!info || !info->query_string)
        return String();
    char value[kMaxParameterBytes];
    const int length =
        mg_get_var(info->query_string, std::strlen(info->query_string), name.c_str(), value, sizeof value);
    return length >= 0 ? String(value) : String();
}

void HttpMongooseRequest::loadHeaders() {
    const mg_request_info* info = infoOf(connection_);
    if (!info)
        return;
    for (int i = 0; i < info->num_headers; ++i) {
        const mg_header& header = info->http_headers[i];
        if (header.name && !headers_.contains(String(header.name)))
            setHeader(String(header.name), String(header.value ? header.value : ""));
    }
}

HttpMongooseRequest::LengthCheck HttpMongooseRequest::checkContentLength() const {
    uint64_t value = 0;
    return readContentLength(connection_, value);
}

bool HttpMongooseRequest::blankBeforeHeaderColon() const {
    const mg_request_info* info = infoOf(connection_);
    for (int i = 0; info && i < info->num_headers; ++i)
        if (blankBeforeColon(info->http_headers[i]))
            return true;
    return false;
}

uint64_t HttpMongooseRequest::contentLength() const {
    uint64_t value = 0;
    return readContentLength(connection_, value) == LengthCheck::Valid ? value : 0;
}

bool HttpMongooseRequest::answerContinue() {
    if (continueAnswered_)
        return true;
    continueAnswered_ = true;
    const char* expect = headerNoCase(connection_, "Expect");
    if (!expect || strcasecmp(expect, "100-continue") != 0)
        return true;
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    return mg_write(connection_, kContinue, sizeof kContinue - 1) == int(sizeof kContinue - 1);
}

long long HttpMongooseRequest::readBodyChunk(char* buffer, size_t size) {
    if (bodyFailed_)
        return -1;
    const uint64_t remaining = contentLength() - bodyBytesRead_;
    if (remaining == 0 || size == 0)
        return 0;
    if (!answerContinue()) {
        bodyFailed_ = true;
        return -1;
    }
    uint64_t asked = std::min<uint64_t>(size, remaining);
    if (progress_)
        asked = std::min(asked, progress_->readPieceBytes);
    // A read the deadline cut short may still return the bytes it had.
    const int read = timedOut() || gaveWay() ? -1 : mg_read(connection_, buffer, size_t(asked));
    if (read <= 0 || timedOut() || gaveWay()) {
        bodyFailed_ = true;
        return -1;
    }
    bodyBytesRead_ += uint64_t(read);
    if (progress_)
        progress_->bytesRead = bodyBytesRead_;
    return read;
}

bool HttpMongooseRequest::timedOut() const {
    return pastDeadline() || (progress_ && progress_->tooSlow);
}

bool HttpMongooseRequest::gaveWay() const {
    return progress_ && progress_->gaveWay;
}

bool HttpMongooseRequest::bodyComplete() const {
    return !bodyFailed_ && checkContentLength() == LengthCheck::Valid && bodyBytesRead_ == contentLength();
}

bool HttpMongooseRequest::bodyLeftUnread() const {
    switch (checkContentLength()) {
    case LengthCheck::Missing:
        return false;
    case LengthCheck::Valid:
        return !bodyComplete() && contentLength() > 0;
    default:
        return true;
    }
}

// Reads the whole declared body; a body that ends early is no body.
void HttpMongooseRequest::loadBody() {
    const uint64_t length = contentLength();
    if (ownedBody_ || length == 0 || bodyBytesRead_ != 0)
        return;
    char* buffer = static_cast<char*>(std::malloc(length));
    if (!buffer)
        return;
    while (bodyBytesRead_ < length)
        if (readBodyChunk(buffer + bodyBytesRead_, length - bodyBytesRead_) <= 0) {
            std::free(buffer);
            return;
        }
    ownedBody_ = buffer;
    body_ = ownedBody_;
    bodyLength_ = uint32_t(length);
}

void HttpMongooseRequest::loadBodyLength() {
    bodyLength_ = uint32_t(contentLength());
}

} // namespace vantorel::webkit
