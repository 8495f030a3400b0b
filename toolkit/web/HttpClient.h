#pragma once
// One blocking HTTP exchange: sends an HttpRequest and returns the
// HttpResponse. Each call is self-contained and may run on any thread.

#include "toolkit/String.h"

namespace vantorel::webkit {

class HttpRequest;
class HttpResponse;

// Time limits of one exchange, so that a peer that stops answering cannot
// hold the caller forever.
struct HttpClientOpts {
    // To set up the connection (TLS included).
    long connectTimeoutMs = 30000;
    // For the whole exchange, connection and redirects included.
    long transferTimeoutMs = 600000;
};

class HttpClient {
public:
    // Sends the request with the method it carries (GET, POST, PUT, ...),
    // follows redirects, and returns a new response that the caller deletes.
    // An HTTP error status is an ordinary response; a transport failure, a
    // URL that could not be parsed, an unsafe method or header and a failed
    // allocation throw vantorel::common::AdHocException with a text saying
    // why. https goes over TLS with the peer's certificate verified.
    static HttpResponse* get(HttpRequest& request, const HttpClientOpts& opts = HttpClientOpts());

    // The path as a request target: every byte that may not appear in one
    // becomes '%' and two upper-case hexadecimal digits; existing %XX
    // escapes are kept.
    static toolkit::String encodeRequestTarget(const toolkit::String& path);
};

} // namespace vantorel::webkit
