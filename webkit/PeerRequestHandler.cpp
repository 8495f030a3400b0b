/*
 * Receives documents POSTed by peers and streams them into the user's import inbox. The
 * constructor reads the settings and, when they are present, starts a server that calls back into
 * this object from its workers. A POST passes through handlePost, storeUpload and receiveBody,
 * each of which either settles the request or hands it on; returning false leaves the answer to
 * the server. An upload gets its final name only at commit, after its whole body has arrived. The
 * server is owned here through a raw pointer, which the document manager's property map also holds
 * while it runs.
 */
#include "webkit/PeerRequestHandler.h"

#include "libacro/AVDocManager.h"
#include "plugin/UserPreferences.h"
#include "toolkit/logging/Logger.h"
#include "webkit/HttpMongooseRequest.h"
#include "webkit/PeerProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vantorel::webkit {

namespace {

const char* const kServerProperty = "SERVER";
constexpr size_t kPeerChunkBytes = 64 * 1024;

// The header's value without the blanks around it; false when the request
// has no header of exactly that name.
bool peerHeader(HttpRequest& request, const char* name, std::string& value) {
    const toolkit::String* found = request.headers().find(toolkit::String(name));
    if (!found)
        return false;
    // A header holding only blanks still counts as found and yields an empty value; the type and
    // name checks then refuse it.
    value = trimmedHeaderValue(found->toStdString());
    return true;
}

toolkit::Logger* uploadLog() {
    return toolkit::Logger::get("vantorel::webkit::PeerRequestHandler");
}

// The first bytes of a body, kept as they arrive to judge its format.
class BodyHead {
public:
    void add(const char* bytes, size_t count) {
        // Chunks may be shorter or longer than the head: with 3 bytes kept, a chunk of 100 adds 1
        // and later ones add 0.
        const size_t taken = std::min(count, sizeof head_ - size_);
        std::memcpy(head_ + size_, bytes, taken);
        size_ += taken;
    }
    bool complete() const { return size_ == sizeof head_; }
    bool startsZipArchive() const { return startsLikeZipArchive(head_, size_); }

private:
    char head_[kZipSignatureBytes] = {};
    size_t size_ = 0;
};

} // namespace

PeerRequestHandler::PeerRequestHandler(const toolkit::Config& configuration, const PeerServerOpts& opts)
    : opts_(opts) {
    readServerSettings(configuration);
    // Comes last because workers may call this object before the constructor returns, and they
    // read opts_.
    if (configured_)
        startServer();
}

PeerRequestHandler::~PeerRequestHandler() {
    if (server_) {
        auto& properties = libacro::AVDocManager::instance().properties();
        // The entry is removed before the delete, so that no lookup finds a dead server; an entry
        // that points to another server stays.
        if (properties.find(kServerProperty) == server_)
            properties.remove(kServerProperty);
        delete server_; // stops it and waits for its workers
        server_ = nullptr;
    }
}

void PeerRequestHandler::readServerSettings(const toolkit::Config& configuration) {
    toolkit::String port;
    const bool hasAddress = configuration.getString("twxServer", address_);
    const bool hasPort = configuration.getString("listenPort", port);
    port_ = std::atoi(port.c_str());
    configured_ = hasAddress && hasPort;
}

void PeerRequestHandler::startServer() {
    mimetypes_ = toolkit::String::format("twz=%s,twx=%s", "application/twz", "application/twx");
    const toolkit::String ports = toolkit::String::format("%s:%d", address_.c_str(), port_);
    server_ = new HttpMongooseServer(ports, toolkit::String(), mimetypes_);
    server_->setRequestDeadlineMs(opts_.requestDeadlineMs);
    server_->setHeadDeadlineMs(opts_.headDeadlineMs);
    server_->setMinBodyRate(opts_.minBodyBytesPerSecond, opts_.bodyRateWindowMs);
    server_->setWorkerThreads(opts_.workerThreads);
    server_->setReservedWorkers(opts_.reservedWorkers);
    server_->setRequestsPerPeer(opts_.requestsPerPeer);
    // The limits and the handler are set before start(), since requests can arrive as soon as it
    // succeeds.
    server_->setHandler(this);
    if (!server_->start()) {
        // A failed start leaves server_ null, running_ false and no property entry, so the
        // destructor has nothing to undo.
        server_->setHandler(nullptr);
        delete server_;
        server_ = nullptr;
        return;
    }
    libacro::AVDocManager::instance().properties().put(kServerProperty, server_);
    running_ = true;
}

bool PeerRequestHandler::reply(int status, const char* reason) {
    sendHeaders(status, reason, nullptr);
    return true;
}

bool PeerRequestHandler::handleGet(HttpRequest& /*request*/) { return true; }

bool PeerRequestHandler::handlePost(HttpRequest& request) {
    if (!isPeerUploadTarget(request.url().toStdString()))
        return false;
    return storeUpload(request);
}

bool PeerRequestHandler::storeUpload(HttpRequest& request) {
    // Reading the length and the body needs this class; a request of another one gets the same 415
    // as a missing type.
    auto* upload = dynamic_cast<HttpMongooseRequest*>(&request);
    std::string type;
    if (!upload || !peerHeader(request, kUploadContentType, type))
        return reply(415, "Unsupported Media Type");
    // The length is tested before the type is judged: a request with an unsupported type and no
    // length gets 411, not 415.
    const auto length = upload->checkContentLength();
    if (length == HttpMongooseRequest::LengthCheck::Missing)
        return reply(411, "Length Required");
    const std::string extension = uploadExtension(type);
    if (extension.empty())
        return reply(415, "Unsupported Media Type");
    std::string name;
    if (!peerHeader(request, kUploadFileName, name) || !isPlainUploadName(name))
        return reply(400, "Bad Request");
    return receiveBody(*upload, name, extension);
}

bool PeerRequestHandler::receiveBody(HttpMongooseRequest& upload, const std::string& name,
                                     const std::string& extension) {
    // The returns below do no cleanup of their own: dropping an uncommitted staging file is left
    // to the end of this local.
    InboxUpload file(plugin::UserPreferences::p2pImportInboxDirectory().value().toStdString(), opts_.inboxReserveBytes);
    const uint64_t length = upload.contentLength();
    // Packages are zip archives; an empty body is no document at all.
    const bool zipRequired = extension == ".twz";
    // A ".twx" body of 1 byte passes, a ".twz" one of 3 does not. With 4 or more bytes promised, a
    // complete ".twz" body always reaches the signature test in the loop.
    if (length == 0 || (zipRequired && length < kZipSignatureBytes))
        return reply(415, "Unsupported Media Type");
    if (!file.keepsReserve(length))
        return refuseForSpace(file, name, length);
    if (!file.open())
        return storageFailed(file, name, "stage");
    // Comes after every check that needs no body, so a peer waiting for this go-ahead is refused
    // before it sends anything.
    upload.answerContinue();
    std::vector<char> chunk(kPeerChunkBytes);
    BodyHead head;
    uint64_t written = 0;
    for (;;) {
        const long long count = upload.readBodyChunk(chunk.data(), chunk.size());
        // Giving way shows up as a failed read like any other, so it is asked first; otherwise the
        // peer would get 408 or 400 and no hint when to retry.
        if (count < 0 && upload.gaveWay()) {
            sendStatus(503, "Service Unavailable", HttpMongooseServer::kBusyRetryAfterSeconds);
            return true;
        }
        if (count < 0)
            return upload.timedOut() ? reply(408, "Request Timeout") : reply(400, "Bad Request");
        if (count == 0)
            break;
        head.add(chunk.data(), size_t(count));
        // Waits for a complete head, because a first chunk of only "PK" would be judged as no
        // archive.
        if (zipRequired && head.complete() && !head.startsZipArchive())
            return reply(415, "Unsupported Media Type");
        // The bytes already written count in the free space; other uploads
        // may have taken some of it since the start.
        if (!file.keepsReserve(length - written))
            return refuseForSpace(file, name, length - written);
        if (!file.write(chunk.data(), size_t(count)))
            return storageFailed(file, name, "write");
        // Raised only after a successful write, so the next reserve test asks for the rest alone:
        // of 100000 bytes with 65536 written, 34464.
        written += uint64_t(count);
    }
    // A count of 0 ends the loop but does not prove that the promised length arrived; without this
    // test a shortened file could be committed.
    if (!upload.bodyComplete())
        return reply(400, "Bad Request");
    // The name returned can differ from the one asked for when that is taken, so the log gives
    // both; an empty one means the store failed.
    const std::string storedName = file.commit(name, extension);
    if (storedName.empty())
        return storageFailed(file, name, "store");
    uploadLog()->info(toolkit::String::format("stored the upload \"%s%s\" as \"%s\"", name.c_str(),
                                              extension.c_str(), storedName.c_str()),
                      __func__, __LINE__);
    return reply(200, "OK");
}

// moreBytes is the whole length before the body is read, and only the unwritten remainder once it
// is arriving.
bool PeerRequestHandler::refuseForSpace(const InboxUpload& file, const std::string& name, uint64_t moreBytes) {
    uploadLog()->warning(
        toolkit::String::format("refused the upload \"%s\": %llu more bytes would leave less than the reserve of "
                                "%llu bytes free in the inbox (%llu free)",
                                name.c_str(), static_cast<unsigned long long>(moreBytes),
                                static_cast<unsigned long long>(file.reserveBytes()),
                                static_cast<unsigned long long>(file.freeBytes())),
        __func__, __LINE__);
    return reply(507, "Insufficient Storage");
}

// The step is a verb that completes the log sentence, as in "could not write the upload". Call
// this right after the failed step, since the cause is read from the file's last error.
bool PeerRequestHandler::storageFailed(const InboxUpload& file, const std::string& name, const char* step) {
    const int error = file.lastError();
    const bool outOfRoom = InboxUpload::outOfRoom(error);
    uploadLog()->warning(toolkit::String::format("could not %s the upload \"%s\" in the inbox: %s%s", step,
                                                 name.c_str(), std::strerror(error),
                                                 outOfRoom ? " (answered 507)" : ""),
                         __func__, __LINE__);
    // No reply may have been sent when this returns false, because the server then writes its own.
    return outOfRoom ? reply(507, "Insufficient Storage") : false;
}

} // namespace vantorel::webkit
