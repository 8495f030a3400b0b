// Splitting resource locations: http URLs, bare www. addresses, file URLs,
// UNC paths, drive paths and relative paths.

#include "toolkit/web/Url.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using vantorel::toolkit::String;
using vantorel::webkit::Url;

namespace {

std::map<std::string, std::string> queryOf(const Url& url) {
    std::map<std::string, std::string> items;
    url.query().forEachPair([&](const String& name, String* value) {
        items[name.toStdString()] = value->toStdString();
    });
    return items;
}

} // namespace

TEST(UrlTest, SplitsLocations) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* fileName;
        bool isFile;
        bool isRemote;
        const char* localPath;
    };
    const Case cases[] = {
        {"C:\\data\\x.js", "file", "", 80, "C:\\data\\x.js", "x.js", true, false, "C:\\data\\x.js"},
        {"\\\\s\\f\\x.js", "file", "s", 80, "f\\x.js", "x.js", true, true, "\\\\s/f\\x.js"},
        {"\\\\s\\x.js", "file", "s", 80, "x.js", "x.js", true, true, "\\\\s/x.js"},
        {"\\\\s/f/x.js", "file", "s", 80, "f/x.js", "x.js", true, true, "\\\\s/f/x.js"},
        {"file:///C|/scripts/a.js", "file", "", 80, "C:/scripts/a.js", "a.js", true, false, "C:/scripts/a.js"},
        // A POSIX file URL keeps its root.
        {"file:///home/u/a.js", "file", "", 80, "/home/u/a.js", "a.js", true, false, "/home/u/a.js"},
        {"FILE://server/share/a.js", "file", "server", 80, "share/a.js", "a.js", true, true, "\\\\server/share/a.js"},
        {"scripts/a.js", "file", "", 80, "scripts/a.js", "a.js", true, false, "scripts/a.js"},
        {"http://Example.COM:8080/dir/f.js?a=1", "http", "example.com", 8080, "dir/f.js", "f.js", false, false,
         "dir/f.js"},
        // isWholeNumber accepts a hexadecimal port; a port that is no number
        // keeps 80.
        {"http://h:0x1F90/x", "http", "h", 8080, "x", "x", false, false, "x"},
        {"http://h:abc/x", "http", "h", 80, "x", "x", false, false, "x"},
        {"HTTPS://Secure.example/a/b", "https", "secure.example", 80, "a/b", "b", false, false, "a/b"},
        {"www.Example.com/scripts/a.js", "http", "www.example.com", 80, "scripts/a.js", "a.js", false, false,
         "scripts/a.js"},
        {"www.example.com:8081/a.js", "http", "www.example.com", 8081, "a.js", "a.js", false, false, "a.js"},
        // The host ends at '?' as well as at '/'.
        {"http://example.com?x=1", "http", "example.com", 80, "", "", false, false, ""},
        {"http://example.com", "http", "example.com", 80, "", "", false, false, ""},
    };
    for (const Case& c : cases) {
        const Url url(c.text);
        EXPECT_EQ(url.error(), nullptr) << c.text;
        EXPECT_EQ(url.text(), c.text);
        EXPECT_EQ(url.scheme(), c.scheme) << c.text;
        EXPECT_EQ(url.host(), c.host) << c.text;
        EXPECT_EQ(url.port(), c.port) << c.text;
        EXPECT_EQ(url.path(), c.path) << c.text;
        EXPECT_EQ(url.fileName(), c.fileName) << c.text;
        EXPECT_EQ(url.isFile(), c.isFile) << c.text;
        EXPECT_EQ(url.isRemoteFile(), c.isRemote) << c.text;
        EXPECT_EQ(url.toLocalPath(), c.localPath) << c.text;
    }
}

TEST(UrlTest, SplitsTheQueryAtSemicolonsOrAmpersands) {
    using Items = std::map<std::string, std::string>;
    EXPECT_EQ(queryOf(Url("http://h:8080/p?a=1&b=2")), (Items{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(queryOf(Url("http://h/p?a=1;b=2&c")), (Items{{"a", "1"}, {"b", "2&c"}}));
    // A name given twice keeps its first value; '=' inside a value stays.
    EXPECT_EQ(queryOf(Url("http://h/p?a=1&a=2&flag&&e=x=y")), (Items{{"a", "1"}, {"flag", ""}, {"e", "x=y"}}));
    EXPECT_EQ(queryOf(Url("www.h.com?t=12:30")), (Items{{"t", "12:30"}}));
    EXPECT_TRUE(queryOf(Url("http://h/p")).empty());
}

TEST(UrlTest, ReportsTextsWithoutHostOrFileName) {
    for (const char* text : {"", "dir/"}) {
        const Url url(text);
        EXPECT_STREQ(url.error(), "This path is invalid.  No host, path, or file name could be determined.") << text;
        EXPECT_TRUE(url.host().isEmpty());
        EXPECT_TRUE(url.fileName().isEmpty());
    }
}
