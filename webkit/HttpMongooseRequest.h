#pragma once
// One request received by the CivetWeb server, seen as an HttpRequest: the
// method and the decoded local URI (query cut off), the headers exactly as
// received (names compared with case), query variables, and the body.
//
// The declared length counts only when "Content-Length" is decimal digits,
// at most kMaxBodyLength, and given once: a request with more than one
// "Content-Length" header is Malformed even when they agree, since the
// library frames the body by the first, and so is one that also has a
// "Transfer-Encoding" header (the library frames that body by its chunks); the body is read in chunks (readBodyChunk) or
// whole (body()), never past that length. Requests whose length is
// Malformed or TooLarge are refused by HttpMongooseRequestHandler before any
// handler sees them; a handler sees Valid or Missing. So are requests with a
// blank between a header's name and its colon (blankBeforeHeaderColon),
// which the library takes as if it were not there. A client that sent
// "Expect: 100-continue" is told to go on when the body is first read, or
// earlier through answerContinue. Once the request's deadline has passed,
// or its watch found the body too slow (BodyProgress.h), no more of the body
// is read (readBodyChunk fails) and timedOut() says why; likewise gaveWay()
// once the request was ended so that its worker serves another peer.
//
// Threads: built and used on the one worker thread serving the request.

#include "toolkit/web/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

struct mg_connection;

namespace vantorel::webkit {

struct BodyProgress;

class HttpMongooseRequest : public HttpRequest {
public:
    // Largest body accepted: 256 MiB.
    static constexpr uint64_t kMaxBodyLength = uint64_t(256) << 20;

    enum class LengthCheck {
        Valid,     // decimal digits, at most kMaxBodyLength
        Missing,   // no "Content-Length" header
        Malformed, // anything but decimal digits, beyond 64 bits, repeated, or beside a Transfer-Encoding
        TooLarge,  // more than kMaxBodyLength
    };

    using Clock = std::chrono::steady_clock;

    // The connection stays owned by the server and must outlive the
    // request; so must progress, which the body reading reports to (none:
    // reads are not split, nor found too slow).
    explicit HttpMongooseRequest(mg_connection* connection, Clock::time_point deadline = Clock::time_point::max(),
                                 BodyProgress* progress = nullptr);
    ~HttpMongooseRequest() override;

    // The first value of the query variable, decoded ("+" as a blank); empty
    // when absent or when the decoded value needs 4096 bytes or more.
    toolkit::String getParameter(const toolkit::String& name) override;

    LengthCheck checkContentLength() const;
    // True when a header's name is followed by a blank before its colon
    // ("Content-Length : 4"): a field no recipient may take, since one that
    // trims the blank reads it as another field than one that keeps it.
    bool blankBeforeHeaderColon() const;
    // The declared body length when checkContentLength() is Valid, else 0.
    uint64_t contentLength() const;

    // Writes "HTTP/1.1 100 Continue" once when the client asked for it;
    // false when the write failed.
    bool answerContinue();

    // Reads up to size body bytes into buffer (at most the progress's
    // readPieceBytes at once). Returns the count read, 0 once the declared
    // length has been read (or when it is not Valid), -1 when the connection
    // ended or failed, the deadline passed or the body was found too slow,
    // before the whole body arrived.
    long long readBodyChunk(char* buffer, size_t size);
    uint64_t bodyBytesRead() const { return bodyBytesRead_; }
    // True once the whole declared body has been read.
    bool bodyComplete() const;
    // True when the request declared a body (any "Content-Length" but 0)
    // that was not read to its end.
    bool bodyLeftUnread() const;
    // True once the request's deadline has passed.
    bool pastDeadline() const { return Clock::now() >= deadline_; }
    // True once the deadline has passed or the body was found too slow.
    bool timedOut() const;
    // True once the request was ended to give its worker to another peer.
    bool gaveWay() const;

protected:
    void loadHeaders() override;
    void loadBody() override;
    void loadBodyLength() override;

private:
    mg_connection* connection_;
    Clock::time_point deadline_;
    BodyProgress* progress_;
    char* ownedBody_ = nullptr;
    uint64_t bodyBytesRead_ = 0;
    bool continueAnswered_ = false;
    bool bodyFailed_ = false;
};

} // namespace vantorel::webkit
