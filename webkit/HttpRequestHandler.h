#pragma once
// The base of everything that answers the embedded server's requests. The
// server calls handleGet, handlePost or handleSearch on a worker thread;
// a false result makes the server answer 500 "Internal Server Error". The
// send operations write to the request in progress on the calling thread.
//
// Threads: the handle and send operations run on the server's workers, several
// at once; handlers guard any state shared between requests themselves.

#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/TypedMap.h"
#include "toolkit/web/HttpRequest.h"

namespace vantorel::webkit {

class HttpResponse;

class HttpRequestHandler : public toolkit::Subject {
public:
    HttpRequestHandler();
    ~HttpRequestHandler() override;

    virtual bool handleGet(HttpRequest& request) = 0;
    virtual bool handlePost(HttpRequest& request) = 0;
    // Discovery searches: no discovery service is offered, so false.
    virtual bool handleSearch(HttpRequest& request);

    // Each returns false and writes nothing when no request is in progress
    // on the calling thread.
    // A file reply for the file at path (false for an empty path).
    virtual bool sendFile(const toolkit::String& path) = 0;
    // A file-style reply of the body bytes with the content type; honours a
    // "Range" header (206, or 416 when the range lies outside the body).
    virtual bool sendData(const toolkit::String& contentType, const toolkit::String& body) = 0;
    // sendHeaders with the response's status, reason and headers; false for
    // a null response.
    virtual bool sendResponse(const HttpResponse* response) = 0;
    // "HTTP/1.1 <status> <reason>", one "name: value" line per header (null
    // for none), then an empty line; every line ended by LF alone.
    virtual bool sendHeaders(int status, const toolkit::String& reason, const HeaderMap* headers) = 0;
};

} // namespace vantorel::webkit
