#include "toolkit/Unit.h"
#include "toolkit/Translate.h"

#include <cmath>

namespace vantorel::toolkit {

Unit::Unit(int32_t kind, double factor, const String& name, const String& abbreviation)
    : kind_(kind), factor_(factor), name_(name), abbreviation_(abbreviation.isEmpty() ? name : abbreviation) {}

Unit::Unit(double factor, const String& name, const String& abbreviation)
    : Unit(Linear, factor, name, abbreviation) {}

bool Unit::operator==(const Unit& other) const {
    return kind_ == other.kind_ && std::fabs(factor_ - other.factor_) < 1e-9;
}

// Each predefined unit is a function-local static: made on first request,
// destroyed at exit.
#define VANTOREL_PREDEFINED_UNIT(accessor, kind, factor, name, abbreviation) \
    const Unit& Unit::accessor() {                                            \
        static const Unit unit(kind, factor, name, abbreviation);             \
        return unit;                                                          \
    }

VANTOREL_PREDEFINED_UNIT(meter, Linear, 1, "Meter", "m")
VANTOREL_PREDEFINED_UNIT(foot, Linear, 0.3048, "Foot", "ft")
VANTOREL_PREDEFINED_UNIT(usSurveyFoot, Linear, 0.3048006096012192, "US Survey Foot", "ussf")
VANTOREL_PREDEFINED_UNIT(mile, Linear, 1609.347218694437, "Mile", "mi")
VANTOREL_PREDEFINED_UNIT(nauticalMile, Linear, 1852, "Nautical Mile", "nm")
VANTOREL_PREDEFINED_UNIT(statuteMile, Linear, 1609.347, "Statute Mile", "smi")
VANTOREL_PREDEFINED_UNIT(kilometer, Linear, 1000, "Kilometer", "km")
// The written value, not pi/180: stored unit records compare against it.
VANTOREL_PREDEFINED_UNIT(degree, Angular, 0.01745329251994, "Degree", "deg")
VANTOREL_PREDEFINED_UNIT(radian, Angular, 1, "Radian", "rad")
VANTOREL_PREDEFINED_UNIT(squareMeter, Area, 1, "Square Meter", "sq m")
VANTOREL_PREDEFINED_UNIT(squareFoot, Area, 0.09290304, "Square Foot", "sq ft")
VANTOREL_PREDEFINED_UNIT(squareSurveyFoot, Area, 0.0929034116, "Square Survey Foot", "sq ussf")
VANTOREL_PREDEFINED_UNIT(squareMile, Area, 2589988.11, "Square Mile", "sq mi")
VANTOREL_PREDEFINED_UNIT(squareNauticalMile, Area, 3429904, "Square Nautical Mile", "sq nm")
VANTOREL_PREDEFINED_UNIT(squareStatuteMile, Area, 2589997.766409, "Square Statute Mile", "sq smi")
VANTOREL_PREDEFINED_UNIT(squareKilometer, Area, 1000000, "Square Kilometer", "sq km")
VANTOREL_PREDEFINED_UNIT(acre, Area, 4046.85642, "Acre", "acres")
VANTOREL_PREDEFINED_UNIT(hectare, Area, 10000, "Hectare", "hectares")
VANTOREL_PREDEFINED_UNIT(none, Linear, 0, "None", "None")

#undef VANTOREL_PREDEFINED_UNIT

namespace {

struct Candidate {
    const Unit& (*unit)();
    double tolerance;
};

// The candidates of each kind in the order they are tried; the first whose
// factor lies strictly within its tolerance wins. Hectare is deliberately
// absent: an area factor of 10000 is reported as no unit. The square foot's
// tolerance is 1e-7, as the foot's is: the square survey foot lies only
// 3.7e-7 above it and would otherwise never be found.
const Candidate kLinearCandidates[] = {
    {&Unit::meter, 1e-6},        {&Unit::foot, 1e-7},         {&Unit::usSurveyFoot, 1e-9},
    {&Unit::mile, 1e-9},         {&Unit::nauticalMile, 1e-6}, {&Unit::statuteMile, 1e-6},
    {&Unit::kilometer, 1e-6},
};
const Candidate kAngularCandidates[] = {
    {&Unit::radian, 1e-6},
    {&Unit::degree, 1e-9},
};
const Candidate kAreaCandidates[] = {
    {&Unit::squareMeter, 1e-6},       {&Unit::squareFoot, 1e-7},         {&Unit::squareSurveyFoot, 1e-9},
    {&Unit::squareMile, 1e-9},        {&Unit::squareNauticalMile, 1e-6}, {&Unit::squareStatuteMile, 1e-9},
    {&Unit::squareKilometer, 1e-6},   {&Unit::acre, 1e-6},
};

template <size_t N>
const Unit& firstMatch(const Candidate (&candidates)[N], double factor) {
    for (const Candidate& candidate : candidates) {
        const Unit& unit = candidate.unit();
        if (std::fabs(unit.factor() - factor) < candidate.tolerance)
            return unit;
    }
    return Unit::none();
}

// Translated once, on first use.
const char* destinationInvalidText() {
    static const char* const text = toolkit::translate("The destination unit is invalid.");
    return text;
}
const char* sourceInvalidText() {
    static const char* const text = toolkit::translate("The source unit is invalid.");
    return text;
}
const char* incompatibleText() {
    static const char* const text = toolkit::translate("The unit types are incompatible.");
    return text;
}

} // namespace

const Unit& Unit::fromFactor(int32_t kind, double factor) {
    switch (kind) {
    case Linear:
        return firstMatch(kLinearCandidates, factor);
    case Angular:
        return firstMatch(kAngularCandidates, factor);
    case Area:
        return firstMatch(kAreaCandidates, factor);
    default:
        return none();
    }
}

double Unit::convert(double value, const Unit& from, const Unit& to) {
    if (from == to)
        return value;
    if (to.factor_ == 0)
        throw UnitException(destinationInvalidText());
    if (from.factor_ == 0)
        throw UnitException(sourceInvalidText());
    if (from.kind_ != to.kind_)
        throw UnitException(incompatibleText());
    return value * from.factor_ / to.factor_;
}

} // namespace vantorel::toolkit
