// Everything callers read from a coordinate system, for a table of texts of
// every kind (EPSG codes of many sorts, ESRI codes, names, OGC and ESRI WKT,
// WKT2, PROJ strings, page systems and refused texts): a point of each
// converted there and back against gdaltransform (cs2cs for a name only
// PROJ knows) given the text itself, the WKT written for each converting
// as GDAL converts the text itself, and the rest compared with
// the readings kept in tests/data/coordsys/readings.txt. Those were
// written by the parser as it stood before parsing was made faster, so they
// hold its behaviour then, faults and all: names, flags, units, PROJ texts,
// shifts and the WKT it writes. A sample was checked by hand against the
// catalogue and the parsing rules (EPSG:4326, 27700, 3857, 32662 and the
// Mollweide WKT: their names, units, shifts, authalic spheres and the
// pivot through WGS 84). No reading is edited by hand: a change in any is
// a change in behaviour.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/DatumShift.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "testsupport/KeptText.h"
#include "testsupport/PointOracle.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::DatumShift;
using vantorel::testing::TransformJob;

namespace {

struct Reading {
    const char* text;
    // A WGS 84 longitude and latitude inside the system's area, converted
    // there and back; NAN for none.
    double lon, lat;
    // For a system whose WGS 84 shift the oracles would choose for
    // themselves (PROJ holds other transformations for its datum, or a
    // grid): the original text of its geographic part. The oracles then
    // convert from that into the system, which checks the projection,
    // its parameters, units and axes; the shift is left to the kept
    // readings.
    const char* geographic = nullptr;
    // Why no oracle converts the text as the system does: it is drawn
    // on a sphere the tools do not take from the text. Its conversions
    // are in the kept readings.
    const char* noOracle = nullptr;
};

const char* const kOtherSphere = "drawn on a sphere GDAL does not take from the text";

const char* const kUtmWkt =
    "PROJCS[\"UTM 33N variant\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
    "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

#define AUX_SPHERE(type)                                                                                            \
    "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","                \
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"                                     \
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"                                \
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"                                            \
    "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"                                    \
    "PARAMETER[\"Auxiliary_Sphere_Type\"," type "],UNIT[\"Meter\",1.0]]"

const Reading kReadings[] = {
    // Geographic EPSG codes, with and without a preferred shift, in grads,
    // in three dimensions.
    {"EPSG:4326", 10, 50},
    {"EPSG:4269", -95, 40},
    {"EPSG:4267", -95, 40, "EPSG:4267"},
    {"EPSG:4258", 10, 50},
    {"EPSG:4277", -2, 53},
    {"EPSG:4230", 5, 48, "EPSG:4230"},
    // PROJ 9.1 finds no operation from the ESRI WKT written for it to
    // WGS 84 (too deep a recursion), so its oracles start on its own
    // datum.
    {"EPSG:4807", 2.3, 47, "EPSG:4807"},
    {"EPSG:4979", 10, 50},
    {"EPSG:4283", 135, -25},
    // Projected EPSG codes: UTM north and south, national grids with
    // shifts, US feet, Web Mercator and its deprecated forms, Swiss and
    // Malaysian systems, northing-first axes, polar, Krovak.
    {"EPSG:32633", 15, 50},
    {"EPSG:32733", 15, -20},
    {"EPSG:32661", 0, 85},
    {"EPSG:26915", -93, 45},
    {"EPSG:26717", -81, 40, "EPSG:4267"},
    {"EPSG:23032", 9, 50, "EPSG:4230"},
    {"EPSG:27700", -2, 53},
    {"EPSG:2263", -74, 40.7},
    {"EPSG:2229", -118, 34},
    {"EPSG:26929", -86.5, 33},
    {"EPSG:3088", -85, 37.5},
    {"EPSG:3857", 10, 50},
    {"EPSG:3785", 10, 50},
    {"EPSG:32662", 10, 50, nullptr, kOtherSphere},
    {"EPSG:3395", 10, 50},
    {"EPSG:2056", 8, 47},
    {"EPSG:21781", 8, 47, "EPSG:4149"},
    {"EPSG:3168", 102, 4},
    {"EPSG:3375", 102, 4},
    {"EPSG:28992", 5, 52, "EPSG:4289"},
    {"EPSG:31467", 9, 50, "EPSG:4314"},
    {"EPSG:2154", 2, 47},
    {"EPSG:27572", 2, 47},
    {"EPSG:3035", 10, 50},
    {"EPSG:3031", 0, -80},
    {"EPSG:2193", 174, -41},
    {"EPSG:2180", 19, 52},
    {"EPSG:3844", 25, 45},
    {"EPSG:5514", 15, 50, "EPSG:4156"},
    {"EPSG:2039", 35, 32},
    // Vertical and compound codes.
    {"EPSG:5703", NAN, NAN},
    {"EPSG:7405", -2, 53},
    // ESRI codes and ESRI WKT.
    {"ESRI:102100", 10, 50},
    {"ESRI:54030", 10, 50},
    {"ESRI:102003", -95, 40},
    {"ESRI:53009", 10, 50},
    {"ESRI::PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
     "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
     "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
     "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
     "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     15, 50},
    // Names and URNs.
    {"WGS84", 10, 50},
    {"NAD27", -95, 40, "NAD27"},
    {"urn:ogc:def:crs:EPSG::4326", 10, 50},
    {"OGC:CRS84", 10, 50},
    {"WGS 84 / UTM zone 33N", 15, 50},
    // OGC WKT.
    {"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
     10, 50},
    {"\n  GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],"
     "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]],PRIMEM[\"Greenwich\",0],"
     "UNIT[\"degree\",0.0174532925199433]]\r\n",
     -2, 53},
    {"GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
     -2, 53,
     "GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]"},
    {"GEOGCS[\"WGS 84 grads\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"grad\",0.015707963267949]]",
     10, 50},
    {kUtmWkt, 15, 50},
    {AUX_SPHERE("0"), 10, 50},
    {AUX_SPHERE("1"), 10, 50, nullptr, kOtherSphere},
    {AUX_SPHERE("2"), 10, 50, nullptr, kOtherSphere},
    {AUX_SPHERE("3"), 10, 50, nullptr, kOtherSphere},
    {"PROJCS[\"Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator\"],"
     "PARAMETER[\"standard_parallel_1\",10],PARAMETER[\"central_meridian\",0],PARAMETER[\"false_easting\",0],"
     "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
     10, 50},
    {"PROJCS[\"World_Sinusoidal\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
     "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
     "PROJECTION[\"Sinusoidal\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
     "PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]",
     10, 50},
    {"PROJCS[\"World_Mollweide\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
     "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
     "PROJECTION[\"Mollweide\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
     "PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]",
     10, 50, nullptr, kOtherSphere},
    {"PROJCS[\"NAD_1983_Lambert\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\","
     "SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
     "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],"
     "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-96.0],"
     "PARAMETER[\"Standard_Parallel_1\",33.0],PARAMETER[\"Standard_Parallel_2\",45.0],"
     "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",39.0],UNIT[\"Meter\",1.0]]",
     -95, 40},
    {"PROJCS[\"Kertau (RSO) / RSO Malaya (m)\",GEOGCS[\"Kertau (RSO)\",DATUM[\"Kertau_RSO\","
     "SPHEROID[\"Everest 1830 (RSO 1969)\",6377295.664,300.8017]],PRIMEM[\"Greenwich\",0],"
     "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Rectified_Skew_Orthomorphic_Natural_Origin\"],"
     "PARAMETER[\"latitude_of_center\",4],PARAMETER[\"longitude_of_center\",102.25],"
     "PARAMETER[\"azimuth\",323.0257905],PARAMETER[\"XY_Plane_Rotation\",323.1301023611111],"
     "PARAMETER[\"scale_factor\",0.99984],PARAMETER[\"false_easting\",804670.24],"
     "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
     102, 4},
    {"PROJCS[\"Hotine\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Hotine_Oblique_Mercator\"],"
     "PARAMETER[\"latitude_of_center\",4],PARAMETER[\"longitude_of_center\",115],"
     "PARAMETER[\"azimuth\",53.31582047222222],PARAMETER[\"rectified_grid_angle\",53.13010236111111],"
     "PARAMETER[\"scale_factor\",0.99984],PARAMETER[\"false_easting\",590476.87],"
     "PARAMETER[\"false_northing\",442857.65],UNIT[\"metre\",1]]",
     115, 4.5},
    {"LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"foot\",0.3048]]", NAN, NAN},
    // WKT2.
    {"GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563,"
     "LENGTHUNIT[\"metre\",1]]],PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\",0.0174532925199433]],"
     "CS[ellipsoidal,2],AXIS[\"geodetic latitude (Lat)\",north,ORDER[1],"
     "ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"geodetic longitude (Lon)\",east,ORDER[2],"
     "ANGLEUNIT[\"degree\",0.0174532925199433]],ID[\"EPSG\",4326]]",
     10, 50},
    {"PROJCRS[\"WGS 84 / UTM zone 33N\",BASEGEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\","
     "ELLIPSOID[\"WGS 84\",6378137,298.257223563,LENGTHUNIT[\"metre\",1]]],"
     "PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\",0.0174532925199433]]],"
     "CONVERSION[\"UTM zone 33N\",METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]],"
     "PARAMETER[\"Latitude of natural origin\",0,ANGLEUNIT[\"degree\",0.0174532925199433]],"
     "PARAMETER[\"Longitude of natural origin\",15,ANGLEUNIT[\"degree\",0.0174532925199433]],"
     "PARAMETER[\"Scale factor at natural origin\",0.9996,SCALEUNIT[\"unity\",1]],"
     "PARAMETER[\"False easting\",500000,LENGTHUNIT[\"metre\",1]],"
     "PARAMETER[\"False northing\",0,LENGTHUNIT[\"metre\",1]]],CS[Cartesian,2],"
     "AXIS[\"(E)\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],AXIS[\"(N)\",north,ORDER[2],"
     "LENGTHUNIT[\"metre\",1]]]",
     15, 50},
    // PROJ strings.
    {"+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs", 15, 50},
    {"+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs", 10, 50},
    {"+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
     "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs",
     -2, 53},
    {"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null "
     "+wktext +no_defs",
     10, 50},
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +x_0=0 +y_0=0 +datum=NAD83 +units=us-ft +no_defs", -95, 40},
    // Page systems.
    {"PDF", NAN, NAN},
    {"pdf", NAN, NAN},
    {"3D Model", NAN, NAN},
    // Refused texts.
    {"", NAN, NAN},
    {"this is no coordinate system", NAN, NAN},
    {"EPSG:999999", NAN, NAN},
    {"EPSG:900913", NAN, NAN},
    {"+init=epsg:4326", NAN, NAN},
    {"+proj=foo +ellps=WGS84", NAN, NAN},
    {"+not a proj string", NAN, NAN},
    {"+proj=tmerc +lat_0=91 +datum=WGS84", NAN, NAN},
    {"PROJCS[\"broken\",GEOGCS[", NAN, NAN},
    {"/etc/hosts", NAN, NAN},
};

// Line breaks and back-slashes escaped, so that every reading is one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

class ReadingWriter {
public:
    void line(const std::string& key, const std::string& value) { out_ += key + ": " + oneLine(value) + "\n"; }
    void flag(const std::string& key, bool value) { line(key, value ? "yes" : "no"); }
    void error(const std::string& key, const char* error) { line(key, error ? error : "(none)"); }
    void blank() { out_ += "\n"; }
    const std::string& text() const { return out_; }

    void definition(const CoordSys& system) {
        const CoordSys::Cs* def = system.def();
        if (!def) {
            line("definition", "(none)");
            return;
        }
        line("unit", def->unit.name().toStdString() + " | " + def->unit.abbreviation().toStdString() + " | " +
                         std::to_string(def->unit.kind()) + " | " + number(def->unit.factor()));
        line("proj4", def->proj4.toStdString());
        line("PROJ error", def->projError().toStdString());
        line("PROJ object", def->projection() ? "yes" : "no");
        line("datum", def->datumName.toStdString());
        line("projection", def->projectionName.toStdString());
        line("spheroid", def->spheroidName.toStdString());
        line("ellipsoid", number(def->semiMajor) + " " + number(def->flattening));
        std::string shift = def->hasTowgs84 ? "" : "(none)";
        for (int i = 0; def->hasTowgs84 && i < 7; ++i)
            shift += (i ? " " : "") + number(def->towgs84[i]);
        line("TOWGS84", shift);
        line("zone kind", std::string(def->isUtm ? "UTM" : "") + (def->isStatePlane ? "State Plane" : ""));
        line("through WGS 84", std::string(def->pivotViaWgs84 ? "pivot" : "direct") + (def->noUoff ? " no_uoff" : ""));
    }

    void read(const Reading& reading) {
        const CoordSys system(reading.text);
        line("text", reading.text);
        error("error", system.error());
        line("name", system.name().toStdString());
        line("display name", CoordSys::displayName(reading.text).toStdString());
        flag("valid text", CoordSys::isValidCoordSysText(reading.text));
        line("kind", std::string(system.isGeographic() ? "geographic " : "") + (system.isProjected() ? "projected " : "") +
                         (system.isLocal() ? "local" : ""));
        flag("WGS 84 shift", system.hasWgs84Shift());
        definition(system);
        line("WKT", system.toWkt().toStdString());
        line("pretty WKT", system.toWkt(true).toStdString());
        line("ESRI WKT", system.toEsriWkt().toStdString());
        const CoordSys geographic = system.geographic();
        error("geographic error", geographic.error());
        line("geographic WKT", geographic.toWkt().toStdString());
        flag("geographic WGS 84 shift", geographic.hasWgs84Shift());
        blank();
    }

    // A system given a datum shift of three and of seven values.
    void shifted(const char* text) {
        for (int count : {3, 7}) {
            CoordSys system(text);
            const DatumShift shift{100.5, -20.25, 3, 0.5, -0.25, 1.5, 2.75, 7};
            line("shifted", std::string(text) + " by " + std::to_string(count));
            flag("applied", shift.applyTo(system, count));
            error("error", system.error());
            line("text", system.text().toStdString());
            line("WKT", system.toWkt().toStdString());
            definition(system);
            blank();
        }
    }

private:
    std::string out_;
};

} // namespace

namespace {

// The text the oracles are given for a reading: the reading's own, as the
// test holds it, less the white space around it, which GDAL refuses and
// which says nothing.
std::string oracleTextOf(const char* text) {
    std::string oracle = text;
    const size_t first = oracle.find_first_not_of(" \t\r\n");
    const size_t last = oracle.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : oracle.substr(first, last - first + 1);
}

// Whether only PROJ's catalogue knows the text: the name of a system in
// it, which GDAL does not look up.
bool onlyProjKnows(const std::string& text) { return text == "WGS 84 / UTM zone 33N"; }

// The system the reading's point starts in: the reading's geographic part
// where the oracles would choose another WGS 84 shift, else WGS 84.
std::string startOf(const Reading& reading) { return reading.geographic ? reading.geographic : "EPSG:4326"; }

// An oracle run of one point from a system's text (the reading's original
// or a WKT we wrote) into the start. GDAL for every text it takes, its axes
// east (or longitude) first whatever the system's own; cs2cs for a
// system's name, from the named system, whose easting comes first, into
// WGS 84 as a PROJ definition, whose longitude comes first.
TransformJob readingJob(const std::string& text, const Reading& reading, const yanal::Point& point) {
    if (onlyProjKnows(text))
        return {text, "+proj=longlat +datum=WGS84 +type=crs", {{point.x, point.y, 0}}};
    return {text, startOf(reading), {{point.x, point.y, 0}}, TransformJob::Tool::gdal};
}

// A reading's point taken into its system by our reading of the text.
struct Converted {
    const Reading* reading;
    CoordSys system;
    yanal::Point there;
};

// Every reading with a point and an oracle, its point converted from the
// start into the system, and back to where it started (to a centimetre:
// a seven-term shift there and back need not meet exactly).
std::vector<Converted> convertedReadings() {
    std::vector<Converted> converted;
    for (const Reading& reading : kReadings) {
        const CoordSys system(reading.text);
        if (std::isnan(reading.lon) || system.error() || reading.noOracle)
            continue;
        Converted c{&reading, system, {}};
        const CoordSys start = reading.geographic ? system.geographic() : CoordSys::wgs84();
        const CtEngine there(start, system);
        EXPECT_TRUE(CtEngine::transformPoint(there, yanal::Point(reading.lon, reading.lat), c.there)) << reading.text;
        yanal::Point back;
        const CtEngine backwards(system, start);
        EXPECT_TRUE(CtEngine::transformPoint(backwards, yanal::Point(c.there), back)) << reading.text;
        EXPECT_NEAR(back.x, reading.lon, 1e-7) << reading.text;
        EXPECT_NEAR(back.y, reading.lat, 1e-7) << reading.text;
        converted.push_back(c);
    }
    return converted;
}

// Where an oracle put a point against where it should be, in degrees, to
// a few millimetres: PROJ undoes a seven-term shift by changing the
// terms' signs, which is not quite our shift's inverse.
void expectAt(const vantorel::testing::OraclePoints& answer, double lon, double lat) {
    ASSERT_TRUE(answer.ok()) << answer.failure;
    ASSERT_TRUE(answer.points[0].ok);
    EXPECT_NEAR(answer.points[0].x, lon, 3e-8);
    EXPECT_NEAR(answer.points[0].y, lat, 3e-8);
}

} // namespace

// Every reading's point converted into its system by our reading, then out
// of it by the oracles as they read the reading's original text (its EPSG
// or ESRI code, name, WKT or PROJ string), not our reading of it: the point
// must come back where it started. A projection, a parameter, a unit, an
// axis or a datum shift read wrongly shows. The point starts on WGS 84, or
// on the system's own geographic part where PROJ would choose another
// shift than ours.
TEST(CoordSysReadings, ConversionsAgreeWithProj) {
    const std::vector<Converted> converted = convertedReadings();
    std::vector<TransformJob> jobs;
    for (const Converted& c : converted)
        jobs.push_back(readingJob(oracleTextOf(c.reading->text), *c.reading, c.there));
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    for (size_t i = 0; i < converted.size(); ++i) {
        SCOPED_TRACE(converted[i].reading->text);
        expectAt(answers[i], converted[i].reading->lon, converted[i].reading->lat);
    }
}

// The WKT and ESRI WKT each system writes, read by GDAL, take the system's
// point where GDAL takes it from the reading's original text: the written
// texts keep the projection, its parameters, units and datum. Left out are
// the systems converted through WGS 84 as a pivot (Web Mercator and its
// kin): the WKT 1 written for them names a sphere with a zero shift, which
// GDAL converts to WGS 84 as a datum of its own (a fifth of a degree of
// latitude apart at 50 degrees).
TEST(CoordSysReadings, WrittenWktConvertsAsTheSystemDoes) {
    std::vector<Converted> converted = convertedReadings();
    converted.erase(std::remove_if(converted.begin(), converted.end(),
                                   [](const Converted& c) { return c.system.def()->pivotViaWgs84; }),
                    converted.end());
    std::vector<TransformJob> jobs;
    for (const Converted& c : converted) {
        jobs.push_back(readingJob(oracleTextOf(c.reading->text), *c.reading, c.there));
        for (const std::string& wkt : {c.system.toWkt().toStdString(), c.system.toEsriWkt().toStdString()})
            jobs.push_back({wkt, startOf(*c.reading), {{c.there.x, c.there.y, 0}}, TransformJob::Tool::gdal});
    }
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    for (size_t i = 0; i < converted.size(); ++i) {
        const vantorel::testing::OraclePoints& original = answers[3 * i];
        ASSERT_TRUE(original.ok() && original.points[0].ok) << converted[i].reading->text << original.failure;
        for (size_t written = 3 * i + 1; written < 3 * i + 3; ++written) {
            SCOPED_TRACE(std::string(converted[i].reading->text) + " written as " + jobs[written].source);
            expectAt(answers[written], original.points[0].x, original.points[0].y);
        }
    }
}

TEST(CoordSysReadings, EveryReadingMatchesTheKeptOnes) {
    // A system equal to one the process already holds shares its definition
    // and so its name: the readings are taken in a process of their own,
    // which holds only what they make, and which leaves no definitions
    // behind for the other tests of this one.
    if (!std::getenv("VANTOREL_FRESH_READINGS")) {
        char self[PATH_MAX] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            "VANTOREL_FRESH_READINGS=1 " + vantorel::testing::shellQuoted(self) +
            " --gtest_filter=CoordSysReadings.EveryReadingMatchesTheKeptOnes 2>&1");
        EXPECT_TRUE(run.ok()) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    // WGS 84 is held for the whole process: the systems equal to it share
    // its definition, as they do in the programs.
    ASSERT_EQ(CoordSys::wgs84().error(), nullptr);
    ReadingWriter writer;
    for (const Reading& reading : kReadings)
        writer.read(reading);
    for (const char* text : {"EPSG:27700", "EPSG:32633", "EPSG:4326", "PDF"})
        writer.shifted(text);

    EXPECT_EQ(vantorel::testing::keptTextDifference(writer.text(), VANTOREL_TEST_DATA_DIR "/coordsys/readings.txt",
                                                    VANTOREL_TEST_BINARY_DIR "/coordsys-readings.txt"),
              "");
}
