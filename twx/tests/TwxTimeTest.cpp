#include "twx/TwxTime.h"

#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string isoOf(const std::tm& fields) {
    return formatIsoTimestampFields(fields).toStdString();
}

// Times from before 1970 to the last second of year 9999, through the leap
// days and the end of 32-bit seconds, against what the system's date tool
// writes for them: ISO, PDF and back to the same seconds.
void checkAgainstDateTool() {
    ASSERT_TRUE(vantorel::testing::toolAvailable("date")) << vantorel::testing::missingTool("date");
    const int64_t times[] = {
        -2208988800,   // 1900-01-01T00:00:00Z
        -1,            // 1969-12-31T23:59:59Z
        0,
        951825599,     // 2000-02-29T11:59:59Z
        1615689000,    // 2021-03-14T02:30:00Z
        1709251199,    // 2024-02-29T23:59:59Z
        2147483647,    // the last 32-bit second
        2147483648,
        4107542400,    // 2100-03-01T00:00:00Z (no leap day in 2100)
        253402300799,  // 9999-12-31T23:59:59Z
    };
    std::string command = "for n in";
    for (int64_t seconds : times)
        command += " " + std::to_string(seconds);
    command += "; do date -u -d @$n '+%Y-%m-%dT%H:%M:%SZ D:%Y%m%d%H%M%SZ'; done";
    const vantorel::testing::CommandResult result = vantorel::testing::runCommand(command);
    ASSERT_TRUE(result.ok()) << command;

    std::istringstream lines(result.output);
    for (int64_t seconds : times) {
        std::string iso, pdf;
        ASSERT_TRUE(lines >> iso >> pdf) << seconds;
        SCOPED_TRACE(iso);
        EXPECT_EQ(pdf, formatPdfDate(seconds).toStdString());
        EXPECT_EQ(seconds, timestampToTime(String(iso)));
        EXPECT_EQ(iso, isoOf(parseTimestamp(String(pdf))));
        EXPECT_EQ(iso, isoOf(parseTimestamp(String(pdf.substr(2)))));  // without "D:"
        EXPECT_EQ(iso, isoOf(parseIsoTimestamp(String(iso))));
        EXPECT_EQ(pdf, formatPdfDateFields(parseIsoTimestamp(String(iso))).toStdString());
    }
}

// PDF dates as annotations write them: offsets, "Z", short forms, and texts
// that stop early or carry fields beyond their ranges.
void checkPdfDates() {
    const struct {
        const char* pdf;
        const char* iso;
    } cases[] = {
        {"D:20230215103000Z", "2023-02-15T10:30:00Z"},
        {"D:20230215103000", "2023-02-15T10:30:00Z"},
        {"D:20230215103000-05'00'", "2023-02-15T15:30:00Z"},
        {"D:20230215103000+05'30'", "2023-02-15T05:00:00Z"},
        {"D:20230215103000+05'30", "2023-02-15T05:00:00Z"},
        {"D:20230215103000+0530", "2023-02-15T05:00:00Z"},
        {"D:20230215103000+05", "2023-02-15T05:30:00Z"},
        {"D:20230215103000+5", "2023-02-15T10:30:00Z"},  // no two-digit hour: no offset
        {"D:20230101003000+01'00'", "2022-12-31T23:30:00Z"},
        {"D:20240228233000-01'00'", "2024-02-29T00:30:00Z"},
        {"D:202302151030+01'00'", "2023-02-15T09:30:00Z"},  // offset after the minutes
        // The local spring-forward gap of New York: UTC has none.
        {"D:20210314023000", "2021-03-14T02:30:00Z"},
        {"D:20210314023000-05'00'", "2021-03-14T07:30:00Z"},
        {"D:20211107013000Z", "2021-11-07T01:30:00Z"},
        // Short forms take the defaults for what is missing.
        {"D:2023", "2023-01-01T00:00:00Z"},
        {"D:202302", "2023-02-01T00:00:00Z"},
        {"2023021510", "2023-02-15T10:00:00Z"},
        // A field cut short or not digits: what was read before it.
        {"D:2023021", "2023-02-01T00:00:00Z"},
        {"D:2023x215", "2023-01-01T00:00:00Z"},
        {"D:2023021510-3", "2023-02-15T10:00:00Z"},
        // No year at all.
        {"", "1900-01-01T00:00:00Z"},
        {"D:", "1900-01-01T00:00:00Z"},
        {"D:20", "1900-01-01T00:00:00Z"},
        {"D", "1900-01-01T00:00:00Z"},
        // Fields beyond their ranges carry over.
        {"D:20231301", "2024-01-01T00:00:00Z"},
        {"D:20230230", "2023-03-02T00:00:00Z"},
        {"D:20230215250000Z", "2023-02-16T01:00:00Z"},
        {"D:20230100", "2022-12-31T00:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.iso, isoOf(parseTimestamp(String(c.pdf)))) << c.pdf;
}

TEST(TwxTime, TimesMatchTheDateTool) {
    checkAgainstDateTool();
}

TEST(TwxTime, PdfDatesGiveUtcFields) {
    checkPdfDates();
}

// The same conversions in a zone with daylight saving: nothing may move.
void checkInNewYork() {
    // The zone is in force: 02:30 local on 2021-03-14 does not exist there,
    // and the local-time routine moves it to 03:30.
    std::tm inGap{};
    inGap.tm_year = 121;
    inGap.tm_mon = 2;
    inGap.tm_mday = 14;
    inGap.tm_hour = 2;
    inGap.tm_min = 30;
    inGap.tm_isdst = -1;
    std::mktime(&inGap);
    EXPECT_EQ(3, inGap.tm_hour) << "America/New_York is not in force (tzdata missing?)";

    checkAgainstDateTool();
    checkPdfDates();
    EXPECT_EQ(1615689000, timestampToTime("2021-03-14T02:30:00Z"));
    // The text read last is remembered: texts in turn, each read again,
    // keep their own seconds.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(1615689000, timestampToTime("2021-03-14T02:30:00Z"));
        EXPECT_EQ(1615689001, timestampToTime("2021-03-14T02:30:01Z"));
        EXPECT_EQ(1615689001, timestampToTime("2021-03-14T02:30:01Z"));
    }
}

TEST(TwxTime, LocalZoneChangesNothing) {
    {
        vantorel::testing::ScopedEnv env;
        env.set("TZ", std::string("America/New_York"));
        tzset();
        checkInNewYork();
    }
    tzset();
}

TEST(TwxTime, FormatIsoTimestampChecksTheFields) {
    const struct {
        int year, month, day, hour, minute, second;
        const char* iso;  // "" when refused
    } cases[] = {
        {2023, 1, 31, 0, 0, 0, "2023-01-31T00:00:00Z"},
        {2023, 12, 31, 23, 59, 59, "2023-12-31T23:59:59Z"},
        {2023, 2, 29, 12, 0, 0, "2023-02-29T12:00:00Z"},  // any year, as the check has always been
        {2024, 2, 29, 12, 0, 0, "2024-02-29T12:00:00Z"},
        {2023, 4, 30, 0, 0, 0, "2023-04-30T00:00:00Z"},
        {12, 1, 1, 0, 0, 0, "0012-01-01T00:00:00Z"},
        {2023, 2, 30, 0, 0, 0, ""},
        {2023, 4, 31, 0, 0, 0, ""},
        {2023, 1, 0, 0, 0, 0, ""},
        {2023, 1, 32, 0, 0, 0, ""},
        {2023, 0, 1, 0, 0, 0, ""},
        {2023, 13, 1, 0, 0, 0, ""},
        {2023, 1, 1, 24, 0, 0, ""},
        {2023, 1, 1, 0, 60, 0, ""},
        {2023, 1, 1, 0, 0, 60, ""},
        {2023, 1, 1, -1, 0, 0, ""},
        {2023, 1, 1, 0, -1, 0, ""},
        {2023, 1, 1, 0, 0, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.iso), formatIsoTimestamp(c.year, c.month, c.day, c.hour, c.minute, c.second))
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(TwxTime, IsoTextsOfOtherLengthsAreNotRead) {
    const struct {
        const char* text;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"2023-02-15T10:30:45Z", 123, 1, 15, 10, 30, 45},
        {"2023-02-15T10:30:45", 123, 1, 15, 10, 30, 45},
        {"2023-02-15 10:30:45Z", 123, 1, 15, 10, 30, 45},
        {"2023-00-15T10:30:4xZ", 123, -1, 15, 10, 30, 4},
        {"2023-02-15T10:30:45ZZ", 0, 0, 0, 0, 0, 0},
        {"2023-02-15T10:30:4", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::tm fields = parseIsoTimestamp(String(c.text));
        EXPECT_EQ(c.year, fields.tm_year) << c.text;
        EXPECT_EQ(c.month, fields.tm_mon) << c.text;
        EXPECT_EQ(c.day, fields.tm_mday) << c.text;
        EXPECT_EQ(c.hour, fields.tm_hour) << c.text;
        EXPECT_EQ(c.minute, fields.tm_min) << c.text;
        EXPECT_EQ(c.second, fields.tm_sec) << c.text;
    }
    // Fields beyond their ranges carry over into the seconds.
    EXPECT_EQ(timestampToTime("2023-02-01T00:00:00Z"), timestampToTime("2023-01-32T00:00:00Z"));
}

TEST(TwxTime, MalformedTextsAndNowGiveTheCurrentTime) {
    for (const char* text : {"2023-02-15T10:30:45ZZ", "", "D:20230215103000Z"}) {
        const int64_t before = std::time(nullptr);
        const int64_t read = timestampToTime(String(text));
        const int64_t after = std::time(nullptr);
        EXPECT_LE(before, read) << text;
        EXPECT_GE(after, read) << text;
    }
    const int64_t before = std::time(nullptr);
    const String now = nowTimestamp();
    const int64_t after = std::time(nullptr);
    EXPECT_EQ(20u, now.length());
    EXPECT_LE(before, timestampToTime(now));
    EXPECT_GE(after, timestampToTime(now));
}

TEST(TwxTime, PdfDateOfATimeNoYearHoldsIsEmpty) {
    EXPECT_EQ(String(), formatPdfDate(INT64_MAX));
    EXPECT_EQ(String(), formatPdfDate(INT64_MIN));
}

} // namespace
} // namespace vantorel::twx
