#include "toolkit/VersionNumber.h"

#include <gtest/gtest.h>

using vantorel::toolkit::formatVersion;
using vantorel::toolkit::VersionNumber;

TEST(VersionNumberTest, TextShowsThePartsThatWereGiven) {
    struct Case {
        VersionNumber version;
        const char* text;
    } cases[] = {
        {{1, 2, 0, 0, true, true}, "1.2"},
        {{1, 2, 0, 0, false, true}, "1.2.0"},
        {{1, 2, 0, 0, false, false}, "1.2.0.0"},
        // A fourth part without a third still shows both.
        {{1, 2, 3, 4, true, false}, "1.2.3.4"},
        {{65535, 65535, 65535, 65535, false, false}, "65535.65535.65535.65535"},
        {{}, "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatVersion(c.version), c.text) << c.text;
}

TEST(VersionNumberTest, EqualOnlyWhenPartsAndFlagsAllAgree) {
    const VersionNumber base{1, 2, 3, 4, false, false};
    EXPECT_EQ(base, (VersionNumber{1, 2, 3, 4, false, false}));
    const VersionNumber differing[] = {
        {9, 2, 3, 4, false, false}, {1, 9, 3, 4, false, false}, {1, 2, 9, 4, false, false},
        {1, 2, 3, 9, false, false}, {1, 2, 3, 4, true, false},  {1, 2, 3, 4, false, true},
    };
    for (const VersionNumber& other : differing) {
        EXPECT_NE(base, other) << formatVersion(other);
        EXPECT_FALSE(base == other);
    }
    // "1.2" and "1.2.0.0" are told apart by their flags alone.
    EXPECT_NE((VersionNumber{1, 2, 0, 0, true, true}), (VersionNumber{1, 2, 0, 0, false, false}));
}

TEST(VersionNumberTest, ParseReadsUpToFourDottedParts) {
    struct Case {
        const char* text;
        VersionNumber version;
    } cases[] = {
        {"1.2", {1, 2, 0, 0, true, true}},
        {"1.2.3", {1, 2, 3, 0, false, true}},
        {"1.2.3.4", {1, 2, 3, 4, false, false}},
        {"1.2.3.4.5", {1, 2, 3, 4, false, false}},
        {"7", {7, 0, 0, 0, true, true}},
        {"", {0, 0, 0, 0, true, true}},
        {"abc", {0, 0, 0, 0, true, true}},
        {"v1.2", {0, 2, 0, 0, true, true}},
        {"1.x.3", {1, 0, 3, 0, false, true}},
        {"1..", {1, 0, 0, 0, false, true}},
        {" 10 .20beta", {10, 20, 0, 0, true, true}},
        {"1.2.0.0", {1, 2, 0, 0, false, false}},
        // Parts are held within 0 to 65535 instead of wrapping.
        {"65535.65536.-1.99999999999999999999", {65535, 65535, 0, 65535, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionNumber::parse(c.text), c.version) << '"' << c.text << "\" gave "
                                                           << formatVersion(VersionNumber::parse(c.text));
    EXPECT_EQ(VersionNumber::parse(nullptr), VersionNumber());
    for (const char* text : {"1.2", "1.2.3", "0.0", "12.0.1.65535"})
        EXPECT_EQ(formatVersion(VersionNumber::parse(text)), text);
}
