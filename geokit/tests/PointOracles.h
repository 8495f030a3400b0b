#pragma once
// Points to and from the command-line oracles (cs2cs, gdaltransform), the
// texts they are given for our systems, and the distance used to compare
// geographic results with theirs.

#include "geokit/CoordSys.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/yanal/Point.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::testing {

// "x y" lines, the standard input of the point oracles.
inline std::string pointLines(const std::vector<yanal::Point>& points) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    for (const yanal::Point& p : points)
        out << p.x << ' ' << p.y << '\n';
    return out.str();
}

// The x, y of output lines that carry `perLine` numbers each.
inline std::vector<yanal::Point> pointsOf(const std::string& output, size_t perLine = 3) {
    const std::vector<double> numbers = numbersOf(output);
    std::vector<yanal::Point> points;
    for (size_t i = 0; i + 1 < numbers.size(); i += perLine)
        points.emplace_back(numbers[i], numbers[i + 1]);
    return points;
}

// cs2cs's conversion of the points from one PROJ definition to another.
inline std::vector<yanal::Point> cs2cs(const std::string& from, const std::string& to,
                                       const std::vector<yanal::Point>& points) {
    return pointsOf(runCommand("cs2cs -f %.12f " + shellQuoted(from) + " +to " + to, pointLines(points)).output);
}

// Metres between two nearby longitude, latitude positions; longitudes
// count for nothing at the poles.
inline double metresApart(const yanal::Point& a, const yanal::Point& b) {
    const double metresPerDegree = 111320.0;
    const double dx = std::remainder(a.x - b.x, 360.0) * metresPerDegree * std::cos(a.y * M_PI / 180);
    const double dy = (a.y - b.y) * metresPerDegree;
    return std::hypot(dx, dy);
}

// The definition the point oracles are given for a system: its PROJ text,
// which names the datum shift the system chose (given the system's EPSG
// code, PROJ would choose its own best operation between the datums, a
// grid say) and the sphere of projections drawn on one. A system
// converted through WGS 84 as a pivot (Web Mercator and the other
// auxiliary spheres) takes longitudes and latitudes on WGS 84 as they
// are: PROJ's null grid says so.
inline std::string projDefinitionOf(const geokit::CoordSys& system) {
    std::string text = system.def()->proj4.toStdString();
    const size_t shift = text.find("+towgs84=");
    if (system.def()->pivotViaWgs84 && shift != std::string::npos)
        text.replace(shift, text.find(' ', shift) - shift, "+nadgrids=@null +wktext");
    return text;
}

// The factor from the system's coordinates to PROJ's: PROJ's longitudes
// and latitudes are degrees whatever the system's angle unit.
inline double toProjUnits(const geokit::CoordSys& system) {
    return system.isGeographic() ? system.def()->unit.factor() * 180 / M_PI : 1;
}

} // namespace vantorel::testing
