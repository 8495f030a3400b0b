// The HTTP client against a loopback Python server: request lines and
// headers as the server sees them, bodies of several MB with and without a
// length, error statuses, redirects, informational blocks, time-outs and
// refused input.

#include "toolkit/Exception.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/web/HttpClient.h"
#include "toolkit/web/HttpRequest.h"
#include "toolkit/web/HttpResponse.h"

#include "LogCapture.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using vantorel::common::AdHocException;
using vantorel::testing::LoopbackHttpServer;
using vantorel::toolkit::String;
using namespace vantorel::webkit;

namespace {

// Generous limits: a TLS handshake counts as connecting, and a busy machine
// running sanitized tests side by side can take seconds over it.
const HttpClientOpts kTestOpts{30000, 60000};

// Takes the length from the response, so zero bytes inside the body are kept.
std::string bodyOf(const HttpResponse& response) { return std::string(response.body(), response.bodyLength()); }

// The text of the exception the exchange throws, or "no exception".
std::string failureOf(HttpRequest& request, const HttpClientOpts& opts = kTestOpts) {
    // Only AdHocException becomes text; an exception of another type escapes to the test framework
    // and fails the test.
    try {
        std::unique_ptr<HttpResponse> response(HttpClient::get(request, opts));
    } catch (const AdHocException& e) {
        return e.what();
    }
    return "no exception";
}

// The bytes repeat every 251 positions, a prime, so a block of a power-of-two size that is lost,
// doubled or moved does not line up with the pattern. Index 0 gives 3 and index 36 gives 255 % 251
// = 4. Zero bytes occur too, which shows up any code that treats the body as a C string.
std::string expectedPattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 251);
    return bytes;
}

} // namespace

TEST(HttpRequestTest, SplitsUrls) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        unsigned port;
        const char* path;
        bool secure;
    };
    // An absent scheme is reported as empty and the port falls back to 80. The scheme is lowered
    // in case while the host keeps its own, and an IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://localhost:8070/IsRunning", "http", "localhost", 8070, "/IsRunning", false},
        {"localhost/IsRunning", "", "localhost", 80, "/IsRunning", false},
        {"example.com:81/a?b=c", "", "example.com", 81, "/a?b=c", false},
        // https goes to the TLS port unless a port is given.
        {"https://example.com/x", "https", "example.com", 443, "/x", true},
        {"https://example.com:8443/x", "https", "example.com", 8443, "/x", true},
        {"HTTP://Example.com/x", "http", "Example.com", 80, "/x", false},
        // Only a real "://" makes a scheme.
        {"httpbin.example/get", "", "httpbin.example", 80, "/get", false},
        {"http://[::1]:8080/v6", "http", "[::1]", 8080, "/v6", false},
        {"http://[::1]/v6", "http", "[::1]", 80, "/v6", false},
        {"http://host:/empty-port", "http", "host", 80, "/empty-port", false},
    };
    for (const Case& c : cases) {
        HttpRequest request("GET", c.url);
        EXPECT_TRUE(request.error().isEmpty()) << c.url;
        EXPECT_EQ(request.scheme(), c.scheme) << c.url;
        EXPECT_EQ(request.host(), c.host) << c.url;
        EXPECT_EQ(request.port(), c.port) << c.url;
        EXPECT_EQ(request.path(), c.path) << c.url;
        EXPECT_EQ(request.secure(), c.secure) << c.url;
        // url() returns the text as it was given, whatever was split off or lowered.
        EXPECT_EQ(request.url(), c.url);
    }
}

TEST(HttpRequestTest, RefusesUrlsWithoutPathOrWithBadPort) {
    for (const char* url : {"http://localhost:8070", "noslash", "http://host:99999/x", "http://host:12ab/x"}) {
        // Starts from a valid URL, so the error and the new url() can only come from reset().
        HttpRequest request("GET", "http://ok/");
        EXPECT_FALSE(request.reset(url)) << url;
        EXPECT_EQ(request.error(), String("Can't parse host: ") + url);
        EXPECT_EQ(request.url(), url);
    }
    // A constructor cannot return false, so a bad URL is remembered in the request and thrown when
    // the exchange is attempted.
    HttpRequest request("GET", "http://localhost:8070");
    EXPECT_EQ(failureOf(request), "Can't parse host: http://localhost:8070");
}

TEST(HttpRequestTest, EncodesEveryByteNotAllowedInARequestTarget) {
    // Encoding works byte by byte, so a two-byte UTF-8 letter gives two escapes. A '%' stays only
    // when two hex digits follow: "%41" is kept, while "%zz" and the final "%4" get "%25". '#' is
    // escaped rather than treated as the start of a fragment.
    const std::pair<const char*, const char*> cases[] = {
        {"/a b", "/a%20b"},
        {"/\xC3\xA9t\xC3\xA9", "/%C3%A9t%C3%A9"},
        // Existing escapes stay; a lone '%' is escaped.
        {"/%41%2f%zz%4", "/%41%2f%25zz%254"},
        {"/q?x=1&y=a|b#frag", "/q?x=1&y=a%7Cb%23frag"},
        {"/keep-._~!$&'()*+,;=:@/?", "/keep-._~!$&'()*+,;=:@/?"},
        {"/\"<>\\^`{}[]\x01\x7f", "/%22%3C%3E%5C%5E%60%7B%7D%5B%5D%01%7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::encodeRequestTarget(c.first), c.second) << c.first;
}

TEST(HttpResponseTest, ParsesHeaderLinesUpToTheFirstEmptyLine) {
    // CR LF, a lone LF, a form feed and a lone CR each end a line. After "cr" comes a CR and then
    // CR LF, which makes an empty line, so "After" is not read. The separator is a colon with a
    // space, and the first one counts: "a: b" stays whole and "NoSeparator:x" is dropped.
    const char* raw = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-Colon: a: b\r\nNoSeparator:x\r\n"
                      "X-Lf: lf\nX-Ff: ff\fX-Cr: cr\r\r\nAfter: blank\r\n";
    // The body is a calloc block that the test does not free itself; the response is given it to
    // keep.
    char* body = static_cast<char*>(std::calloc(1, 1));
    HttpResponse response(200, "OK", raw, body, 0);
    EXPECT_EQ(response.header("Content-Type"), "text/xml");
    // Header names are compared ignoring case.
    EXPECT_EQ(response.header("content-TYPE"), "text/xml");
    EXPECT_EQ(response.header("X-Colon"), "a: b");
    EXPECT_EQ(response.header("X-Lf"), "lf");
    EXPECT_EQ(response.header("X-Ff"), "ff");
    EXPECT_EQ(response.header("X-Cr"), "cr");
    EXPECT_FALSE(response.contains("NoSeparator"));
    EXPECT_FALSE(response.contains("After"));
    EXPECT_EQ(response.rawHeaders(), raw);

    // A response without a body must still give a readable empty string.
    HttpResponse* held = new HttpResponse(204, "", "", nullptr, 0);
    EXPECT_STREQ(held->body(), "");
    // Takes the pointer by reference and clears it, so the second call below sees null and must do
    // nothing.
    deleteHeldResponse(held);
    EXPECT_EQ(held, nullptr);
    deleteHeldResponse(held);
}

// One server process serves the whole suite, because starting one for each test would be slow.
// Tests therefore share it and should leave no state behind that another test could notice.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackHttpServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so tests can use the port
    // unchecked.
    void SetUp() override { ASSERT_NE(server_->port(), 0) << "the loopback server did not start"; }

    static std::unique_ptr<HttpResponse> fetch(HttpRequest& request) {
        return std::unique_ptr<HttpResponse>(HttpClient::get(request, kTestOpts));
    }
    // The request is gone when this returns, so the response must hold its own copies of whatever
    // it needs.
    static std::unique_ptr<HttpResponse> fetch(const char* method, const std::string& path) {
        HttpRequest request(method, server_->url(path));
        return fetch(request);
    }

    static LoopbackHttpServer* server_;
};

LoopbackHttpServer* HttpClientTest::server_ = nullptr;

TEST_F(HttpClientTest, GetSendsAnEncodedTargetTheAgentAndTheRequestHeaders) {
    // Mixes a space, a non-ASCII letter and an existing escape, so the request line shows which
    // parts get encoded. The log is expected to show the URL as written.
    const std::string url = server_->url("/echo/a b/\xC3\xA9%41?q=x y");
    vantorel::toolkit::Logger* root = vantorel::toolkit::Logger::root();
    // The root logger is shared by the whole process, so its level is saved here and put back once
    // the capture ends.
    const int32_t level = root->level();
    root->setLevel(vantorel::toolkit::kLogEverything);
    vantorel::toolkit::LogCapture log;
    log.start();
    HttpRequest request("GET", url);
    request.setHeader("X-Test", "yes");
    request.setReferrer("http://referrer.example/");
    const auto response = fetch(request);
    const std::string logged = log.stop();
    root->setLevel(level);
    // The expected log text says POST even though this request is a GET.
    for (const std::string& line :
         {"using server 127.0.0.1:" + std::to_string(server_->port()), std::string("Starting HTTP POST"),
          "url opened: " + url})
        EXPECT_NE(logged.find(line), std::string::npos) << line << " not in:\n" << logged;
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(response->reason(), "OK");
    EXPECT_EQ(response->header("Content-Type"), "text/plain");
    // /echo answers with the request as received, head and body, so the checks below read what was
    // really sent.
    const std::string echo = bodyOf(*response);
    EXPECT_EQ(echo.substr(0, echo.find("\r\n")), "GET /echo/a%20b/%C3%A9%41?q=x%20y HTTP/1.1");
    EXPECT_NE(echo.find("\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"), std::string::npos);
    EXPECT_NE(echo.find("\r\nUser-Agent: Vantorel Mobile\r\n"), std::string::npos);
    EXPECT_NE(echo.find("\r\nReferer: http://referrer.example/\r\n"), std::string::npos);
    EXPECT_NE(echo.find("\r\nX-Test: yes\r\n"), std::string::npos);
    EXPECT_EQ(echo.find("Content-Type"), std::string::npos);
    // One terminating zero follows the body and is not counted in bodyLength().
    EXPECT_EQ(response->body()[response->bodyLength()], '\0');
    // The status line belongs to the raw headers, and it shows the server's own version, not that
    // of the request.
    EXPECT_EQ(response->rawHeaders().toStdString().substr(0, 16), "HTTP/1.0 200 OK\r");
}

TEST_F(HttpClientTest, PostsALargeBodyWithoutExpectOrContentTypeOfItsOwn) {
    // Large enough that a client might send "Expect: 100-continue" and wait for permission before
    // sending the body.
    const std::string payload = expectedPattern(3000000);
    HttpRequest request("POST", server_->url("/echo"), uint32_t(payload.size()), payload.data());
    const auto response = fetch(request);
    const std::string echo = bodyOf(*response);
    const size_t headerEnd = echo.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    // The + 2 keeps the line end of the last header, so a search for a whole line between two CR
    // LF pairs also finds that one.
    const std::string head = echo.substr(0, headerEnd + 2);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /echo HTTP/1.1");
    EXPECT_NE(head.find("\r\nContent-Length: 3000000\r\n"), std::string::npos);
    EXPECT_EQ(head.find("Expect"), std::string::npos);
    EXPECT_EQ(head.find("Content-Type"), std::string::npos);
    // Compared inside EXPECT_TRUE, so a mismatch does not print three million bytes.
    EXPECT_TRUE(echo.compare(headerEnd + 4, std::string::npos, payload) == 0);
}

TEST_F(HttpClientTest, SendsOtherMethodsAndTheCallersContentType) {
    const std::string payload = "<x/>";
    for (const char* method : {"PUT", "PATCH", "DELETE"}) {
        HttpRequest request(method, server_->url("/echo"), uint32_t(payload.size()), payload.data());
        request.setHeader("Content-Type", "text/xml");
        const std::string echo = bodyOf(*fetch(request));
        // The echo starts with the request line, so the text before the first space is the method.
        EXPECT_EQ(echo.substr(0, echo.find(' ')), method);
        EXPECT_NE(echo.find("\r\nContent-Type: text/xml\r\n"), std::string::npos) << method;
        EXPECT_EQ(echo.substr(echo.size() - payload.size()), payload) << method;
    }
    // A POST without a body still says so.
    const std::string echo = bodyOf(*fetch("POST", "/echo"));
    EXPECT_NE(echo.find("\r\nContent-Length: 0\r\n"), std::string::npos);

    // A caller that states the length itself gets one Content-Length line.
    HttpRequest sized("POST", server_->url("/echo"), uint32_t(payload.size()), payload.data());
    sized.setHeader("Content-Length", "4");
    const std::string sizedEcho = bodyOf(*fetch(sized));
    const size_t first = sizedEcho.find("Content-Length: 4\r\n");
    EXPECT_NE(first, std::string::npos);
    // Searching on from just past the first match proves that no second length line was sent.
    EXPECT_EQ(sizedEcho.find("Content-Length", first + 1), std::string::npos) << sizedEcho;
    EXPECT_EQ(sizedEcho.substr(sizedEcho.size() - payload.size()), payload);

    // HEAD ends after the headers, even though this server sends a body.
    const auto head = fetch("HEAD", "/data?size=10");
    EXPECT_EQ(head->status(), 200);
    EXPECT_EQ(head->header("Content-Length"), "10");
    // The header announces ten bytes, but a HEAD exchange must neither wait for a body nor keep
    // one.
    EXPECT_EQ(head->bodyLength(), 0u);
}

// A request class that receives its parts through the loader operations,
// as the embedded server's requests do.
class LoadingRequest : public HttpRequest {
public:
    using HttpRequest::HttpRequest;
    // The counters show how often each loader runs, since each part should be loaded once and then
    // reused.
    int headerLoads = 0;
    int parameterLoads = 0;

protected:
    void loadHeaders() override {
        ++headerLoads;
        setHeader("X-Loaded", "1");
    }
    void loadParameters() override {
        ++parameterLoads;
        // The map stores pointers, so the value is a heap cell that the test does not delete
        // itself.
        String* value = vantorel::toolkit::newStringCell("v");
        parameters_.put("p", value);
    }
    void loadBody() override { body_ = "loaded body"; }
    // Must match the text set in loadBody: "loaded body" has 11 characters.
    void loadBodyLength() override { bodyLength_ = 11; }
};

TEST_F(HttpClientTest, SendsWhatTheLoaderOperationsProvide) {
    LoadingRequest request("POST", server_->url("/echo"));
    EXPECT_EQ(request.getParameter("p"), "v");
    EXPECT_EQ(request.getParameter("none"), "");
    // Two lookups, one of them for a missing name, share a single load.
    EXPECT_EQ(request.parameterLoads, 1);
    const std::string echo = bodyOf(*fetch(request));
    EXPECT_NE(echo.find("\r\nX-Loaded: 1\r\n"), std::string::npos);
    EXPECT_EQ(echo.substr(echo.size() - 11), "loaded body");
    request.headers();
    // The headers were already loaded for sending, so asking for them again must not run the
    // loader a second time.
    EXPECT_EQ(request.headerLoads, 1);
}

TEST_F(HttpClientTest, ReadsBodiesOfSeveralMegabytesWithAndWithoutLength) {
    const size_t size = 5000000;
    const std::string expected = expectedPattern(size);
    // Without a length the end of the body is known only when the connection closes, so the client
    // has to grow its buffer as data arrives.
    for (const char* path : {"/data?size=5000000", "/data?size=5000000&nolength"}) {
        const auto response = fetch("GET", path);
        EXPECT_EQ(response->status(), 200) << path;
        // Fatal on mismatch, because the check of body()[size] below would otherwise read outside
        // the body.
        ASSERT_EQ(response->bodyLength(), size) << path;
        EXPECT_TRUE(bodyOf(*response) == expected) << path;
        EXPECT_EQ(response->body()[size], '\0');
    }
    EXPECT_EQ(fetch("GET", "/data?size=0")->bodyLength(), 0u);
}

TEST_F(HttpClientTest, AnErrorStatusIsAnOrdinaryResponse) {
    const auto response = fetch("GET", "/missing");
    // Only a failed exchange throws; a 404 that arrives in full is returned with its reason,
    // headers and body.
    EXPECT_EQ(response->status(), 404);
    EXPECT_EQ(response->reason(), "Not Found");
    EXPECT_EQ(bodyOf(*response), "<h1>gone</h1>");
    EXPECT_EQ(response->header("Content-Type"), "text/html");
}

TEST_F(HttpClientTest, KeepsOnlyTheLastHeaderBlock) {
    const auto redirected = fetch("GET", "/redirect");
    EXPECT_EQ(redirected->status(), 200);
    // The redirect's own body ("moved") is not part of the answer.
    EXPECT_EQ(bodyOf(*redirected).rfind("GET /echo/redirected HTTP/1.", 0), 0u);
    // The client follows the redirect itself, and headers seen on the way must not leak into the
    // final response.
    EXPECT_FALSE(redirected->contains("X-Hop"));
    // This find returns -1 when nothing matches, unlike std::string, which returns npos.
    EXPECT_EQ(redirected->rawHeaders().find("302"), -1);

    const auto informed = fetch("GET", "/informational");
    EXPECT_EQ(informed->status(), 200);
    // An informational block comes before the real answer on the same connection, so the header
    // store must start afresh at each new status line.
    EXPECT_EQ(informed->header("X-Final"), "yes");
    EXPECT_FALSE(informed->contains("X-Early"));
    EXPECT_EQ(bodyOf(*informed), "ok");
}

TEST_F(HttpClientTest, ParsesTheStatusLineAndHeaderLines) {
    const auto response = fetch("GET", "/raw");
    EXPECT_EQ(response->status(), 299);
    // The reason is the whole rest of the status line, spaces included, not just its first word.
    EXPECT_EQ(response->reason(), "Custom Reason Phrase");
    EXPECT_EQ(response->header("X-Colon"), "a: b");
    // The same rule as for parsed text: a header whose colon has no space after it is not
    // recorded.
    EXPECT_FALSE(response->contains("X-NoSpace"));
    EXPECT_EQ(bodyOf(*response), "body");
}

TEST_F(HttpClientTest, AHungPeerTimesOut) {
    HttpRequest request("GET", server_->url("/hang"));
    // The second limit drops from 60000 to 300, so the hanging path is given up quickly.
    const std::string failure = failureOf(request, HttpClientOpts{2000, 300});
    EXPECT_NE(failure.find("timed out"), std::string::npos) << failure;
}

TEST_F(HttpClientTest, TransportFailuresThrowWithATextAndUnsafeRequestsAreRefused) {
    const vantorel::testing::RefusingLoopbackPort closed;
    ASSERT_NE(closed.port(), 0);
    HttpRequest refused("GET", closed.url("/"));
    // The wording depends on the transport, so the test asks only for an exception with some text.
    // Each call to failureOf makes a new attempt with the same request.
    EXPECT_NE(failureOf(refused), "no exception");
    EXPECT_FALSE(failureOf(refused).empty());

    HttpRequest injected("GET", server_->url("/echo"));
    // A line break in a value would end the header and start another one, so the request is
    // refused, and the message names the header without quoting its value.
    injected.setHeader("X-Value", "a\r\nX-Injected: 1");
    EXPECT_EQ(failureOf(injected), "Invalid HTTP header: X-Value");
    HttpRequest badName("GET", server_->url("/echo"));
    // A space or colon in a name would change where the name ends for the receiver.
    badName.setHeader("Bad Name:", "x");
    EXPECT_EQ(failureOf(badName), "Invalid HTTP header: Bad Name:");

    // The method is written at the start of the request line, so spaces and line breaks in it
    // would supply a target and version of their own.
    HttpRequest badMethod("GET /x HTTP/1.0\r\n", server_->url("/echo"));
    EXPECT_EQ(failureOf(badMethod).rfind("Invalid HTTP method", 0), 0u);

    // A length of 10 with no data must be caught before anything reads ten bytes from a null
    // pointer.
    HttpRequest noBody("POST", server_->url("/echo"), 10, nullptr);
    EXPECT_EQ(failureOf(noBody), "The request body is missing.");
}

TEST_F(HttpClientTest, HttpsUsesTlsAndNeverFallsBackToClearText) {
    // The loopback server speaks plain HTTP: a TLS handshake with it fails.
    HttpRequest request("GET", "https://127.0.0.1:" + std::to_string(server_->port()) + "/echo");
    const std::string failure = failureOf(request);
    EXPECT_NE(failure, "no exception");
    // The text must name SSL, which shows that the exchange got as far as the handshake and did
    // not fail for some other reason, such as a refused connection.
    EXPECT_NE(failure.find("SSL"), std::string::npos) << failure;
}

TEST_F(HttpClientTest, HttpsVerifiesTheServersCertificate) {
    // A TLS server whose certificate nobody vouches for is refused.
    const vantorel::toolkit::TempDir folder;
    // File names are appended directly, so path() must end with a separator.
    const std::string cert = folder.path().toStdString() + "cert.pem";
    const std::string key = folder.path().toStdString() + "key.pem";
    using vantorel::testing::shellQuoted;
    // Makes a self-signed certificate for the address used below. -nodes leaves the key without a
    // passphrase, so the server can load it unattended, and 2>&1 puts the tool's messages into the
    // output shown on failure.
    const vantorel::testing::CommandResult made =
        vantorel::testing::runCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                      "-subj /CN=127.0.0.1 -days 2 -keyout " + shellQuoted(key) + " -out " +
                                      shellQuoted(cert) + " 2>&1");
    ASSERT_TRUE(made.ok()) << "openssl could not make a certificate: " << made.output;
    LoopbackHttpServer tlsServer({LoopbackHttpServer::helperScript(), cert, key});
    ASSERT_NE(tlsServer.port(), 0);
    HttpRequest request("GET", "https://127.0.0.1:" + std::to_string(tlsServer.port()) + "/echo");
    const std::string failure = failureOf(request);
    // Asking for this word tells a rejected certificate apart from other handshake errors.
    EXPECT_NE(failure.find("certificate"), std::string::npos) << failure;
}

TEST_F(HttpClientTest, LoopbackRequestsBypassTheProxy) {
    const vantorel::testing::RefusingLoopbackPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string deadProxy = closed.url("");
    // Both spellings are set, since clients differ in which they read. The proxy address refuses
    // connections, so a request sent through it would fail.
    setenv("http_proxy", deadProxy.c_str(), 1);
    setenv("HTTP_PROXY", deadProxy.c_str(), 1);
    // The exception is held back as text so that the variables are removed before any check can
    // leave the test; they belong to the process and would affect later tests.
    std::string failure = "no exception";
    std::unique_ptr<HttpResponse> response;
    try {
        response = fetch("GET", "/echo");
    } catch (const AdHocException& e) {
        failure = e.what();
    }
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(failure, "no exception");
    // Fatal when there is no response, because the next line dereferences it.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 200);
}
