#pragma once
// An HTTP request: the method, the URL split into its parts, headers, query
// parameters and a body. The embedded server's request class derives from
// it and fills headers, parameters and body through the loader operations.

#include "toolkit/String.h"
#include "toolkit/TypedMap.h"

#include <cstdint>

namespace vantorel::webkit {

using HeaderMap = toolkit::TypedMap<toolkit::String, toolkit::String>;

class HttpRequest {
public:
    // Keeps the body pointer (not owned) and its length and parses the URL.
    HttpRequest(const toolkit::String& method, const toolkit::String& url, uint32_t bodyLength = 0,
                const char* body = nullptr);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    virtual ~HttpRequest();

    // Splits the URL into scheme, host, port and path. True when it was
    // understood; otherwise error() holds "Can't parse host: " and the URL.
    bool reset(const toolkit::String& url);

    const toolkit::String& method() const { return method_; }
    const toolkit::String& url() const { return url_; }
    const toolkit::String& error() const { return error_; }
    // "http" or "https" when the URL names one of them, else empty.
    const toolkit::String& scheme() const { return scheme_; }
    const toolkit::String& host() const { return host_; }
    // The URL's port; 80 by default, 443 for https.
    uint16_t port() const { return port_; }
    bool secure() const { return secure_; }
    // Everything from the first '/' after the host, query included, as given.
    const toolkit::String& path() const { return path_; }
    const toolkit::String& referrer() const { return referrer_; }
    void setReferrer(const toolkit::String& referrer) { referrer_ = referrer; }

    // The header map, filled by loadHeaders first when it is empty.
    HeaderMap& headers();
    // Adds a header (an earlier one of the same name is shadowed).
    void setHeader(const toolkit::String& name, const toolkit::String& value);

    // The parameter's value, or the empty text; loadParameters fills the
    // parameter map first while it is empty.
    virtual toolkit::String getParameter(const toolkit::String& name);

    // The body for sending: loadBody is asked while there is none, and
    // loadBodyLength while the length is 0.
    const char* body();
    uint32_t bodyLength();

protected:
    // Loader operations for subclasses that receive requests; here they do
    // nothing.
    virtual void loadHeaders();
    virtual void loadParameters();
    virtual void loadBody();
    virtual void loadBodyLength();

    HeaderMap headers_{1.0, true};
    HeaderMap parameters_{1.0, true};
    const char* body_ = nullptr;
    uint32_t bodyLength_ = 0;
    toolkit::String referrer_;

private:
    bool splitHostPart(const toolkit::String& hostPart);

    toolkit::String method_;
    toolkit::String error_;
    toolkit::String url_;
    toolkit::String host_;
    uint16_t port_ = 80;
    toolkit::String scheme_;
    bool secure_ = false;
    toolkit::String path_;
};

} // namespace vantorel::webkit
