// Path normalisation and parts, component arithmetic and resolution.

#include "toolkit/files/Path.h"

#include <gtest/gtest.h>

#include <unistd.h>

using vantorel::toolkit::Path;
using vantorel::toolkit::PathComponents;
using vantorel::toolkit::resolvePath;
using vantorel::toolkit::String;

namespace {

struct NormaliseCase {
    const char* input;
    const char* text;
    bool hasDrive;
    bool isDirectory;
};

TEST(PathTest, NormalisesSeparatorsAndFileUrls) {
    const NormaliseCase cases[] = {
        {"file:///C:/data/a.txt", "C:/data/a.txt", true, false},
        {"FILE:///c:/x", "c:/x", true, false},
        {"file:///tmp/a", "/tmp/a", false, false},
        {"file:///C:", "/C:", false, false},
        {"C:\\a/\\b\\", "C:/a/b/", true, true},
        {"a\\\\b", "a//b", false, false},
        {"/\\/\\x", "//x", false, false},
        {"", "", false, false},
        {"1:/x", "1:/x", false, false},
        {"/", "/", false, true},
    };
    for (const NormaliseCase& c : cases) {
        Path path(c.input);
        EXPECT_EQ(path.text(), c.text) << c.input;
        EXPECT_EQ(path.hasDrive(), c.hasDrive) << c.input;
        EXPECT_EQ(path.isDirectory(), c.isDirectory) << c.input;
        EXPECT_EQ(path.endsWithSlash(), c.isDirectory) << c.input;
    }
}

struct PartsCase {
    const char* path;
    const char* fileName;
    const char* baseName;
    const char* directory;
    const char* extension;
};

TEST(PathTest, SplitsIntoFolderNameAndExtension) {
    const PartsCase cases[] = {
        {"C:/a/b.tar.gz", "b.tar.gz", "b.tar", "C:/a/", "gz"},
        {"C:/a.d/file", "file", "file", "C:/a.d/", ""},
        {"C:/x/.profile", ".profile", ".profile", "C:/x/", "profile"},
        {"name.txt", "name.txt", "name", "", "txt"},
        {"/a/b/", "", "", "/a/b/", ""},
        {"/a.b/", "", "", "/a.b/", ""},
        {"/a/ünï.cödé", "ünï.cödé", "ünï", "/a/", "cödé"},
    };
    for (const PartsCase& c : cases) {
        Path path(c.path);
        EXPECT_EQ(path.fileName(), c.fileName) << c.path;
        EXPECT_EQ(path.baseName(), c.baseName) << c.path;
        EXPECT_EQ(path.directory(), c.directory) << c.path;
        EXPECT_EQ(path.extension(), c.extension) << c.path;
    }
}

TEST(PathTest, JoinTrimsAndAddsOneSeparator) {
    EXPECT_EQ(Path::join("  /a/b \t", "c.txt").text(), "/a/b/c.txt");
    EXPECT_EQ(Path::join("/a/", "c").text(), "/a/c");
    EXPECT_EQ(Path::join("", "c").text(), "c");
    EXPECT_EQ(Path::join("C:\\a", "b\\c").text(), "C:/a/b/c");
}

TEST(PathTest, AbsolutePrefixesOnlyRelativePaths) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(Path("x/y").absolute().text(), String(cwd) + "/x/y");
    EXPECT_EQ(Path("").absolute().text(), String(cwd) + "/");
    EXPECT_EQ(Path("/x").absolute().text(), "/x");
    EXPECT_EQ(Path("D:x").absolute().text(), "D:x");
}

TEST(PathTest, CopiesShareTheText) {
    Path a("/a/b/");
    Path b = a;
    EXPECT_EQ(a.text().representation(), b.text().representation());
    EXPECT_TRUE(b.isDirectory());
}

TEST(PathComponentsTest, KeepsLeadingSeparatorsAndFoldsDots) {
    const struct {
        const char* input;
        unsigned count;
        const char* joined;
    } cases[] = {
        {"//server/share", 4, "//server/share"},
        {"a//b/./c", 3, "a/b/c"},
        {"/", 2, "/"},
        {"a/b/../c/", 2, "a/c"},
        {"../../a", 3, "../../a"},
        {"a/../../b", 2, "../b"},
        {"\\x\\y", 3, "/x/y"},
        {"/..", 1, "/"},
        {"", 0, ""},
        {"./", 0, ""},
    };
    for (const auto& c : cases) {
        PathComponents components(c.input);
        EXPECT_EQ(components.count(), c.count) << c.input;
        EXPECT_EQ(components.text(), c.joined) << c.input;
    }
    PathComponents server("//server/share");
    EXPECT_TRUE(server[0].isEmpty());
    EXPECT_TRUE(server[1].isEmpty());
    EXPECT_EQ(server[2], "server");
}

TEST(PathComponentsTest, LastAndItsStem) {
    EXPECT_EQ(PathComponents("/a/b.tar.gz").last(), "b.tar.gz");
    EXPECT_EQ(PathComponents("/a/b.tar.gz").lastStem(), "b.tar");
    EXPECT_EQ(PathComponents("/a/.profile").lastStem(), ".profile");
    EXPECT_EQ(PathComponents("").last(), "");
    EXPECT_EQ(vantorel::toolkit::joinPath(vantorel::toolkit::splitPath("/x/./y/")), "/x/y");
}

TEST(ResolvePathTest, ResolvesAgainstAFolder) {
    const struct {
        const char* relative;
        const char* base;
        const char* resolved;
    } cases[] = {
        {"../c.txt", "/a/b/", "/a/c.txt"},
        {"C:/x", "/a/", "C:/x"},
        {"/abs/../p", "/a/", "/abs/../p"},
        {"../../x", "a/", "../x"},
        {"x", "/", "/x"},
        {"../x", "/", "/../x"},
        {"../x", "../a/", "../x"},
        {"../x", "../", "../../x"},
        {"./y/z", "C:/base", "C:/base/y/z"},
        {"x", "", "x"},
        {"a/../../x", "/p/q/", "/p/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvePath(c.relative, c.base), c.resolved) << c.relative << " against " << c.base;
}

} // namespace
