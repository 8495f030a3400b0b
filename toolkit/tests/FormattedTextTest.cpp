/*
 * Checks printf-style formatting into strings, in narrow and wide form, along with the texts for
 * system errors and the current folder. Results are compared as UTF-8, whatever the kind of format
 * or argument. Returned counts are in bytes while length() counts characters, so the two differ
 * once text leaves ASCII. Two tests change state outside themselves, the locale and the working
 * folder.
 */
#include "toolkit/FormattedText.h"

#include "testsupport/CommaLocale.h"
#include "PythonOracle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vantorel::toolkit;

TEST(FormattedText, PrintfToStringStoresTextAndReturnsBytes) {
    String out("old");
    EXPECT_EQ(printfToString(out, "%s:%d", "a", 5), 3);
    EXPECT_EQ(out, "a:5");
    EXPECT_EQ(printfToString(out, "%s", "h\xC3\xA9"), 3); // bytes, not characters
    EXPECT_EQ(out.length(), 2u);
}

TEST(FormattedText, PositionalArguments) {
    String out;
    EXPECT_EQ(printfPositional(out, "%2$s %1$s", "x", "y"), 3);
    EXPECT_EQ(out, "y x");
    // One argument may be used more than once and out of order: 7 is printed on both sides of "m".
    EXPECT_EQ(printfPositional(out, "%2$d-%1$s-%2$d", "m", 7), 5);
    EXPECT_EQ(out, "7-m-7");
    EXPECT_EQ(String::format("%2$s%1$s", "b", "a"), "ab");
    EXPECT_EQ(out.printf("%1$s%1$s", "z"), "zz");
}

// Texts far longer than any fixed formatting buffer come out whole.
TEST(FormattedText, LongArgumentsAreNotLost) {
    // The accented letter and "end" are separate literals because a hex escape would take the "e"
    // as another digit. The text has 5120 + 2 + 3 = 5125 bytes, 5127 with the brackets.
    const std::string big = std::string(5 * 1024, 'w') + "\xC3\xA9" + "end";
    const std::string expected = "<" + big + ">";
    String out;
    EXPECT_EQ(printfToString(out, "<%s>", big.c_str()), int(expected.size()));
    EXPECT_EQ(out.toStdString(), expected);
    EXPECT_EQ(printfPositional(out, "<%1$s>", big.c_str()), int(expected.size()));
    EXPECT_EQ(out.toStdString(), expected);
    EXPECT_EQ(String::format("<%s>", big.c_str()).toStdString(), expected);
    EXPECT_EQ(String::sprintf("<%s>", big.c_str()).toStdString(), expected);
    String replaced("gone");
    replaced.printf("<%s>", big.c_str());
    EXPECT_EQ(replaced.toStdString(), expected);
    String appended("x");
    appended.appendFormat("<%s>", big.c_str());
    EXPECT_EQ(appended.toStdString(), "x" + expected);
    EXPECT_EQ(appended.length(), 1 + 5 * 1024 + 1 + 1 + 3 + 1u);

    const std::wstring wideBig = std::wstring(5 * 1024, L'w') + L"\u00e9end";
    // The count is that of the UTF-8 result, 5127, not of the 5126 wide characters formatted.
    EXPECT_EQ(wprintfToString(out, L"<%ls>", wideBig.c_str()), int(expected.size()));
    EXPECT_EQ(out.toStdString(), expected);
    String wide("x");
    wide.appendFormatWide(L"<%ls>", wideBig.c_str());
    EXPECT_EQ(wide.toStdString(), "x" + expected);
    wide.printfWide(L"%ls", wideBig.c_str());
    EXPECT_EQ(wide.length(), 5 * 1024 + 4u);
}

TEST(FormattedText, WideFormatsGiveUtf8) {
    // The expected text has 11 bytes: 2, 3 and 4 for the three characters, then 2 for "=3".
    const std::string expected = oracle::pythonBytes("\"\\u00e9\\u20ac\\U0001F600=3\".encode(\"utf-8\")");
    String out;
    EXPECT_EQ(wprintfToString(out, L"%ls=%d", L"\u00e9\u20ac\U0001F600", 3), int(expected.size()));
    EXPECT_EQ(out.toStdString(), expected);
    // A narrow argument in a wide format is read as UTF-8.
    EXPECT_GT(wprintfToString(out, L"%s", "\xC3\xA9"), 0);
    EXPECT_EQ(out, "\xC3\xA9");
    // A wide argument in a narrow format comes out as UTF-8 too.
    EXPECT_EQ(printfToString(out, "%ls", L"\u20ac"), 3);
    EXPECT_EQ(out, "\xE2\x82\xAC");
}

TEST(FormattedText, FailedExpansionGivesEmptyResult) {
    // A narrow argument that is not UTF-8 cannot be widened.
    String out("previous");
    // Failure returns 0 and clears the old text, so 0 alone does not tell it from an empty result.
    EXPECT_EQ(wprintfToString(out, L"%s", "\xFF\xFE"), 0);
    EXPECT_TRUE(out.isEmpty());
    String replaced("previous");
    replaced.printfWide(L"%s", "\xFF");
    EXPECT_TRUE(replaced.isEmpty());
    String appended("kept");
    // Appending differs from replacing: when the expansion fails, the text already there stays.
    appended.appendFormatWide(L"%s", "\xFF");
    EXPECT_EQ(appended, "kept");
    EXPECT_EQ(printfToString(out, nullptr), 0);
}

TEST(FormattedText, NumbersIgnoreTheThreadLocale) {
    // Must stay alive to the end of the test, since the last check needs the comma locale still in
    // force.
    const vantorel::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    String out;
    printfToString(out, "%.2f", 1.5);
    EXPECT_EQ(out, "1.50");
    wprintfToString(out, L"%.1f", 0.5);
    EXPECT_EQ(out, "0.5");
    EXPECT_EQ(String::format("%g", 2.25), "2.25");
    // The thread's own locale is back afterwards.
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5");
}

TEST(FormattedText, SystemErrorText) {
    EXPECT_EQ(systemErrorText(ENOENT), String(std::strerror(ENOENT)));
    EXPECT_EQ(systemErrorText(ENOENT, "some-module"), systemErrorText(ENOENT));
    // A number without a system message is given as its decimal digits.
    EXPECT_EQ(systemErrorText(99999), "99999");
    EXPECT_EQ(systemErrorText(-5), "-5");
}

TEST(FormattedText, CurrentDirectoryEndsWithSlash) {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    const String current = currentDirectory();
    EXPECT_EQ(current, String(buffer) + "/");

    // The root already ends with a slash, so no second one may be added.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(currentDirectory(), "/");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(buffer), 0);
}
