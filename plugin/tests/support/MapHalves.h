#pragma once
// Helpers over the map of MapViewFixture.h (page (x, y) is UTM 33 N
// (500000 + 10 x, 5000000 + 10 y)): its WGS 84 longitude and latitude by
// cs2cs, and the page split into two map frames, left and right half.

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"

#include <cmath>
#include <string>
#include <vector>

namespace plugin_test {

// cs2cs's longitude and latitude of the map's page point; NaN values when
// cs2cs failed (the caller checks them: a missing oracle fails the test).
inline yanal::Point cs2csWgs84OfMapPoint(double x, double y) {
    const auto result = vantorel::testing::runCommand(
        "cs2cs -f %.10f EPSG:32633 +to +proj=longlat +datum=WGS84",
        std::to_string(500000 + 10 * x) + " " + std::to_string(5000000 + 10 * y) + "\n");
    const std::vector<double> numbers = vantorel::testing::numbersOf(result.output);
    return result.ok() && numbers.size() >= 2 ? yanal::Point(numbers[0], numbers[1]) : yanal::Point(NAN, NAN);
}

inline yanal::Polygon pageRectangle(double left, double bottom, double right, double top) {
    yanal::Polygon polygon;
    polygon.add(left, bottom);
    polygon.add(right, bottom);
    polygon.add(right, top);
    polygon.add(left, top);
    return polygon;
}

// The page's frame keeps the left half (x 0..300) and a copy of it with its
// own identifier, filed after it, takes the right half (300..600). The page
// owns the copy.
inline void splitIntoHalves(vantorel::geokit::GeoPage& page, vantorel::geokit::Mapframe& first) {
    struct PageAccess : vantorel::geokit::GeoPage {
        static auto insert() { return &PageAccess::insertMapframe; }
    };
    vantorel::geokit::Mapframe* second = first.clone();
    second->setUuid(vantorel::toolkit::Uuid());
    first.setNeatline(pageRectangle(0, 0, 300, 400));
    second->setNeatline(pageRectangle(300, 0, 600, 400));
    (page.*PageAccess::insert())(second);
}

} // namespace plugin_test
