// The series against GeographicLib's TransverseMercator over its whole
// domain, on the ellipsoids of the Earth's datums, a sphere and the
// flattest ellipsoid it takes: they must agree to kSeriesAgreement, which
// lets the grid references take the series' point for the projection's.
// Outside the domain it refuses.

#include "geokit/TransverseMercatorSeries.h"

#include <GeographicLib/TransverseMercator.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using vantorel::geokit::kSeriesAgreement;
using vantorel::geokit::TransverseMercatorSeries;

TEST(TransverseMercatorSeriesTest, AgreesWithGeographicLibOverTheDomain) {
    const struct {
        const char* name;
        double semiMajor, flattening, scale;
    } ellipsoids[] = {
        {"WGS 84 UTM", 6378137, 1 / 298.257223563, 0.9996},
        {"Airy 1830", 6377563.396, 1 / 299.3249646, 0.9996012717},
        {"Clarke 1866", 6378206.4, 1 / 294.9786982, 0.9996},
        {"International 1924", 6378388, 1 / 297.0, 1},
        {"sphere", 6371000, 0, 0.9996},
        {"flattest taken", 6378137, 1 / 150.0, 0.9996},
    };
    // Steps that fall on no round degree, the domain's edges, the equator
    // and the central meridian, both hemispheres, UTM's zone edges; around
    // central meridians east and west.
    const double maxLatitude = TransverseMercatorSeries::kMaxLatitude;
    const double maxOffset = TransverseMercatorSeries::kMaxLongitudeOffset;
    std::vector<double> latitudes = {maxLatitude, -maxLatitude, 84, -80, 0, 1e-12, -1e-12};
    for (double latitude = -maxLatitude; latitude <= maxLatitude; latitude += 0.8713)
        latitudes.push_back(latitude);
    std::vector<double> offsets = {0, maxOffset, -maxOffset, 3, -3, 6, -6};
    for (double offset = -maxOffset; offset <= maxOffset; offset += 0.4177)
        offsets.push_back(offset);
    for (const auto& e : ellipsoids) {
        const TransverseMercatorSeries series(e.semiMajor, e.flattening, e.scale);
        ASSERT_TRUE(series.valid()) << e.name;
        const GeographicLib::TransverseMercator exact(e.semiMajor, e.flattening, e.scale);
        double largest = 0;
        size_t compared = 0;
        for (double centralMeridian : {-177.0, -3.0, 15.0, 105.0}) {
            for (double latitude : latitudes) {
                for (double offset : offsets) {
                    const double longitude = centralMeridian + offset;
                    double x = 0, y = 0, exactX, exactY;
                    ASSERT_TRUE(series.forward(centralMeridian, latitude, longitude, x, y))
                        << e.name << " " << latitude << " " << longitude;
                    exact.Forward(centralMeridian, latitude, longitude, exactX, exactY);
                    largest = std::max({largest, std::fabs(x - exactX), std::fabs(y - exactY)});
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 40000u);
        EXPECT_LT(largest, kSeriesAgreement) << e.name;
    }
}

TEST(TransverseMercatorSeriesTest, RefusesWhatItDoesNotCover) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TransverseMercatorSeries utm(6378137, 1 / 298.257223563, 0.9996);
    const struct {
        double latitude, longitude;
    } points[] = {{85.001, 15}, {-85.001, 15}, {90, 15}, {40, 27.001}, {40, 2.999}, {nan, 15}, {40, nan},
                  {inf, 15}, {40, -inf}, {40, 195}};
    for (const auto& p : points) {
        double x = 7, y = 8;
        EXPECT_FALSE(utm.forward(15, p.latitude, p.longitude, x, y)) << p.latitude << " " << p.longitude;
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    }
    // Ellipsoids beyond the polynomials' reach, or no ellipsoid at all.
    for (const TransverseMercatorSeries& series :
         {TransverseMercatorSeries(6378137, -0.001, 0.9996), TransverseMercatorSeries(6378137, 1 / 149.0, 0.9996),
          TransverseMercatorSeries(0, 1 / 298.257223563, 0.9996), TransverseMercatorSeries(nan, 0, 1),
          TransverseMercatorSeries(6378137, 0, 0)}) {
        double x = 7, y = 8;
        EXPECT_FALSE(series.valid());
        EXPECT_FALSE(series.forward(15, 40, 15, x, y));
        EXPECT_EQ(x, 7);
    }
}
