// Splitting bytes into pieces, text files decoded into lines, and the byte
// cursors.

#include "toolkit/files/Splitter.h"
#include "toolkit/files/StringReader.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/files/TextFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vantorel::toolkit {
namespace {

// Encoding numbers as the TextFile constructor takes them, for the encoding tried first and for
// the fallback. They have to match the numbering of the library, or the cases below would decode
// as something else.
constexpr int32_t kUtf8 = 4;
constexpr int32_t kUtf16Le = 7;
constexpr int32_t kLatin1 = 17;
constexpr int32_t kAscii = 1;

// Copies each piece, since start points into text held elsewhere that may change later. The
// splitter is left at its end, so a second call without a new text would find nothing.
std::vector<std::string> pieces(Splitter& splitter) {
    std::vector<std::string> out;
    const char* start;
    unsigned length;
    while (splitter.next(start, length))
        out.emplace_back(start, length);
    return out;
}

std::vector<std::string> asVector(const StringVec& vec) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < vec.count(); ++i)
        out.push_back(vec[i].toStdString());
    return out;
}

using Strings = std::vector<std::string>;

TEST(SplitterTest, PiecesKeepTheirDelimiter) {
    const struct {
        // Pieces are what next returns, delimiter included; stripped is what toVec stores. With
        // '\n' a carriage return before it goes too, but "x\r" keeps its own because no newline
        // follows, and with ',' it is ordinary text.
        char delimiter;
        const char* text;
        Strings pieces;
        Strings stripped;
        // The number of pieces rather than of delimiters: "a\nb" holds one newline but counts 2,
        // because the unfinished last piece is included.
        unsigned count;
    } cases[] = {
        {'\n', "a\r\nb\r\n", {"a\r\n", "b\r\n"}, {"a", "b"}, 2},
        {'\n', "a\nb", {"a\n", "b"}, {"a", "b"}, 2},
        {'\n', "", {}, {}, 0},
        {'\n', "\n\n", {"\n", "\n"}, {"", ""}, 2},
        {'\n', "x\r", {"x\r"}, {"x\r"}, 1},
        {',', "a,,b,", {"a,", ",", "b,"}, {"a", "", "b"}, 3},
        {',', "a\r,b", {"a\r,", "b"}, {"a\r", "b"}, 2},
    };
    for (const auto& c : cases) {
        String text(c.text);
        Splitter splitter(c.delimiter, false, text);
        EXPECT_EQ(pieces(splitter), c.pieces) << c.text;
        StringVec vec;
        // An entry left from before must be gone after toVec, which replaces the contents.
        vec.add("stale");
        // pieces() has already run the splitter to its end; toVec and countDelimiters must still
        // cover the whole text.
        splitter.toVec(vec);
        EXPECT_EQ(asVector(vec), c.stripped) << c.text;
        EXPECT_EQ(splitter.countDelimiters(), c.count) << c.text;
    }
}

TEST(SplitterTest, StringPiecesAndStripping) {
    String text("αβ\r\nγ\n");
    Splitter splitter('\n', true, text);
    String piece;
    ASSERT_TRUE(splitter.next(piece));
    EXPECT_EQ(piece, "αβ\r\n");
    // Two Greek letters, the carriage return and the newline: 4 characters in 6 bytes.
    EXPECT_EQ(piece.length(), 4u);
    splitter.stripTrailingDelimiter(piece);
    EXPECT_EQ(piece, "αβ");
    ASSERT_TRUE(splitter.next(piece));
    EXPECT_EQ(piece, "γ\n");
    // At the end next also empties the piece, so no caller goes on working with the previous one.
    EXPECT_FALSE(splitter.next(piece));
    EXPECT_TRUE(piece.isEmpty());

    String noDelimiter("plain\r");
    splitter.stripTrailingDelimiter(noDelimiter);
    EXPECT_EQ(noDelimiter, "plain\r");

    // forEach walks from the start whatever the position, and can stop.
    Strings seen;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches its
    // output through the void pointer. Returning true asks for the next piece; forEach itself
    // returns true when no callback stopped it.
    EXPECT_TRUE(splitter.forEach([](void* out, const char* start, unsigned n) {
        static_cast<Strings*>(out)->emplace_back(start, n);
        return true;
    }, &seen));
    EXPECT_EQ(seen, (Strings{"αβ\r\n", "γ\n"}));
    EXPECT_FALSE(splitter.forEach([](void*, const char*, unsigned) { return false; }, nullptr));

    // A private copy outlives the caller's bytes; setText starts again.
    std::string transient = "one;two";
    splitter.setText(true, transient.data(), unsigned(transient.size()));
    // Overwrites the source after setText. A splitter that still pointed to it would return the
    // X's.
    transient.assign("XXXXXXX");
    Splitter semi(';', false, "");
    std::string kept = "one;two";
    semi.setText(true, kept.data(), unsigned(kept.size()));
    kept.assign("XXXXXXX");
    EXPECT_EQ(pieces(semi), (Strings{"one;", "two"}));
    // This splitter still divides at newlines, so the semicolon does not split the new text and
    // one piece comes back.
    EXPECT_EQ(pieces(splitter), (Strings{"one;two"}));
}

TEST(SplitterTest, InvalidUtf8IsReplacedInStringPieces) {
    Splitter splitter('\n', true, String("ok\n"));
    const char bad[] = "a\xFF\n";
    splitter.setText(true, bad, 3);
    String piece;
    ASSERT_TRUE(splitter.next(piece));
    // The invalid FF becomes one character, so the piece has 3, and the newline behind it is still
    // found as the delimiter.
    EXPECT_EQ(piece.length(), 3u);
    EXPECT_EQ(piece.charAt(0), uint32_t('a'));
    EXPECT_EQ(piece.charAt(2), uint32_t('\n'));
}

class TextFileTest : public ::testing::Test {
protected:
    TempDir dir;
    String write(const char* name, const std::string& bytes) {
        // The name is added directly to the path, so dir.path() has to end in a separator for the
        // file to land inside the directory.
        String path = dir.path() + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path.c_str(), std::ios::binary) << bytes;
        return path;
    }
    static Strings lines(const TextFile& file) {
        Strings out;
        for (String* line : file.lines())
            out.push_back(line->toStdString());
        return out;
    }
};

TEST_F(TextFileTest, DecodesInTheEncodingOrTheFallback) {
    const struct {
        const char* name;
        std::string bytes;
        int32_t encoding;
        int32_t fallback;
        bool valid;
        Strings lines;
    } cases[] = {
        {"utf8", "caf\xC3\xA9\r\nline 2\n\nlast", kUtf8, kUtf8, true, {"café", "line 2", "", "last"}},
        {"latin1", "caf\xE9\nna\xEFve\n", kUtf8, kLatin1, true, {"café", "naïve"}},
        {"neither", "caf\xE9\n", kUtf8, kAscii, false, {}},
        {"marked", "\xEF\xBB\xBF" "x\ny\n", kUtf8, kUtf8, true, {"x", "y"}},
        {"utf16", std::string("a\0\n\0\xE9\0", 6), kUtf16Le, kUtf8, true, {"a", "é"}},
        {"empty", "", kUtf8, kUtf8, true, {}},
    };
    for (const auto& c : cases) {
        // The "latin1" bytes fail as UTF-8, since E9 is followed by no continuation byte, and the
        // fallback decodes them. In "neither" the ASCII fallback fails on E9 as well, which leaves
        // the file invalid and without lines. An empty file is valid.
        TextFile file(write(c.name, c.bytes), 0xFFFFFFFFu, c.encoding, c.fallback);
        EXPECT_EQ(file.isValid(), c.valid) << c.name;
        EXPECT_EQ(lines(file), c.lines) << c.name;
    }
    TextFile missing(dir.path() + "missing", 0xFFFFFFFFu, kUtf8, kUtf8);
    EXPECT_FALSE(missing.isValid());
    // Ten bytes against a limit of 5: the file is rejected, not read in part.
    TextFile tooLarge(write("large", "0123456789"), 5, kUtf8, kUtf8);
    EXPECT_FALSE(tooLarge.isValid());
}

TEST_F(TextFileTest, TextIsTheConversionOrTheJoinedLines) {
    TextFile file(write("t", "caf\xE9\r\nb"), 0xFFFFFFFFu, kUtf8, kLatin1);
    // The converted text keeps the file's own line ends, here CR LF, although lines() returns them
    // stripped.
    EXPECT_EQ(file.text(), "café\r\nb");

    TextFile empty(write("e", ""), 0xFFFFFFFFu, kUtf8, kUtf8);
    EXPECT_EQ(empty.text(), "");
    empty.lines().append(newStringCell("one"));
    empty.lines().append(newStringCell("two"));
    // No converted text exists for the empty file, so text() is built from the lines, with a line
    // end after the last one too.
    EXPECT_EQ(empty.text(), "one\ntwo\n");
    // The setting applies when the lines are joined, so it changes the next text() without
    // touching the lines.
    empty.setCrlf(true);
    EXPECT_EQ(empty.text(), "one\r\ntwo\r\n");
}

TEST(StringReaderTest, ReadsBytesToTheEnd) {
    StringReader reader(String("é<a/>"));
    EXPECT_EQ(reader.length(), 6u);
    // peek leaves the position alone, so get returns the same byte next. Bytes come back as 0 to
    // 255, which keeps C3 apart from the -1 that marks the end.
    EXPECT_EQ(reader.peek(), 0xC3);
    EXPECT_EQ(reader.get(), 0xC3);
    EXPECT_EQ(reader.get(), 0xA9);
    // read adds no terminator; the zeros set here end the text for the string comparison below.
    char buffer[8] = {};
    // Two of the 6 bytes are already taken, so a request for 8 delivers the remaining 4 and
    // returns that number.
    EXPECT_EQ(reader.read(buffer, 8), 4u);
    EXPECT_STREQ(buffer, "<a/>");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(reader.peek(), -1);
    EXPECT_EQ(reader.read(buffer, 8), 0u);
}

TEST(ByteBufferTest, KeepsItsStringAndFreesOwnedBlocks) {
    // The String is a temporary that ends with this statement, so the buffer must hold on to the
    // text itself for data() to stay valid.
    ByteBuffer fromText(String("abc"));
    EXPECT_EQ(fromText.length(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromText.data()), 3), "abc");
    // An owned block is freed by the destructor (a leak checker sees it).
    ByteBuffer owned(new unsigned char[4]{1, 2, 3, 4}, 4, true);
    EXPECT_EQ(owned.data()[3], 4);
    static const unsigned char borrowed[] = {9};
    // With false the buffer only refers to the block. The array is static, so a delete[] in the
    // destructor would be an error.
    ByteBuffer view(borrowed, 1, false);
    EXPECT_EQ(view.data(), borrowed);
}

} // namespace
} // namespace vantorel::toolkit
