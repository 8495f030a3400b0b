#include "webkit/PeerRequestHandler.h"

#include "plugin/UserPreferences.h"
#include "plugin/libacro/AVDocManager.h"
#include "webkit/HttpMongooseRequest.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/InboxUpload.h"
#include "webkit/PeerProtocol.h"

#include <cstdlib>
#include <vector>

namespace vantorel::webkit {

namespace {

const char* const kServerProperty = "SERVER";
constexpr size_t kPeerChunkBytes = 64 * 1024;

// The header's value, or null when the request has no header of exactly
// that name.
const toolkit::String* peerHeader(HttpRequest& request, const char* name) {
    return request.headers().find(toolkit::String(name));
}

} // namespace

PeerRequestHandler::PeerRequestHandler(const toolkit::Config& configuration) {
    readServerSettings(configuration);
    if (configured_)
        startServer();
}

PeerRequestHandler::~PeerRequestHandler() {
    if (server_) {
        auto& properties = libacro::AVDocManager::instance().properties();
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
    server_->setHandler(this);
    if (!server_->start()) {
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
    bool stored = false;
    const bool replied = storeUpload(request, stored);
    if (stored)
        events_.queueWebEvent();
    return replied;
}

bool PeerRequestHandler::storeUpload(HttpRequest& request, bool& stored) {
    stored = false;
    auto* upload = dynamic_cast<HttpMongooseRequest*>(&request);
    const toolkit::String* type = peerHeader(request, kUploadContentType);
    if (!upload || !type)
        return reply(415, "Unsupported Media Type");
    const auto length = upload->checkContentLength();
    if (length == HttpMongooseRequest::LengthCheck::Missing)
        return reply(411, "Length Required");
    const std::string extension = uploadExtension(type->toStdString());
    if (extension.empty())
        return reply(415, "Unsupported Media Type");
    const toolkit::String* name = peerHeader(request, kUploadFileName);
    if (!name || !isPlainUploadName(name->toStdString()))
        return reply(400, "Bad Request");

    InboxUpload file(plugin::UserPreferences::p2pImportInboxDirectory().value().toStdString());
    if (!file.open())
        return false;
    upload->answerContinue();
    std::vector<char> chunk(kPeerChunkBytes);
    for (;;) {
        const long long count = upload->readBodyChunk(chunk.data(), chunk.size());
        if (count < 0)
            return reply(400, "Bad Request");
        if (count == 0)
            break;
        if (!file.write(chunk.data(), size_t(count)))
            return false;
    }
    if (!upload->bodyComplete())
        return reply(400, "Bad Request");
    if (!file.commit(name->toStdString() + extension))
        return false;
    stored = true;
    return reply(200, "OK");
}

} // namespace vantorel::webkit
