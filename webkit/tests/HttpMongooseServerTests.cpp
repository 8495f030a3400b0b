// The embedded server on 127.0.0.1 with a handler that records what reached
// it, driven by raw Python sockets and curl.

#include "testsupport/Command.h"
#include "testsupport/LoopbackClient.h"
#include "testsupport/RawHttp.h"
#include "testsupport/TempFolder.h"
#include "webkit/ConnectionSocket.h"
#include "webkit/HttpMongooseRequest.h"
#include "webkit/HttpMongooseRequestHandler.h"
#include "webkit/HttpMongooseServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantorel::testing::CommandResult;
using vantorel::testing::RawHttpMode;
using vantorel::testing::rawHttpExchange;
using vantorel::toolkit::String;
using namespace vantorel::webkit;

// What one request looked like to the handler.
struct SeenRequest {
    std::string operation; // "get", "post" or "search"
    // Kept beside the operation because handleGet also receives other methods, such as HEAD and
    // DELETE.
    std::string method;
    std::string url;
    std::string parameter; // the query variable "q"
    std::vector<std::string> headerNames;
    // Set by handlePost alone, so a "get" or "search" record keeps Missing whatever its headers
    // said.
    HttpMongooseRequest::LengthCheck lengthCheck = HttpMongooseRequest::LengthCheck::Missing;
    std::string body;
    bool bodyComplete = false;
};

// Records each request. POST: "/refuse" answers 415 without reading the
// body; a missing length gets 411; otherwise it reads
// the body in chunks and answers 200 when it arrived whole. GET "/data" answers through sendData, "/fail"
// returns false; any other GET writes nothing.
class RecordingHandler : public HttpMongooseRequestHandler {
public:
    // The return value decides the reply when nothing was written: false makes the server answer
    // 500, true leaves the reply empty.
    bool handleGet(HttpRequest& request) override {
        store(record("get", request));
        if (request.url() == String("/data"))
            return sendData("text/plain", "0123456789");
        return request.url() != String("/fail");
    }

    // Each branch stores its record before it sends, so a test that has read the reply is sure to
    // find the record in seen().
    bool handlePost(HttpRequest& request) override {
        SeenRequest seen = record("post", request);
        // The cast holds because this handler is given to HttpMongooseServer alone, whose requests
        // are of this type; checkContentLength and the body calls are not reached through
        // HttpRequest here.
        auto& received = static_cast<HttpMongooseRequest&>(request);
        seen.lengthCheck = received.checkContentLength();
        // Decided before any body read, so that the refusal tests meet a request whose body is
        // still outstanding.
        if (request.url() == String("/refuse")) {
            store(seen);
            return sendHeaders(415, "Unsupported Media Type", nullptr);
        }
        using Check = HttpMongooseRequest::LengthCheck;
        // In practice this is the Missing case: the server answers malformed and oversized lengths
        // itself, before the handler is called.
        if (seen.lengthCheck != Check::Valid) {
            store(seen);
            return sendHeaders(411, "Refused", nullptr);
        }
        // Smaller than the larger test bodies, so the loop has to join pieces: two megabytes take
        // at least 300 reads.
        char chunk[7000];
        long long read = 0;
        // Zero or a negative count ends the loop, which does not tell a whole body from a cut one;
        // bodyComplete makes that distinction below.
        while ((read = received.readBodyChunk(chunk, sizeof chunk)) > 0)
            seen.body.append(chunk, size_t(read));
        seen.bodyComplete = received.bodyComplete();
        store(seen);
        return seen.bodyComplete ? sendHeaders(200, "OK", nullptr) : sendHeaders(400, "Bad Request", nullptr);
    }

    // Records the request and leaves the answer to the base class, which the dispatch test expects
    // to end as a 500.
    bool handleSearch(HttpRequest& request) override {
        store(record("search", request));
        return HttpMongooseRequestHandler::handleSearch(request);
    }

    // Returns a copy made under the lock, as requests are recorded on the server's threads while
    // the test reads on its own.
    std::vector<SeenRequest> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    static SeenRequest record(const char* operation, HttpRequest& request) {
        SeenRequest seen;
        seen.operation = operation;
        seen.method = request.method().toStdString();
        seen.url = request.url().toStdString();
        // With a repeated name the first value counts, decoded: "q=a+b%21&q=second" gives "a b!".
        seen.parameter = request.getParameter("q").toStdString();
        request.headers().forEachPair(
            [&seen](const String& name, String*) { seen.headerNames.push_back(name.toStdString()); });
        return seen;
    }

    void store(const SeenRequest& seen) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(seen);
    }

    // Guards seen_, which store appends to and seen() copies.
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// A TCP socket of the test, closed with it.
class TestSocket {
public:
    // Makes a new TCP socket by default, or takes ownership of a descriptor passed in, such as one
    // from accept or dup. A failed call's -1 is held as it is and not closed.
    explicit TestSocket(int descriptor = ::socket(AF_INET, SOCK_STREAM, 0)) : descriptor_(descriptor) {}
    ~TestSocket() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another socket.
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Connects the socket to 127.0.0.1:port; the errno of the failure, else 0.
int connectToLoopback(const TestSocket& socket, int port) {
    const sockaddr_in address = loopbackAddress(port);
    // errno is read only after connect has failed, so a stale value from an earlier call cannot be
    // reported for a success.
    return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

// A listener on a free loopback port, a client connected to it and the
// connection it accepted.
struct LoopbackConnection {
    TestSocket listener;
    TestSocket client;
    // A pointer because this descriptor exists only after accept, while the other two sockets are
    // made with the struct.
    std::unique_ptr<TestSocket> accepted;
    int port = 0;
};

// Fails the test (and leaves accepted null) when a step fails.
void openLoopbackConnection(LoopbackConnection& connection) {
    // Port 0 lets the system choose a free port; getsockname reads the choice back into the same
    // address.
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(connection.listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(connection.listener.get(), 4), 0);
    ASSERT_EQ(::getsockname(connection.listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    connection.port = ntohs(address.sin_port);
    // Connecting before accept does not block a single thread: the system completes the connection
    // into the listener's backlog.
    ASSERT_EQ(connectToLoopback(connection.client, connection.port), 0);
    connection.accepted = std::make_unique<TestSocket>(::accept(connection.listener.get(), nullptr, nullptr));
    ASSERT_GE(connection.accepted->get(), 0);
}

class ServedTest : public ::testing::Test {
protected:
    void SetUp() override { serve(HttpMongooseServer::kMaxRequestTimeoutMs); }
    // Detaches the handler before the server is destroyed; tests that restart the server with
    // other settings take the same two steps first.
    void TearDown() override {
        server_->setHandler(nullptr);
        server_.reset();
    }

    // Starts a server on a free port with the handler attached. The settings are made before
    // start(), and port_ is replaced each time, so a test that restarts must read it again. A
    // failed assertion returns from this function only.
    void serve(int requestTimeoutMs, int workers = HttpMongooseServer::kWorkerThreads) {
        server_ = std::make_unique<HttpMongooseServer>("127.0.0.1:0", "", "twz=application/twz");
        server_->setRequestTimeoutMs(requestTimeoutMs);
        server_->setWorkerThreads(workers);
        server_->setHandler(&handler_);
        ASSERT_TRUE(server_->start());
        port_ = server_->listeningPort();
        ASSERT_GT(port_, 0);
    }

    std::string exchange(const std::string& request, RawHttpMode mode = RawHttpMode::Whole) {
        const CommandResult result = rawHttpExchange(port_, request, mode);
        // A failed exchange is recorded but does not stop the test; the request is cut to 200
        // characters to keep a large body out of the message.
        EXPECT_EQ(result.status, 0) << "exchange of " << request.substr(0, 200);
        return result.output;
    }

    // Declared before server_, so it is destroyed after the server that holds a pointer to it.
    RecordingHandler handler_;
    std::unique_ptr<HttpMongooseServer> server_;
    int port_ = 0;
};

TEST_F(ServedTest, StartsOnceAndRefusesATakenPort) {
    EXPECT_EQ(server_->state(), HttpServer::kRunning);
    // A second start reports false but must leave the running server as it was.
    EXPECT_FALSE(server_->start());
    EXPECT_EQ(server_->state(), HttpServer::kRunning);

    // The port is still held by the fixture's server, so this one cannot bind. It stays stopped
    // with port 0, and a retry fails the same way.
    HttpMongooseServer second("127.0.0.1:" + std::to_string(port_), "", "");
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.state(), HttpServer::kStopped);
    EXPECT_EQ(second.listeningPort(), 0);
    EXPECT_FALSE(second.start());
}

TEST_F(ServedTest, DispatchesByMethodOnTheDecodedTarget) {
    struct Case {
        std::string request;
        // A handler's bare reply is a status line ended by two line feeds; an empty string means
        // nothing was written at all.
        std::string reply;
        std::string operation;
        std::string method;
        std::string url;
        std::string parameter;
    };
    const std::vector<Case> cases = {
        {"POST /twx/coll%65ction?q=a+b%21&q=second HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 200 OK\n\n", "post", "POST", "/twx/collection", "a b!"},
        {"GET /twx/collection HTTP/1.1\r\nHost: h\r\n\r\n", "", "get", "GET", "/twx/collection", ""},
        {"HEAD /other HTTP/1.1\r\nHost: h\r\n\r\n", "", "get", "HEAD", "/other", ""},
        {"DELETE /fail HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 500 Internal Server Error\n\n", "get", "DELETE", "/fail",
         ""},
        {"M-SEARCH * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\nMan: \"ssdp:discover\"\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error\n\n", "search", "M-SEARCH", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Counting from here shows that each exchange reaches the handler exactly once, and lets
        // back() be that request.
        const size_t before = handler_.seen().size();
        EXPECT_EQ(exchange(c.request), c.reply);
        const std::vector<SeenRequest> seen = handler_.seen();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().operation, c.operation);
        EXPECT_EQ(seen.back().method, c.method);
        // The M-SEARCH row has "*" as its target and leaves its url empty, so it is not compared.
        if (!c.url.empty()) {
            EXPECT_EQ(seen.back().url, c.url);
        }
        EXPECT_EQ(seen.back().parameter, c.parameter);
    }
}

TEST_F(ServedTest, UnparsableRequestsAreAnsweredByTheLibraryAlone) {
    // A line that is no request, a length that is no number and an unsupported protocol version.
    for (const std::string request : {"GARBAGE\r\n\r\n", "POST /twx/collection HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
                                      "GET /x HTTP/7.0\r\n\r\n"}) {
        SCOPED_TRACE(request);
        const std::string reply = exchange(request);
        // The library's own error page, never the handler's bare reply.
        EXPECT_TRUE(std::regex_search(reply, std::regex("^HTTP/[0-9.]+ [45][0-9][0-9] [^\n]*\r\n"))) << reply;
    }
    EXPECT_TRUE(handler_.seen().empty());
}

TEST_F(ServedTest, HeaderNamesKeepTheirSpelling) {
    exchange("POST /x HTTP/1.1\r\ncontent-type: application/twz\r\nFile-Name: a\r\nContent-Length: 0\r\n\r\n");
    const std::vector<SeenRequest> seen = handler_.seen();
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::string> names = seen[0].headerNames;
    // Byte order puts capitals before small letters, so "content-type" comes last although C
    // precedes F in the alphabet.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "File-Name", "content-type"}));
}

// The cap is 268435456 bytes, 256 * 1024 * 1024: that length is accepted and one byte more gets
// 413. Signs of a second framing, a repeated length or a Transfer-Encoding header, get 400 even
// when the values agree.
TEST_F(ServedTest, ContentLengthIsDecimalAndCapped) {
    using Check = HttpMongooseRequest::LengthCheck;
    struct Case {
        // Pasted in after "Content-Length: ", so a value with a line break in it adds a further
        // header: "5\r\nContent-Length: 7" sends two lengths.
        std::string lengthHeader; // empty: none
        std::string body;
        Check check;
        std::string reply;
        RawHttpMode mode = RawHttpMode::Whole;
    };
    const std::vector<Case> cases = {
        {"5", "hello", Check::Valid, "HTTP/1.1 200 OK\n\n"},
        {"", "", Check::Missing, "HTTP/1.1 411 Refused\n\n"},
        // At the cap: accepted and read until the client stops sending.
        {"268435456", "", Check::Valid, "HTTP/1.1 400 Bad Request\n\n", RawHttpMode::HalfClose},
        {"12abc", "", Check::Malformed, "HTTP/1.1 400 Bad Request\n\n"},
        {"0x10", "", Check::Malformed, "HTTP/1.1 400 Bad Request\n\n"},
        {"268435457", "", Check::TooLarge, "HTTP/1.1 413 Payload Too Large\n\n"},
        // Repeated, whether the values differ or agree.
        {"5\r\nContent-Length: 7", "hello", Check::Malformed, "HTTP/1.1 400 Bad Request\n\n"},
        {"5\r\ncontent-length: 5", "hello", Check::Malformed, "HTTP/1.1 400 Bad Request\n\n"},
        // Two framings of one body: chunks and a length.
        {"5\r\nTransfer-Encoding: chunked", "a\r\nhelloworld\r\n0\r\n\r\n", Check::Malformed,
         "HTTP/1.1 400 Bad Request\n\n"},
        {"10\r\ntransfer-encoding: identity", "helloworld", Check::Malformed, "HTTP/1.1 400 Bad Request\n\n"},
        {"99999999999999999999999999", "", Check::TooLarge, "HTTP/1.1 413 Payload Too Large\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthHeader);
        const size_t before = handler_.seen().size();
        const std::string length = c.lengthHeader.empty() ? "" : "Content-Length: " + c.lengthHeader + "\r\n";
        const std::string reply = exchange("POST /u HTTP/1.1\r\nHost: h\r\n" + length + "\r\n" + c.body, c.mode);
        const std::vector<SeenRequest> seen = handler_.seen();
        // The server answers these two itself, so the handler's count must not grow; Valid and
        // Missing add one record.
        const bool refusedByServer = c.check == Check::Malformed || c.check == Check::TooLarge;
        EXPECT_EQ(reply, c.reply);
        ASSERT_EQ(seen.size(), before + (refusedByServer ? 0 : 1));
        if (!refusedByServer) {
            EXPECT_EQ(seen.back().lengthCheck, c.check);
            EXPECT_EQ(seen.back().body, c.body);
        }
    }
}

// The client never sends the body it announced: the refusal still arrives
// and the connection ends with it.
TEST_F(ServedTest, RefusalWithoutReadingEndsTheConnection) {
    EXPECT_EQ(exchange("POST /refuse HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"),
              "HTTP/1.1 415 Unsupported Media Type\n\n");
    ASSERT_EQ(handler_.seen().size(), 1u);
    // Empty because the "/refuse" branch stores its record before any read.
    EXPECT_EQ(handler_.seen()[0].body, "");
}

// With one worker: a request answered without reading its body frees the
// worker at once, though its client holds the connection open (the library
// would wait to read and discard that body), so the next request is served.
TEST_F(ServedTest, RefusalWithoutReadingFreesItsWorker) {
    server_->setHandler(nullptr);
    server_.reset();
    // Restarted with a single worker, so the second request can be answered only once the first
    // has released it.
    serve(HttpMongooseServer::kMaxRequestTimeoutMs, 1);
    vantorel::testing::LoopbackClient held("127.0.0.1", port_);
    ASSERT_TRUE(held.connected());
    ASSERT_TRUE(held.send("POST /refuse HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
    // Waits for the server to end the connection, since this client does not close its own side;
    // the wait gives up after 20 seconds.
    EXPECT_TRUE(vantorel::testing::gatherUntil(
        {&held}, [&held] { return held.closedByServer(); }, std::chrono::seconds(20), 50, [] {}));
    EXPECT_EQ(held.received(), "HTTP/1.1 415 Unsupported Media Type\n\n");
    EXPECT_EQ(exchange("POST /u HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\nok"), "HTTP/1.1 200 OK\n\n");
}

TEST_F(ServedTest, ShortBodyIsNeverComplete) {
    // Ten bytes are announced and four sent before the client ends its sending side. The read loop
    // keeps "abcd", then stops with the body incomplete, hence the 400.
    EXPECT_EQ(exchange("POST /u HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabcd", RawHttpMode::HalfClose),
              "HTTP/1.1 400 Bad Request\n\n");
    const std::vector<SeenRequest> seen = handler_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "abcd");
    EXPECT_FALSE(seen[0].bodyComplete);
}

TEST_F(ServedTest, ContinueIsAnsweredBeforeTheBody) {
    const std::string body(3000, 'b');
    EXPECT_EQ(exchange("POST /u HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3000\r\n\r\n" + body,
                       RawHttpMode::ExpectContinue),
              "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\n\n");
    ASSERT_EQ(handler_.seen().size(), 1u);
    EXPECT_EQ(handler_.seen()[0].body, body);
}

TEST_F(ServedTest, CurlSendsTwoMegabytesWithItsDefaultExpect) {
    // A missing curl fails the test rather than skipping it.
    ASSERT_TRUE(vantorel::testing::toolAvailable("curl")) << vantorel::testing::missingTool("curl");
    vantorel::testing::TempFolder folder("webkit-curl");
    std::string body(2 * 1024 * 1024, '\0');
    // The bytes depend on their position, so a lost or shifted chunk shows: index 5 gives 39595 >>
    // 5 = 1237, whose low byte is 213.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char((i * 7919) >> 5);
    const std::string file = folder.write("big.bin", body);
    // A long wait for "100 Continue" turns a missing answer into a failed run.
    const CommandResult result = vantorel::testing::runCommand(
        "curl -sS --expect100-timeout 600 -m 60 -o /dev/null -w '%{http_code}' --data-binary @" +
        vantorel::testing::shellQuoted(file) + " http://127.0.0.1:" + std::to_string(port_) + "/twx/collection");
    ASSERT_TRUE(result.ok()) << result.output;
    // The page goes to /dev/null, so the output is the status code alone.
    EXPECT_EQ(result.output, "200");
    ASSERT_EQ(handler_.seen().size(), 1u);
    // Compared outside EXPECT_EQ so that a failure does not print two megabytes.
    EXPECT_TRUE(handler_.seen()[0].body == body);
}

// The body has ten bytes, so 9 is the last position. An end past it is clipped, "bytes=8-100"
// giving bytes 8-9, while a start past it or an end before the start gets 416 with the total
// alone.
TEST_F(ServedTest, RangesOutsideTheBodyAreRefused) {
    struct Case {
        std::string range; // empty: no Range header
        std::string status;
        // Left empty for the plain reply, where the header is not looked at.
        std::string contentRange;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"", "HTTP/1.1 200 OK", "", "0123456789"},
        {"bytes=2-4", "HTTP/1.1 206 Partial Content", "bytes 2-4/10", "234"},
        {"bytes=7-", "HTTP/1.1 206 Partial Content", "bytes 7-9/10", "789"},
        {"bytes=8-100", "HTTP/1.1 206 Partial Content", "bytes 8-9/10", "89"},
        {"bytes=10-", "HTTP/1.1 416 Range Not Satisfiable", "bytes */10", ""},
        {"bytes=5-3", "HTTP/1.1 416 Range Not Satisfiable", "bytes */10", ""},
        {"bytes=99999999999-99999999999", "HTTP/1.1 416 Range Not Satisfiable", "bytes */10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const std::string range = c.range.empty() ? "" : "Range: " + c.range + "\r\n";
        const std::string reply = exchange("GET /data HTTP/1.1\r\nHost: h\r\n" + range + "\r\n");
        const size_t headEnd = reply.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << reply;
        // Keeps the line end of the last header, so a search for a header between two line ends
        // also finds the last one.
        const std::string head = reply.substr(0, headEnd + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.status);
        if (!c.contentRange.empty()) {
            EXPECT_NE(head.find("\r\nContent-Range: " + c.contentRange + "\r\n"), std::string::npos) << head;
        }
        // The length is that of the part sent, not of the whole: 3 for "bytes=2-4" and 0 for a
        // refusal.
        EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n"), std::string::npos)
            << head;
        EXPECT_EQ(reply.substr(headEnd + 4), c.body);
    }
}

// Three clients that stall inside their request heads hold a worker each
// until the request timeout drops them; a fourth request is still served.
TEST_F(ServedTest, StalledClientsDoNotHoldTheWorkers) {
    server_->setHandler(nullptr);
    server_.reset();
    // A timeout of 300 ms lets the stalled clients be dropped quickly.
    serve(300);
    EXPECT_EQ(exchange("POST /u HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", RawHttpMode::HoldThree),
              "HTTP/1.1 200 OK\n\n");
    std::vector<std::string> urls;
    for (const SeenRequest& seen : handler_.seen())
        urls.push_back(seen.url);
    // The stalled heads were not completed, so the handler saw the fourth request alone.
    EXPECT_EQ(urls, std::vector<std::string>{"/u"});
}

// Stopping begins with the listener: the running server's one listening
// socket is found by its port, and new connections are refused after it.
TEST_F(ServedTest, ItsListenerIsEndedByItsPort) {
    TestSocket before;
    ASSERT_EQ(connectToLoopback(before, port_), 0);
    // The result counts the listeners ended. The connection made just above shares the port but is
    // not counted.
    EXPECT_EQ(endListening(port_), 1);
    TestSocket after;
    EXPECT_EQ(connectToLoopback(after, port_), ECONNREFUSED);
}

// A wait for the next connection on an ended listener returns (bounded
// here, so a listener that stays asleep fails rather than hangs); the
// connections it accepted before, which share its port, still carry data.
TEST(ListeningSocketTest, EndingTheListenerWakesItsWaitAndKeepsItsConnections) {
    LoopbackConnection connection;
    // A fatal assertion inside the helper returns only from the helper; this macro stops the test
    // too, before accepted is dereferenced.
    ASSERT_NO_FATAL_FAILURE(openLoopbackConnection(connection));
    const TestSocket& listener = connection.listener;
    const TestSocket& client = connection.client;
    const TestSocket& accepted = *connection.accepted;
    const int port = connection.port;

    // poll gives 1 when the listener wakes it and 0 after 20 seconds. The value is read after
    // join, so the two threads do not race for it.
    int woken = -1;
    std::thread waiter([&listener, &woken] {
        pollfd wait{listener.get(), POLLIN, 0};
        woken = ::poll(&wait, 1, 20000);
    });
    // The thread may enter poll before or after this call; either way the wait has to return 1.
    EXPECT_EQ(endListening(port), 1);
    waiter.join();
    EXPECT_EQ(woken, 1);
    // No listener has port 0, so nothing is ended.
    EXPECT_EQ(endListening(0), 0);

    ASSERT_EQ(::send(client.get(), "x", 1, 0), 1);
    char received = 0;
    EXPECT_EQ(::recv(accepted.get(), &received, 1, 0), 1);
    EXPECT_EQ(received, 'x');
    TestSocket refused;
    EXPECT_EQ(connectToLoopback(refused, port), ECONNREFUSED);
}

// A connection whose socket two descriptors hold (the duplicate a refusal
// acts through) is one connection; a refusal answers and ends it.
TEST(ConnectionSocketTest, ASocketHeldTwiceIsListedOnceAndRefusedWhole) {
    LoopbackConnection connection;
    ASSERT_NO_FATAL_FAILURE(openLoopbackConnection(connection));
    const TestSocket& client = connection.client;
    const TestSocket& accepted = *connection.accepted;
    const int port = connection.port;
    // A second descriptor for the same socket, owned and closed separately from the first.
    TestSocket second(::dup(accepted.get()));
    ASSERT_GE(second.get(), 0);

    const std::vector<OpenConnection> open = connectionsOnPort(port);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].address.remoteAddress, "127.0.0.1");

    EXPECT_TRUE(refuseConnection(open[0].address, "busy"));
    // Zeroed and larger than the four bytes expected, so the text is terminated when it is made
    // into a string.
    char reply[16] = {};
    EXPECT_EQ(::recv(client.get(), reply, sizeof reply, 0), 4);
    EXPECT_EQ(std::string(reply), "busy");
    // Zero means the peer ended the stream. Both server-side descriptors are still open here, so
    // the refusal must have shut the socket down itself rather than closed one of them.
    EXPECT_EQ(::recv(client.get(), reply, sizeof reply, 0), 0) << "the connection was ended";
    // An address that matches no open connection is reported as false.
    EXPECT_FALSE(refuseConnection(ConnectionAddress{"127.0.0.1", 1, port}, "busy"));
}

TEST(HttpMongooseRequestHandlerTest, SendsNothingOutsideARequest) {
    // Used without a server, so there is no current request to write to and each send has to
    // report false, even for valid arguments.
    RecordingHandler handler;
    EXPECT_FALSE(handler.sendHeaders(200, "OK", nullptr));
    EXPECT_FALSE(handler.sendData("text/plain", "x"));
    EXPECT_FALSE(handler.sendFile("/etc/hostname"));
    EXPECT_FALSE(handler.sendResponse(nullptr));
}

} // namespace
