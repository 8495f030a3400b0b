#include "plugin/prefs/ChoiceTable.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>

using vantorel::libacro::formatAngleValue;

TEST(ChoiceTable, LabelsByIndex) {
    EXPECT_EQ(vantorel::libacro::initComPortLabels().count(), 9);
    EXPECT_EQ(vantorel::libacro::initComPortLabels().label(8), "COM9");
    EXPECT_EQ(vantorel::libacro::initComPortLabels().label(9), "");
    EXPECT_EQ(vantorel::libacro::initComPortLabels().label(-1), "");
    EXPECT_EQ(vantorel::libacro::initDegreeFormatLabels().count(), 14);
    EXPECT_EQ(vantorel::libacro::initDegreeFormatLabels().label(9), "DDD");
    EXPECT_EQ(vantorel::libacro::initCoordinateFormatLabels().label(7).utf8_string(), "DD\u00b0 MM' SS.S\"");
}

TEST(FormatAngleValue, PlainFormats) {
    EXPECT_EQ(formatAngleValue(12.5, "DD MM.MMM"), "12 30.000");
    EXPECT_EQ(formatAngleValue(-12.5, "DD MM.MMM"), "12 30.000");
    EXPECT_EQ(formatAngleValue(359.99, "DDD.D"), "360.0");
    EXPECT_EQ(formatAngleValue(-3.14159, "DDD.DD"), "-3.14");
    EXPECT_EQ(formatAngleValue(12.3456, wxString::FromUTF8("DDD.DD\u00b0")).utf8_string(), "12.35\u00b0");
    EXPECT_EQ(formatAngleValue(7.25, "DDDD.D"), "07.2");
    EXPECT_EQ(formatAngleValue(1600, "DDDD"), "1600");
    EXPECT_EQ(formatAngleValue(1.0, "ddd.d"), "");
}
