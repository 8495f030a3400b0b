#include "twx/TwxImportReport.h"

#include "TwxLogCapture.h"

#include <gtest/gtest.h>

namespace vantorel::twx {
namespace {

// Kinds are counted in the order first met, with singular and plural, and
// every element is logged with its line and detail.
TEST(TwxImportReportTest, CountsEachKindAndLogsEveryElementWithItsLine) {
    testing::LogCapture log({"vantorel::twx::Import"});
    TwxImportReport report;
    EXPECT_TRUE(report.empty());
    report.leftOut("route not imported", "routes not imported", 12);
    report.leftOut("empty geometry skipped", "empty geometries skipped", 40, "empty Polygon in \"Lake\"");
    report.leftOut("route not imported", "routes not imported", 0);

    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report.total(), 3);
    const std::vector<toolkit::String> lines = report.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].toStdString(), "2 routes not imported");
    EXPECT_EQ(lines[1].toStdString(), "1 empty geometry skipped");

    const std::string logged = log.all();
    EXPECT_NE(logged.find("1 route not imported at line 12"), std::string::npos) << logged;
    EXPECT_NE(logged.find("1 empty geometry skipped at line 40: empty Polygon in \"Lake\""), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("1 route not imported\n"), std::string::npos) << logged;

    report.clear();
    EXPECT_EQ(report.total(), 0);
}

// Excerpts keep short texts whole and cut long ones before a character,
// never inside its UTF-8 sequence.
TEST(TwxImportReportTest, ExcerptsCutBeforeACharacter) {
    struct Case {
        const char* text;
        size_t maxBytes;
        const char* excerpt;
    };
    for (const Case& c : {Case{"Lake", 4, "Lake"}, Case{"Lakes", 4, "Lake..."}, Case{"Z\xC3\xBCrich", 2, "Z..."},
                          Case{"Z\xC3\xBCrich", 3, "Z\xC3\xBC..."}, Case{"", 0, ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TwxImportReport::excerpt(c.text, c.maxBytes), c.excerpt);
    }
}

} // namespace
} // namespace vantorel::twx
