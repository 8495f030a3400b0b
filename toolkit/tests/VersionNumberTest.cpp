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
