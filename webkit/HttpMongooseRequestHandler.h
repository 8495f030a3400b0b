#pragma once
// A request handler bound to the CivetWeb server: it turns each request into
// an HttpMongooseRequest, dispatches it ("POST" to handlePost, "M-SEARCH" to
// handleSearch, anything else to handleGet) and writes replies to the
// connection held in the calling thread's connection slot.
//
// Threads: handleRequest runs on the server's workers; the slot is
// thread-local, so requests on different workers never see each other.

#include "webkit/HttpRequestHandler.h"

#include <chrono>

struct mg_connection;

namespace vantorel::webkit {

struct BodyProgress;

// The connection of the request in progress on this thread, null between
// requests.
class ConnectionSlot {
public:
    static mg_connection* current();
    // Holds the connection for the life of the guard.
    class Guard {
    public:
        explicit Guard(mg_connection* connection);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();
    };
};

class HttpMongooseRequestHandler : public HttpRequestHandler {
public:
    HttpMongooseRequestHandler();
    ~HttpMongooseRequestHandler() override;

    // Serves one request on the connection: fills the slot; answers 400 for
    // a "Content-Length" that is not decimal digits, is repeated or stands
    // beside a "Transfer-Encoding", and for a header with a blank between
    // its name and its colon; 413 for a "Content-Length" beyond
    // HttpMongooseRequest::kMaxBodyLength; else dispatches
    // and answers 500 when the chosen operation returns false; ends the
    // connection (at once, not waiting for the body) when a declared body
    // was left unread; empties the slot. The request reads no
    // body past the deadline, and reports its body reading to progress
    // (HttpMongooseRequest.h).
    void handleRequest(mg_connection* connection,
                       std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                       BodyProgress* progress = nullptr);
    // Answers the request with the status alone (and "Retry-After" when
    // retryAfterSeconds is positive) without reading its body; ends the
    // connection at once when a body was declared.
    void refuseRequest(mg_connection* connection, int status, const char* reason, int retryAfterSeconds = 0);

    // Writes the status line and "Retry-After" when retryAfterSeconds is
    // positive, then the empty line; false outside a request.
    bool sendStatus(int status, const char* reason, int retryAfterSeconds = 0);

    bool sendFile(const toolkit::String& path) override;
    bool sendData(const toolkit::String& contentType, const toolkit::String& body) override;
    bool sendResponse(const HttpResponse* response) override;
    bool sendHeaders(int status, const toolkit::String& reason, const HeaderMap* headers) override;
};

} // namespace vantorel::webkit
