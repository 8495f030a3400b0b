// Grid references as users type them: MGRS, USNG, British National Grid and
// GEOREF texts, read into geographic systems of three datums and units
// (WGS 84 in degrees, OSGB 1936, NTF Paris in grads) and written again.
//
// Input: the grid name on the first line ("MGRS", "USNG", "BNG", "GEOREF"
// or anything else), the reference text on the second. Besides not
// crashing, a failed read must leave the point as it was, and a square the
// letters name must have a text of its own again.
#include "fuzz/FuzzTarget.h"
#include "geokit/BngText.h"
#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GeorefText.h"
#include "geokit/GridRef.h"
#include "geokit/MgrsText.h"
#include "toolkit/yanal/Point.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::toolkit::String;

[[noreturn]] void failGridRef(const char* what, const std::string& detail) {
    std::fprintf(stderr, "GridRef: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool unchanged(const yanal::Point& p) { return p.x == 99 && p.y == 98 && p.z == 97; }

// Engines within one geographic system, made once: reading goes from the
// source, writing to the target, so one engine serves both.
const CtEngine* const* engines() {
    static const CtEngine wgs84(CoordSys::wgs84(), CoordSys::wgs84());
    static const CtEngine osgb36(CoordSys("EPSG:4277"), CoordSys("EPSG:4277"));
    static const CtEngine parisGrads(CoordSys("EPSG:4807"), CoordSys("EPSG:4807"));
    static const CtEngine* const all[] = {&wgs84, &osgb36, &parisGrads, nullptr};
    return all;
}

void readAndWrite(const std::string& name, const std::string& text) {
    for (const CtEngine* const* engine = engines(); *engine; ++engine) {
        yanal::Point point(99, 98, 97);
        if (!vantorel::geokit::fromGridReference(text.c_str(), **engine, 42, name.c_str(), point)) {
            if (!unchanged(point))
                failGridRef("fromGridReference failed but changed the point", name + " " + text);
            continue;
        }
        String written("unset");
        if (!vantorel::geokit::toGridReference(**engine, point, name.c_str(), written) &&
            written.toStdString() != "unset")
            failGridRef("toGridReference failed but changed the text", name + " " + text);
    }
}

// The grid libraries directly, with the contracts of their headers.
void readGrids(const std::string& text) {
    int zone = -7;
    bool north = false;
    double easting = 99, northing = 98;
    if (vantorel::geokit::mgrsToUtmUps(text.c_str(), zone, north, easting, northing)) {
        if (zone < 0 || zone > 60 || !std::isfinite(easting) || !std::isfinite(northing))
            failGridRef("mgrsToUtmUps read an impossible square", text);
    } else if (zone != -7 || north || easting != 99 || northing != 98) {
        failGridRef("mgrsToUtmUps failed but changed its results", text);
    }
    (void)vantorel::geokit::spacedMgrs(String(text));

    easting = 99, northing = 98;
    if (vantorel::geokit::textToNationalGrid(text.c_str(), easting, northing)) {
        String again;
        if (!vantorel::geokit::nationalGridToText(easting, northing, again))
            failGridRef("a British square has no reference of its own", text);
    } else if (easting != 99 || northing != 98) {
        failGridRef("textToNationalGrid failed but changed its results", text);
    }

    double longitude = 99, latitude = 98;
    if (vantorel::geokit::georefToGeographic(text.c_str(), longitude, latitude)) {
        String again;
        if (!vantorel::geokit::geographicToGeoref(longitude, latitude, again))
            failGridRef("a GEOREF square has no text of its own", text);
    } else if (longitude != 99 || latitude != 98) {
        failGridRef("georefToGeographic failed but changed its results", text);
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(GridRef) {
    const std::string input = vantorel::fuzz::asText(data, size);
    const size_t newline = input.find('\n');
    const std::string name = input.substr(0, newline);
    std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    text = text.substr(0, text.find('\n'));
    readAndWrite(name, text);
    readGrids(text);
    return 0;
}
