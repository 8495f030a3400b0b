/*
 * A handler that does not override handleSearch fails each search, so "M-SEARCH" gets a 500.
 */
#include "webkit/HttpRequestHandler.h"

namespace vantorel::webkit {

HttpRequestHandler::HttpRequestHandler() = default;
HttpRequestHandler::~HttpRequestHandler() = default;

bool HttpRequestHandler::handleSearch(HttpRequest&) {
    return false;
}

} // namespace vantorel::webkit
