#pragma once
// The embedded server over the CivetWeb library: a listener and
// kWorkerThreads worker threads. New requests and the refused "M-SEARCH"
// requests go to the handler (an HttpMongooseRequestHandler); other requests
// the library cannot parse it answers itself, and its log lines go to the
// debug log of "HttpMongooseServer".
//
// Slow or greedy clients cannot take the workers from the others:
//   - the request head must arrive within the request timeout (the
//     library's own limit, kMaxRequestTimeoutMs at most), and each later
//     read waits at most that long for its next bytes;
//   - a request's handling, body included, has a total deadline
//     (kRequestDeadlineMs at most): its input is ended then
//     (RequestDeadlines.h), so its body fails and its handler answers;
//   - one peer address may have kMaxRequestsPerPeer requests in progress at
//     once; a further one is answered "503 Service Unavailable" with
//     "Retry-After" at once, its body unread, and its connection ends.
//
// Threads: start and the destructor on the owning thread; the destructor
// stops the server and waits for its threads. It first ends the input of
// the listening sockets on its ports (ConnectionSocket.h), so a stop waits
// only for requests in progress, never for the library's turn of waiting
// for connections. A listener of the process on the same port number at
// another address would end too: one process runs one such server.

#include "webkit/HttpServer.h"

#include <memory>

struct mg_context;
struct mg_connection;

namespace vantorel::webkit {

class HttpMongooseRequestHandler;
class PeerConnectionLimit;
class RequestDeadlines;

class HttpMongooseServer : public HttpServer {
public:
    // Longest time a connection may take to deliver its request head, and
    // to deliver the next bytes of its body; slower clients are dropped so
    // they cannot hold the workers.
    static constexpr int kMaxRequestTimeoutMs = 30000;
    // Longest time one request may take from its head to its answer, body
    // included: ten minutes, enough for the largest upload (256 MiB) at
    // about half a megabyte a second.
    static constexpr int kRequestDeadlineMs = 10 * 60 * 1000;
    // Worker threads: far more than the requests one peer may hold.
    static constexpr int kWorkerThreads = 48;
    // Requests one peer address may have in progress at once.
    static constexpr int kMaxRequestsPerPeer = 6;
    // The "Retry-After" seconds of a refusal for too many requests.
    static constexpr int kBusyRetryAfterSeconds = 1;
    // Listening ports whose listeners a stop wakes at most; the servers in
    // use listen on one.
    static constexpr int kMaxListeningPorts = 8;

    HttpMongooseServer(const toolkit::String& ports, const toolkit::String& domain,
                       const toolkit::String& mimetypes);
    ~HttpMongooseServer() override;

    // Each sets a limit for the next start, clamped to 1 .. its constant
    // (the default); the requests per peer to 1 .. kWorkerThreads, where
    // the limit no longer refuses anything.
    void setRequestTimeoutMs(int milliseconds);
    int requestTimeoutMs() const { return requestTimeoutMs_; }
    void setRequestDeadlineMs(int milliseconds);
    int requestDeadlineMs() const { return requestDeadlineMs_; }
    void setRequestsPerPeer(int requests);
    int requestsPerPeer() const { return requestsPerPeer_; }

    // The port the server listens on (the chosen one for port 0); 0 while
    // it is not running.
    int listeningPort() const;

protected:
    void doStart() override;

private:
    // Admits the request under the per-peer limit and its deadline, then
    // hands it to the handler.
    void serve(HttpMongooseRequestHandler& handler, mg_connection* connection);
    // Ends the input of the listening sockets, so that the listener's wait
    // for connections returns and it sees the stop at once.
    void wakeListener();

    static int onBeginRequest(mg_connection* connection);
    static int onHttpError(mg_connection* connection, int status, const char* message);
    static int onLogMessage(const mg_connection* connection, const char* message);

    mg_context* context_ = nullptr;
    int requestTimeoutMs_ = kMaxRequestTimeoutMs;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    int requestsPerPeer_ = kMaxRequestsPerPeer;
    // Made by doStart, used by the workers, released after they ended.
    std::unique_ptr<PeerConnectionLimit> peers_;
    std::unique_ptr<RequestDeadlines> deadlines_;
};

} // namespace vantorel::webkit
