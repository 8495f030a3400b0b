#pragma once
// The embedded server over the CivetWeb library: a listener and
// kWorkerThreads worker threads. New requests and the refused "M-SEARCH"
// requests go to the handler (an HttpMongooseRequestHandler); other requests
// the library cannot parse it answers itself, and its log lines go to the
// debug log of "HttpMongooseServer".
//
// Slow or greedy clients cannot take the workers from the others:
//   - connections are counted per peer address from the moment they are
//     seen (ConnectionGate.h): one address may have kMaxRequestsPerPeer at
//     once, and an address that holds one already gets another only while
//     kReservedWorkers workers stay free for addresses that hold none; a
//     further connection is answered "503 Service Unavailable" with
//     "Retry-After" at once, its head and body unread, and its connection
//     ends;
//   - while every worker is taken and connections wait for one, the
//     workers are shared out between addresses (PeerAdmission::relieve):
//     a connection whose whole head waits, from an address with no request
//     in progress, takes a worker from the address with the most requests
//     in progress (two at least), whose newest request is ended and
//     answered "503" with "Retry-After"; and a head still coming
//     kCrowdedHeadDeadlineMs after its connection is answered "408";
//   - the whole request head must arrive within kHeadDeadlineMs of the
//     connection, however its bytes are spread, or it is answered "408";
//   - each read waits at most the request timeout (the library's own
//     limit, kMaxRequestTimeoutMs at most) for its next bytes;
//   - a request's handling, body included, has a total deadline
//     (kRequestDeadlineMs at most), and its body a minimum rate
//     (kMinBodyBytesPerSecond over windows of kBodyRateWindowMs, each of
//     which must bring at least half the rate's bytes, so that a sender at
//     the minimum always passes): its input is ended then
//     (RequestDeadlines.h), so its body fails and its handler answers.
//
// Threads: start and the destructor on the owning thread; the destructor
// stops the server and waits for its threads. It first ends the input of
// the listening sockets on its ports (ConnectionSocket.h), so a stop waits
// only for requests in progress, never for the library's turn of waiting
// for connections. A listener of the process on the same port number at
// another address would end too: one process runs one such server.

#include "webkit/HttpServer.h"

#include <cstdint>
#include <memory>

struct mg_context;
struct mg_connection;

namespace vantorel::webkit {

class ConnectionGate;
class HttpMongooseRequestHandler;
class RequestDeadlines;

class HttpMongooseServer : public HttpServer {
public:
    // Longest pause of a connection between bytes; slower clients are
    // dropped so they cannot hold the workers.
    static constexpr int kMaxRequestTimeoutMs = 30000;
    // Longest time from a connection to its whole request head.
    static constexpr int kHeadDeadlineMs = 10000;
    // The same while other connections wait for a worker: far more than a
    // whole head needs, far less than a worker should wait for a dripped one.
    static constexpr int kCrowdedHeadDeadlineMs = 2000;
    // Longest time one request may take from its head to its answer, body
    // included: ten minutes, enough for the largest upload (256 MiB) at
    // about half a megabyte a second.
    static constexpr int kRequestDeadlineMs = 10 * 60 * 1000;
    // The slowest body always kept: 16 KiB a second, measured over windows
    // of ten seconds, each of which must bring at least half of its 160 KiB
    // (a body slower than 8 KiB a second is always cut).
    static constexpr uint64_t kMinBodyBytesPerSecond = 16 * 1024;
    static constexpr int kBodyRateWindowMs = 10000;
    // Worker threads: far more than the requests one peer may hold.
    static constexpr int kWorkerThreads = 48;
    // Workers kept for addresses that hold none.
    static constexpr int kReservedWorkers = 12;
    // Connections one peer address may have at once.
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
    // (the default); the connections per peer to 1 or more, the reserved
    // workers to 0 .. the workers less one. A minimum body rate of 0 holds
    // bodies to none.
    void setRequestTimeoutMs(int milliseconds);
    int requestTimeoutMs() const { return requestTimeoutMs_; }
    void setRequestDeadlineMs(int milliseconds);
    int requestDeadlineMs() const { return requestDeadlineMs_; }
    void setHeadDeadlineMs(int milliseconds);
    int headDeadlineMs() const { return headDeadlineMs_; }
    void setMinBodyRate(uint64_t bytesPerSecond, int windowMs);
    uint64_t minBodyBytesPerSecond() const { return minBodyBytesPerSecond_; }
    int bodyRateWindowMs() const { return bodyRateWindowMs_; }
    void setWorkerThreads(int workers);
    void setReservedWorkers(int workers);
    int reservedWorkers() const { return reservedWorkers_; }
    void setRequestsPerPeer(int requests);
    int requestsPerPeer() const { return requestsPerPeer_; }

    // The port the server listens on (the chosen one for port 0); 0 while
    // it is not running.
    int listeningPort() const;

protected:
    void doStart() override;

private:
    // Admits the request through the gate, watches its deadline and body
    // rate, and hands it to the handler.
    void serve(HttpMongooseRequestHandler& handler, mg_connection* connection);
    // Answers a connection the gate ended before its head was read: true
    // when it did (or the connection was answered already).
    bool answerEnded(mg_connection* connection);
    // Ends the input of the listening sockets, so that the listener's wait
    // for connections returns and it sees the stop at once.
    void wakeListener();

    static int onInitConnection(const mg_connection* connection, void** connectionData);
    static void onConnectionClose(const mg_connection* connection);
    static int onBeginRequest(mg_connection* connection);
    static int onHttpError(mg_connection* connection, int status, const char* message);
    static int onLogMessage(const mg_connection* connection, const char* message);

    mg_context* context_ = nullptr;
    int requestTimeoutMs_ = kMaxRequestTimeoutMs;
    int requestDeadlineMs_ = kRequestDeadlineMs;
    int headDeadlineMs_ = kHeadDeadlineMs;
    uint64_t minBodyBytesPerSecond_ = kMinBodyBytesPerSecond;
    int bodyRateWindowMs_ = kBodyRateWindowMs;
    int reservedWorkers_ = kReservedWorkers;
    int requestsPerPeer_ = kMaxRequestsPerPeer;
    // Made by doStart, used by the workers, released after they ended.
    // The gate uses the deadlines (to have a request give way), so it goes
    // first.
    std::unique_ptr<RequestDeadlines> deadlines_;
    std::unique_ptr<ConnectionGate> gate_;
};

} // namespace vantorel::webkit
