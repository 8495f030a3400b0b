#include "toolkit/Unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <string>

using namespace vantorel::toolkit;

namespace {

// The message convert throws for the conversion, or "" when it succeeds.
std::string conversionError(const Unit& from, const Unit& to) {
    try {
        Unit::convert(1, from, to);
        return "";
    } catch (const std::bad_exception& e) {
        return e.what();
    }
}

} // namespace

TEST(Unit, PredefinedTableAsStored) {
    struct Row {
        const Unit& unit;
        const char* name;
        const char* abbreviation;
        int32_t kind;
        double factor;
    } rows[] = {
        {Unit::meter(), "Meter", "m", 0, 1},
        {Unit::foot(), "Foot", "ft", 0, 0.3048},
        {Unit::usSurveyFoot(), "US Survey Foot", "ussf", 0, 0.3048006096012192},
        {Unit::mile(), "Mile", "mi", 0, 1609.347218694437},
        {Unit::nauticalMile(), "Nautical Mile", "nm", 0, 1852},
        {Unit::statuteMile(), "Statute Mile", "smi", 0, 1609.347},
        {Unit::kilometer(), "Kilometer", "km", 0, 1000},
        {Unit::degree(), "Degree", "deg", 1, 0.01745329251994},
        {Unit::radian(), "Radian", "rad", 1, 1},
        {Unit::squareMeter(), "Square Meter", "sq m", 2, 1},
        {Unit::squareFoot(), "Square Foot", "sq ft", 2, 0.09290304},
        {Unit::squareSurveyFoot(), "Square Survey Foot", "sq ussf", 2, 0.0929034116},
        {Unit::squareMile(), "Square Mile", "sq mi", 2, 2589988.11},
        {Unit::squareNauticalMile(), "Square Nautical Mile", "sq nm", 2, 3429904},
        {Unit::squareStatuteMile(), "Square Statute Mile", "sq smi", 2, 2589997.766409},
        {Unit::squareKilometer(), "Square Kilometer", "sq km", 2, 1000000},
        {Unit::acre(), "Acre", "acres", 2, 4046.85642},
        {Unit::hectare(), "Hectare", "hectares", 2, 10000},
        {Unit::none(), "None", "None", 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.unit.name(), row.name);
        EXPECT_EQ(row.unit.abbreviation(), row.abbreviation) << row.name;
        EXPECT_EQ(row.unit.kind(), row.kind) << row.name;
        EXPECT_EQ(row.unit.factor(), row.factor) << row.name; // bit for bit
    }
    // The degree is the stored value, not pi/180.
    EXPECT_NE(Unit::degree().factor(), M_PI / 180);
    EXPECT_EQ(&Unit::meter(), &Unit::meter());
}

TEST(Unit, ConstructionAndEquality) {
    const Unit chain(20.1168, "Chain", "");
    EXPECT_EQ(chain.kind(), Unit::Linear);
    EXPECT_EQ(chain.abbreviation(), "Chain");
    const Unit grad(Unit::Angular, M_PI / 200, "Grad", "gon");
    EXPECT_EQ(grad.abbreviation(), "gon");

    // A copy shares the strings.
    const Unit copy(chain);
    EXPECT_EQ(copy.name().representation(), chain.name().representation());
    EXPECT_TRUE(copy == chain);

    // Equal means the same kind and factors strictly less than 1e-9 apart.
    EXPECT_TRUE(Unit(1 + 0.5e-9, "a", "") == Unit::meter());
    EXPECT_FALSE(Unit(1 + 2e-9, "a", "") == Unit::meter());
    EXPECT_FALSE(Unit(Unit::Area, 1, "a", "") == Unit::meter());
    EXPECT_TRUE(Unit(Unit::Angular, M_PI / 180, "d", "") == Unit::degree()); // 4e-15 apart
}

TEST(Unit, FromFactorMatchesInTableOrderWithEachTolerance) {
    struct Case {
        int32_t kind;
        double factor;
        const Unit& expected;
    } cases[] = {
        {0, 1, Unit::meter()},
        {0, 1 + 0.9e-6, Unit::meter()},
        {0, 1 + 1.1e-6, Unit::none()},
        {0, 0.3048, Unit::foot()},
        {0, 0.30480009, Unit::foot()},        // within the foot's 1e-7
        {0, 0.30480061, Unit::usSurveyFoot()}, // 6.1e-7 from the foot, 4e-10 from the survey foot
        {0, 0.3048006096012192, Unit::usSurveyFoot()},
        {0, 0.304800611, Unit::none()},       // 1.4e-9 from the survey foot
        {0, 0.30481, Unit::none()},
        {0, 1609.347218694437, Unit::mile()},
        {0, 1609.3472186, Unit::none()},      // the mile's tolerance is 1e-9
        {0, 1609.347, Unit::statuteMile()},
        {0, 1609.3470005, Unit::statuteMile()},
        {0, 1609.344, Unit::none()},           // the international mile is not in the table
        {0, 1852, Unit::nauticalMile()},
        {0, 1000, Unit::kilometer()},
        {1, 1, Unit::radian()},
        {1, M_PI / 180, Unit::degree()},
        {1, 0.017453293, Unit::degree()},     // 4.8e-10 from the stored degree
        {1, 0.0174533, Unit::none()},         // 7.5e-9 from it
        {1, 0.3048, Unit::none()},
        {2, 1, Unit::squareMeter()},
        {2, 0.09290304, Unit::squareFoot()},
        {2, 0.09290309, Unit::squareFoot()},
        {2, 0.0929032, Unit::none()},
        {2, 0.0929034116, Unit::squareSurveyFoot()}, // not swallowed by the square foot
        {2, 2589988.11, Unit::squareMile()},
        {2, 2589988.1100001, Unit::none()},
        {2, 3429904, Unit::squareNauticalMile()},
        {2, 2589997.766409, Unit::squareStatuteMile()},
        {2, 1000000, Unit::squareKilometer()},
        {2, 4046.85642, Unit::acre()},
        {2, 10000, Unit::none()}, // Hectare is never returned
        {3, 1, Unit::none()},
        {-1, 1, Unit::none()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&Unit::fromFactor(c.kind, c.factor), &c.expected)
            << "kind " << c.kind << " factor " << c.factor << " gave " << Unit::fromFactor(c.kind, c.factor).name();
}

TEST(Unit, ConvertMultipliesThenDivides) {
    EXPECT_EQ(Unit::convert(1, Unit::mile(), Unit::foot()), 5280.010560021119);
    EXPECT_EQ(Unit::convert(1, Unit::statuteMile(), Unit::meter()), 1609.347);
    EXPECT_EQ(Unit::convert(180, Unit::degree(), Unit::radian()), 180 * 0.01745329251994);
    EXPECT_EQ(Unit::convert(3, Unit::hectare(), Unit::acre()), 3 * 10000 / 4046.85642);
    // Equal units return the value untouched, even one no arithmetic keeps.
    EXPECT_EQ(Unit::convert(2, Unit::foot(), Unit::foot()), 2);
    const double tiny = 4.9e-324;
    EXPECT_EQ(Unit::convert(tiny, Unit::mile(), Unit(1609.3472186944375, "m2", "")), tiny);
    EXPECT_TRUE(std::isnan(Unit::convert(NAN, Unit::meter(), Unit::foot())));
}

TEST(Unit, ConvertErrorsInTheirOrder) {
    const std::string destination = "The destination unit is invalid.";
    const std::string source = "The source unit is invalid.";
    const std::string incompatible = "The unit types are incompatible.";
    const Unit noAngle(Unit::Angular, 0, "No angle", "");
    struct Case {
        const Unit& from;
        const Unit& to;
        const std::string& expected;
    } cases[] = {
        {Unit::meter(), Unit::degree(), incompatible},
        {Unit::squareFoot(), Unit::mile(), incompatible},
        {Unit::meter(), Unit::none(), destination},
        {Unit::none(), Unit::meter(), source},
        {Unit::none(), Unit::degree(), source},  // invalid source before incompatible kinds
        {Unit::degree(), Unit::none(), destination},
        {noAngle, Unit::none(), destination},    // destination checked first
    };
    for (const Case& c : cases)
        EXPECT_EQ(conversionError(c.from, c.to), c.expected) << c.from.name() << " -> " << c.to.name();
    // Two absent units of one kind are equal: nothing to convert.
    EXPECT_EQ(Unit::convert(7, Unit::none(), Unit::none()), 7);

    // Callers catch it as a standard exception.
    EXPECT_THROW(Unit::convert(1, Unit::meter(), Unit::radian()), std::exception);
}
