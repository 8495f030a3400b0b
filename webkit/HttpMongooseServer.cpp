#include "webkit/HttpMongooseServer.h"

#include "toolkit/logging/Logger.h"
#include "webkit/ConnectionGate.h"
#include "webkit/ConnectionSocket.h"
#include "webkit/HttpMongooseRequest.h"
#include "webkit/HttpMongooseRequestHandler.h"
#include "webkit/RequestDeadlines.h"

#include <civetweb.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vantorel::webkit {

using toolkit::String;

namespace {

// The library is set up when the module loads and released when it unloads.
struct ServerLibraryLifetime {
    ServerLibraryLifetime() { mg_init_library(0); }
    ~ServerLibraryLifetime() { mg_exit_library(); }
};
const ServerLibraryLifetime serverLibraryLifetime;

HttpMongooseServer* serverOf(const mg_connection* connection) {
    return static_cast<HttpMongooseServer*>(mg_get_user_data(mg_get_context(connection)));
}

HttpMongooseRequestHandler* requestHandlerOf(const mg_connection* connection) {
    HttpMongooseServer* server = serverOf(connection);
    return server ? dynamic_cast<HttpMongooseRequestHandler*>(server->handler()) : nullptr;
}

toolkit::Logger* serverLog() {
    return toolkit::Logger::get("HttpMongooseServer");
}

// The answer to a connection beyond its address's share; the handler's own
// refusal (refuseRequest) writes the same bytes.
std::string busyAnswer() {
    return "HTTP/1.1 503 Service Unavailable\nRetry-After: " +
           std::to_string(HttpMongooseServer::kBusyRetryAfterSeconds) + "\n\n";
}

// Marks the connection's request over for the gate, however serving it ends.
class GateRelease {
public:
    GateRelease(ConnectionGate& gate, ConnectionAddress address) : gate_(gate), address_(std::move(address)) {}
    ~GateRelease() { gate_.close(address_); }
    GateRelease(const GateRelease&) = delete;
    GateRelease& operator=(const GateRelease&) = delete;

private:
    ConnectionGate& gate_;
    ConnectionAddress address_;
};

} // namespace

HttpMongooseServer::HttpMongooseServer(const String& ports, const String& domain, const String& mimetypes)
    : HttpServer(ports, domain, mimetypes) {
    threads_ = kWorkerThreads;
}

HttpMongooseServer::~HttpMongooseServer() {
    if (context_) {
        wakeListener();
        mg_stop(context_); // returns once the listener and the workers have ended
    }
    context_ = nullptr;
}

void HttpMongooseServer::wakeListener() {
    // Until the library sees the stop, its woken listener only waits again,
    // which returns at once; mg_stop flags the stop right away.
    mg_server_port ports[kMaxListeningPorts] = {};
    const int count = mg_get_server_ports(context_, kMaxListeningPorts, ports);
    for (int i = 0; i < count; ++i)
        endListening(ports[i].port);
}

void HttpMongooseServer::setRequestTimeoutMs(int milliseconds) {
    requestTimeoutMs_ = std::clamp(milliseconds, 1, kMaxRequestTimeoutMs);
}

void HttpMongooseServer::setRequestDeadlineMs(int milliseconds) {
    requestDeadlineMs_ = std::clamp(milliseconds, 1, kRequestDeadlineMs);
}

void HttpMongooseServer::setHeadDeadlineMs(int milliseconds) {
    headDeadlineMs_ = std::clamp(milliseconds, 1, kHeadDeadlineMs);
}

void HttpMongooseServer::setMinBodyRate(uint64_t bytesPerSecond, int windowMs) {
    minBodyBytesPerSecond_ = bytesPerSecond;
    bodyRateWindowMs_ = std::clamp(windowMs, 1, kRequestDeadlineMs);
}

void HttpMongooseServer::setWorkerThreads(int workers) {
    threads_ = std::clamp(workers, 1, kWorkerThreads);
    reservedWorkers_ = std::min(reservedWorkers_, threads_ - 1);
}

void HttpMongooseServer::setReservedWorkers(int workers) {
    reservedWorkers_ = std::clamp(workers, 0, threads_ - 1);
}

void HttpMongooseServer::setRequestsPerPeer(int requests) {
    requestsPerPeer_ = std::max(requests, 1);
}

int HttpMongooseServer::listeningPort() const {
    if (!context_)
        return 0;
    mg_server_port port{};
    return mg_get_server_ports(context_, 1, &port) == 1 ? port.port : 0;
}

void HttpMongooseServer::doStart() {
    state_ = kStarting;
    PeerAdmission::Limits limits;
    limits.perPeer = requestsPerPeer_;
    limits.workers = threads_;
    limits.reserved = reservedWorkers_;
    limits.headDeadline = std::chrono::milliseconds(headDeadlineMs_);
    limits.crowdedHeadDeadline = std::chrono::milliseconds(kCrowdedHeadDeadlineMs);
    deadlines_ = std::make_unique<RequestDeadlines>();
    RequestDeadlines* deadlines = deadlines_.get();
    gate_ = std::make_unique<ConnectionGate>(limits, busyAnswer(), [deadlines](const ConnectionAddress& address) {
        return deadlines->giveWay(address);
    });
    const std::string threads = std::to_string(threads_);
    const std::string timeout = std::to_string(requestTimeoutMs_);
    std::vector<const char*> options = {"listening_ports", ports_.c_str(), "authentication_domain", domain_.c_str(),
                                        "num_threads", threads.c_str()};
    // Without a document root the library serves no files of its own.
    if (!docroot_.isEmpty()) {
        options.push_back("document_root");
        options.push_back(docroot_.c_str());
    }
    options.insert(options.end(), {"extra_mime_types", mimetypes_.c_str(), "request_timeout_ms", timeout.c_str(),
                                   nullptr});
    mg_callbacks callbacks{};
    callbacks.init_connection = &HttpMongooseServer::onInitConnection;
    callbacks.connection_close = &HttpMongooseServer::onConnectionClose;
    callbacks.begin_request = &HttpMongooseServer::onBeginRequest;
    callbacks.http_error = &HttpMongooseServer::onHttpError;
    callbacks.log_message = &HttpMongooseServer::onLogMessage;
    context_ = mg_start(&callbacks, this, options.data());
    state_ = context_ ? kRunning : kStopped;
    // Connections taken before this are looked at with the next one.
    gate_->setServerPort(listeningPort());
}

// A worker took a new connection; the library does not tell its addresses
// yet, so the gate looks for it among the open ones.
int HttpMongooseServer::onInitConnection(const mg_connection* connection, void** connectionData) {
    *connectionData = nullptr;
    HttpMongooseServer* server = serverOf(connection);
    if (server && server->gate_)
        server->gate_->connectionTaken();
    return 0;
}

// Marks the connection over for the gate. One timed out while reading its
// head that the library closes without reporting an error first (and so
// without its "408") is answered here; one answered already is not again.
void HttpMongooseServer::onConnectionClose(const mg_connection* connection) {
    HttpMongooseServer* server = serverOf(connection);
    if (server)
        server->answerEnded(const_cast<mg_connection*>(connection));
}

int HttpMongooseServer::onBeginRequest(mg_connection* connection) {
    HttpMongooseRequestHandler* handler = requestHandlerOf(connection);
    if (!handler)
        return 0;
    serverOf(connection)->serve(*handler, connection);
    return 1;
}

void HttpMongooseServer::serve(HttpMongooseRequestHandler& handler, mg_connection* connection) {
    const ConnectionAddress address = connectionAddressOf(connection);
    const GateRelease release(*gate_, address);
    std::string why;
    switch (gate_->beginRequest(address, &why)) {
    case PeerAdmission::Begin::AnsweredAlready:
        // Its input is ended; the library need not wait for its body.
        mg_disable_connection_keep_alive(connection);
        return;
    case PeerAdmission::Begin::TimedOut:
        handler.refuseRequest(connection, 408, "Request Timeout");
        return;
    case PeerAdmission::Begin::RefuseNow:
        serverLog()->warning(String::format("refused a request from %s:%d: %s", address.remoteAddress.c_str(),
                                            address.remotePort, why.c_str()),
                             __func__, __LINE__);
        handler.refuseRequest(connection, 503, "Service Unavailable", kBusyRetryAfterSeconds);
        return;
    case PeerAdmission::Begin::Serve:
        break;
    }
    const auto deadline = RequestDeadlines::Clock::now() + std::chrono::milliseconds(requestDeadlineMs_);
    BodyRate rate;
    rate.bodyLength = HttpMongooseRequest(connection).contentLength();
    rate.minBytesPerSecond = minBodyBytesPerSecond_;
    rate.window = std::chrono::milliseconds(bodyRateWindowMs_);
    RequestDeadlines::Watch watch(*deadlines_, connection, deadline, rate);
    handler.handleRequest(connection, deadline, &watch.progress());
}

// A connection the gate refused was answered by it; one whose head came too
// slowly is answered here.
bool HttpMongooseServer::answerEnded(mg_connection* connection) {
    const ConnectionAddress address = connectionAddressOf(connection);
    if (!gate_ || address.remoteAddress.empty())
        return false;
    switch (gate_->close(address)) {
    case PeerAdmission::State::Refused:
        return true;
    case PeerAdmission::State::TimedOut: {
        static const char kTimeout[] = "HTTP/1.1 408 Request Timeout\n\n";
        mg_write(connection, kTimeout, sizeof kTimeout - 1);
        return true;
    }
    default:
        return false;
    }
}

// Requests the library refuses as unparsable are answered by the library,
// except a refused "M-SEARCH", which goes to the handler's search answer, and
// connections the gate ended, whose head the library then found broken.
int HttpMongooseServer::onHttpError(mg_connection* connection, int status, const char* message) {
    HttpMongooseServer* server = serverOf(connection);
    if (server && server->answerEnded(connection))
        return 0;
    const mg_request_info* info = mg_get_request_info(connection);
    HttpMongooseRequestHandler* handler = requestHandlerOf(connection);
    if (!handler || !info || !info->request_method || std::strcmp(info->request_method, "M-SEARCH") != 0)
        return 1;
    handler->handleRequest(connection);
    return 0;
}

int HttpMongooseServer::onLogMessage(const mg_connection* connection, const char* message) {
    toolkit::Logger::get("HttpMongooseServer")->debug(String(message ? message : ""), __func__, __LINE__);
    return 0;
}

} // namespace vantorel::webkit
