// The build's time stamp and the language table's search.
#include "plugin/app/LanguageTable.h"
#include "plugin/app/PluginApp.h"

#include <gtest/gtest.h>

namespace plugin = vantorel::plugin;

// The stamps have the form of the compiler's __DATE__ and __TIME__ joined by a space. __DATE__
// pads a day below ten with a blank, hence the two spaces in "Dec  1".
TEST(AppBuildDate, StampsReadByMonthName) {
    const wxDateTime date = plugin::parseBuildStamp("May 16 2017 12:05:03");
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.Format("%Y-%m-%d %H:%M:%S").utf8_string(), "2017-05-16 12:05:03");
    EXPECT_EQ(plugin::parseBuildStamp("Dec  1 2026 00:00:00").Format("%Y-%m-%d").utf8_string(), "2026-12-01");
    // In order: an unknown month, a day its month lacks, no time, no text at all, and an hour out
    // of range.
    for (const char* bad : {"Foo 16 2017 12:05:03", "Feb 30 2017 12:05:03", "May 16 2017", "", "May 16 2017 25:00:00"})
        EXPECT_FALSE(plugin::parseBuildStamp(bad).IsValid()) << bad;
    // This build's own stamp always reads.
    EXPECT_TRUE(plugin::buildDate().IsValid());
    EXPECT_GE(plugin::buildDate().GetYear(), 2024);
}

TEST(AppLanguageIndex, ExactCodesOnly) {
    struct Case {
        const char* language;
        int row;
    };
    // Row 0 is the answer for a code that is not found, so wrong case, an underscore or a bare
    // language all end there.
    const Case cases[] = {{"ba-ES", 1},  {"de-DE", 5}, {"en-US", 9}, {"zh-TW", 38}, {"nb-NO", 27},
                          {"en-us", 0},  {"de_DE", 0}, {"", 0},      {"de", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(plugin::languageIndex(c.language), c.row) << c.language;
    EXPECT_EQ(plugin::languageRow(24).encoding, 53);
    // A negative row number still yields a row, the en-US one.
    EXPECT_EQ(plugin::languageRow(-3).code, std::string("en-US"));
}
