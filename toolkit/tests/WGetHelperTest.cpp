// The downloader against a loopback Python server: names from
// Content-Type and Content-disposition, hostile names kept inside the
// download folder, collisions that never overwrite, and the locations that
// are not fetched.

#include "toolkit/Exception.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/Path.h"
#include "toolkit/web/WGetHelper.h"

#include "testsupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

using vantorel::common::AdHocException;
using vantorel::testing::LoopbackHttpServer;
using vantorel::testing::percentEncoded;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
using namespace vantorel::webkit;

namespace {

// Generous limits: a TLS handshake counts as connecting, and a busy machine
// running sanitized tests side by side can take seconds over it.
const HttpClientOpts kTestOpts{30000, 60000};

std::string contentsOf(const String& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const String& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

class WGetHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackHttpServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(server_->port(), 0) << "the loopback server did not start"; }

    // Downloads with the test's own downloader; the parameter text, if any,
    // goes to parameters.
    String fetch(const std::string& location, std::string* parameters = nullptr) {
        String path;
        char* parameterText = reinterpret_cast<char*>(1); // must be reset
        helper_.download(path, location, &parameterText);
        if (parameters)
            *parameters = parameterText ? parameterText : "(null)";
        std::free(parameterText);
        return path;
    }
    // The name the attachment is saved under, checking that it lies in the
    // download folder and holds the body.
    std::string savedName(const std::string& query) {
        const String path = fetch(server_->url("/attach?" + query + "&body=attached"));
        EXPECT_EQ(Path(path).directory(), helper_.folder()) << query;
        EXPECT_EQ(contentsOf(path), "attached") << query;
        return Path(path).fileName().toStdString();
    }

    static std::string attachment(const std::string& name) { return "name=" + percentEncoded(name); }

    WGetHelper helper_{kTestOpts};
    static LoopbackHttpServer* server_;
};

LoopbackHttpServer* WGetHelperTest::server_ = nullptr;

TEST_F(WGetHelperTest, NamesTheFileAfterTheContentTypeAndReturnsItsParameters) {
    std::string parameters;
    const String path = fetch(server_->url("/xml"), &parameters);
    EXPECT_EQ(path, helper_.folder() + "download.xml");
    EXPECT_EQ(contentsOf(path), "<doc/>");
    EXPECT_EQ(parameters, "charset=UTF-8");
    EXPECT_EQ(helper_.folder().toStdString().rfind(vantorel::toolkit::tempDirectory().toStdString(), 0), 0u);

    // Without parameters the text stays null.
    EXPECT_EQ(Path(fetch(server_->url("/attach?name=&type=" + percentEncoded("text/plain")), &parameters)).fileName(),
              "download.plain");
    EXPECT_EQ(parameters, "(null)");
    EXPECT_EQ(Path(fetch(server_->url("/attach?name=&type=weird"))).fileName(), "download.");
    EXPECT_EQ(Path(fetch(server_->url("/attach?name=&type=" + percentEncoded("text/../../x y")))).fileName(),
              "download.....xy");
}

TEST_F(WGetHelperTest, TakesTheAttachmentNameInEitherLetterCase) {
    EXPECT_EQ(savedName(attachment("report.txt")), "report.txt");
    EXPECT_EQ(savedName(attachment("other.txt") + "&header=Content-Disposition"), "other.txt");
}

TEST_F(WGetHelperTest, KeepsHostileAttachmentNamesInsideTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"../../escape.txt", "escape.txt"},
        {"/etc/absolute.txt", "absolute.txt"},
        {"..\\..\\windows.txt", "windows.txt"},
        {"\"quoted name.txt\"", "quoted name.txt"},
        {"\"quoted;semi.txt\"; size=8", "quoted;semi.txt"},
        {"plain.txt; size=8", "plain.txt"},
        {"con\x01trol\x1f.txt", "control.txt"},
        // Nothing usable left: the Content-Type decides.
        {"..", "download.plain"},
        {"sub/..", "download.plain"},
        {"\"\"", "download.plain"},
        {"trailing/", "download.plain"},
        {"", "download.plain"},
    };
    for (const auto& c : cases) {
        WGetHelper fresh(kTestOpts);
        String path;
        fresh.download(path, server_->url("/attach?" + attachment(c.first)), nullptr);
        EXPECT_EQ(Path(path).fileName(), c.second) << c.first;
        EXPECT_EQ(Path(path).directory(), fresh.folder()) << c.first;
        EXPECT_EQ(contentsOf(path), "attached") << c.first;
    }
}

TEST_F(WGetHelperTest, CollisionsCountUpUntilTheNameIsFree) {
    EXPECT_EQ(Path(fetch(server_->url("/xml"))).fileName(), "download.xml");
    // Two .xml files: the count, 2, names a file that is taken, so the next
    // download.xml must move on to 3 and leave download2.xml alone.
    EXPECT_EQ(savedName(attachment("download2.xml") + "&type=text/xml"), "download2.xml");
    const String next = fetch(server_->url("/xml"));
    EXPECT_EQ(Path(next).fileName(), "download3.xml");
    EXPECT_EQ(contentsOf(helper_.folder() + "download2.xml"), "attached");
    EXPECT_EQ(contentsOf(next), "<doc/>");
    EXPECT_EQ(Path(fetch(server_->url("/xml"))).fileName(), "download4.xml");
    EXPECT_EQ(contentsOf(helper_.folder() + "download.xml"), "<doc/>");

    // Names without an extension count up too.
    EXPECT_EQ(savedName(attachment("README")), "README");
    EXPECT_EQ(savedName(attachment("README")), "README0");
    EXPECT_EQ(savedName(attachment("README")), "README1");
}

TEST_F(WGetHelperTest, SavesNothingWithoutAContentTypeOrForAnErrorStatus) {
    std::string parameters;
    EXPECT_EQ(fetch(server_->url("/notype"), &parameters), "");
    EXPECT_EQ(parameters, "(null)");
    EXPECT_FALSE(exists(helper_.folder() + "untyped.txt"));
    // A 404 page carries a Content-Type, but it is not the resource.
    EXPECT_EQ(fetch(server_->url("/missing")), "");
    EXPECT_FALSE(exists(helper_.folder() + "download.html"));
}

TEST_F(WGetHelperTest, UsesFilesWhereTheyAreAndFetchesOnlyHttp) {
    EXPECT_EQ(fetch("file:///home/u/a.js"), "/home/u/a.js");
    EXPECT_EQ(fetch("\\\\server\\f\\x.js"), "\\\\server/f\\x.js");
    EXPECT_EQ(fetch("scripts/a.js"), "scripts/a.js");
    EXPECT_EQ(fetch("https://127.0.0.1:" + std::to_string(server_->port()) + "/xml"), "");
    EXPECT_EQ(fetch("ftp://127.0.0.1/x.js"), "");
    EXPECT_EQ(fetch("HTTP://127.0.0.1:" + std::to_string(server_->port()) + "/xml"), helper_.folder() + "download.xml");
}

TEST_F(WGetHelperTest, AFailedExchangeThrowsToTheCaller) {
    WGetHelper impatient(HttpClientOpts{2000, 300});
    String path = "untouched";
    EXPECT_THROW(impatient.download(path, server_->url("/hang"), nullptr), AdHocException);
    EXPECT_EQ(path, "");
}

TEST_F(WGetHelperTest, RemovesItsFilesAndFolderWhenItGoes) {
    String folder;
    String path;
    {
        WGetHelper scoped(kTestOpts);
        scoped.download(path, server_->url("/xml"), nullptr);
        folder = scoped.folder();
        EXPECT_TRUE(exists(path));
    }
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(&WGetHelper::instance(), &WGetHelper::instance());
}
