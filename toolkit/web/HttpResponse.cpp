#include "toolkit/web/HttpResponse.h"

#include "toolkit/StringVec.h"

#include <cstdlib>
#include <string>

namespace vantorel::webkit {

using toolkit::String;

HttpResponse::HttpResponse(uint16_t status, const String& reason, const String& rawHeaders, char* body,
                           uint32_t bodyLength)
    : TypedMap(1.0, true), status_(status), reason_(reason), rawHeaders_(rawHeaders), body_(body),
      bodyLength_(bodyLength) {
    if (!body_) {
        body_ = static_cast<char*>(std::calloc(1, 1));
        bodyLength_ = 0;
    }
    parseHeaders(rawHeaders_);
}

HttpResponse::~HttpResponse() { std::free(body_); }

String HttpResponse::header(const String& name) const {
    const String* value = find(name);
    return value ? *value : String();
}

void HttpResponse::parseHeaders(const String& rawHeaders) {
    const std::string text = rawHeaders.toStdString();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n\f", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.size() < 2)
            break;
        const size_t separator = line.find(": ");
        if (separator != std::string::npos) {
            String* value = toolkit::newStringCell(String(line.substr(separator + 2)));
            if (value && !put(String(line.substr(0, separator)), value))
                toolkit::deleteStringCell(value);
        }
        // CR LF is one line break.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void deleteHeldResponse(HttpResponse*& slot) {
    delete slot;
    slot = nullptr;
}

} // namespace vantorel::webkit
