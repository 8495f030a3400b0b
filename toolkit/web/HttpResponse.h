#pragma once
// An HTTP response: the map of its headers (names compared ignoring ASCII
// case, as HTTP header names are), the status, the reason phrase, the raw
// header block and the body.

#include "toolkit/String.h"
#include "toolkit/TypedMap.h"

#include <cstdint>

namespace vantorel::webkit {

class HttpResponse : public toolkit::TypedMap<toolkit::String, toolkit::String, toolkit::NoCaseStringKey> {
public:
    // Takes the body (C allocator, followed by a terminating zero that
    // bodyLength does not count) and fills the map from the raw headers.
    HttpResponse(uint16_t status, const toolkit::String& reason, const toolkit::String& rawHeaders, char* body,
                 uint32_t bodyLength);
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;
    ~HttpResponse() override;

    uint16_t status() const { return status_; }
    const toolkit::String& reason() const { return reason_; }
    // The header block as received, lines ended by CR LF.
    const toolkit::String& rawHeaders() const { return rawHeaders_; }
    // Never null: an empty body is an empty, terminated block.
    const char* body() const { return body_; }
    uint32_t bodyLength() const { return bodyLength_; }

    // The value of the header, or the empty text.
    toolkit::String header(const toolkit::String& name) const;

    // Adds one pair per "name: value" line of the header text. Lines end at
    // CR, LF, CR LF or form feed; the first line shorter than 2 characters
    // ends the block; lines without ": " (the status line) are skipped.
    void parseHeaders(const toolkit::String& rawHeaders);

private:
    uint16_t status_;
    toolkit::String reason_;
    toolkit::String rawHeaders_;
    char* body_;
    uint32_t bodyLength_;
};

// Deletes the response held in the slot, if any, and empties the slot.
void deleteHeldResponse(HttpResponse*& slot);

} // namespace vantorel::webkit
