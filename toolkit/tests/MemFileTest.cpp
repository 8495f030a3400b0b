// Memory-mapped files: byte-order marks, limits and files that cannot map.

#include "toolkit/files/MemFile.h"
#include "toolkit/files/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <istream>
#include <string>

namespace vantorel::toolkit {
namespace {

// Maps small files written into a temporary folder and checks which bytes the view shows, which
// mark it reports and what is left when a file can't be mapped. googletest builds a new fixture
// for each test, so names can repeat between tests without clashing. The stream in write() is a
// temporary that closes at the end of its statement, so the bytes are on file before a MemFile
// opens the path. contents() copies by size, since the UTF-16 and UTF-32 data holds zero bytes.
class MemFileTest : public ::testing::Test {
protected:
    TempDir dir;
    String write(const char* name, const std::string& bytes) {
        String path = dir.path() + name;
        std::ofstream(path.c_str(), std::ios::binary) << bytes;
        return path;
    }
    static std::string contents(const MemFile& file) {
        return std::string(reinterpret_cast<const char*>(file.data()), file.size());
    }
};

TEST_F(MemFileTest, SkipsTheByteOrderMark) {
    // Texts with zero bytes need an explicit length, or they would end at the first zero. The
    // UTF-32 little-endian mark begins with the two bytes of the UTF-16 one, so that case fails if
    // the shorter mark is accepted first.
    const struct {
        const char* name;
        std::string bytes;
        ByteOrderMark mark;
        std::string data;
    } cases[] = {
        {"plain", "abc", kBomNone, "abc"},
        {"utf8", "\xEF\xBB\xBF" "abc", kBomUtf8, "abc"},
        {"utf8-only-mark", "\xEF\xBB\xBF", kBomUtf8, ""},
        {"utf16le", std::string("\xFF\xFE" "a\0", 4), kBomUtf16Le, std::string("a\0", 2)},
        {"utf16be", std::string("\xFE\xFF\0a", 4), kBomUtf16Be, std::string("\0a", 2)},
        {"utf32le", std::string("\xFF\xFE\0\0" "a\0\0\0", 8), kBomUtf32Le, std::string("a\0\0\0", 4)},
        {"utf32be", std::string("\0\0\xFE\xFF\0\0\0a", 8), kBomUtf32Be, std::string("\0\0\0a", 4)},
        {"one-byte", "\xEF", kBomNone, "\xEF"},
        {"half-mark", "\xEF\xBB", kBomNone, "\xEF\xBB"},
    };
    for (const auto& c : cases) {
        MemFile file(write(c.name, c.bytes));
        ASSERT_NE(file.data(), nullptr) << c.name;
        EXPECT_EQ(file.byteOrderMark(), c.mark) << c.name;
        EXPECT_EQ(contents(file), c.data) << c.name;
    }
}

TEST_F(MemFileTest, EmptyFileHasAnEmptyView) {
    MemFile file(write("empty", ""));
    EXPECT_NE(file.data(), nullptr);
    EXPECT_EQ(file.size(), 0u);
    std::string read;
    EXPECT_FALSE(std::getline(file.stream(), read));
}

TEST_F(MemFileTest, UnmappableFilesHaveNoData) {
    MemFile missing(dir.path() + "missing");
    EXPECT_EQ(missing.data(), nullptr);
    EXPECT_EQ(missing.size(), 0u);
    MemFile folder(dir.path());
    EXPECT_EQ(folder.data(), nullptr);

    String path = write("big", "0123456789");
    MemFile tooBig(path, 9);
    EXPECT_EQ(tooBig.data(), nullptr);
    EXPECT_EQ(tooBig.size(), 10u) << "the size is still recorded";
    MemFile atLimit(path, 10);
    EXPECT_EQ(contents(atLimit), "0123456789");
}

TEST_F(MemFileTest, StreamReadsAndSeeksTheData) {
    MemFile file(write("lines", "\xEF\xBB\xBF" "first\nsecond\n"));
    std::istream& in = file.stream();
    EXPECT_EQ(&in, &file.stream());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "first");
    // Seven bytes back from the end is the start of "second\n".
    in.seekg(-7, std::ios::end);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "second");
    in.clear();
    // Position 0 is the first byte after the mark, not the first byte of the file.
    in.seekg(0);
    EXPECT_EQ(in.get(), 'f');

    MemFile missing(dir.path() + "missing");
    EXPECT_EQ(missing.stream().get(), std::char_traits<char>::eof());
}

} // namespace
} // namespace vantorel::toolkit
