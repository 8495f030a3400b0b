// Coordinate texts read in place must give exactly the doubles strtod gives
// in the "C" locale for the same pieces: the oracle is strtod_l itself,
// called on each comma-separated piece as the reader always read them.

#include "testsupport/StrtodPieces.h"
#include "twx/TwxGeometry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using vantorel::testing::sameDouble;
using vantorel::testing::strtodPiece;
using vantorel::twx::TwxCoord;

void expectAsStrtod(const std::string& text) {
    const TwxCoord fromChars = vantorel::twx::parseCoordChars(text.c_str());
    // The range form reads a copy with no NUL after it.
    const std::vector<char> unterminated(text.begin(), text.end());
    const TwxCoord fromRange = vantorel::twx::parseCoordRange(unterminated.data(), unterminated.data() + text.size());
    for (const TwxCoord& coord : {fromChars, fromRange}) {
        const double expected[] = {strtodPiece(text, 0), strtodPiece(text, 1), strtodPiece(text, 2)};
        const double actual[] = {coord.x, coord.y, coord.z};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameDouble(expected[i], actual[i])) << text << " #" << i << ": " << expected[i] << " != " << actual[i];
    }
}

TEST(TwxCoordTextInPlace, readsEveryFormAsStrtodDoes) {
    const char* const texts[] = {
        "1.5,-2.25,0.5", "12.345678,-45.000001", "7", "", ",", ",,", "1,,3", ",2", "1,2,3,4",
        // signs
        "+1,+2,+3", "-0,-0.0,+0", "+-1,-+2,--3", "++1", "-", "+", "-.", "+.",
        // leading white space strtod skips (the reader splits only at
        // spaces, tabs and line ends)
        "\v1.5,\f2.5", "\v\f\v-3",
        // points and exponents
        ".5,-.5,+.5", "5.,-5.", ".", ".e5", "1e5,1E-5,1e+5", "1e,2e+,3e-", "1.5e", "0.000001e6",
        // trailing junk
        "1.5abc,2x,3;", "12.5.6,1..2", "1_000,2'000",
        // hexadecimal
        "0x10,0X1p4,-0x1.8p1", "0x,0xg", "+0x10", "00x10",
        // infinities and NaNs
        "inf,-inf,+inf", "infinity,INF,-Infinity", "nan,-nan,NaN", "nan(123),nan(),nanx", "in,na",
        // out of range and subnormal
        "1e400,-1e400,1e-400", "4.9e-324,2.2250738585072011e-308,1.7976931348623157e308",
        "1.7976931348623159e308",
        // long digit strings and halfway cases
        "0.1000000000000000055511151231257827021181583404541015625",
        "9007199254740993,9007199254740992.5,2.00000000000000011102230246251565404236316680908203125",
        "123456789012345678901234567890,0.000000000000000000000000000001",
        "00000000000000000000001.5,-000.000",
    };
    for (const char* text : texts)
        expectAsStrtod(text);
}

// Random decimal texts of every length and exponent, as other programs may
// write them.
TEST(TwxCoordTextInPlace, readsRandomDecimalsAsStrtodDoes) {
    std::mt19937_64 random(20261215);
    const char digits[] = "0123456789";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int part = 0; part < 3; ++part) {
            if (part > 0)
                text += ',';
            if (random() % 4 == 0)
                text += random() % 2 ? '-' : '+';
            const int whole = int(random() % 20);
            for (int i = 0; i < whole; ++i)
                text += digits[random() % 10];
            if (random() % 3 != 0) {
                text += '.';
                const int fraction = int(random() % 25);
                for (int i = 0; i < fraction; ++i)
                    text += digits[random() % 10];
            }
            if (random() % 4 == 0)
                text += "e" + std::to_string(int(random() % 700) - 350);
        }
        expectAsStrtod(text);
    }
}

} // namespace
