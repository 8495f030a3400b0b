#include "webkit/HttpMongooseServer.h"

#include "toolkit/logging/Logger.h"
#include "webkit/ConnectionSocket.h"
#include "webkit/HttpMongooseRequestHandler.h"
#include "webkit/PeerConnectionLimit.h"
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

void HttpMongooseServer::setRequestsPerPeer(int requests) {
    requestsPerPeer_ = std::clamp(requests, 1, kWorkerThreads);
}

int HttpMongooseServer::listeningPort() const {
    if (!context_)
        return 0;
    mg_server_port port{};
    return mg_get_server_ports(context_, 1, &port) == 1 ? port.port : 0;
}

void HttpMongooseServer::doStart() {
    state_ = kStarting;
    peers_ = std::make_unique<PeerConnectionLimit>(requestsPerPeer_);
    deadlines_ = std::make_unique<RequestDeadlines>();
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
    callbacks.begin_request = &HttpMongooseServer::onBeginRequest;
    callbacks.http_error = &HttpMongooseServer::onHttpError;
    callbacks.log_message = &HttpMongooseServer::onLogMessage;
    context_ = mg_start(&callbacks, this, options.data());
    state_ = context_ ? kRunning : kStopped;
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
    const PeerConnectionLimit::Slot slot(*peers_, address.remoteAddress);
    if (!slot.admitted()) {
        toolkit::Logger::get("HttpMongooseServer")
            ->warning(String::format("refused a request from %s: it has %d requests in progress already",
                                     address.remoteAddress.c_str(), peers_->limit()),
                      __func__, __LINE__);
        handler.refuseRequest(connection, 503, "Service Unavailable", kBusyRetryAfterSeconds);
        return;
    }
    const auto deadline = RequestDeadlines::Clock::now() + std::chrono::milliseconds(requestDeadlineMs_);
    const RequestDeadlines::Watch watch(*deadlines_, connection, deadline);
    handler.handleRequest(connection, deadline);
}

// Requests the library refuses as unparsable are answered by the library,
// except a refused "M-SEARCH", which goes to the handler's search answer.
int HttpMongooseServer::onHttpError(mg_connection* connection, int status, const char* message) {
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
