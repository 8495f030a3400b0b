#include "webkit/HttpMongooseRequestHandler.h"

#include "toolkit/logging/Logger.h"
#include "toolkit/web/HttpResponse.h"
#include "webkit/ConnectionSocket.h"
#include "webkit/HttpMongooseRequest.h"

#include <civetweb.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace vantorel::webkit {

using toolkit::String;

namespace {

thread_local mg_connection* slotConnection = nullptr;

// Ends a connection answered without reading its declared body: its sending
// side at once, so the client sees the answer complete, and the connection
// once the worker is back in the library, which would otherwise wait to
// read and discard the rest of the body for as long as the client holds the
// connection open, keeping the worker.
void endUnreadConnection(mg_connection* connection) {
    endConnectionOutput(connection);
    mg_disable_connection_keep_alive(connection);
}

bool writeAll(mg_connection* connection, const std::string& bytes) {
    return bytes.empty() || mg_write(connection, bytes.data(), bytes.size()) == int(bytes.size());
}

// The byte range a "Range" header asks of a body of size bytes: first and
// last byte, or first byte alone. Absent or unreadable: the whole body.
struct DataRange {
    bool partial = false;
    bool satisfiable = true;
    long long first = 0;
    long long last = 0;
};

DataRange rangeOf(const char* header, long long size) {
    DataRange range;
    range.last = size - 1;
    long long first = 0;
    long long last = 0;
    const int fields = header ? std::sscanf(header, "bytes=%lld-%lld", &first, &last) : 0;
    if (fields < 1)
        return range;
    range.partial = true;
    if (fields == 1)
        last = size - 1;
    else if (last > size - 1)
        last = size - 1;
    // A range that starts outside the body or ends before it starts reads
    // nothing of it.
    if (first < 0 || first >= size || last < first) {
        range.satisfiable = false;
        return range;
    }
    range.first = first;
    range.last = last;
    return range;
}

std::string httpTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %Z", &local);
    return text;
}

// Adds the header to the map, which owns its value cell.
void putHeader(HeaderMap& headers, const String& name, const String& value) {
    String* cell = toolkit::newStringCell(value);
    if (cell && !headers.put(name, cell))
        toolkit::deleteStringCell(cell);
}

} // namespace

mg_connection* ConnectionSlot::current() {
    return slotConnection;
}

ConnectionSlot::Guard::Guard(mg_connection* connection) {
    slotConnection = connection;
}

ConnectionSlot::Guard::~Guard() {
    slotConnection = nullptr;
}

HttpMongooseRequestHandler::HttpMongooseRequestHandler() = default;
HttpMongooseRequestHandler::~HttpMongooseRequestHandler() = default;

void HttpMongooseRequestHandler::handleRequest(mg_connection* connection,
                                               std::chrono::steady_clock::time_point deadline,
                                               BodyProgress* progress) {
    ConnectionSlot::Guard guard(connection);
    HttpMongooseRequest request(connection, deadline, progress);
    toolkit::Logger* logger = toolkit::Logger::get("vantorel::webkit::HttpMongooseRequestHandler::handleRequest");
    if (logger->isDebugEnabled()) {
        logger->debug(String::format("Request Method = %s", request.method().c_str()), __func__, __LINE__);
        logger->debug(String::format("request.url = %s", request.url().c_str()), __func__, __LINE__);
    }
    // A declared body length that is not plain decimal, repeated, beside a
    // transfer encoding or beyond the cap, and a header with a blank before
    // its colon, are refused before any handler sees the request.
    const HttpMongooseRequest::LengthCheck length = request.checkContentLength();
    bool handled = false;
    if (length == HttpMongooseRequest::LengthCheck::Malformed || request.blankBeforeHeaderColon())
        handled = sendHeaders(400, "Bad Request", nullptr);
    else if (length == HttpMongooseRequest::LengthCheck::TooLarge)
        handled = sendHeaders(413, "Payload Too Large", nullptr);
    else if (std::strcmp(request.method().c_str(), "POST") == 0)
        handled = handlePost(request);
    else if (std::strcmp(request.method().c_str(), "M-SEARCH") == 0)
        handled = handleSearch(request);
    else
        handled = handleGet(request);
    if (!handled)
        sendHeaders(500, "Internal Server Error", nullptr);
    // A reply given without reading the declared body ends the connection
    // here: the client may never send that body.
    if (request.bodyLeftUnread())
        endUnreadConnection(connection);
}

void HttpMongooseRequestHandler::refuseRequest(mg_connection* connection, int status, const char* reason,
                                               int retryAfterSeconds) {
    ConnectionSlot::Guard guard(connection);
    sendStatus(status, reason, retryAfterSeconds);
    if (HttpMongooseRequest(connection).bodyLeftUnread())
        endUnreadConnection(connection);
}

bool HttpMongooseRequestHandler::sendStatus(int status, const char* reason, int retryAfterSeconds) {
    HeaderMap headers(1.0, true);
    if (retryAfterSeconds > 0)
        putHeader(headers, String("Retry-After"), String(std::to_string(retryAfterSeconds).c_str()));
    return sendHeaders(status, reason, &headers);
}

bool HttpMongooseRequestHandler::sendHeaders(int status, const String& reason, const HeaderMap* headers) {
    mg_connection* connection = ConnectionSlot::current();
    if (!connection)
        return false;
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason.toStdString() + "\n";
    if (headers)
        headers->forEachPair([&text](const String& name, String* value) {
            text += name.toStdString() + ": " + (value ? value->toStdString() : std::string()) + "\n";
        });
    text += "\n";
    writeAll(connection, text);
    return true;
}

bool HttpMongooseRequestHandler::sendResponse(const HttpResponse* response) {
    if (!response)
        return false;
    HeaderMap headers(1.0, true);
    response->forEachPair(
        [&headers](const String& name, String* value) { putHeader(headers, name, value ? *value : String()); });
    return sendHeaders(response->status(), response->reason(), &headers);
}

bool HttpMongooseRequestHandler::sendFile(const String& path) {
    mg_connection* connection = ConnectionSlot::current();
    if (!connection || path.isEmpty())
        return false;
    mg_send_file(connection, path.c_str());
    return true;
}

bool HttpMongooseRequestHandler::sendData(const String& contentType, const String& body) {
    mg_connection* connection = ConnectionSlot::current();
    if (!connection)
        return false;
    const mg_request_info* info = mg_get_request_info(connection);
    const long long size = body.length();
    const DataRange range = rangeOf(mg_get_header(connection, "Range"), size);
    if (!range.satisfiable) {
        writeAll(connection, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return true;
    }
    const std::time_t now = std::time(nullptr);
    const std::string date = httpTime(now);
    const long long length = range.last - range.first + 1;
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%lx.%lx\"", static_cast<unsigned long>(now), static_cast<unsigned long>(size));
    std::string head = range.partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Date: " + date + "\r\nLast-Modified: " + date + "\r\nEtag: " + etag +
            "\r\nContent-Type: " + contentType.toStdString() + "\r\nContent-Length: " + std::to_string(length) +
            "\r\nConnection: close\r\nAccept-Ranges: bytes\r\n";
    if (range.partial)
        head += "Content-Range: bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                std::to_string(size) + "\r\n";
    head += "\r\n";
    if (!writeAll(connection, head))
        return true;
    if (info && info->request_method && std::strcmp(info->request_method, "HEAD") == 0)
        return true;
    const char* bytes = body.c_str() + range.first;
    long long remaining = length;
    while (remaining > 0) {
        const int written = mg_write(connection, bytes, size_t(remaining));
        if (written <= 0)
            break;
        bytes += written;
        remaining -= written;
    }
    return true;
}

} // namespace vantorel::webkit
