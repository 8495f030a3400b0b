/*
 * Checks the helpers that write, read, round and compare numbers, above all that they use '.'
 * whatever locale is in effect. For the locale tests, collect() runs the helpers under a given
 * locale and keeps the results, and expectCLocaleResults() compares them once the old locale is
 * back. The other tests call the helpers directly, mostly with tables of edge cases or with
 * buffers prefilled so that stray or missing writes show.
 */
#include "toolkit/NumberText.h"

#include <gtest/gtest.h>

#include <langinfo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <thread>

using namespace vantorel::toolkit;

namespace {

// A locale whose decimal point is ',', or null when the machine has none.
locale_t commaDecimalLocale() {
    // The names are tried in order, and the first with a decimal comma wins. The caller owns the
    // returned locale and has to free it.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8"}) {
        if (locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(nullptr))) {
            if (std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0)
                return locale;
            freelocale(locale);
        }
    }
    return nullptr;
}

// Runs the number helpers and records what they produced.
struct NumberResults {
    std::string formatted;
    std::string printed;
    std::wstring widePrinted;
    double strtodLocaleValue = 0;
    double strtodSafeValue = 0;
    double parsed = 0;

    // Holds no expectations, so a caller can restore its locale before anything is checked, and
    // another thread can run it. Every input has a fraction: a reader that expected a comma would
    // stop at the '.' and turn "6.5" into 6.
    static NumberResults collect() {
        NumberResults r;
        r.formatted = formatDouble(1234.5).toStdString();
        char buffer[64];
        sprintfC(buffer, "%.3f|%g", 2.5, 0.125);
        r.printed = buffer;
        wchar_t wide[64];
        swprintfC(wide, 64, 63, L"%.2f", 3.25);
        r.widePrinted = wide;
        r.strtodLocaleValue = strtodLocale("6.5", nullptr);
        char* end = nullptr;
        r.strtodSafeValue = strtodSafe("7.75", end);
        size_t length = 0;
        r.parsed = parseDouble(" 8.125", length);
        return r;
    }

    // Plain equality is enough for the parsed values, because 6.5, 7.75 and 8.125 are exact in
    // binary.
    void expectCLocaleResults() const {
        EXPECT_EQ(formatted, "1234.5");
        EXPECT_EQ(printed, "2.500|0.125");
        EXPECT_EQ(widePrinted, L"3.25");
        EXPECT_EQ(strtodLocaleValue, 6.5);
        EXPECT_EQ(strtodSafeValue, 7.75);
        EXPECT_EQ(parsed, 8.125);
    }
};

// Decimal comma for C++ streams, made without any installed locale.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(NumberText, CLocaleResultsWhateverTheGlobalStreamLocale) {
    // An unnamed locale: making it global switches no C locale, and no other
    // thread runs here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // A stream takes the global locale when it is constructed, so the probe must be created after
    // the switch.
    std::ostringstream probe;
    probe << 1.5;
    const NumberResults results = NumberResults::collect();
    std::locale::global(previous);
    EXPECT_EQ(probe.str(), "1,5"); // the comma is really in effect for streams
    results.expectCLocaleResults();
}

TEST(NumberText, FormatDoubleIsPercent16g) {
    // 16 significant digits keep this short; 17 would give 0.10000000000000001.
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(formatDouble(1e300), "1e+300");
    EXPECT_EQ(formatDouble(-0.0), "-0");
    EXPECT_EQ(String::fromDouble(2.0 / 3), "0.6666666666666666");
}

TEST(NumberText, SprintfCIsBoundedAndReportsTruncation) {
    // Room for five digits and the terminator, so 12345 just fits and 123456 is cut.
    char small[6];
    EXPECT_EQ(sprintfC(small, "%d", 12345), 5);
    EXPECT_STREQ(small, "12345");
    // Wipes the "12345" of the first call; otherwise the check after the truncated call could pass
    // on old text.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(sprintfC(small, "%d", 123456), -1);
    EXPECT_STREQ(small, "12345");

    char big[32];
    // Adding 0 turns the array into a pointer, so the size comes from the argument and not from
    // the array type.
    EXPECT_EQ(sprintfC(big + 0, sizeof big, "%s=%.1f", "x", 0.25), 5);
    EXPECT_STREQ(big, "x=0.2"); // round half to even, as printf does
    EXPECT_EQ(sprintfC(big + 0, 0, "%d", 1), -1);
    EXPECT_EQ(sprintfC(nullptr, 8, "%d", 1), -1);
}

TEST(NumberText, SwprintfCHonoursSizeAndCount) {
    wchar_t buffer[8];
    std::wmemset(buffer, L'x', 8);
    EXPECT_EQ(swprintfC(buffer, 8, 7, L"%d%ls", 12, L"ab"), 4);
    EXPECT_STREQ(buffer, L"12ab");
    // The count limits below the buffer size...
    EXPECT_EQ(swprintfC(buffer, 8, 3, L"%d", 123456), -1);
    // A count of 3 leaves three characters, with the terminator on top of them.
    EXPECT_STREQ(buffer, L"123");
    // ...and the buffer size limits below the count.
    EXPECT_EQ(swprintfC(buffer, 4, 100, L"%d", 123456), -1);
    // Here the terminator is part of the limit: a size of 4 also leaves three characters.
    EXPECT_STREQ(buffer, L"123");
    // UTF-8 narrow arguments become code points.
    EXPECT_EQ(swprintfC(buffer, 8, 7, L"%s", "\xC3\xA9t\xC3\xA9"), 3);
    // Five bytes of UTF-8 become three wide characters, and the returned 3 counts the characters.
    EXPECT_STREQ(buffer, L"\u00E9t\u00E9");
    EXPECT_EQ(swprintfC(buffer, 0, 7, L"%d", 1), -1);
}

TEST(NumberText, StrtodVariants) {
    char* end = nullptr;
    const char* text = "  -1.5e3xyz";
    EXPECT_EQ(strtodSafe(text, end), -1500);
    // Two blanks and the six characters of "-1.5e3" make 8, so end points at the 'x'.
    EXPECT_EQ(end, text + 8);
    const char* junk = "abc";
    EXPECT_EQ(strtodSafe(junk, end), 0);
    // With no number to read, end goes back to the start of the text, before any character.
    EXPECT_EQ(end, junk);
    EXPECT_EQ(strtodSafe(nullptr, end), 0);
    EXPECT_EQ(end, nullptr);

    EXPECT_EQ(strtodLocale("2.25", cNumberLocale()), 2.25);
    EXPECT_EQ(strtodLocale("2.25", LC_GLOBAL_LOCALE), 2.25);
    EXPECT_EQ(strtodLocale(nullptr, cNumberLocale()), 0);
}

TEST(NumberText, ParseDoubleReadsOneLeadingNumber) {
    // The length is that of the whole text, not of the number: "12abc" gives 12 with length 5, and
    // "abc" gives 0 with length 3.
    struct Case {
        const char* text;
        double value;
        size_t length;
    } cases[] = {
        {"3.5", 3.5, 3},
        {" \t-2e-3 rest", -0.002, 12},
        {"12abc", 12, 5},
        {"abc", 0, 3},
        {"", 0, 0},
        {"   ", 0, 3},
        {"1e999", 0, 5}, // out of range: no number read
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a length that is never set fails the check.
        size_t length = 99;
        EXPECT_EQ(parseDouble(c.text, length), c.value) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    size_t length = 99;
    EXPECT_EQ(parseDouble(nullptr, length), 0);
    EXPECT_EQ(length, 0u);
}

TEST(NumberText, RoundToHalvesAwayFromZero) {
    // 2.375 and 2.5 are exact in binary and so are real ties: 2.375 scales to 237.5, goes to 238
    // and comes back as 2.38. Rounding half to even would give 2 for 2.5 and zero for -0.5.
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {2.375, 2, 2.38},   {-2.375, 2, -2.38}, {-2.6, 0, -3},       {2.5, 0, 3},
        {-0.5, 0, -1},      {0.49, 0, 0},       {1.2345, 9, 1.2345}, {123.456, 1, 123.5},
        {2.4, -3, 2},       // negative places count as 0
        {12345678.9, 3, 12345678.9}, // scaled beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundTo(c.value, c.places), c.expected) << c.value << " to " << c.places;
    // NaN is unequal to itself, so it can't go in the table above.
    EXPECT_TRUE(std::isnan(roundTo(NAN, 2)));
    EXPECT_EQ(roundTo(INFINITY, 2), INFINITY);
}

TEST(NumberText, NearlyEqualIsInclusiveAndFalseForNaN) {
    EXPECT_TRUE(nearlyEqual(1.0, 1.5, 0.5));
    EXPECT_FALSE(nearlyEqual(1.0, 1.5000001, 0.5));
    EXPECT_TRUE(nearlyEqual(-3, -3, 0));
    // Comparisons with NaN are false, so the helper has to ask whether the difference is within
    // the tolerance. Asking whether it is not greater would call NaN equal.
    EXPECT_FALSE(nearlyEqual(NAN, NAN, 1));
    EXPECT_FALSE(nearlyEqual(1, NAN, INFINITY));
}

TEST(NumberText, IsWholeNumberInPrefixNotation) {
    // The prefix picks the base: 0x is hexadecimal and a leading 0 octal, which is why "018" fails
    // on its 8. Signs and blanks, which strtoul would accept, are refused at either end.
    struct Case {
        const char* text;
        bool whole;
    } cases[] = {
        {"0x1F", true},        {"0X1f", true},   {"017", true},      {"0", true},
        {"4294967295", true},  {"0xFFFFFFFF", true},
        {"4294967296", false}, {"0x100000000", false},              // beyond 32 bits
        {"12a", false},        {"", false},      {"018", false},     {"0x", false},
        {"-1", false},         {"+1", false},    {" 1", false},      {"1 ", false},
        {"1.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWholeNumber(c.text), c.whole) << '"' << c.text << '"';
    EXPECT_FALSE(isWholeNumber(nullptr));
}

TEST(NumberText, DecimalAndHexWritersMatchPrintf) {
    for (uint32_t value : {0u, 7u, 10u, 255u, 65535u, 1000000000u, 4294967295u}) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%u", value);
        char buffer[12];
        // The filler shows where writing stops. The longest value has ten digits, so buffer[n]
        // still lies inside the twelve characters.
        std::memset(buffer, '#', sizeof buffer);
        const int n = writeDecimal(buffer, value);
        EXPECT_EQ(std::string(buffer, size_t(n)), expected);
        EXPECT_EQ(buffer[n], '#'); // no terminator written
        EXPECT_EQ(intToString(value), expected);

        std::snprintf(expected, sizeof expected, "%08X", value);
        std::memset(buffer, '#', sizeof buffer);
        writeHex8(buffer, value);
        EXPECT_EQ(std::string(buffer, 8), expected);
        EXPECT_EQ(buffer[8], '#');
    }
    // Exactly eight characters are enough, as writeHex8 adds no terminator.
    char buffer[8];
    writeHex8(buffer, 255);
    EXPECT_EQ(std::string(buffer, 8), "000000FF");
}

TEST(NumberText, ParseUnsignedReadsOnlyTheGivenLength) {
    // No terminator anywhere near: the reader must stop at length.
    const char digits[6] = {'1', '2', '3', '4', '5', '6'};
    EXPECT_EQ(parseUnsigned(3, digits), 123u);
    EXPECT_EQ(parseUnsigned(6, digits), 123456u);
    EXPECT_EQ(parseUnsigned(0, digits), 0u);

    // Length 43 covers the 40 blanks and "987", so the final '1' must stay unread even though it
    // is a digit.
    const std::string longText = std::string(40, ' ') + "987" + "1";
    EXPECT_EQ(parseUnsigned(43, longText.data()), 987u);
    EXPECT_EQ(parseUnsigned(5, "42 17"), 42u);
    EXPECT_EQ(parseUnsigned(10, "7\0" "99"), 7u);
    EXPECT_EQ(parseUnsigned(3, "x12"), 0u);
    // A minus sign is not accepted and ends the reading with 0, while a plus sign is skipped.
    EXPECT_EQ(parseUnsigned(2, "-5"), 0u);
    EXPECT_EQ(parseUnsigned(2, "+5"), 5u);
    EXPECT_EQ(parseUnsigned(10, "4294967295"), 4294967295u);
    // Too large a number stops at the 32-bit maximum and does not wrap around.
    EXPECT_EQ(parseUnsigned(11, "99999999999"), 4294967295u);
    EXPECT_EQ(parseUnsigned(3, nullptr), 0u);
}

TEST(NumberText, CLocaleResultsWhateverTheThreadLocale) {
    // A first run in the locale the thread starts with, before any comma locale is involved.
    NumberResults::collect().expectCLocaleResults();

    const locale_t comma = commaDecimalLocale();
    ASSERT_NE(comma, locale_t(nullptr)) << "no comma-decimal locale: scripts/setup.sh generates de_DE.UTF-8";

    // This thread in the comma locale: the helpers still write and read '.'.
    const locale_t previous = uselocale(comma);
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    EXPECT_STREQ(check, "1,5"); // the locale is really in effect
    const NumberResults inCommaThread = NumberResults::collect();
    // Restored before the expectations run, so that only collect() and the probe see the comma
    // locale.
    uselocale(previous);
    inCommaThread.expectCLocaleResults();

    // Another thread in the comma locale while this one formats.
    NumberResults inOtherThread;
    std::thread other([&] {
        // uselocale changes the calling thread only, so the main thread keeps its own locale while
        // both format at once.
        uselocale(comma);
        inOtherThread = NumberResults::collect();
        // Lets go of the comma locale before the thread ends, since it is freed below and must not
        // be in use then.
        uselocale(LC_GLOBAL_LOCALE);
    });
    const NumberResults here = NumberResults::collect();
    // The other thread writes inOtherThread, so it can't be read before the join.
    other.join();
    here.expectCLocaleResults();
    inOtherThread.expectCLocaleResults();
    freelocale(comma);
}
