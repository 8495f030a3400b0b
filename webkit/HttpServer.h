#pragma once
// The embedded HTTP server's base: its settings (listening ports, domain,
// document root, extra MIME types, worker count), its state and the handler
// that receives its requests. Subclasses start the real server in doStart.
//
// Threads: construct, start and destroy on the owning thread. The handler is
// set and cleared only while no request runs (before start, before delete).

#include "toolkit/String.h"

namespace vantorel::webkit {

class HttpRequestHandler;

class HttpServer {
public:
    enum State { kStopped = 0, kStarting = 2, kRunning = 3 };

    // ports: "address:port" (port 0 lets the system choose); domain and
    // mimetypes ("ext=type,ext=type") as the server takes them.
    HttpServer(const toolkit::String& ports, const toolkit::String& domain, const toolkit::String& mimetypes);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    virtual ~HttpServer();

    // Starts a stopped server once: false when it was not stopped (a second
    // start changes nothing) or when the server refused to start (port in
    // use, bad address), which leaves it stopped for good.
    bool start();

    int state() const { return state_; }
    bool running() const { return state_ == kRunning; }
    const toolkit::String& ports() const { return ports_; }
    const toolkit::String& domain() const { return domain_; }
    const toolkit::String& docroot() const { return docroot_; }
    const toolkit::String& mimetypes() const { return mimetypes_; }
    int threads() const { return threads_; }

    // Not owned; must outlive the running server.
    HttpRequestHandler* handler() const { return handler_; }
    void setHandler(HttpRequestHandler* handler) { handler_ = handler; }

protected:
    // Sets state_ to kStarting, then kRunning or back to kStopped.
    virtual void doStart() = 0;

    toolkit::String ports_;
    toolkit::String domain_;
    toolkit::String docroot_;
    toolkit::String mimetypes_;
    int threads_ = 3;
    int state_ = kStopped;
    HttpRequestHandler* handler_ = nullptr;
};

} // namespace vantorel::webkit
