#include "toolkit/codecs/CharConverter.h"
#include "toolkit/codecs/Codec.h"

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vantorel::toolkit;

namespace {

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs a Python script over input lines and returns its output lines: the
// oracle for what each character set's bytes are.
std::vector<std::string> runPython(const char* script, const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& line : lines)
        input += line + "\n";
    const vantorel::testing::TempFolder folder("codec-test");
    using vantorel::testing::shellQuoted;
    const std::vector<std::string> output = vantorel::testing::linesOf(
        vantorel::testing::runCommand(vantorel::testing::systemPython() + " " + shellQuoted(folder.write("script.py", script)) + " " +
                                      shellQuoted(folder.write("input.txt", input)))
            .output);
    EXPECT_EQ(output.size(), lines.size()) << "the Python oracle did not answer every line";
    return output;
}

// Converted bytes without the terminating unit.
std::string convert(int32_t target, int32_t source, const std::string& bytes, unsigned* failures = nullptr) {
    const EncodedText text(target, source, bytes.data(), bytes.size());
    if (failures)
        *failures = text.failures();
    if (text.length() < text.unitSize())
        return {};
    return std::string(reinterpret_cast<const char*>(text.bytes()), text.length() - text.unitSize());
}

// Each line "codec<TAB>hex of UTF-8 text": the text encoded in that codec, as
// hex. A codec "iconv:NAME" is asked of the iconv program instead, for sets
// Python lacks; that checks the character-at-a-time use of iconv against its
// whole-buffer conversion.
const char* kEncodeScript = R"(
import sys, subprocess
for line in open(sys.argv[1], encoding='ascii'):
    codec, hexText = line.rstrip('\n').split('\t')
    text = bytes.fromhex(hexText).decode('utf-8')
    if codec.startswith('iconv:'):
        out = subprocess.run(['iconv', '-f', 'UTF-8', '-t', codec[6:]], input=text.encode('utf-8'),
                             capture_output=True, check=True).stdout
    else:
        out = text.encode(codec)
    print(out.hex())
)";

struct RoundTrip {
    int32_t id;
    const char* oracle;
    const char* text;
};

} // namespace

TEST(Codec, TableRows) {
    int rows = 0;
    for (int32_t id = -5; id < 200; ++id)
        if (const Codec* c = findCodec(id)) {
            ++rows;
            EXPECT_EQ(c->id, id);
            EXPECT_GE(id, 1);
            EXPECT_LE(id, 84);
        }
    EXPECT_EQ(rows, 84);
    EXPECT_EQ(findCodec(0), nullptr);
    EXPECT_STREQ(findCodec(39)->name, "BIG5");
    EXPECT_STREQ(findCodec(71)->name, "BIG5");
    EXPECT_STREQ(findCodec(4)->name, "UTF-8");
    EXPECT_STREQ(findCodec(83)->name, "NEXTSTEP");

    struct Shape {
        int32_t id;
        unsigned unitSize;
        std::string mark;
    } shapes[] = {
        {4, 1, "\xEF\xBB\xBF"}, {5, 2, ""}, {6, 2, "\xFE\xFF"}, {7, 2, "\xFF\xFE"}, {11, 2, ""},
        {12, 2, "\xFE\xFF"}, {13, 2, "\xFF\xFE"}, {8, 4, ""}, {14, 4, ""},
        {9, 4, std::string("\0\0\xFE\xFF", 4)}, {15, 4, std::string("\0\0\xFE\xFF", 4)},
        {10, 4, std::string("\xFF\xFE\0\0", 4)}, {16, 4, std::string("\xFF\xFE\0\0", 4)},
        {60, 1, ""}, {70, 1, ""},
    };
    for (const Shape& s : shapes) {
        const Codec* c = findCodec(s.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->unitSize, s.unitSize) << c->name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->byteOrderMark ? c->byteOrderMark : (const unsigned char*)""),
                              c->byteOrderMarkSize),
                  s.mark)
            << c->name;
    }
}

TEST(Codec, CodecIdFromLocale) {
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"English_United States.1252", 60}, {"Russian_Russia.1251", 59}, {"Japanese_Japan.932", 53},
        {"C", 0}, {"", 0}, {"x.", 0}, {"German.99999", 0},
        // Linux locale names and nl_langinfo(CODESET) answers.
        {"UTF-8", 4}, {"en_US.UTF-8", 4}, {"x.utf8", 4}, {"de_DE.ISO-8859-1", 17},
        {"de_DE.iso885915@euro", 30}, {"ANSI_X3.4-1968", 1}, {"ja_JP.EUC-JP", 42},
        {"zh_CN.GB18030", 40}, {"zh_CN.GB2312", 41}, {"zh_CN.GBK", 54}, {"zh_HK.BIG5-HKSCS", 73},
        {"zh_TW.BIG5", 39}, {"ru_RU.KOI8-R", 46}, {"vi_VN.TCVN5712-1", 77}, {"ka_GE.GEORGIAN-PS", 81},
        {"CP1251", 59}, {"klingon", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecIdFromLocale(c.name), c.id) << c.name;
    EXPECT_EQ(codecIdFromLocale(nullptr), 0);
}

TEST(Codec, RoundTripsAgainstPython) {
    const RoundTrip cases[] = {
        {1, "ascii", "plain text ~"},
        {4, "utf-8", "Grüße 日本 \xF0\x9D\x84\x9E"},
        {6, "utf-16-be", "Grüße \xF0\x9D\x84\x9E"},
        {7, "utf-16-le", "Grüße \xF0\x9D\x84\x9E"},
        {9, "utf-32-be", "Grüße \xF0\x9D\x84\x9E"},
        {10, "utf-32-le", "Grüße \xF0\x9D\x84\x9E"},
        {12, "utf-16-be", "Grüße"},
        {13, "utf-16-le", "Grüße"},
        {15, "utf-32-be", "Grüße \xF0\x9D\x84\x9E"},
        {16, "utf-32-le", "Grüße \xF0\x9D\x84\x9E"},
        {49, "cp850", "Ça coûte 5½ £"},
        {51, "cp866", "Привет"},
        {58, "cp1250", "Příliš žluťoučký kůň"},
        {59, "cp1251", "Съешь же ещё"},
        {60, "cp1252", "Grüße – 10 € „quoted“"},
        {61, "cp1253", "Ελληνικά"},
        {62, "cp1254", "Türkçe ğış"},
        {65, "cp1257", "Lietuvių ąčęėįšųūž"},
        {17, "latin-1", "café ÿ"},
        {18, "iso8859_2", "Łódź"},
        {19, "iso8859_3", "Ħ ĉ ġ"},
        {20, "iso8859_4", "ĀĒĪŌŪ"},
        {21, "iso8859_5", "Привет"},
        {23, "iso8859_7", "Ελληνικά"},
        {25, "iso8859_9", "Türkçe ğış"},
        {26, "iso8859_10", "Þórður ŋ"},
        {28, "iso8859_13", "Ąž ų"},
        {29, "iso8859_14", "Ŵŷ ẁ"},
        {30, "iso8859_15", "€ œ Ÿ"},
        {31, "iso8859_16", "Ș ț €"},
        {46, "koi8_r", "Привет"},
        {48, "koi8_u", "Україна ґ"},
        {45, "koi8_t", "Тоҷикӣ"},
        {22, "iso8859_6", "مرحبا"},
        {24, "iso8859_8", "שלום"},
        {63, "cp1255", "שלום"},
        {64, "cp1256", "مرحبا"},
        {50, "cp862", "שלום"},
        {53, "cp932", "日本語テキスト①"},
        {38, "shift_jis", "日本語テキスト"},
        {42, "euc_jp", "日本語テキスト"},
        {33, "iso2022_jp", "日本語 text 日本"},
        {34, "iso2022_jp_1", "日本語 ¥ 丂 é"},
        {35, "iso2022_jp_2", "日本語 text"},
        {39, "big5", "中文字"},
        {71, "big5", "中文字"},
        {73, "big5hkscs", "中文字 嘅"},
        {73, "big5hkscs", "Ê̄ ÊÊ"},       // two code points in one character; one held back at the end
        {72, "big5hkscs", "中文字 嘅"},
        {56, "cp950", "中文字"},
        {40, "gb18030", "中文 \xF0\xA0\x80\x80 €"},
        {54, "gbk", "中文字"},
        {41, "gb2312", "中文字"},
        {70, "hz", "text ~ 中文 and 中文"},
        {55, "cp949", "한국어"},
        {43, "euc_kr", "한국어"},
        {78, "johab", "한국어"},
        {32, "iso2022_kr", "한국어 text"},
        {74, "kz1048", "Қазақша"},
        {75, "ptcp154", "Қазақша"},
        {52, "cp874", "ภาษาไทย"},
        {67, "tis_620", "ภาษาไทย"},
        {27, "iso8859_11", "ภาษาไทย"},
        {66, "cp1258", "ăâđêôơư ĐƠ"},
        {82, "hp_roman8", "Ça coûte"},
        {47, "iconv:KOI8-RU", "Україна ў"},
        {79, "iconv:ARMSCII-8", "Հայերեն"},
        {80, "iconv:GEORGIAN-ACADEMY", "ქართული"},
        {81, "iconv:GEORGIAN-PS", "ქართული"},
        {44, "iconv:EUC-TW", "中文字"},
        {36, "iconv:ISO-2022-CN", "中文 text 中文"},
        {37, "iconv:ISO-2022-CN-EXT", "中文 text"},
        {84, "iconv:CP1133", "ພາສາລາວ"},
        {68, "iconv:VISCII", "Tiếng Việt"},
        {77, "iconv:TCVN", "Tiếng Việt"},
    };
    std::vector<std::string> lines;
    for (const RoundTrip& c : cases)
        lines.push_back(std::string(c.oracle) + "\t" + toHex(c.text));
    const std::vector<std::string> expected = runPython(kEncodeScript, lines);
    ASSERT_EQ(expected.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const RoundTrip& c = cases[i];
        const std::string encoded = fromHex(expected[i]);
        unsigned failures = 99;
        EXPECT_EQ(toHex(convert(c.id, kCodecUtf8, c.text, &failures)), expected[i]) << c.oracle;
        EXPECT_EQ(failures, 0u) << c.oracle;
        EXPECT_EQ(convert(kCodecUtf8, c.id, encoded, &failures), c.text) << c.oracle;
        EXPECT_EQ(failures, 0u) << c.oracle;
        EXPECT_TRUE(canDecode(encoded.data(), encoded.size(), c.id)) << c.oracle;
    }
}

TEST(Codec, SingleByteSetsDecodeEveryByteLikePython) {
    // Every byte 01-FF; Python's 'replace' gives U+FFFD for each byte a set
    // does not define, where the conversion puts '?' and counts a failure.
    // CP1258 decoding composes a letter with the combining mark right after
    // it where Unicode has the composed letter; in this byte run that is only
    // DD DE (U+01AF U+0303, composed U+1EEE), which Python leaves apart.
    const char* script = R"(
import sys
for line in open(sys.argv[1], encoding='ascii'):
    text = bytes(range(1, 256)).decode(line.strip(), 'replace')
    if line.strip() == 'cp1258': text = text.replace('\u01af\u0303', '\u1eee')
    print(text.count('\ufffd'), text.replace('\ufffd', '?').encode('utf-8').hex())
)";
    const struct {
        int32_t id;
        const char* oracle;
    } sets[] = {
        {49, "cp850"}, {51, "cp866"}, {58, "cp1250"}, {59, "cp1251"}, {60, "cp1252"}, {61, "cp1253"},
        {62, "cp1254"}, {65, "cp1257"}, {17, "latin-1"}, {18, "iso8859_2"}, {19, "iso8859_3"},
        {20, "iso8859_4"}, {21, "iso8859_5"}, {23, "iso8859_7"}, {25, "iso8859_9"}, {26, "iso8859_10"},
        {28, "iso8859_13"}, {29, "iso8859_14"}, {30, "iso8859_15"}, {31, "iso8859_16"}, {46, "koi8_r"},
        {48, "koi8_u"}, {22, "iso8859_6"}, {24, "iso8859_8"}, {64, "cp1256"}, {50, "cp862"},
        {74, "kz1048"}, {75, "ptcp154"}, {52, "cp874"}, {27, "iso8859_11"}, {82, "hp_roman8"},
        {1, "ascii"}, {63, "cp1255"}, {66, "cp1258"},
    };
    std::vector<std::string> lines;
    for (const auto& s : sets)
        lines.push_back(s.oracle);
    const std::vector<std::string> expected = runPython(script, lines);
    ASSERT_EQ(expected.size(), std::size(sets));

    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += char(b);
    for (size_t i = 0; i < std::size(sets); ++i) {
        const size_t space = expected[i].find(' ');
        unsigned failures = 0;
        EXPECT_EQ(toHex(convert(kCodecUtf8, sets[i].id, allBytes, &failures)), expected[i].substr(space + 1))
            << sets[i].oracle;
        EXPECT_EQ(failures, unsigned(std::stoi(expected[i].substr(0, space)))) << sets[i].oracle;
    }
}

// ISO-8859-1 converts with its own loops; glibc's iconv converter of that
// name is the oracle, step by step and run by run.
TEST(Codec, Latin1ConvertsLikeIconv) {
    const CodecBinding& binding = *findCodec(17)->binding;
    {
        const auto ours = codecs::makeDecoder(binding);
        const auto oracle = codecs::makeIconvDecoder("ISO-8859-1");
        ASSERT_TRUE(oracle);
        unsigned char allBytes[256];
        for (int b = 0; b < 256; ++b) {
            allBytes[b] = static_cast<unsigned char>(b);
            uint32_t got[codecs::kMaxDecoded] = {}, want[codecs::kMaxDecoded] = {};
            int gotCount = 0, wantCount = 0;
            EXPECT_EQ(ours->decode(allBytes + b, 1, got, gotCount), oracle->decode(allBytes + b, 1, want, wantCount))
                << b;
            ASSERT_EQ(gotCount, wantCount) << b;
            EXPECT_EQ(std::vector<uint32_t>(got, got + gotCount), std::vector<uint32_t>(want, want + wantCount)) << b;
        }
        // Runs may end at different places; together they give the same.
        const auto decodeRuns = [&allBytes](codecs::ICharDecoder& decoder) {
            std::vector<uint32_t> decoded;
            uint32_t run[codecs::kRunRoom];
            for (size_t used = 0; used < sizeof allBytes;) {
                size_t count = 0;
                const size_t bytes = decoder.decodeRun(allBytes + used, sizeof allBytes - used, run, count);
                if (bytes == 0)
                    break;
                used += bytes;
                decoded.insert(decoded.end(), run, run + count);
            }
            return decoded;
        };
        const std::vector<uint32_t> decoded = decodeRuns(*ours);
        EXPECT_EQ(decoded.size(), 256u);
        EXPECT_EQ(decoded, decodeRuns(*oracle));
    }

    // Latin-1's edges, a character of another set, the replacement
    // character and a mark, a supplementary character, and what no set
    // represents (a surrogate, a value beyond Unicode).
    const uint32_t codePoints[] = {0x00, 0x41, 0x7F, 0x80, 0xA0, 0xFF, 0x100, 0x20AC,
                                   0xFEFF, 0xFFFD, 0x1F600, 0xD800, 0x110000, 0xE9};
    const auto ours = codecs::makeEncoder(binding);
    const auto oracle = codecs::makeIconvEncoder("ISO-8859-1");
    ASSERT_TRUE(oracle);
    ASSERT_TRUE(ours->encodesRuns());
    for (uint32_t cp : codePoints) {
        unsigned char got[codecs::kMaxEncoded], want[codecs::kMaxEncoded];
        const int gotLength = ours->encode(cp, got);
        ASSERT_EQ(gotLength, oracle->encode(cp, want)) << std::hex << cp;
        if (gotLength > 0) {
            EXPECT_EQ(std::string(got, got + gotLength), std::string(want, want + gotLength)) << std::hex << cp;
        }
    }
    // A run stops before the first character that fails, from every start.
    constexpr size_t kRoom = codecs::kMaxEncoded * std::size(codePoints);
    for (size_t start = 0; start < std::size(codePoints); ++start) {
        const size_t n = std::size(codePoints) - start;
        unsigned char got[kRoom], want[kRoom];
        size_t gotLength = 0, wantLength = 0;
        EXPECT_EQ(ours->encodeRun(codePoints + start, n, got, kRoom, gotLength),
                  oracle->encodeRun(codePoints + start, n, want, kRoom, wantLength))
            << start;
        ASSERT_EQ(gotLength, wantLength) << start;
        EXPECT_EQ(std::string(got, got + gotLength), std::string(want, want + wantLength)) << start;
    }
    // A run stops where the room ends.
    unsigned char one[1];
    size_t length = 0;
    EXPECT_EQ(ours->encodeRun(codePoints + 4, 2, one, 1, length), 1u);
    EXPECT_EQ(length, 1u);
}

TEST(Codec, UnencodableCharactersAreDroppedAndCounted) {
    // Python's 'ignore' drops the same characters; the failure count is the
    // number of characters the set cannot encode on their own.
    const char* script = R"(
import sys
for line in open(sys.argv[1], encoding='ascii'):
    codec, hexText = line.rstrip('\n').split('\t')
    text = bytes.fromhex(hexText).decode('utf-8')
    failed = 0
    for c in text:
        try: c.encode(codec)
        except UnicodeEncodeError: failed += 1
    print(failed, text.encode(codec, 'ignore').hex())
)";
    const RoundTrip cases[] = {
        {17, "latin-1", "A€ Grüße ∑ 日本"},
        {60, "cp1252", "Ω €uro ∑ 𝄞"},
        {59, "cp1251", "Привет, Grüße"},
        {38, "shift_jis", "日本 한국 €"},
        {41, "gb2312", "中文 한국 ©"},
        {1, "ascii", "naïve café"},
        {12, "utf-16-be", "BMP only \xF0\x9D\x84\x9E here"},
        // A letter held back for a possible combining mark survives the
        // unencodable character after it.
        {73, "big5hkscs", "Êก A Ê"},
    };
    std::vector<std::string> lines;
    for (const RoundTrip& c : cases)
        lines.push_back(std::string(c.oracle) + "\t" + toHex(c.text));
    const std::vector<std::string> expected = runPython(script, lines);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const size_t space = expected[i].find(' ');
        unsigned failures = 0;
        const std::string bytes = convert(cases[i].id, kCodecUtf8, cases[i].text, &failures);
        if (cases[i].id == 12)  // Python's UTF-16 writes the pair UCS-2 cannot
            EXPECT_EQ(bytes, convert(12, kCodecUtf8, "BMP only  here"));
        else
            EXPECT_EQ(toHex(bytes), expected[i].substr(space + 1)) << cases[i].oracle;
        const unsigned wanted = cases[i].id == 12 ? 1u : unsigned(std::stoi(expected[i].substr(0, space)));
        EXPECT_EQ(failures, wanted) << cases[i].oracle;
    }
}

TEST(Codec, InvalidAndTruncatedInput) {
    struct Case {
        int32_t source;
        std::string input;
        std::string text;
        unsigned failures;
    } cases[] = {
        {60, "A\x80" "B", "A€B", 0},
        {60, "A\x81" "B", "A?B", 1},
        {4, "A\xE2\x82", "A??", 2},               // ends inside a sequence
        {4, "\xC3(", "?(", 1},
        {4, "\xED\xA0\x80", "???", 3},            // an encoded surrogate
        {4, "\xC0\xAF", "??", 2},                 // overlong
        {38, "\x93\xFA\x93", "日?", 1},            // Shift_JIS lead byte at the end
        {43, "\xC7\xD1\xB1", "한?", 1},
        {6, std::string("\xD8\x00\x00\x41", 4), "?A", 1},  // lone surrogate: one unit
        {7, std::string("\x41\x00\x42", 3), "A?", 1},      // odd trailing byte
        {9, std::string("\x00\x11\x00\x00\x00\x00\x00\x41", 8), "?A", 1},
        {70, "~{VP~}~x", "中?x", 1},                // unknown HZ escape
        {70, "a~\nb", "ab", 0},                    // HZ line continuation
        {83, "\xFE" "A", "?A", 1},                 // NEXTSTEP FE is undefined
    };
    for (const Case& c : cases) {
        unsigned failures = 99;
        EXPECT_EQ(convert(kCodecUtf8, c.source, c.input, &failures), c.text) << toHex(c.input);
        EXPECT_EQ(failures, c.failures) << toHex(c.input);
        EXPECT_EQ(canDecode(c.input.data(), c.input.size(), c.source), c.failures == 0) << toHex(c.input);
    }
}

// Long input is decoded in runs: a character that straddles where one run
// ends, or a bad byte deep inside a run, comes out as it does in short text.
TEST(Codec, RunsOfLongInputEndOnlyBetweenCharacters) {
    struct Case {
        int32_t source;
        std::string middle;
        std::string text;
        unsigned failures;
    } cases[] = {
        {38, "\x93\xFA", "日", 0},          // Shift_JIS, two bytes
        {60, "\x81", "?", 1},                // CP1252, undefined byte
        {63, "\xE1\xFF", "ב?", 1},           // CP1255 holds the letter back before the bad byte
        {63, "\xE1\xC8", "בָ", 0},           // and joins it with its point
    };
    for (const Case& c : cases) {
        // Every placement around the length of a run.
        for (size_t pad = 200; pad < 270; ++pad) {
            const std::string input = std::string(pad, 'a') + c.middle + std::string(pad, 'b');
            unsigned failures = 99;
            const std::string out = convert(kCodecUtf8, c.source, input, &failures);
            const std::string expected = std::string(pad, 'a') + c.text + std::string(pad, 'b');
            ASSERT_EQ(out, expected) << c.source << " at " << pad;
            ASSERT_EQ(failures, c.failures) << c.source << " at " << pad;
        }
    }
}

// Encoders write whole runs of characters straight into the sink. A
// character that cannot be encoded, a bad byte, or one whose bytes meet the
// end of the sink's room, at every place around the length of a decoded run
// (1024 characters) and around where a MemByteStore first grows (256 bytes),
// comes out as it does on its own.
TEST(Codec, EncodedRunsEndOnlyBetweenCharacters) {
    struct Case {
        int32_t target;
        std::string middle;
        std::string bytes;
        unsigned failures;
    } cases[] = {
        {17, "é", "\xE9", 0},
        {17, "€", "", 1},                      // Latin-1 has no euro sign
        {17, "\xFF", "?", 1},                  // no UTF-8 byte
        {33, "日", "\x1B$BF|\x1B(B", 0},        // ISO-2022-JP shifts in and out
        {33, "€", "", 1},
    };
    for (const Case& c : cases) {
        for (size_t pad : {240, 1000}) {
            for (size_t end = pad + 35; pad < end; ++pad) {
                const std::string input = std::string(pad, 'a') + c.middle + std::string(pad, 'b');
                const std::string expected = std::string(pad, 'a') + c.bytes + std::string(pad, 'b');
                unsigned failures = 99;
                ASSERT_EQ(convert(c.target, kCodecUtf8, input, &failures), expected) << c.target << " at " << pad;
                ASSERT_EQ(failures, c.failures) << c.target << " at " << pad;
                MemByteServer source(input.data(), input.size());
                MemByteStore sink;
                CodecPair pair(c.target, kCodecUtf8);
                ASSERT_EQ(convertText(source, pair, sink), c.failures) << c.target << " at " << pad;
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(sink.data()), sink.size()), expected);
            }
        }
    }
}

namespace {

// A sink that takes at most `limit` bytes, handing out at most `chunk` bytes
// of room at a time.
class LimitedStore final : public BufferedByteStore {
public:
    LimitedStore(size_t limit, size_t chunk) : buffer_(limit), chunk_(chunk) {}
    void advance(size_t n) override { size_ += n; }
    void finish() override {}
    size_t room(uint8_t*& space) override {
        space = buffer_.data() + size_;
        return std::min(buffer_.size() - size_, chunk_);
    }
    std::string bytes() const { return std::string(buffer_.begin(), buffer_.begin() + long(size_)); }

private:
    std::vector<uint8_t> buffer_;
    size_t chunk_;
    size_t size_ = 0;
};

} // namespace

TEST(Codec, FullSinkTakesThePartOfACharacterThatFitsAndCountsTheRest) {
    // 20 'a', then 日 as ESC $ B and two bytes (ending at byte 25), then the
    // shift back ESC ( B with the first 'b' (ending at byte 29), then 19 'b'.
    const std::string input = std::string(20, 'a') + "日" + std::string(20, 'b');
    const std::string full = std::string(20, 'a') + "\x1B$BF|\x1B(B" + std::string(20, 'b');
    for (size_t chunk : {7, 70})
    for (size_t limit = 0; limit <= full.size(); ++limit) {
        MemByteServer source(input.data(), input.size());
        LimitedStore sink(limit, chunk);
        CodecPair pair(33, kCodecUtf8);
        convertText(source, pair, sink);
        const unsigned whole = limit < 25 ? unsigned(std::min<size_t>(limit, 20)) : limit < 29 ? 21u : unsigned(limit - 29 + 22);
        ASSERT_EQ(sink.bytes(), full.substr(0, limit)) << limit;
        ASSERT_EQ(pair.converted(), whole) << limit;
        ASSERT_EQ(pair.encodeFailures(), 41u - whole) << limit;
        ASSERT_EQ(pair.decodeFailures(), 0u) << limit;
    }
}

TEST(Codec, ByteOrderRowsAndMarks) {
    struct Case {
        int32_t source;
        std::string input;
        std::string text;
    } decodes[] = {
        {5, std::string("\x00\x41", 2), "A"},                       // no mark: big-endian
        {5, std::string("\xFE\xFF\x00\x41", 4), "A"},
        {5, std::string("\xFF\xFE\x41\x00", 4), "A"},
        {11, std::string("\x00\x41", 2), "A"},
        {11, std::string("\xFF\xFE\x41\x00", 4), "A"},
        {8, std::string("\x00\x00\x00\x41", 4), "A"},
        {8, std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8), "A"},
        {14, std::string("\x00\x01\xD1\x1E", 4), "\xF0\x9D\x84\x9E"},
        {6, std::string("\xFE\xFF\x00\x41", 4), "A"},               // the row's mark is skipped
        {7, std::string("\xFF\xFE\x41\x00", 4), "A"},
        {9, std::string("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8), "A"},
        {10, std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8), "A"},
        {4, "\xEF\xBB\xBF" "A", "A"},
        {6, std::string("\x00\x41\xFE\xFF", 4), "A\xEF\xBB\xBF"},   // only a leading mark is one
        {60, "\xEF\xBB\xBF", "ï»¿"},                                // no mark in a byte set
    };
    for (const Case& c : decodes) {
        unsigned failures = 99;
        EXPECT_EQ(convert(kCodecUtf8, c.source, c.input, &failures), c.text) << c.source << " " << toHex(c.input);
        EXPECT_EQ(failures, 0u);
    }

    // Plain UTF-16 and UTF-32 write a big-endian mark, UCS-2 and UCS-4 none.
    struct Encode {
        int32_t target;
        std::string bytes;
    } encodes[] = {
        {5, std::string("\xFE\xFF\x00\x41\xD8\x34\xDD\x1E", 8)},
        {6, std::string("\x00\x41\xD8\x34\xDD\x1E", 6)},
        {7, std::string("\x41\x00\x34\xD8\x1E\xDD", 6)},
        {8, std::string("\x00\x00\xFE\xFF\x00\x00\x00\x41\x00\x01\xD1\x1E", 12)},
        {14, std::string("\x00\x00\x00\x41\x00\x01\xD1\x1E", 8)},
        {16, std::string("\x41\x00\x00\x00\x1E\xD1\x01\x00", 8)},
    };
    for (const Encode& e : encodes) {
        const EncodedText text(e.target, kCodecUtf8, "A\xF0\x9D\x84\x9E");
        ASSERT_EQ(text.length(), e.bytes.size() + text.unitSize()) << e.target;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes()), e.bytes.size()), e.bytes) << e.target;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes()) + e.bytes.size(), text.unitSize()),
                  std::string(text.unitSize(), '\0'));
        EXPECT_EQ(convert(kCodecUtf8, e.target, e.bytes), "A\xF0\x9D\x84\x9E") << e.target;
    }
    unsigned failures = 0;
    EXPECT_EQ(toHex(convert(11, kCodecUtf8, "A\xF0\x9D\x84\x9E", &failures)), "0041");
    EXPECT_EQ(failures, 1u);
}

TEST(Codec, EncodedTextShape) {
    // The mark is skipped and the input's own zero unit is kept once.
    const EncodedText a(kCodecUtf8, 7, "\xFF\xFE\x41\x00", 4);
    ASSERT_EQ(a.length(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.bytes()), 2), std::string("A\0", 2));
    EXPECT_EQ(a.failures(), 0u);

    const EncodedText b(17, kCodecUtf8, "A\xE2\x82\xAC");
    ASSERT_EQ(b.length(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes()), 2), std::string("A\0", 2));
    EXPECT_EQ(b.failures(), 1u);

    // Trailing zero units are dropped down to one, then the terminator added.
    const EncodedText c(6, kCodecUtf8, std::string("A\0\0", 3).data(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.bytes()), c.length()), std::string("\0A\0\0", 4));
    const EncodedText d(6, kCodecUtf8, std::string("\0", 1).data(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes()), d.length()), std::string(4, '\0'));

    const EncodedText empty(6, kCodecUtf8, "");
    EXPECT_EQ(empty.length(), 2u);
    EXPECT_EQ(empty.unitSize(), 2u);

    // Long text crosses many growth steps of the output buffer.
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += "Grüße 日本 ";
    EXPECT_EQ(convert(kCodecUtf8, 5, convert(5, kCodecUtf8, longText)), longText);
    std::string japanese;
    for (int i = 0; i < 5000; ++i)
        japanese += "text 日本 ";
    EXPECT_EQ(convert(kCodecUtf8, 33, convert(33, kCodecUtf8, japanese)), japanese);
}

TEST(Codec, UnknownIdsAndRowsWithoutConverter) {
    for (int32_t id : {0, 85, -1}) {
        const EncodedText in(kCodecUtf8, id, "abc");
        EXPECT_EQ(in.length(), 0u);
        EXPECT_EQ(in.bytes(), nullptr);
        EXPECT_EQ(in.failures(), 3u);
        const EncodedText out(id, kCodecUtf8, "abc");
        EXPECT_EQ(out.length(), 0u);
        EXPECT_EQ(out.unitSize(), 1u);
        EXPECT_FALSE(canDecode("abc", 3, id));
        EXPECT_FALSE(canDecode("", 0, id));
        EXPECT_TRUE(fromEncoding("abc", id).isEmpty());
    }
    // CP1131, ISO-IR-165 and MuleLao-1 have no converter on this system:
    // every conversion from or to them fails.
    for (int32_t id : {57, 69, 76}) {
        unsigned failures = 0;
        EXPECT_EQ(convert(kCodecUtf8, id, "abc", &failures), "???");
        EXPECT_EQ(failures, 3u);
        EXPECT_EQ(convert(id, kCodecUtf8, "abc", &failures), "");
        EXPECT_EQ(failures, 3u);
        EXPECT_FALSE(canDecode("abc", 3, id));
        EXPECT_FALSE(canDecode("", 0, id));
    }
    EXPECT_TRUE(canDecode("", 0, kCodecUtf8));
    EXPECT_TRUE(canDecode(nullptr, 0, 60));
    EXPECT_TRUE(canDecode("AB", 2, kCodecUtf8));
    EXPECT_FALSE(canDecode("\xC3(", 2, kCodecUtf8));
}

TEST(Codec, ConversionBetweenTwoByteSets) {
    const char* script = R"(
import sys
for line in open(sys.argv[1], encoding='ascii'):
    source, target, hexBytes = line.split()
    print(bytes.fromhex(hexBytes).decode(source).encode(target).hex())
)";
    const std::string cp1252 = "\x80 caf\xE9 \x9C";
    const std::vector<std::string> expected = runPython(script, {"cp1252 iso8859_15 " + toHex(cp1252),
                                                                 "cp1252 utf-16-be " + toHex(cp1252)});
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(toHex(convert(30, 60, cp1252)), expected[0]);
    EXPECT_EQ(toHex(convert(6, 60, cp1252)), expected[1]);
}

TEST(Codec, EscapeSets) {
    // The expected escapes come from Python: UTF-16 units for JAVA, code
    // points for C99, each as lower-case hexadecimal.
    const char* script = R"(
import sys
for line in open(sys.argv[1], encoding='ascii'):
    text = bytes.fromhex(line.strip()).decode('utf-8')
    c99 = ''.join(c if ord(c) < 0x80 else ('\\u%04x' % ord(c) if ord(c) < 0x10000 else '\\U%08x' % ord(c)) for c in text)
    java = ''
    for c in text:
        if ord(c) < 0x80: java += c
        else:
            u = c.encode('utf-16-be')
            java += ''.join('\\u%04x' % int.from_bytes(u[i:i+2], 'big') for i in range(0, len(u), 2))
    print(c99.encode('ascii').hex(), java.encode('ascii').hex())
)";
    const std::string text = "a\\b é 日 \xF0\x9D\x84\x9E!";
    const std::vector<std::string> expected = runPython(script, {toHex(text)});
    ASSERT_EQ(expected.size(), 1u);
    const std::string c99 = fromHex(expected[0].substr(0, expected[0].find(' ')));
    const std::string java = fromHex(expected[0].substr(expected[0].find(' ') + 1));
    EXPECT_EQ(convert(2, kCodecUtf8, text), c99);
    EXPECT_EQ(convert(3, kCodecUtf8, text), java);
    EXPECT_EQ(convert(kCodecUtf8, 2, c99), text);
    EXPECT_EQ(convert(kCodecUtf8, 3, java), text);
    // Upper-case digits decode too; escapes that name no character, and a
    // backslash without an escape, stand for themselves.
    struct Case {
        int32_t id;
        const char* input;
        const char* text;
    } cases[] = {
        {2, "\\u00E9\\U0001D11E", "é\xF0\x9D\x84\x9E"},
        {2, "\\ud800 \\U00110000 \\u12 \\x", "\\ud800 \\U00110000 \\u12 \\x"},
        {3, "\\uD834\\uDD1E", "\xF0\x9D\x84\x9E"},
        {3, "\\ud834x \\udd1e \\U0001D11E", "\\ud834x \\udd1e \\U0001D11E"},
    };
    for (const Case& c : cases) {
        unsigned failures = 99;
        EXPECT_EQ(convert(kCodecUtf8, c.id, c.input, &failures), c.text) << c.input;
        EXPECT_EQ(failures, 0u);
    }
    unsigned failures = 0;
    EXPECT_EQ(convert(kCodecUtf8, 2, "a\xE9", &failures), "a?");
    EXPECT_EQ(failures, 1u);
}

TEST(Codec, NextstepMatchesTheCharmap) {
    // glibc's charmap of the set is the oracle.
    const char* script = R"(
import sys, gzip, re
table = {}
for line in gzip.open('/usr/share/i18n/charmaps/NEXTSTEP.gz', 'rt'):
    m = re.match(r'<U([0-9A-F]{4,})>\s+/x([0-9a-f]{2})', line)
    if m: table[int(m.group(2), 16)] = chr(int(m.group(1), 16))
for line in open(sys.argv[1]):
    print(''.join(table.get(b, '?') for b in range(1, 256)).encode('utf-8').hex())
)";
    const std::vector<std::string> expected = runPython(script, {"all"});
    ASSERT_EQ(expected.size(), 1u);
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += char(b);
    unsigned failures = 0;
    const std::string text = convert(kCodecUtf8, 83, allBytes, &failures);
    EXPECT_EQ(toHex(text), expected[0]);
    EXPECT_EQ(failures, 2u);  // FE and FF
    std::string defined = allBytes.substr(0, 0xFD);
    EXPECT_EQ(convert(83, kCodecUtf8, convert(kCodecUtf8, 83, defined)), defined);
}

TEST(Codec, FromEncoding) {
    EXPECT_EQ(fromEncoding("Gr\xFC\xDF" "e", 60), String("Grüße"));
    EXPECT_EQ(fromEncoding(u"Grüße \U0001D11E", 7), String("Grüße \xF0\x9D\x84\x9E"));
    const char16_t bigEndian[] = {0x4700, 0x7200, 0};
    EXPECT_EQ(fromEncoding(bigEndian, 6), String("Gr"));
    const char32_t wide[] = {0x47, 0x1D11E, 0};
    EXPECT_EQ(fromEncoding(wide, 10), String("G\xF0\x9D\x84\x9E"));
    EXPECT_TRUE(fromEncoding("", 60).isEmpty());
    EXPECT_TRUE(fromEncoding(nullptr, 60).isEmpty());
    EXPECT_EQ(fromEncoding("a\x81", 60), String("a?"));
}

TEST(Codec, DetectEncodings) {
    struct Case {
        const char* text;
        unsigned set;    // bits that must be set
        unsigned clear;  // bits that must be clear
    } cases[] = {
        {"abc", 1 | 2 | 4, 0},
        {"\xC3\xA9", 2 | 4, 1},
        {"\xE9", 2, 1 | 4},
        {"\xE2\x82", 2, 1 | 4},                          // ends inside a sequence
        {"\x80", 2, 1 | 4},
        {"\xF0\x9D\x84\x9E", 4, 1},
        {"\x93\xFA\x96\x7B", 2 | 8, 1 | 4},              // Shift_JIS
        {"\xC6\xFC\xCB\xDC", 2 | 16 | 32 | 64, 1 | 4},   // EUC-JP, also Big5 and GB18030 shaped
        {"\x81\x30\x81\x30", 2 | 64, 1 | 4 | 16 | 32},   // GB18030 four-byte
    };
    for (const Case& c : cases) {
        const unsigned mask = detectEncodings(c.text);
        EXPECT_EQ(mask & c.set, c.set) << toHex(c.text);
        EXPECT_EQ(mask & c.clear, 0u) << toHex(c.text);
        EXPECT_EQ(mask & ~127u, 0u);
    }
    EXPECT_EQ(detectEncodings(nullptr), 127u);
    EXPECT_EQ(detectEncodings(""), 127u);
}

TEST(Codec, ConvertTextCountsEachKindOfFailure) {
    // CP1252 81 is undefined ('?'); the euro sign and 'ß' have no place in
    // KOI8-R and are dropped.
    const std::string input = "A\x81\x80\xDF" "B";
    MemByteServer source(input.data(), input.size());
    MemByteStore sink;
    CodecPair pair(46, 60);
    EXPECT_EQ(convertText(source, pair, sink), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.data()), sink.size()), "A?B");
    EXPECT_EQ(pair.converted(), 3u);
    EXPECT_EQ(pair.decodeFailures(), 1u);
    EXPECT_EQ(pair.encodeFailures(), 2u);
    const uint8_t* rest = nullptr;
    EXPECT_EQ(source.peek(rest), 0u);

    // A second conversion with the same pair starts from fresh state and
    // counters.
    MemByteServer again("AB", 2);
    MemByteStore out;
    EXPECT_EQ(convertText(again, pair, out), 0u);
    EXPECT_EQ(pair.converted(), 2u);
    EXPECT_EQ(pair.failures(), 0u);
}

// One converter over many texts gives, for each, what a conversion of its
// own gives, whatever the text before it left behind: a shift into another
// set, a held-back character, a byte-order mark, a sequence cut short, a bad
// byte. Every row, to a byte set, a marked 16-bit set and a stateful set.
TEST(Codec, TextConverterGivesWhatAConversionOfItsOwnGives) {
    const std::vector<std::string> texts = {
        "plain text",
        "",
        "ab\x81\xFF" "cd",                      // bad bytes mid-text in many sets
        "\x1B$B\x30\x21",                       // ISO-2022-JP left in JIS X 0208
        "\x30\x21",                             // ASCII again from a fresh start
        "~{VP",                                 // HZ left in GB mode
        "\xE0",                                 // CP1255 alef held back at the end
        "\xC8" "a",                             // a combining mark first
        "\xFF\xFE" "a\0",                       // a little-endian mark
        std::string("\0a", 2),
        "\x93\xFA\x96\x7B",                     // two-byte characters (Shift_JIS and more)
        "\x93",                                 // a lead byte at the end
        "\xC3\xA9t\xC3\xA9",                    // UTF-8
        "\xE2\x82",                             // UTF-8 cut short
        "\\u00",                                // an escape cut short
        "\x1B$)C\x0E\x21\x21",                  // ISO-2022-KR left shifted out
    };
    const int32_t targets[] = {kCodecUtf8, 5, 33};
    for (int32_t target : targets)
        for (int32_t source = 0; source <= 85; ++source)
            for (bool reversed : {false, true}) {
                TextConverter converter(target, source);
                EXPECT_EQ(converter.sourceId(), source);
                EXPECT_EQ(converter.targetId(), target);
                for (size_t i = 0; i < texts.size(); ++i) {
                    const std::string& text = texts[reversed ? texts.size() - 1 - i : i];
                    const EncodedText own(target, source, text.data(), text.size());
                    const unsigned failures = converter.convert(text.data(), text.size());
                    const auto shown = [&] { return std::to_string(source) + "->" + std::to_string(target) +
                                                    " of " + toHex(text); };
                    EXPECT_EQ(failures, own.failures()) << shown();
                    ASSERT_EQ(converter.length(), own.length()) << shown();
                    ASSERT_EQ(converter.bytes() == nullptr, own.bytes() == nullptr) << shown();
                    if (own.bytes()) {
                        EXPECT_EQ(std::string(reinterpret_cast<const char*>(converter.bytes()), converter.length()),
                                  std::string(reinterpret_cast<const char*>(own.bytes()), own.length()))
                            << shown();
                    }
                }
            }
}

// Long text makes the converter's buffer grow; a short text after it gives
// only its own bytes.
TEST(Codec, TextConverterBufferFitsEachText) {
    TextConverter converter(kCodecUtf8, 60);
    const std::string longText(5000, '\xE9');
    ASSERT_EQ(converter.convert(longText.data(), longText.size()), 0u);
    EXPECT_EQ(converter.length(), 2 * longText.size() + 1);
    ASSERT_EQ(converter.convert("\x80", 1), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(converter.bytes()), "€");
    EXPECT_EQ(converter.length(), 4u);
}
