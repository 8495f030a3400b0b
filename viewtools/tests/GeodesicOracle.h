#pragma once
// GeographicLib's GeodSolve and PROJ's cs2cs as oracles of the bearing and
// distance tests: each call runs the program on one line of input and
// fails the calling test when the program is missing or prints too few
// numbers (the missing values are then NaN).

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace viewtools_test {

// The numbers the program prints for the input; at least `count`.
inline std::vector<double> oracleNumbers(const std::string& command, const std::string& input, size_t count) {
    const std::string program = command.substr(0, command.find(' '));
    if (!vantorel::testing::toolAvailable(program)) {
        ADD_FAILURE() << vantorel::testing::missingTool(program);
        return std::vector<double>(count, NAN);
    }
    const vantorel::testing::CommandResult result = vantorel::testing::runCommand(command, input);
    std::vector<double> numbers = vantorel::testing::numbersOf(result.output);
    if (!result.ok() || numbers.size() < count) {
        ADD_FAILURE() << command << " <<< " << input << " printed: " << result.output;
        numbers.resize(count, NAN);
    }
    return numbers;
}

// One line of input: the values with twelve decimals.
inline std::string oracleInputLine(std::initializer_list<double> values) {
    std::string text;
    char number[40];
    for (double value : values) {
        std::snprintf(number, sizeof number, "%.12f ", value);
        text += number;
    }
    return text + "\n";
}

// The point (longitude, latitude) reached from (longitude, latitude) along
// the azimuth on the sphere of radius 6371 km, where the initial
// great-circle bearing is exact.
inline yanal::Point sphereDirect(double longitude, double latitude, double azimuth, double metres) {
    const std::vector<double> reached = oracleNumbers("GeodSolve -e 6371000 0 -p 12",
                                                      oracleInputLine({latitude, longitude, azimuth, metres}), 2);
    return yanal::Point(reached[1], reached[0], 0);
}

// The WGS 84 geodesic distance in metres between two (longitude, latitude)
// points.
inline double ellipsoidDistance(const yanal::Point& a, const yanal::Point& b) {
    return oracleNumbers("GeodSolve -i -p 9", oracleInputLine({a.y, a.x, b.y, b.x}), 3)[2];
}

// The initial bearing on the sphere at a towards b, (longitude, latitude)
// points, in degrees from -180 to 180.
inline double sphereBearing(const yanal::Point& a, const yanal::Point& b) {
    return oracleNumbers("GeodSolve -i -e 6371000 0 -p 12", oracleInputLine({a.y, a.x, b.y, b.x}), 3)[0];
}

// A point from one system into another as cs2cs converts it (the systems'
// own axis orders: EPSG:4326 is latitude first), its first two values.
inline yanal::Point cs2csPoint(const std::string& source, const std::string& target, double first, double second) {
    const std::vector<double> out =
        oracleNumbers("cs2cs -f %.12f " + source + " " + target, oracleInputLine({first, second}), 2);
    return yanal::Point(out[0], out[1], 0);
}

// The WGS 84 (longitude, latitude) of a position of a GDAL raster in
// pixels and lines from its top-left corner, as gdaltransform gives it.
inline yanal::Point rasterPointWgs84(const std::string& raster, double pixel, double line) {
    const std::vector<double> out =
        oracleNumbers("gdaltransform -output_xy -t_srs '+proj=longlat +datum=WGS84' '" + raster + "'",
                      oracleInputLine({pixel, line}), 2);
    return yanal::Point(out[0], out[1], 0);
}

// The perimeter (metres) and the area (square metres, whatever the ring's
// orientation) of the polygon through the (longitude, latitude) points on
// WGS 84, as Planimeter gives them; the closing side is counted.
struct EllipsoidPolygon {
    double perimeter = NAN;
    double area = NAN;
};
inline EllipsoidPolygon ellipsoidPolygon(const std::vector<yanal::Point>& ring) {
    std::string input;
    for (const yanal::Point& point : ring)
        input += oracleInputLine({point.y, point.x});
    const std::vector<double> out = oracleNumbers("Planimeter -p 6", input, 3);
    return EllipsoidPolygon{out[1], std::fabs(out[2])};
}

} // namespace viewtools_test
