/*
 * Pins down how String stores, counts and edits UTF-8 text. Two measures run through the checks:
 * byteLength includes the terminating NUL, while length and the positions given to find, substring
 * or charAt are in characters. Strings share a reference-counted representation, so the tests
 * compare representation() to see whether a call shared or detached it, and keep a copy alive to
 * show that a write did not reach it. Python supplies reference bytes for the encoding and hash
 * tests, and the routing helpers fit the block counts to the build.
 */
#include "toolkit/String.h"
#include "toolkit/SmallBlockAllocator.h"
#include "toolkit/tests/SmallBlockRouting.h"

#include "testsupport/CommaLocale.h"
#include "PythonOracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace vantorel::toolkit;
using oracle::hexOf;
using oracle::pythonBytesList;

namespace {

// The result ends in the String's own NUL, so expected values must count it: "a\xFF" is compared
// as 3 bytes. This also exposes bytes behind an inner NUL, which a comparison with a C string
// would miss.
std::string bytesOf(const String& s) { return std::string(s.c_str(), s.byteLength()); }

// Six bytes but five characters, since the é takes two; any mix-up of byte and character positions
// shows from index 2 on.
const char* const kHello = "h\xC3\xA9llo"; // "héllo"

} // namespace

TEST(String, EmptyStringsShareOneRepresentation) {
    const String a;
    const String b("");
    const String c(static_cast<const char*>(nullptr));
    // A requested room of 16 still yields the shared empty representation, while the 15 used
    // further down gets one of its own.
    const String d(16u);
    const String e(std::string(""));
    EXPECT_EQ(a.representation(), b.representation());
    EXPECT_EQ(a.representation(), c.representation());
    EXPECT_EQ(a.representation(), d.representation());
    EXPECT_EQ(a.representation(), e.representation());
    // A substring that starts at the very end also falls back to the shared representation instead
    // of building an empty one.
    EXPECT_EQ(a.representation(), String("abc").substring(3).representation());
    EXPECT_EQ(a.byteLength(), 1u);
    EXPECT_EQ(a.length(), 0u);
    EXPECT_TRUE(a.isEmpty());

    const String other(15u);
    EXPECT_NE(other.representation(), a.representation());
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(other.representation()->capacity(), 15u);

    // clear leaves an unshared representation and the copy intact.
    String text("abc");
    // The copy raises the reference count to 2, so clear cannot empty the text in place. It has to
    // move to a representation of its own, which the count of 1 below confirms.
    const String copy(text);
    text.clear();
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.representation()->refCount(), 1u);
    EXPECT_NE(text.representation(), a.representation());
    EXPECT_EQ(copy, "abc");
    String empty;
    // Clearing a String that is already empty still detaches it from the shared representation, so
    // a later write through it cannot touch what other empty Strings hold.
    empty.clear();
    EXPECT_NE(empty.representation(), a.representation());
    EXPECT_EQ(a.representation()->byteLength(), 1); // the shared one was not written
}

TEST(String, RepresentationsComeFromTheSmallBlockAllocator) {
    SharedHeader* header = Foundation::instance().header();
    // The counts below are taken relative to this one, because the absolute number depends on
    // whatever else holds arena blocks at the time.
    const uint32_t before = header->outstanding.load();
    {
        String s("abc");
        EXPECT_EQ(header->outstanding.load(), before + arenaBlocksFor(1));
        expectHeapBlockInPlainBuild(s.representation(), sizeof(*s.representation()));
        String t(s); // shared, no new block
        EXPECT_EQ(header->outstanding.load(), before + arenaBlocksFor(1));
        // s still holds the old block, so the append needs a second one; this is where the count
        // moves from 1 to 2 in an arena build.
        t += "d"; // detached
        EXPECT_EQ(header->outstanding.load(), before + arenaBlocksFor(2));
        expectHeapBlockInPlainBuild(t.representation(), sizeof(*t.representation()));
    }
    // Both Strings ended with the scope above, so the blocks they took must have been handed back.
    EXPECT_EQ(header->outstanding.load(), before);
}

TEST(String, CharacterIndexingOnMixedText) {
    const String s(kHello);
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(s.byteLength(), 7u);
    // charCount includes the terminator: 5 characters and the NUL make 6, and length is that
    // number less one.
    EXPECT_EQ(s.representation()->charCount(), 6);
    EXPECT_FALSE(s.isAscii());
    EXPECT_EQ(s.substring(1, 2), "\xC3\xA9l");
    // A count that reaches past the end is cut down to what is there; the range constructor tested
    // below gives an empty string instead.
    EXPECT_EQ(s.substring(4, 10), "o");
    EXPECT_TRUE(s.substring(5, String::npos).isEmpty());
    EXPECT_EQ(s.substring(0), s);
    // Asking for the whole text copies nothing and shares the representation.
    EXPECT_EQ(s.substring(0).representation(), s.representation());
    EXPECT_EQ(s.find('l'), 2);
    EXPECT_EQ(s.find('l', 3), 3);
    EXPECT_EQ(s.find(0xE9u), 1);
    EXPECT_EQ(s.find(String("lo")), 3);
    EXPECT_EQ(s.rfind('l'), 3);
    EXPECT_EQ(s.rfind(0xE9u), 1);
    EXPECT_EQ(s.charAt(1), 0xE9u);
    EXPECT_EQ(s.charAt(4), uint32_t('o'));

    // The ASCII fast path: byte offsets are character indices.
    const String ascii("hello");
    EXPECT_TRUE(ascii.isAscii());
    EXPECT_EQ(ascii.find('l'), 2);
    // A code point above 0x7F cannot occur in ASCII text, and its low byte must not be matched
    // either.
    EXPECT_EQ(ascii.find(0xE9u), -1);
    EXPECT_EQ(ascii.substring(1, 3), "ell");
    EXPECT_EQ(ascii.find(String("lo"), 4), -1);
}

// Positions run over the characters and the terminator, here 0 to 6, and start + count may not
// exceed 6. So {0, 6} is the full text, while {0, 7} and {6, 1} both end at 7 and give an empty
// string.
TEST(String, RangeConstructorRejectsRangesOutsideTheString) {
    const String s(kHello);
    struct Case {
        unsigned start, count;
        const char* expected;
    } cases[] = {
        {1, 2, "\xC3\xA9l"}, {0, 5, kHello}, {0, 6, kHello}, // the terminator may be included
        {0, 7, ""},          {6, 1, ""},     {2, 0, ""},     {5, 1, ""},
    };
    for (const Case& c : cases) {
        const String range(s, c.start, c.count);
        EXPECT_EQ(range, c.expected) << c.start << "," << c.count;
        // When the range takes in the terminator, no second one may be added: {0, 6} must come out
        // as 7 bytes, not 8.
        EXPECT_EQ(range.byteLength(), std::strlen(c.expected) + 1);
    }
}

TEST(String, FindAndRfindCountCharacters) {
    // "aé€😀aé€😀": characters of 1, 2, 3 and 4 bytes.
    const String s("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Each half is 4 characters in 10 bytes, so the second half starts at character 4 but byte 10.
    EXPECT_EQ(s.length(), 8u);
    EXPECT_EQ(s.find("\xE2\x82\xAC"), 2);
    // The start is a character index as well: the search skips the € at 2 and finds the one at 6.
    // Taken as a byte offset, 3 would hit the first € again.
    EXPECT_EQ(s.find("\xE2\x82\xAC", 3), 6);
    EXPECT_EQ(s.find("\xE2\x82\xAC", 7), -1);
    EXPECT_EQ(s.find(0x1F600u, 4), 7);
    EXPECT_EQ(s.find(0xD800u), -1); // no valid code point
    EXPECT_EQ(s.find("x"), -1);
    EXPECT_EQ(s.find("a", 9), -1);
    EXPECT_EQ(s.rfind("a\xC3\xA9"), 4);
    // The second argument is the last position where a match may begin. The match at 4 lies beyond
    // 3, so the one at 0 is returned.
    EXPECT_EQ(s.rfind("a\xC3\xA9", 3), 0);
    EXPECT_EQ(s.rfind(0x1F600u), 7);
    EXPECT_EQ(s.rfind('z'), -1);

    const String abab("abab");
    EXPECT_EQ(abab.rfind(String("ab"), 2), 2);
    EXPECT_EQ(abab.rfind(String("ab"), 1), 0);
    EXPECT_EQ(abab.rfind(String("abc")), -1);
    // A text longer than the searched string must be turned down before any start position is
    // worked out from the difference in length.
    EXPECT_EQ(abab.rfind(String("abababab")), -1);
}

TEST(String, CopyOnWriteDetachesOnlyTheWriter) {
    String original("abc");
    String copy(original);
    EXPECT_EQ(copy.representation(), original.representation());
    EXPECT_EQ(original.representation()->refCount(), 2u);

    copy += 'd';
    EXPECT_NE(copy.representation(), original.representation());
    EXPECT_EQ(original, "abc");
    EXPECT_EQ(copy, "abcd");

    String other(original);
    // The new character comes first and the one to be replaced second: every 'b' becomes 'X'.
    other.replaceChar('X', 'b');
    EXPECT_EQ(other, "aXc");
    EXPECT_EQ(original, "abc");
    String untouched(original);
    untouched.replaceChar('X', 'q'); // no such byte: stays shared
    EXPECT_EQ(untouched.representation(), original.representation());

    String truncated(original);
    // The return value tells whether anything was cut off, so repeating the same call below gives
    // false.
    EXPECT_TRUE(truncated.truncate(1));
    EXPECT_EQ(truncated, "a");
    EXPECT_EQ(original, "abc");
    EXPECT_FALSE(truncated.truncate(1));

    // Appending a string to itself.
    String twice("xy");
    // Source and target are the same buffer here, so growing or overwriting it must not lose the
    // bytes still to be copied.
    twice += twice;
    EXPECT_EQ(twice, "xyxy");
    // The count is in characters and refers to the text before the call: "xyxy" plus its first 3
    // gives "xyxyxyx".
    twice.append(twice, 3);
    EXPECT_EQ(twice, "xyxyxyx");
}

// Characters appended one at a time to a counted string: the count follows,
// and a copy taken before keeps its own text.
TEST(String, AppendingCharactersKeepsTheCountAndCopiesApart) {
    String s("Zü");
    // Asking for the length here has the count taken before the appends, which then have to carry
    // it along.
    EXPECT_EQ(s.length(), 2u);
    const String copy(s);
    for (char c : std::string("rich"))
        s += c;
    EXPECT_EQ(copy, "Zü");
    EXPECT_EQ(s, "Zürich");
    EXPECT_EQ(s.length(), 6u);
    EXPECT_EQ(s.charAt(5), uint32_t('h'));
    s += '\0'; // a NUL brings its own terminator: nothing changes
    EXPECT_EQ(s.length(), 6u);
    // The two bytes of é arrive in separate calls. After the first the text ends in an unfinished
    // sequence, and the second must make it count as one character.
    s += '\xC3';
    s += '\xA9';
    EXPECT_EQ(s.length(), 7u);
    EXPECT_EQ(s.charAt(6), 0xE9u);
}

// Texts appended into the room left: the count and indexing follow, copies
// stay apart, and a string may append a part of its own text.
TEST(String, AppendingTextInPlaceKeepsTheCountAndCopiesApart) {
    // Starts empty with room for 64 bytes, so the short appends that follow fit without a larger
    // block.
    String s(64u);
    s += "Zü";
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s.charAt(1), 0xFCu);
    const String copy(s);
    s += "rich ";
    EXPECT_EQ(copy, "Zü");
    EXPECT_EQ(s.length(), 7u);
    EXPECT_EQ(s.charAt(2), uint32_t('r'));
    // Offset 3 skips Z and the two bytes of ü, so the source is "rich ". The append writes over
    // the NUL that ends this source; a copy that ran until it met the NUL would lose its end mark.
    s += s.c_str() + 3; // its own tail
    EXPECT_EQ(s, "Zürich rich ");
    EXPECT_EQ(s.length(), 12u);
    EXPECT_EQ(s.charAt(11), uint32_t(' '));
    s += "\xE2\x82"; // the count stops at the unfinished sequence...
    // There are 12 whole characters, but length takes one off the count for the terminator. The
    // count stopped before reaching it, so 12 - 1 = 11 is reported.
    EXPECT_EQ(s.length(), 11u);
    s += "\xAC!"; // ...and resumes once it is complete
    EXPECT_EQ(s.length(), 14u);
    EXPECT_EQ(s.charAt(12), 0x20ACu);
    // "Zürich rich " is 13 bytes, € adds 3, '!' 1 and the terminator 1, which makes 18.
    EXPECT_EQ(s.byteLength(), 18u);
    s += "";
    EXPECT_EQ(s.byteLength(), 18u);
    // Past the room: the text grows as before.
    const std::string longText(100, 'q');
    s += longText.c_str();
    EXPECT_EQ(s.length(), 114u);
    EXPECT_EQ(s.charAt(113), uint32_t('q'));
}

TEST(String, AppendingAndConcatenation) {
    String s;
    s += 'a';
    s += "bc";
    s += String("d");
    s += L"\u00e9";
    s += u"\u20ac";
    s += L'\u00e9';
    s += char16_t(0xD800); // a lone surrogate unit
    // The highest code point is 0x10FFFF, so this value becomes '?', as the lone surrogate before
    // it does.
    s += wchar_t(0x110000);
    s.appendFill(2, '-');
    // For a plain char pointer the limit is in bytes, giving "xy"; for the String on the next line
    // it is in characters, so 2 brings the three bytes of "hé".
    s.append("xyz", 2);
    s.append(String(kHello), 2);
    s.appendAll(String("!"));
    s.appendCounted("ignored", 7, 0);
    EXPECT_EQ(s, "abcd\xC3\xA9\xE2\x82\xAC\xC3\xA9?" "?--xyh\xC3\xA9!");
    EXPECT_EQ(s.length(), 16u);

    // A character appended a byte at a time; bytes that bring their own
    // terminator end the string there.
    String built("x");
    built += '\xE2';
    EXPECT_EQ(built.length(), 0u); // the count stops at the unfinished sequence
    built += '\x82';
    built += '\xAC';
    EXPECT_EQ(built.length(), 2u);
    EXPECT_EQ(built.charAt(1), 0x20ACu);
    built.append("y\0", 2);
    // Five bytes of text and one terminator: the NUL handed in with "y" became the end of the
    // string and was not followed by another.
    EXPECT_EQ(bytesOf(built), std::string("x\xE2\x82\xAC" "y", 6));

    String unchanged("k");
    // A count above the other's length is refused as a whole; it is not cut down to the three
    // characters available.
    unchanged.append(String("abc"), 5); // beyond the other's characters
    unchanged.append(nullptr, 3);
    unchanged += static_cast<const char*>(nullptr);
    EXPECT_EQ(unchanged, "k");

    EXPECT_EQ(String("a") + String("b"), "ab");
    EXPECT_EQ(String("a") + "b", "ab");
    EXPECT_EQ("a" + String("b"), "ab");
    EXPECT_EQ(String("a") + 'b', "ab");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    EXPECT_EQ(L"\u00e9" + String("b"), "\xC3\xA9" "b");
    EXPECT_EQ(String("a") + u"\u00e9", "a\xC3\xA9");
}

TEST(String, ValidatingAssignmentAndRawCopies) {
    String s;
    // The return value counts replacements, not bytes: the run FF FE becomes a single '?', so 1 is
    // returned and the text has 3 characters.
    EXPECT_EQ(s.assign("\x61\xFF\xFE\x62", 4), 1u);
    EXPECT_EQ(s, "a?b");
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.assign(static_cast<const void*>("a\xFF"), 2, false), 1u);
    EXPECT_EQ(s, "a?");
    // With true as the last argument the bytes are taken over unchecked: nothing is replaced, and
    // the invalid FF stays in the text.
    EXPECT_EQ(s.assign(static_cast<const void*>("a\xFF"), 2, true), 0u);
    EXPECT_EQ(bytesOf(s), std::string("a\xFF", 3));
    EXPECT_EQ(s.representation()->charCount(), 1); // unvalidated: the count stops short

    String t;
    t.assign(String(kHello), 2);
    EXPECT_EQ(t, "h\xC3\xA9");
    // héllo has 6 positions with its terminator, so 7 is out of range and leaves the target empty,
    // as in the range constructor.
    t.assign(String(kHello), 7);
    EXPECT_TRUE(t.isEmpty());
}

// Raw copies of the length a String holds, as a readout line is written
// over on every cursor move: the count is taken anew, a copy sharing the
// old text keeps it, the String's own bytes and bytes that end in a NUL
// still assign as they did.
TEST(String, RawCopiesOfTheSameLength) {
    String s("47\xC2\xB0 12.345' N");
    EXPECT_EQ(s.length(), 13u);
    // Old and new text both take 14 bytes, but the degree sign made the old one 13 characters. A
    // count kept because the size is unchanged would be wrong here.
    s.assignBytes("47 12.345678 N", 14);
    EXPECT_EQ(s, "47 12.345678 N");
    EXPECT_EQ(s.length(), 14u);
    EXPECT_EQ(s.charAt(13), uint32_t('N'));
    s.assignBytes("\xC3\xA9t\xC3\xA9 12.345 S", 14);
    EXPECT_EQ(s.length(), 12u);
    EXPECT_EQ(s.charAt(2), 0xE9u);

    const String copy(s);
    // The first call finds its text shared with the copy and must leave it alone; the second finds
    // an unshared text of the same 13 bytes.
    s.assignBytes("15 00.00000 E", 13);
    s.assignBytes("15 00.00001 E", 13);
    EXPECT_EQ(copy, "\xC3\xA9t\xC3\xA9 12.345 S");
    EXPECT_EQ(s, "15 00.00001 E");

    s.assignBytes(s.c_str(), 13); // its own bytes
    EXPECT_EQ(s, "15 00.00001 E");
    // The NUL sits at byte 11 and the last byte is 'E', so all 13 bytes are kept and a terminator
    // is added, making 14. In the call after this the NUL comes last and serves as the terminator
    // itself.
    s.assignBytes("15 00.00001\0E", 13); // a NUL inside
    EXPECT_EQ(bytesOf(s), std::string("15 00.00001\0E", 14));
    s.assignBytes("abcdefghijkl\0", 13); // brings its terminator
    EXPECT_EQ(s, "abcdefghijkl");
    EXPECT_EQ(s.byteLength(), 13u);
}

TEST(String, Utf16AndUtf32Routes) {
    const auto fixtures = pythonBytesList({
        "\"A\\U0001F600\".encode(\"utf-8\")",
        "\"\\ud83d\\ude00\".encode(\"utf-8\", \"surrogatepass\")",
        "codecs.BOM_UTF16_BE + \"A\\u00e9\\U0001F600\\0\".encode(\"utf-16-be\")",
    });
    // Decoding a byte buffer by its mark pairs surrogates.
    String decoded;
    // FF FE marks little-endian UTF-16. The units are 0041, D83D and DE00, and the last two join
    // to U+1F600; the return value of 0 says nothing was replaced.
    EXPECT_EQ(decoded.assignUnicodeBytes("\xFF\xFE\x41\x00\x3D\xD8\x00\xDE", 8), 0u);
    EXPECT_EQ(decoded.toStdString(), fixtures[0]);
    EXPECT_EQ(decoded.length(), 2u);
    // D800 needs a low surrogate after it but meets 0042. Both units are used up by one '?', which
    // is why the B is missing from the result.
    EXPECT_EQ(decoded.assignUnicodeBytes("\xFF\xFE\x41\x00\x00\xD8\x42\x00\x43\x00", 10), 1u);
    EXPECT_EQ(decoded, "A?C");

    // UTF-16 text takes each unit on its own.
    const char16_t units[] = {0xD83D, 0xDE00, 0};
    // The halves of the pair are encoded separately, three bytes each, as Python does under
    // surrogatepass. A pair in a char16_t text therefore does not become the four-byte character.
    EXPECT_EQ(String(units).toStdString(), fixtures[1]);
    EXPECT_EQ(String(std::u16string(u"a\u00e9")), "a\xC3\xA9");

    // UTF-32 wide text: one unit, one code point; invalid ones become '?'.
    const wchar_t wide[] = {L'A', 0x1F600, 0xD800, 0x110000, 0};
    const String fromWide(wide);
    EXPECT_EQ(fromWide.toStdString(), fixtures[0] + "??");
    EXPECT_EQ(fromWide.length(), 4u);
    // The caller owns the array and must release it with delete[], hence the unique_ptr of an
    // array type.
    std::unique_ptr<wchar_t[]> back(fromWide.toWideArray());
    EXPECT_EQ(std::wstring(back.get()), std::wstring(L"A\U0001F600??"));
    EXPECT_EQ(String(std::wstring(L"x\u00e9")), "x\xC3\xA9");
    String assigned;
    assigned = L"\u20ac";
    EXPECT_EQ(assigned, "\xE2\x82\xAC");
    assigned = u"\u00e9";
    EXPECT_EQ(assigned, "\xC3\xA9");

    // UTF-16 out: code points above 0xFFFF as pairs.
    std::unique_ptr<char16_t[]> utf16(String(fixtures[0]).toUtf16Array());
    EXPECT_EQ(std::u16string(utf16.get()), std::u16string(u"A\U0001F600"));
    EXPECT_EQ(String(fixtures[0]).toUtf16String(), std::u16string(u"A\U0001F600"));

    // The PDF text-string form: UTF-16 big-endian with its mark.
    unsigned length = 0;
    std::unique_ptr<unsigned char[]> encoded(String("A\xC3\xA9\xF0\x9F\x98\x80").toEncodedBytes(kBomUtf16Be, true, length));
    // Mark, A, é, the surrogate pair and a two-byte terminator make 2 + 2 + 2 + 4 + 2 = 12 bytes;
    // length is in bytes, not units.
    EXPECT_EQ(hexOf(encoded.get(), length), hexOf(fixtures[2]));
}

TEST(String, WideStringReadsAsTheWideArray) {
    // Valid text, an invalid byte ('?'), and a NUL inside the bytes, where
    // the array's text ends.
    const String texts[] = {String(kHello), String("a\xFF\xF0\x9F\x98\x80"), String("ab\0cd", 5u), String()};
    const std::wstring expected[] = {L"h\u00e9llo", L"a?\U0001F600", L"ab", L""};
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::unique_ptr<wchar_t[]> array(texts[i].toWideArray());
        // The two conversions are compared with each other and then with a literal, so an error
        // common to both still fails.
        EXPECT_EQ(texts[i].toWideString(), std::wstring(array.get())) << i;
        EXPECT_EQ(texts[i].toWideString(), expected[i]) << i;
    }
}

TEST(String, WideComparisons) {
    // A null pointer equals the empty string and nothing else.
    EXPECT_TRUE(String().equalsWide(nullptr));
    EXPECT_FALSE(String("a").equalsWide(nullptr));
    EXPECT_TRUE(String("a\xC3\xA9\xF0\x9F\x98\x80").equalsWide(L"a\u00e9\U0001F600"));
    // Text left over on either side means unequal, so the check is made in both directions.
    EXPECT_FALSE(String("a\xC3\xA9").equalsWide(L"a\u00e9x"));
    EXPECT_FALSE(String("a\xC3\xA9x").equalsWide(L"a\u00e9"));
    // In a comparison a surrogate pair does stand for one character, unlike in construction from
    // char16_t text.
    EXPECT_TRUE(String("a\xF0\x9F\x98\x80").equalsUtf16(u"a\U0001F600"));
    EXPECT_TRUE(String().equalsUtf16(nullptr));
}

TEST(String, UnquoteResolvesEscapes) {
    struct Case {
        std::string input;
        // The value unquote returns: false when there was neither a matching pair of outer quotes
        // nor an escape, in which case the text stays as it was.
        bool changed;
        std::string expected;
    } cases[] = {
        {"\"a\\tb\"", true, "a\tb"},
        {"''", true, ""},
        {"\"\"", true, ""},
        {"'abc'", true, "abc"},
        {"abc", false, "abc"},
        {"", false, ""},
        {"\"", false, "\""},
        {"'abc\"", false, "'abc\""},
        {"a\\x41", true, "aA"},
        {"\\u00e9", true, "\xC3\xA9"},
        {"\\U0001F600", true, "?0001F600"},          // no such escape
        {"\\u0001F600", true, "\xF0\x9F\x98\x80"},   // eight digits
        {"\\u00e9zz", true, "\xC3\xA9zz"},           // four digits then text
        {"\\u00e", true, "?00e"},                    // too few digits
        {"\\uD800", true, "?"},                      // no valid code point
        {"\\u0011FFFF", true, "?"},
        {"\\101\\60\\0609", true, "A009"},           // octal: 3 digits when the first is 0-3
        {"\\501", true, "(1"},                       // first digit 4-7: two digits
        {"\\351", true, "\xC3\xA9"},                 // written as the code point 0xE9
        {"\\x", true, "?"},
        {"\\xZ", true, "?Z"},
        {"\\x4142", true, "A42"},
        {"\\xe9", true, "\xC3\xA9"},
        {"\\q\\\xC3\xA9x", true, "??x"},             // unknown escapes, one of them multi-byte
        {"\\\"\\'\\?\\\\", true, "\"'?\\"},
        {"\\a\\b\\f\\n\\r\\v", true, "\a\b\f\n\r\v"},
        {"abc\\", true, "abc"},                      // trailing backslash dropped
        {"'a\\'", true, "a"},
    };
    // Outer quotes go first, without regard to a backslash before the closing one: 'a\' leaves a\,
    // and the backslash now at the end is dropped, giving "a".
    for (const Case& c : cases) {
        String s(c.input);
        EXPECT_EQ(s.unquote(), c.changed) << c.input;
        EXPECT_EQ(s.toStdString(), c.expected) << c.input;
    }
}

TEST(String, HashIsDjb2) {
    // The é checks that bytes above 0x7F are added as unsigned values, and the 300 letters make
    // the sum wrap around 32 bits many times.
    const std::vector<std::string> texts = {"", "abc", "h\xC3\xA9llo", std::string(300, 'z')};
    // Python's own arithmetic as the reference.
    std::vector<std::string> expressions;
    for (const std::string& text : texts)
        expressions.push_back("__import__(\"functools\").reduce(lambda h, b: (h * 33 + b) & 0xFFFFFFFF, bytes.fromhex(\"" +
                              hexOf(text) + "\"), 5381).to_bytes(4, \"big\")");
    const auto expected = pythonBytesList(expressions);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& e = expected[i];
        ASSERT_EQ(e.size(), 4u);
        // The oracle sends the value as four big-endian bytes. Going through uint8_t keeps a byte
        // of 0x80 or more from being sign-extended and spoiling the higher bits.
        const uint32_t value = uint32_t(uint8_t(e[0])) << 24 | uint32_t(uint8_t(e[1])) << 16 |
                               uint32_t(uint8_t(e[2])) << 8 | uint8_t(e[3]);
        EXPECT_EQ(String(texts[i]).hash(), value) << texts[i];
    }
    // Traced from the start value 5381: times 33 plus 97 is 177670, then 5863208 with 98, then
    // 193485963 with 99.
    EXPECT_EQ(String("abc").hash(), 193485963u);
    EXPECT_EQ(std::hash<String>()(String("abc")), 193485963u);
}

TEST(String, ComparisonsAndContainers) {
    EXPECT_EQ(String("a").compare(String("b")), -1);
    EXPECT_EQ(String("b").compare(String("a")), 1);
    EXPECT_EQ(String("\xC3\xA9").compare(String("z")), 1); // unsigned bytes
    EXPECT_EQ(String("ab").compare(String("ab")), 0);
    EXPECT_TRUE(String("ab").lessThan(String("abc")));
    EXPECT_FALSE(String("abc").lessThan(String("ab")));
    EXPECT_TRUE(String("Z") < String("a"));

    const String a("a"), b("b");
    // The arguments are compared in reverse, so a sort using this function runs in descending
    // order. compareStringsNoCase below keeps the usual direction.
    EXPECT_GT(compareStrings(&a, &b), 0); // the second compared with the first
    const String abc("abc"), abcUpper("ABC"), abd("ABD");
    EXPECT_EQ(compareStringsNoCase(&abcUpper, &abc), 0);
    EXPECT_EQ(compareStringsNoCase(&abc, &abd), 'c' - 'd');

    EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(String("x") == "x");
    EXPECT_TRUE("x" == String("x"));
    EXPECT_TRUE(String("x") != "xy");
    EXPECT_TRUE(String("x") != String("y"));
    EXPECT_FALSE(String("x") != String("x"));

    std::map<String, int> ordered{{"b", 2}, {"a", 1}, {"\xC3\xA9", 3}};
    EXPECT_EQ(ordered.begin()->first, "a");
    EXPECT_EQ(ordered.rbegin()->first, "\xC3\xA9");
    // Dropping the second "x" needs hash and equality to agree on separately built Strings.
    std::unordered_set<String> set{"x", "y", "x"};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(String("y")), 1u);
}

TEST(String, PrefixesAndSuffixes) {
    const String s("Hello.TXT");
    EXPECT_TRUE(s.startsWith("Hell"));
    EXPECT_FALSE(s.startsWith("hell"));
    EXPECT_TRUE(s.startsWith("hell", true));
    EXPECT_TRUE(s.startsWith(String("HELLO"), true));
    EXPECT_FALSE(s.startsWith(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(String("He").startsWith("Hello"));
    EXPECT_TRUE(s.endsWith(".TXT"));
    EXPECT_FALSE(s.endsWith(".txt"));
    EXPECT_TRUE(s.endsWith(String(".txt"), true));
    EXPECT_FALSE(s.endsWith(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(String("T").endsWith("TXT"));

    // Only ASCII letters fold; other bytes match only themselves.
    EXPECT_EQ(compareNoCase("Zürich", "zÜrich") != 0, true);
    // Unlike the ü and Ü above, which differ in their second byte, these texts differ only in the
    // case of ASCII letters.
    EXPECT_EQ(compareNoCase("HTTP://x", "http://X"), 0);
    EXPECT_LT(compareNoCase("abc", "ABD"), 0);
    EXPECT_GT(compareNoCase("abc", "AB"), 0);
    EXPECT_TRUE(startsWithNoCase("HTTPS://host", 12, "https://"));
    EXPECT_FALSE(startsWithNoCase("HTTP", 4, "https"));
    // The final S lies beyond the 4 bytes allowed, so it must not be read even though it would
    // match.
    EXPECT_FALSE(startsWithNoCase("HTTPS", 4, "https")); // only the first n bytes
}

TEST(String, CaseTrimAndEdits) {
    EXPECT_EQ(String("a\xC3\xA9").toUpper(), "A\xC3\xA9");
    EXPECT_EQ(String("MiXeD").toLower(), "mixed");
    const String lower("already lower \xC3\xA9");
    // With nothing to change the result shares the source's representation; the é must not count
    // as a change.
    EXPECT_EQ(lower.toLower().representation(), lower.representation());
    const String mixed("aBc");
    const String upper = mixed.toUpper();
    EXPECT_EQ(upper, "ABC");
    EXPECT_EQ(mixed, "aBc");

    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {{" \tx \r\n", "x"}, {"   ", ""}, {"x  ", "x"}, {"  x", "x"}, {"x", "x"}, {"", ""}, {"a b", "a b"}};
    for (const Case& c : cases) {
        String s(c.input);
        s.trim();
        EXPECT_EQ(s, c.expected) << c.input;
    }
    String clean("abc");
    const String shared(clean);
    clean.trim();
    // Trimming a text without outer blanks must not detach it from its copy.
    EXPECT_EQ(clean.representation(), shared.representation());
    String dirty(" abc ");
    const String keep(dirty);
    dirty.trim();
    EXPECT_EQ(keep, " abc ");

    EXPECT_EQ(String("12").insertChar(0, '-'), "-12");
    // Positions out of range are moved to the nearest end: -3 inserts at the front and 5 appends.
    EXPECT_EQ(String("12").insertChar(-3, '-'), "-12");
    EXPECT_EQ(String("12").insertChar(5, '-'), "12-");
    // Position 1 is a character index. As a byte offset it would split the first é.
    EXPECT_EQ(String("\xC3\xA9\xC3\xA9").insertChar(1, '-'), "\xC3\xA9-\xC3\xA9");

    EXPECT_EQ(String("a,b,,c").removeAll(','), "abc");
    EXPECT_EQ(String("a\xC3\xA9" "b\xC3\xA9").removeAll(String("\xC3\xA9")), "ab");
    // An empty search text would match everywhere, so it has to be treated as matching nothing.
    EXPECT_EQ(String("abc").removeAll(String("")), "abc");

    String h(kHello);
    EXPECT_TRUE(h.truncate(2));
    EXPECT_EQ(h, "h\xC3\xA9");
    EXPECT_EQ(h.length(), 2u);
}

TEST(String, NumbersIgnoreTheProcessLocale) {
    EXPECT_EQ(String::fromUnsigned(4294967295u), "4294967295");
    EXPECT_EQ(String::fromDouble(0.1), "0.1");
    EXPECT_EQ(String::fromDouble(1.0 / 3), "0.3333333333333333");
    long l = 0;
    double d = 0;
    // The leading blank is skipped and reading stops at the x; text behind the number is no
    // failure.
    EXPECT_TRUE(String(" -42x").toLong(l));
    EXPECT_EQ(l, -42);
    // The result is true although no number was read, so a caller cannot use it to tell "nonsense"
    // from "0".
    EXPECT_TRUE(String("nonsense").toDouble(d));
    EXPECT_EQ(d, 0.0);

    const vantorel::testing::CommaLocale comma;
    // If the comma locale could not be set, the checks below would pass without proving anything,
    // so the test stops here.
    ASSERT_TRUE(comma.active());
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5"); // the locale is in force
    // A conversion that followed the locale would stop at the point and give 2.
    EXPECT_TRUE(String("2.5").toDouble(d));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(String::fromDouble(2.5), "2.5");
    EXPECT_EQ(String::format("%.2f", 0.25), "0.25");
}

TEST(String, MovedFromStringIsEmptyAndUsable) {
    String a("abc");
    String b(std::move(a));
    EXPECT_EQ(b, "abc");
    EXPECT_TRUE(a.isEmpty()); // NOLINT(bugprone-use-after-move)
    // The moved-from String must still have a valid representation, or this append would have
    // nothing to start from.
    a += "x";
    EXPECT_EQ(a, "x");
    b = std::move(a);
    EXPECT_EQ(b, "x");
}
