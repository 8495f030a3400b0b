#include "geokit/WholeUnits.h"

#include <cmath>

namespace vantorel::geokit {

bool nearWholeUnit(double value, double unit, double& whole) {
    if (!std::isfinite(value) || !std::isfinite(unit) || !(unit > 0))
        return false;
    const double units = roundedToWhole(value / unit);
    // NaN from an overflowing quotient fails the comparison.
    if (!(std::fabs(units - value / unit) <= kWholeUnitTolerance))
        return false;
    whole = units * unit;
    return true;
}

double snappedToWholeUnit(double value, double unit) {
    double whole;
    return nearWholeUnit(value, unit, whole) ? whole : value;
}

} // namespace vantorel::geokit
