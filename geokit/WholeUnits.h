#pragma once
// Texts that name the square a point lies in (MGRS, USNG, the British
// grid, GEOREF) truncate its coordinates toward the south-west. A point
// meant to lie on a whole unit arrives with the float noise of the
// projections and datum shifts it went through (502499.9999999991 for
// 502500) and, truncated, would name the square below. These helpers let a
// value that close to a whole unit count as that unit. Texts that round
// need none of this. Pure functions, safe from any thread.

#include <cmath>

namespace vantorel::geokit {

// std::round's result (halfway cases away from zero, the sign of a zero
// kept), worked out inline for values below 2^52 in magnitude and by
// std::round for the rest: the grid references round several coordinates
// on every cursor move, and the library call cost more than the rounding.
inline double roundedToWhole(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < 4503599627370496.0))
        return std::round(value);
    // The magnitude truncated, and the fraction left (exact); the half
    // added by selection rather than a branch, which the fractions of
    // cursor positions would mispredict half the time. The result has the
    // value's sign, as std::round's has.
    const double whole = double(static_cast<long long>(magnitude));
    const double half = magnitude - whole >= 0.5 ? 1.0 : 0.0;
    return std::copysign(whole + half, value);
}

// How close, as a fraction of the text's unit, a value must be to a whole
// unit to count as it: a micrometre for metre digits. Round trips through
// PROJ and the grid projections leave errors of a few nanometres on
// Earth-sized coordinates (a double's step at 10,000 km is 2 nm), so this
// stands some three hundred times clear of that noise, while no reading
// is significant to a millionth of its last digit.
constexpr double kWholeUnitTolerance = 1e-6;

// Whether the value lies within kWholeUnitTolerance units of a whole
// multiple of unit, on either side; whole receives that multiple (exact
// when unit is a whole number). False, whole unchanged, for a value or
// unit that is not finite, or a unit that is not positive.
bool nearWholeUnit(double value, double unit, double& whole);

// The whole multiple of unit the value is near (see nearWholeUnit), else
// the value itself.
double snappedToWholeUnit(double value, double unit);

} // namespace vantorel::geokit
