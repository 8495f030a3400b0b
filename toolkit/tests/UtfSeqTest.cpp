#include "toolkit/UtfSeq.h"

#include "PythonOracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vantorel::toolkit;
using oracle::hexOf;
using oracle::pythonBytes;
using oracle::pythonBytesList;
using oracle::utf8Of;

namespace {

std::string contents(const Utf8Seq& seq) { return std::string(seq.bytes(), size_t(seq.byteLength())); }

// The mixed text of these tests: ASCII, two-, three- and four-byte sequences.
const char* const kMixed = "\"Aé€😀z\"";

} // namespace

TEST(Utf8Seq, ValidatingAssignmentCollapsesEachBadSpotToOneQuestionMark) {
    struct Case {
        std::string input;
        std::string expected;
        uint32_t replacements;
    } cases[] = {
        {"\x61\xFF\xFE\x62", "a?b", 1},         // bad lead followed by another bad lead
        {"\x61\xC3", "a?", 1},                  // truncated sequence at the end
        {"a\x80\x80" "b", "a?b", 1},            // stray continuation bytes
        {"\xFF" "a\xFF", "?a?", 2},             // two separate spots
        {"a\xC3(b", "a?(b", 1},                 // lead without its continuation
        {"\xC0\xAF", "?", 1},                   // overlong form
        {"\xE0\x80\x80", "?", 1},               // overlong three-byte form
        {"\xED\xA0\x80", "?", 1},               // encoded surrogate
        {"\xF4\x90\x80\x80", "?", 1},           // above U+10FFFF
        {"h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        Utf8Seq seq;
        EXPECT_EQ(seq.assignValidated(c.input.data(), uint32_t(c.input.size())), c.replacements) << hexOf(c.input);
        EXPECT_EQ(contents(seq), c.expected) << hexOf(c.input);
        // The repaired text is valid: its count covers every byte.
        seq.invalidateCount();
        const int32_t scanned = seq.charCount();
        Utf8Seq again;
        EXPECT_EQ(again.assignValidated(seq.bytes(), uint32_t(seq.byteLength())), 0u);
        EXPECT_EQ(again.charCount(), scanned);
    }
}

TEST(Utf8Seq, CountStopsAtFirstInvalidByteButWalksNeverStall) {
    Utf8Seq seq;
    seq.assignBytes("a\xFF" "b", 4);
    EXPECT_EQ(seq.charCount(), 1);
    EXPECT_FALSE(seq.isAscii());
    // Conversions still pass every byte.
    Utf16Seq units;
    units.assign(seq);
    EXPECT_EQ(units.unitCount(), 4);
    EXPECT_EQ(std::u16string(units.units(), 4), std::u16string(u"a?b", 4));
}

// The count goes a block of ASCII at a time and checks sequences inline;
// on random bytes it must stop where a walk by validLength stops. The bytes
// are mostly valid, so the walk gets far: ASCII runs that cross blocks,
// characters near the bounds of each length, and now and then a lead byte
// with bytes at the bounds of the ranges that may follow it, or any byte.
TEST(Utf8Seq, CountValidAgreesWithAWalkByValidLengthOnRandomBytes) {
    const unsigned char leads[] = {0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                   0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const unsigned char followers[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    const uint32_t bounds[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x3FFFF, 0x40000,
                               0xFFFFF, 0x100000, 0x10FFFF};
    std::mt19937 random(20261212);
    for (int round = 0; round < 50000; ++round) {
        std::vector<unsigned char> bytes;
        const size_t pieces = random() % 16;
        for (size_t i = 0; i < pieces; ++i) {
            const unsigned kind = random() % 8;
            if (kind < 3) {
                bytes.insert(bytes.end(), random() % 40, 'a');
            } else if (kind < 6) {
                uint32_t cp = kind == 3 ? random() % 0x110000 : bounds[random() % std::size(bounds)];
                if (!utf8::isValidCodePoint(cp))
                    cp = 0xFFFD;
                unsigned char encoded[4];
                bytes.insert(bytes.end(), encoded, encoded + utf8::encode(cp, encoded));
            } else if (kind == 6) {
                bytes.push_back(leads[random() % std::size(leads)]);
                for (unsigned n = random() % 4; n > 0; --n)
                    bytes.push_back(n % 2 ? followers[random() % std::size(followers)] : 0x80 | (random() % 0x40));
            } else {
                bytes.push_back(static_cast<unsigned char>(random()));
            }
        }
        const unsigned char* begin = bytes.data();
        const unsigned char* end = begin + bytes.size();
        uint32_t walked = 0;
        const unsigned char* p = begin;
        for (int n; p < end && (n = utf8::validLength(p, end)) > 0; p += n)
            ++walked;
        const unsigned char* stop = nullptr;
        ASSERT_EQ(utf8::countValid(begin, end, stop), walked) << hexOf(std::string(begin, end));
        ASSERT_EQ(stop, p) << hexOf(std::string(begin, end));
    }
}

TEST(Utf8Seq, CharAtWalksFromTheNearerEnd) {
    const std::string text = utf8Of("\"héllo😀€\"");
    Utf8Seq seq;
    seq.assignBytes(text.c_str(), uint32_t(text.size() + 1));
    const uint32_t expected[] = {'h', 0xE9, 'l', 'l', 'o', 0x1F600, 0x20AC, 0};
    ASSERT_EQ(seq.charCount(), 8);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(seq.charAt(i), expected[i]) << i;
    EXPECT_EQ(seq.bytePosition(5), 6u);
    EXPECT_EQ(seq.bytePosition(6), 10u); // backward walk
    EXPECT_EQ(seq.charIndexAt(10), 6u);
    EXPECT_EQ(seq.bytePosition(99), uint32_t(seq.byteLength()));
}

// Every index, in orders that use the remembered position forwards,
// backwards and from far away, against a decode from the start.
void expectIndexingAgreesWithDecode(const Utf8Seq& seq, const char* step) {
    std::unique_ptr<uint32_t[]> expected(seq.toCodePoints());
    const uint32_t n = uint32_t(seq.charCount());
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(seq.charAt(i), expected[i]) << step << " forward " << i;
    for (uint32_t i = n; i-- > 0;)
        ASSERT_EQ(seq.charAt(i), expected[i]) << step << " backward " << i;
    for (uint32_t i = 0; i < n; i += 3) {
        ASSERT_EQ(seq.charAt(n - 1 - i), expected[n - 1 - i]) << step << " from the end " << i;
        ASSERT_EQ(seq.charAt(i), expected[i]) << step << " from the start " << i;
    }
    EXPECT_EQ(seq.charAt(n), 0u) << step;
}

TEST(Utf8Seq, RememberedPositionStaysTrueThroughChanges) {
    const std::string piece = utf8Of(kMixed);
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += piece;
    Utf8Seq seq;
    seq.assignBytes(text.c_str(), uint32_t(text.size() + 1));
    expectIndexingAgreesWithDecode(seq, "assigned");
    seq.removeTerminator();
    seq.append(piece.data(), uint32_t(piece.size()));
    seq.terminate();
    expectIndexingAgreesWithDecode(seq, "appended");
    seq.charAt(20);
    seq.truncateBytes(seq.bytePosition(9));
    seq.terminate();
    EXPECT_EQ(seq.charCount(), 10);
    expectIndexingAgreesWithDecode(seq, "truncated");
    seq.charAt(9);
    seq.appendBeforeTerminator("\xC3\xA9", 2);
    EXPECT_EQ(seq.charCount(), 11);
    expectIndexingAgreesWithDecode(seq, "inserted before the terminator");
    seq.assignBytes("a\xFF" "b\xC3\xA9", 6);
    EXPECT_EQ(seq.charCount(), 1);
    expectIndexingAgreesWithDecode(seq, "invalid after the first character");
}

TEST(Utf8Seq, CountCompletesASequenceSplitAcrossAppends) {
    Utf8Seq seq;
    seq.append("a\xE2\x82", 3);
    EXPECT_EQ(seq.charCount(), 1);
    EXPECT_FALSE(seq.isValid());
    seq.append("\xAC" "b", 2);
    EXPECT_EQ(seq.charCount(), 3);
    EXPECT_TRUE(seq.isValid());
    EXPECT_EQ(seq.charAt(1), 0x20ACu);
    EXPECT_EQ(seq.charAt(2), uint32_t('b'));
    // A stray byte in the middle stops the count for good.
    seq.append("\x80" "c", 2);
    EXPECT_EQ(seq.charCount(), 3);
    seq.append("d", 1);
    EXPECT_EQ(seq.charCount(), 3);
}

TEST(Utf8Seq, CopyKeepsCapacityAndReserveRefusesToLoseData) {
    Utf8Seq seq(4);
    seq.assignBytes("abcdefghij", 11);
    EXPECT_EQ(seq.capacity(), 16u); // doubled from 4
    Utf8Seq copy(seq);
    EXPECT_EQ(copy.capacity(), 16u);
    EXPECT_EQ(copy.initialCapacity(), 16u);
    EXPECT_EQ(contents(copy), contents(seq));
    EXPECT_FALSE(seq.reserve(0));
    EXPECT_FALSE(seq.reserve(10));
    EXPECT_TRUE(seq.reserve(11));
    EXPECT_EQ(contents(seq), std::string("abcdefghij", 11));
    EXPECT_FALSE(seq.setGrowBy(5));
    EXPECT_TRUE(seq.setGrowBy(-1));
}

// assignTerminated against assignBytes followed by terminate, on sequences
// that held texts before (counted, searched) and texts that need growth,
// end with their own NUL, are empty, invalid, or part of the sequence.
TEST(Utf8Seq, AssignTerminatedEqualsAssignThenTerminate) {
    const std::string mixed = utf8Of(kMixed);
    const std::string texts[] = {"", "a", mixed, mixed + mixed + mixed, std::string("ab\0", 3), "a\xFF" "b",
                                 std::string(40, 'q')};
    for (const std::string& before : texts) {
        for (const std::string& text : texts) {
            Utf8Seq one(4), two(4);
            for (Utf8Seq* seq : {&one, &two}) {
                seq->assignBytes(before.data(), uint32_t(before.size()));
                seq->terminate();
                seq->charCount();
                seq->charAt(1);
            }
            const bool assigned = two.assignBytes(text.data(), uint32_t(text.size()));
            const bool expected = two.terminate() && assigned;
            EXPECT_EQ(one.assignTerminated(text.data(), uint32_t(text.size())), expected);
            SCOPED_TRACE(hexOf(before) + " then " + hexOf(text));
            EXPECT_EQ(contents(one), contents(two));
            EXPECT_EQ(one.charCount(), two.charCount());
            EXPECT_EQ(one.isValid(), two.isValid());
            expectIndexingAgreesWithDecode(one, "assigned at once");
        }
    }
    Utf8Seq seq(8);
    seq.assignBytes("abcdefgh", 8);
    seq.assignTerminated(seq.bytes() + 2, 6);
    EXPECT_EQ(contents(seq), std::string("cdefgh\0", 7));
}

TEST(Utf8Seq, AppendingPartOfItselfSurvivesGrowth) {
    Utf8Seq seq(8);
    seq.assignBytes("abcdefgh", 8);
    seq.append(seq.bytes() + 2, 6);
    EXPECT_EQ(contents(seq), "abcdefghcdefgh");
}

TEST(Utf8Seq, Utf16RoutesTreatSurrogatePairsDifferently) {
    // Unit by unit: each surrogate on its own as a three-byte sequence.
    const auto fixtures = pythonBytesList({
        "\"\\ud83d\\ude00\".encode(\"utf-8\", \"surrogatepass\")",
        "codecs.BOM_UTF16_LE + \"A\\U0001F600\".encode(\"utf-16-le\")",
        "codecs.BOM_UTF16_BE + \"A\\U0001F600\".encode(\"utf-16-be\")",
        "\"A\\U0001F600\".encode(\"utf-8\")",
    });
    const char16_t pair[] = {0xD83D, 0xDE00};
    Utf8Seq unitByUnit;
    unitByUnit.assignUtf16(pair, 2);
    EXPECT_EQ(hexOf(contents(unitByUnit)), hexOf(fixtures[0]));

    // Decoding a byte buffer pairs them into one code point.
    struct Case {
        std::string bytes;
        std::string expected;
        uint32_t replacements;
    } cases[] = {
        {fixtures[1], fixtures[3], 0},
        {fixtures[2], fixtures[3], 0},
        // A lone surrogate becomes '?' and takes the next unit with it.
        {std::string("\xFF\xFE\x41\x00\x00\xD8\x42\x00\x43\x00", 10), "A?C", 1},
        {std::string("\xFF\xFE\x41\x00\x00\xDC\x42\x00\x43\x00", 10), "A?C", 1},
        {std::string("\xFE\xFF\x00\x41\xD8\x00\x00\x42\x00\x43", 10), "A?C", 1},
        // A high surrogate as the last unit.
        {std::string("\xFF\xFE\x41\x00\x3D\xD8", 6), "A?", 1},
        // Two high surrogates then a low one: the first is lone (and takes the
        // second along), the low one is then lone too.
        {std::string("\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE", 8), "??", 2},
    };
    for (const Case& c : cases) {
        Utf8Seq seq;
        EXPECT_EQ(decodeByByteOrderMark(c.bytes.data(), uint32_t(c.bytes.size()), seq), c.replacements)
            << hexOf(c.bytes);
        EXPECT_EQ(contents(seq), c.expected + '\0') << hexOf(c.bytes);
    }
}

TEST(Utf8Seq, DetectByteOrderMark) {
    struct Case {
        std::string bytes;
        ByteOrderMark kind;
    } cases[] = {
        {std::string("\xFF\xFE\x00\x00", 4), kBomUtf32Le},
        {std::string("\xFF\xFE\x41\x00", 4), kBomUtf16Le},
        {std::string("\xFF\xFE", 2), kBomUtf16Le},
        {std::string("\xFF\xFE\x00", 3), kBomUtf16Le},
        {std::string("\xFE\xFF", 2), kBomUtf16Be},
        {std::string("\x00\x00\xFE\xFF", 4), kBomUtf32Be},
        {std::string("\x00\x00\xFE", 3), kBomNone},
        {std::string("\xEF\xBB\xBF", 3), kBomUtf8},
        {std::string("\xEF\xBB", 2), kBomNone},
        {std::string("\xFF", 1), kBomNone},
        {std::string(""), kBomNone},
        {std::string("ab"), kBomNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectByteOrderMark(c.bytes.data(), uint32_t(c.bytes.size())), c.kind) << hexOf(c.bytes);
}

TEST(Utf8Seq, DecodesEveryMarkedEncoding) {
    const char* const encodings[] = {
        "codecs.BOM_UTF8 + %s.encode(\"utf-8\")",
        "%s.encode(\"utf-8\")",
        "codecs.BOM_UTF16_LE + %s.encode(\"utf-16-le\")",
        "codecs.BOM_UTF16_BE + %s.encode(\"utf-16-be\")",
        "codecs.BOM_UTF32_LE + %s.encode(\"utf-32-le\")",
        "codecs.BOM_UTF32_BE + %s.encode(\"utf-32-be\")",
    };
    std::vector<std::string> expressions{std::string(kMixed) + ".encode(\"utf-8\")"};
    for (const char* encoding : encodings) {
        expressions.push_back(encoding);
        expressions.back().replace(expressions.back().find("%s"), 2, kMixed);
    }
    const auto fixtures = pythonBytesList(expressions);
    const std::string expected = fixtures[0] + '\0';
    for (size_t i = 1; i < fixtures.size(); ++i) {
        const std::string& expression = expressions[i];
        const std::string& bytes = fixtures[i];
        Utf8Seq seq;
        EXPECT_EQ(decodeByByteOrderMark(bytes.data(), uint32_t(bytes.size()), seq), 0u) << expression;
        EXPECT_EQ(contents(seq), expected) << expression;
        // An odd trailing byte that fills no unit is ignored.
        const std::string odd = bytes + "\x01";
        if (detectByteOrderMark(bytes.data(), uint32_t(bytes.size())) >= kBomUtf16Le) {
            decodeByByteOrderMark(odd.data(), uint32_t(odd.size()), seq);
            EXPECT_EQ(contents(seq), expected) << expression;
        }
    }
}

TEST(Utf8Seq, Utf32DecodingReplacesInvalidCodePoints) {
    // U+D800 and 0x110000 are no code points.
    const std::string bytes("\xFF\xFE\x00\x00" "A\x00\x00\x00" "\x00\xD8\x00\x00" "\x00\x00\x11\x00" "B\x00\x00\x00", 20);
    Utf8Seq seq;
    EXPECT_EQ(decodeByByteOrderMark(bytes.data(), uint32_t(bytes.size()), seq), 2u);
    EXPECT_EQ(contents(seq), std::string("A??B", 5));
}

TEST(Utf8Seq, EncodersMatchPythonCodecs) {
    struct Case {
        ByteOrderMark kind;
        const char* codec;
        const char* mark;
    } cases[] = {
        {kBomNone, "utf-8", "b\"\""},
        {kBomUtf8, "utf-8", "codecs.BOM_UTF8"},
        {kBomUtf16Le, "utf-16-le", "codecs.BOM_UTF16_LE"},
        {kBomUtf16Be, "utf-16-be", "codecs.BOM_UTF16_BE"},
        {kBomUtf32Le, "utf-32-le", "codecs.BOM_UTF32_LE"},
        {kBomUtf32Be, "utf-32-be", "codecs.BOM_UTF32_BE"},
    };
    std::vector<std::string> expressions{std::string(kMixed) + ".encode(\"utf-8\")"};
    for (const Case& c : cases) {
        const std::string body = std::string("(") + kMixed + " + \"\\0\").encode(\"" + c.codec + "\")";
        expressions.push_back(body);
        expressions.push_back(std::string(c.mark) + " + " + body);
    }
    const auto fixtures = pythonBytesList(expressions);
    Utf8Seq text;
    text.assignBytes(fixtures[0].c_str(), uint32_t(fixtures[0].size() + 1));
    size_t next = 1;
    for (const Case& c : cases) {
        for (bool withMark : {false, true}) {
            const std::string& expected = fixtures[next++];
            uint32_t length = 0;
            std::unique_ptr<unsigned char[]> encoded(encodeWithByteOrderMark(text, c.kind, withMark, length));
            EXPECT_EQ(hexOf(encoded.get(), length), hexOf(expected)) << c.codec << " mark " << withMark;
        }
    }
    // The short cases: 'A' in three encodings.
    Utf8Seq a;
    a.assignBytes("A", 2);
    uint32_t length = 0;
    std::unique_ptr<unsigned char[]> bytes(encodeWithByteOrderMark(a, kBomUtf16Be, true, length));
    EXPECT_EQ(hexOf(bytes.get(), length), "feff00410000");
    bytes.reset(encodeWithByteOrderMark(a, kBomUtf32Le, false, length));
    EXPECT_EQ(hexOf(bytes.get(), length), "4100000000000000");
    bytes.reset(encodeWithByteOrderMark(a, kBomUtf8, true, length));
    EXPECT_EQ(hexOf(bytes.get(), length), "efbbbf4100");
}

TEST(Utf16Seq, ConvertsFromUtf8WithSurrogatePairs) {
    const auto fixtures = pythonBytesList({std::string(kMixed) + ".encode(\"utf-8\")",
                                       std::string("(") + kMixed + " + \"\\0\").encode(\"utf-16-le\")"});
    const std::string& mixed = fixtures[0];
    const std::string& expected = fixtures[1];
    Utf8Seq text;
    text.assignBytes(mixed.c_str(), uint32_t(mixed.size() + 1));
    Utf16Seq units;
    units.assign(text);
    ASSERT_EQ(size_t(units.byteLength()), expected.size());
    for (int32_t i = 0; i < units.unitCount(); ++i)
        EXPECT_EQ(units.units()[i], char16_t(uint8_t(expected[2 * i]) | uint8_t(expected[2 * i + 1]) << 8)) << i;
    EXPECT_EQ(units.charCount(), 6); // A é € 😀 z and the terminator
    EXPECT_EQ(units.charAt(3), 0x1F600u);

    // Without a terminator in the source there is none in the result.
    Utf8Seq bare;
    bare.assignBytes("ab", 2);
    units.assign(bare);
    EXPECT_EQ(units.unitCount(), 2);
}

TEST(Utf8Seq, CodePointsRoundTripAndVisitors) {
    const auto fixtures = pythonBytesList({"\"a\\ufffd\\U0001F600\\ufffd\\0\".encode(\"utf-8\")",
                                       "\"a?\\U0001F600?\\0\".encode(\"utf-8\")"});
    const uint32_t cps[] = {'a', 0xD800, 0x1F600, 0x110000, 0};
    Utf8Seq seq;
    EXPECT_EQ(seq.assignCodePointsChecked(cps, 5, 0xFFFD), 2u);
    EXPECT_EQ(contents(seq), fixtures[0]);
    EXPECT_EQ(seq.assignCodePointsChecked(cps, 5, 0xDC00), 2u); // an invalid replacement is '?'
    EXPECT_EQ(contents(seq), fixtures[1]);

    std::unique_ptr<uint32_t[]> back(seq.toCodePoints());
    EXPECT_EQ(back[2], 0x1F600u);

    std::u32string visited;
    seq.forEachReverse([](void* out, uint32_t, uint32_t cp) {
        static_cast<std::u32string*>(out)->push_back(char32_t(cp));
        return true;
    }, &visited);
    EXPECT_EQ(visited, std::u32string(U"\0?\U0001F600?a", 5));
    uint32_t seen = 0;
    EXPECT_FALSE(seq.forEachWhile([](void* n, uint32_t index, uint32_t) { ++*static_cast<uint32_t*>(n); return index < 1; }, &seen));
    EXPECT_EQ(seen, 2u);
}

TEST(Utf8Text, CutNeverSplitsAValidSequence) {
    struct Case {
        std::string text;
        size_t limit;
        size_t expected;
    };
    const Case cases[] = {
        {"a\xC3\xA9", 2, 1},                   // inside a two-byte sequence
        {"a\xE2\x82\xAC", 2, 1},               // after the lead of a three-byte one
        {"a\xE2\x82\xAC", 3, 1},               // before its last byte
        {"a\xF0\x9F\x98\x80", 2, 1},           // inside a four-byte one, at each byte
        {"a\xF0\x9F\x98\x80", 3, 1},
        {"a\xF0\x9F\x98\x80", 4, 1},
        {"a\xF0\x9F\x98\x80", 5, 5},           // exactly the whole text
        {"\xC3\xA9\xC3\xA9", 2, 2},            // between two characters
        {"abc", 0, 0},                         // limit 0
        {"a\xC3\xA9", 0, 0},
        {"a\xC3\xA9", 9, 3},                   // beyond the length
        {"", 4, 0},
        {"a\xC0\xAF" "b", 2, 2},               // C0 never starts a sequence
        {"\xFF\x80\x80", 2, 2},                // invalid lead, stray continuations
        {"a\x80\x80\x80\x80\x80", 4, 4},       // a run of stray continuations
        {"a\xE0\x80\xAF", 3, 3},               // overlong form: no character to keep whole
        {"a\xF0\x80\x80\xAF", 3, 3},
        {"a\xED\xA0\x80", 2, 2},               // surrogate
        {"a\xF4\x90\x80\x80", 3, 3},           // above 0x10FFFF
        {"a\xE2\x82", 2, 2},                   // truncated at the end of the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::cutLength(c.text.data(), c.text.size(), c.limit), c.expected)
            << hexOf(c.text) << " cut to " << c.limit;
    }
}

TEST(Utf8Text, ValidatesAgainstTheStrictRules) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {kMixed, true},
        {std::string("a\0b", 3), true},
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
        {"\xEF\xBF\xBF", true},                // U+FFFF is UTF-8 all the same
        {"\x80", false},                       // stray continuation
        {"\xC0\xAF", false},                   // overlong two-byte form
        {"\xE0\x80\xAF", false},               // overlong three-byte form
        {"\xF0\x80\x80\xAF", false},           // overlong four-byte form
        {"\xED\xA0\x80", false},               // high surrogate
        {"\xED\xBF\xBF", false},               // low surrogate
        {"\xF4\x90\x80\x80", false},           // above 0x10FFFF
        {"\xF8\x88\x80\x80\x80", false},       // five-byte lead
        {"\xFF", false},
        {"ok\xE2\x82", false},                 // truncated sequence
        {"\xC3" "a", false},                   // lead without its continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8::isValid(c.text.data(), c.text.size()), c.valid) << hexOf(c.text);
}
