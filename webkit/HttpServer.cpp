/*
 * Keeps the settings and runs the start sequence: start checks state_, lets the subclass's doStart
 * move it, then reads it back as the result.
 */
#include "webkit/HttpServer.h"

#include "toolkit/logging/Logger.h"

namespace vantorel::webkit {

using toolkit::String;

HttpServer::HttpServer(const String& ports, const String& domain, const String& mimetypes)
    : ports_(ports), domain_(domain), mimetypes_(mimetypes) {}

HttpServer::~HttpServer() = default;

bool HttpServer::start() {
    // Running doStart again would replace the context and gate that live workers still use.
    if (state_ != kStopped)
        return false;
    doStart();
    toolkit::Logger* logger = toolkit::Logger::get("vantorel::webkit::HttpServer");
    // Reached after a failed start too.
    if (logger->isDebugEnabled()) {
        logger->debug(String::format("ports=%s", ports_.c_str()), __func__, __LINE__);
        logger->debug(String::format("domain=%s", domain_.c_str()), __func__, __LINE__);
        logger->debug(String::format("threads=%d", threads_), __func__, __LINE__);
        logger->debug(String::format("docroot=%s", docroot_.c_str()), __func__, __LINE__);
    }
    return state_ == kRunning;
}

} // namespace vantorel::webkit
