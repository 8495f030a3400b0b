#pragma once
// The embedded server over the CivetWeb library: a listener and three
// worker threads. New requests and the refused "M-SEARCH" requests go to the
// handler (an HttpMongooseRequestHandler); other requests the library cannot
// parse it answers itself, and its log lines go to the debug log of
// "HttpMongooseServer".
//
// Threads: start and the destructor on the owning thread; the destructor
// stops the server and waits for its threads.

#include "webkit/HttpServer.h"

struct mg_context;
struct mg_connection;

namespace vantorel::webkit {

class HttpMongooseServer : public HttpServer {
public:
    // Longest time a connection may take to deliver its request; slower
    // clients are dropped so they cannot hold the workers.
    static constexpr int kMaxRequestTimeoutMs = 30000;

    HttpMongooseServer(const toolkit::String& ports, const toolkit::String& domain,
                       const toolkit::String& mimetypes);
    ~HttpMongooseServer() override;

    // Sets the request timeout for the next start, clamped to 1 ..
    // kMaxRequestTimeoutMs (the default).
    void setRequestTimeoutMs(int milliseconds);
    int requestTimeoutMs() const { return requestTimeoutMs_; }

    // The port the server listens on (the chosen one for port 0); 0 while
    // it is not running.
    int listeningPort() const;

protected:
    void doStart() override;

private:
    static int onBeginRequest(mg_connection* connection);
    static int onHttpError(mg_connection* connection, int status, const char* message);
    static int onLogMessage(const mg_connection* connection, const char* message);

    mg_context* context_ = nullptr;
    int requestTimeoutMs_ = kMaxRequestTimeoutMs;
};

} // namespace vantorel::webkit
