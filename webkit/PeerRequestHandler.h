#pragma once
// The receiving side of the peer upload protocol: owns the embedded server
// and stores each upload POSTed to "/twx/collection" or "/twx/store" as
// File-Name plus ".twz" or ".twx" in the user's P2P import inbox; when that
// name is taken, as "File-Name (2)", "File-Name (3)" ... plus the extension
// (InboxUpload.h): a received package is never replaced. The stored name is
// logged. Header values are taken without the spaces and tabs around them.
//
// Replies (status line and an empty line, no body), in the order tested:
//   other target                               500 Internal Server Error
//   no "Content-Type"                          415 Unsupported Media Type
//   no "Content-Length"                        411 Length Required
//   type neither application/twz nor /twx      415 Unsupported Media Type
//   File-Name missing or not a plain name      400 Bad Request
//     (PeerProtocol.h: path separators, control and text-direction
//     characters, invalid UTF-8 are refused)
//   empty body (or a ".twz" one too short to
//     begin a zip archive)                     415 Unsupported Media Type
//   inbox's file system would keep less than
//     the reserve free after the body          507 Insufficient Storage
//   inbox missing or not writable              500 Internal Server Error
//   inbox's file system out of room (blocks,
//     inodes or quota: ENOSPC, EDQUOT) while
//     staging, writing or storing the upload   507 Insufficient Storage
//   ".twz" body not starting a zip archive     415 Unsupported Media Type
//   body ended before Content-Length bytes     400 Bad Request
//   deadline passed before the whole body, or
//     the body came slower than the minimum
//     rate (HttpMongooseServer.h)              408 Request Timeout
//   the upload gave its worker to a peer
//     address that held none, the server's
//     workers all taken (HttpMongooseServer.h) 503 Service Unavailable,
//                                              with "Retry-After"
//   free space fell below the reserve while
//     the body arrived                         507 Insufficient Storage
//   stored                                     200 OK
// A Content-Length that is not decimal digits, is given more than once or
// beside a Transfer-Encoding (400) or over 256 MiB (413), and a header
// whose name is followed by a blank before its colon ("Content-Length : 4",
// 400), are refused by the server before this handler sees the request,
// and so is a connection beyond the server's limits per peer (503) or one
// whose head came too slowly (408, HttpMongooseServer.h).
// A refused or broken upload leaves nothing in the inbox: the body is
// streamed into a staging file (InboxUpload.h) that is renamed into place
// only when complete. A GET gets no reply at all.
//
// Threads: construct and destroy on the user-interface thread; handlePost
// runs on the server's workers, many at once, and keeps no state between
// requests; no wx call is made on a worker. New inbox files are announced by
// the inbox watcher, not by this handler.

#include "toolkit/Config.h"
#include "toolkit/String.h"
#include "webkit/HttpMongooseRequestHandler.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/InboxUpload.h"

#include <cstdint>

namespace vantorel::webkit {

class HttpMongooseRequest;

// The limits of the peer server; the defaults are the ones in use, tests
// make them small.
struct PeerServerOpts {
    // Total time of one request, body included (HttpMongooseServer.h).
    int requestDeadlineMs = HttpMongooseServer::kRequestDeadlineMs;
    // Time from a connection to its whole request head.
    int headDeadlineMs = HttpMongooseServer::kHeadDeadlineMs;
    // The slowest body kept, over windows of bodyRateWindowMs (0: any).
    uint64_t minBodyBytesPerSecond = HttpMongooseServer::kMinBodyBytesPerSecond;
    int bodyRateWindowMs = HttpMongooseServer::kBodyRateWindowMs;
    // The server's workers, and those kept for addresses that hold none.
    int workerThreads = HttpMongooseServer::kWorkerThreads;
    int reservedWorkers = HttpMongooseServer::kReservedWorkers;
    // Connections one peer address may have at once.
    int requestsPerPeer = HttpMongooseServer::kMaxRequestsPerPeer;
    // Bytes the inbox's file system must keep free after an upload.
    uint64_t inboxReserveBytes = InboxUpload::kDefaultReserveBytes;
};

class PeerRequestHandler : public HttpMongooseRequestHandler {
public:
    // Reads "twxServer" and "listenPort" of the configuration; when both are
    // present, starts the server on "address:port" and keeps it under
    // "SERVER" in the document manager's property map. running() tells
    // whether it runs; nothing is reported here.
    explicit PeerRequestHandler(const toolkit::Config& configuration, const PeerServerOpts& opts = PeerServerOpts());
    // Stops and deletes the server, waiting for requests in progress.
    ~PeerRequestHandler() override;

    bool running() const { return running_; }
    bool configured() const { return configured_; }
    const toolkit::String& address() const { return address_; }
    int port() const { return port_; }
    const toolkit::String& mimetypes() const { return mimetypes_; }
    // The running server, else null.
    HttpMongooseServer* server() const { return server_; }

    // Answers nothing: the connection just closes.
    bool handleGet(HttpRequest& request) override;
    // False (500) for another target; else storeUpload.
    bool handlePost(HttpRequest& request) override;

protected:
    // The checks and replies of the table above. True whenever it replied
    // itself; false (the server answers 500) when the upload could not be
    // written into the inbox for another cause than a lack of room.
    bool storeUpload(HttpRequest& request);

private:
    void readServerSettings(const toolkit::Config& configuration);
    void startServer();
    // Streams the body into the inbox and stores it under the name (plus
    // extension); replies like storeUpload.
    bool receiveBody(HttpMongooseRequest& upload, const std::string& name, const std::string& extension);
    // 507, logged with the name and the inbox's free space.
    bool refuseForSpace(const InboxUpload& file, const std::string& name, uint64_t moreBytes);
    // After a failed staging, write or store: 507 when the inbox's file
    // system is out of room, else false (the server answers 500); logged
    // with the cause either way.
    bool storageFailed(const InboxUpload& file, const std::string& name, const char* step);
    // Writes the status line and the empty line; true, since the request
    // has its answer.
    bool reply(int status, const char* reason);

    PeerServerOpts opts_;
    bool running_ = false;
    bool configured_ = false;
    toolkit::String address_;
    int port_ = 0;
    toolkit::String mimetypes_;
    HttpMongooseServer* server_ = nullptr;
};

} // namespace vantorel::webkit
