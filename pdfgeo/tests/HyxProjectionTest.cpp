/*
 * Checks the conversion of a page's "HYXDict" projection entries to WKT 1 text against PROJ's own
 * command-line tools. wktOf puts the entries under test into a fresh one-page PDF and converts
 * them there. The result is then judged in one of two ways: by comparing projection name,
 * parameters and unit with projinfo's text for an equivalent definition, or by sending one point
 * through cs2cs into both systems. State-plane zones, whose text may differ from EPSG's, are
 * judged by the point. The last test turns to the conversion's memory and compares results of this
 * code with each other.
 */
#include "pdfgeo/HyxProjection.h"

#include "pdfgeo/tests/HyxTestSupport.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

using pdfgeo_test::HyxPdf;
using vantorel::acrokit::projectionToWkt;
namespace vt = vantorel::testing;

// The entries go into the PDF source as they stand, so callers write PDF syntax: strings in
// parentheses, names with a slash, dictionaries closed by themselves. The page has no
// registration, since just the projection dictionary is converted here.
std::string wktOf(const std::string& projectionEntries) {
    HyxPdf pdf("<< /Projection << " + projectionEntries + " >> >>");
    // The text is copied into a std::string before pdf goes out of scope and closes the document
    // that holds the dictionary.
    return projectionToWkt(::host::cosDictGet(pdf.hyxDict(), "Projection")).text.toStdString();
}

std::string projinfoWkt(const std::string& definition) {
    // ADD_FAILURE marks the test as failed but runs on; the fatal ASSERT macros cannot be used in
    // a function that returns a value.
    if (!vt::toolAvailable("projinfo"))
        ADD_FAILURE() << vt::missingTool("projinfo");
    // Asks for the GDAL flavour of WKT 1, whose PARAMETER, PROJECTION and UNIT spelling the
    // patterns below expect. Quoting keeps a PROJ string with its many "+key=value" parts one
    // argument.
    const vt::CommandResult result =
        vt::runCommand("projinfo -q -o WKT1_GDAL --single-line " + vt::shellQuoted(definition));
    // A failed command does not end the test here; its output then goes to expectSameParameters,
    // which refuses a text without parameters.
    EXPECT_TRUE(result.ok()) << definition;
    return result.output;
}

// PARAMETER["name",value] of a WKT 1 text.
std::map<std::string, double> parametersOf(const std::string& wkt) {
    // The name is the key, so a name that occurred twice would keep its last value. A text without
    // parameters gives an empty map.
    std::map<std::string, double> parameters;
    const std::regex pattern(R"re(PARAMETER\["([^"]+)",([-0-9.eE+]+)\])re");
    for (std::sregex_iterator it(wkt.begin(), wkt.end(), pattern), end; it != end; ++it)
        parameters[(*it)[1]] = std::strtod((*it)[2].str().c_str(), nullptr);
    return parameters;
}

// Takes the first PROJECTION name up to its closing quote, for example Transverse_Mercator, and
// gives an empty string when there is none.
std::string projectionNameOf(const std::string& wkt) {
    std::smatch match;
    return std::regex_search(wkt, match, std::regex(R"re(PROJECTION\["([^"]+)")re")) ? match[1].str() : "";
}

// Gives the unit's conversion factor as text, not its name, so "metre" and "Meter" compare equal.
// In UNIT["degree",0.0174...] followed by UNIT["metre",1] the loop ends with "1". Without a unit
// the text is empty and strtod reads it as 0.
std::string unitOf(const std::string& wkt) {
    // The last UNIT of a projected system is its linear unit.
    std::string unit;
    const std::regex pattern(R"re(UNIT\["([^"]+)",([-0-9.eE+]+))re");
    for (std::sregex_iterator it(wkt.begin(), wkt.end(), pattern), end; it != end; ++it)
        unit = (*it)[2];
    return unit;
}

// Compares numbers instead of whole texts, because names, authorities and the order of nodes may
// differ between two texts of the same system.
void expectSameParameters(const std::string& ours, const std::string& oracle) {
    EXPECT_EQ(projectionNameOf(ours), projectionNameOf(oracle)) << ours << "\n" << oracle;
    const auto mine = parametersOf(ours);
    const auto theirs = parametersOf(oracle);
    // Without this, two texts that both lack parameters would pass, as both loops would have
    // nothing to compare.
    EXPECT_FALSE(theirs.empty()) << oracle;
    // A parameter a system leaves out reads as 0.
    auto valueIn = [](const std::map<std::string, double>& parameters, const std::string& name) {
        const auto found = parameters.find(name);
        return found == parameters.end() ? 0.0 : found->second;
    };
    // Runs in both directions: this loop finds parameters missing from our text, the next one
    // finds extra ones. The tolerance is relative above 1 and absolute below: 500000 may be off by
    // 0.05, a scale of 0.9996 by 1e-7.
    for (const auto& [name, value] : theirs)
        EXPECT_NEAR(valueIn(mine, name), value, 1e-7 * std::max(1.0, std::fabs(value))) << name << " in " << ours;
    for (const auto& [name, value] : mine)
        EXPECT_NEAR(value, valueIn(theirs, name), 1e-7 * std::max(1.0, std::fabs(value))) << name << " in " << oracle;
    EXPECT_NEAR(std::strtod(unitOf(ours).c_str(), nullptr), std::strtod(unitOf(oracle).c_str(), nullptr), 1e-12);
}

// Easting and northing of a longitude and latitude in the target system.
std::pair<double, double> project(const std::string& source, const std::string& target, double lon, double lat) {
    if (!vt::toolAvailable("cs2cs"))
        ADD_FAILURE() << vt::missingTool("cs2cs");
    // Twelve significant digits keep the test coordinates, such as -118.25, unrounded; the
    // stream's default is six.
    std::ostringstream input;
    input.precision(12);
    input << lon << " " << lat << "\n";
    // The source is left unquoted so that the shell splits its "+" parts into separate arguments,
    // while the target may be WKT full of quotes and brackets and must stay one. Four decimals are
    // well below the smallest tolerance used, 0.01.
    const vt::CommandResult result = vt::runCommand(
        "cs2cs -f %.4f " + source + " +to " + vt::shellQuoted(target), input.str());
    EXPECT_TRUE(result.ok()) << target;
    std::istringstream output(result.output);
    // Empty output leaves both values at NaN, and a comparison by EXPECT_NEAR with NaN fails, so a
    // missing answer cannot pass as a point at 0, 0.
    double x = NAN, y = NAN;
    output >> x >> y;
    return {x, y};
}

// One HYX definition and its equivalent: type is wrapped in parentheses by the test, parameters is
// PDF text that follows the datum and unit entries, and oracle is handed to projinfo unchanged.
struct ProjectionRow {
    const char* type;
    const char* parameters;
    const char* oracle; // EPSG code or PROJ string
};

// The spaces at both ends separate these entries from the ones joined on before and after them.
const char* const kWgs84 = " /Datum (WGE) /Units (M) ";

// One row per projection code, each against the system PROJ makes of the
// equivalent definition.
const ProjectionRow kRows[] = {
    {"AC", "/StandardParallelOne 29.5 /StandardParallelTwo 45.5 /OriginLatitude 23 /CentralMeridian -96 "
           "/FalseEasting 1000 /FalseNorthing 2000",
     "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=1000 +y_0=2000 +datum=WGS84 +type=crs"},
    {"AL", "/OriginLatitude 40 /CentralMeridian (-100) /FalseEasting 10 /FalseNorthing 20",
     "+proj=aeqd +lat_0=40 +lon_0=-100 +x_0=10 +y_0=20 +datum=WGS84 +type=crs"},
    {"BF", "/OriginLatitude 45 /CentralMeridian 5 /FalseEasting 1 /FalseNorthing 2",
     "+proj=bonne +lat_1=45 +lon_0=5 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"CP", "/StandardParallel 30 /CentralMeridian 10 /FalseEasting 1 /FalseNorthing 2",
     "+proj=eqc +lat_0=30 +lon_0=10 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"CS", "/OriginLatitude 31.7340969444444 /CentralMeridian 35.2120805555556 /FalseEasting 170251.555 "
           "/FalseNorthing 126867.909",
     "+proj=cass +lat_0=31.7340969444444 +lon_0=35.2120805555556 +x_0=170251.555 +y_0=126867.909 +datum=WGS84 "
     "+type=crs"},
    {"ED", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=eck6 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"EF", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=eck4 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"GN", "/OriginLatitude 30 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=gnom +lat_0=30 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"L2", "/StandardParallelOne 33 /StandardParallelTwo 45 /OriginLatitude 39 /CentralMeridian -96 "
           "/FalseEasting 0 /FalseNorthing 0",
     "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +datum=WGS84 +type=crs"},
    {"LE", "/StandardParallelOne (33 30 0N) /StandardParallelTwo (45) /OriginLatitude 39 /CentralMeridian (96W) "
           "/FalseEasting (100) /FalseNorthing 7",
     "+proj=lcc +lat_1=33.5 +lat_2=45 +lat_0=39 +lon_0=-96 +x_0=100 +y_0=7 +datum=WGS84 +type=crs"},
    {"LI", "/OriginLatitude 30 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=cea +lat_ts=30 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"MC", "/OriginLatitude 20 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=merc +lat_ts=20 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"MH", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=mill +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"MP", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=moll +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"NT", "", "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +datum=WGS84 +type=crs"},
    {"NY", "/StandardParallelOne 75 /OriginLatitude 80 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=lcc +lat_1=75 +lat_2=89.99972222 +lat_0=80 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"OC", "/OriginLatitude 40 /LatitudeOne 30 /LongitudeOne 10 /LatitudeTwo 50 /LongitudeTwo 20 /ScaleFactor 0.9996 "
           "/FalseEasting 1 /FalseNorthing 2",
     "+proj=omerc +lat_0=40 +lat_1=30 +lon_1=10 +lat_2=50 +lon_2=20 +k=0.9996 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"OD", "/OriginLatitude 30 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=ortho +lat_0=30 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"PG", "/LatitudeOfTrueScale 71 /LongitudeDownFromPole -45 /FalseEasting 1 /FalseNorthing 2",
     "+proj=stere +lat_0=90 +lat_ts=71 +lon_0=-45 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"PH", "/OriginLatitude 30 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=poly +lat_0=30 +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"SA", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=sinu +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"SD", "/OriginLatitude 30 /CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=stere +lat_0=30 +lon_0=12 +k=1 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"TC", "/OriginLatitude 0 /CentralMeridian 15 /ScaleFactor 0.9996 /FalseEasting 500000 /FalseNorthing 0",
     "EPSG:32633"},
    {"TX", "/OriginLatitude 30 /CentralMeridian 12 /ScaleFactor 1 /FalseEasting 1 /FalseNorthing 2",
     "+proj=tcea +lat_0=30 +lon_0=12 +k=1 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
    {"UT", "/Zone 33.7 /Hemisphere (N)", "EPSG:32633"},
    {"UP", "/Hemisphere (N)", "EPSG:32661"},
    {"VA", "/CentralMeridian 12 /FalseEasting 1 /FalseNorthing 2",
     "+proj=vandg +lon_0=12 +x_0=1 +y_0=2 +datum=WGS84 +type=crs"},
};

// Index of the "TC" row in kRows, counted from 0: the rows "AC" to "SD" take 0 to 21. It must move
// with the row when one is added or removed before it.
constexpr size_t tcRow = 22;

// Carries no state of its own; it only ties the rows to the parameterised test, so each row runs
// and fails as a separate test.
class HyxProjectionRows : public ::testing::TestWithParam<ProjectionRow> {};

// Some rows also pin how values are read. "(33 30 0N)" must become 33.5 and "(96W)" must become
// -96, zone 33.7 must act as zone 33 and not be rounded to 34, and "NT" gives no parameters, so
// its origin and false offsets have to come from the conversion.
TEST_P(HyxProjectionRows, MatchTheEquivalentProjSystem) {
    const ProjectionRow& row = GetParam();
    const std::string ours = wktOf(std::string("/ProjectionType (") + row.type + ")" + kWgs84 + row.parameters);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    ASSERT_EQ(ours.rfind("PROJCS[", 0), 0u) << ours;
    expectSameParameters(ours, projinfoWkt(row.oracle));
}

// The code becomes the test's name. GoogleTest wants these names unique, so a second row with the
// same code needs another naming scheme.
INSTANTIATE_TEST_SUITE_P(EveryCode, HyxProjectionRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(HyxProjection, ProjectedSystemIsNamedAfterDatumAndProjection) {
    const std::string ours = wktOf(std::string("/ProjectionType (TC)") + kWgs84 + kRows[tcRow].parameters);
    EXPECT_NE(ours.find("PROJCS[\"WGS_1984/Transverse_Mercator\""), std::string::npos) << ours;
}

// Uses the text as PROJ would use it, which also covers the datum and axis handling that a
// comparison of parameters leaves out. The point lies 1.25 degrees east of the central meridian
// 15.
TEST(HyxProjection, TransverseMercatorPlacesPointsLikeUtm33) {
    const std::string ours = wktOf(std::string("/ProjectionType (TC)") + kWgs84 + kRows[tcRow].parameters);
    const auto mine = project("+proj=longlat +datum=WGS84", ours, 16.25, 48.5);
    const auto theirs = project("+proj=longlat +datum=WGS84", "EPSG:32633", 16.25, 48.5);
    EXPECT_NEAR(mine.first, theirs.first, 0.01);
    EXPECT_NEAR(mine.second, theirs.second, 0.01);
}

// geographic is the system in which lon and lat are given, for our text and the oracle alike. The
// tolerance counts in the target's linear unit, so 0.01 means a hundredth of a foot in the rows in
// feet.
struct StatePlaneRow {
    const char* entries;
    const char* geographic;
    const char* oracle;
    double lon, lat;
    double tolerance;
};

// State-plane zones: NAD83 or NAD27 by the datum's name, feet by a unit
// change that converts the false easting (the NAD27 zones are in US feet
// already), and the Alaska zone 5001 with its skewed grid.
const StatePlaneRow kStatePlane[] = {
    {"/ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (USSF)", "+proj=longlat +datum=NAD83", "EPSG:2229",
     -118.25, 34.05, 0.01},
    {"/ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (M)", "+proj=longlat +datum=NAD83", "EPSG:26945",
     -118.25, 34.05, 0.01},
    {"/ProjectionType (SP) /Zone 405 /Datum (NAS) /Units (USSF)", "+proj=longlat +ellps=clrk66", "EPSG:26745",
     -118.25, 34.05, 0.01},
    {"/ProjectionType (SPCS) /Zone 202 /Datum (NAR) /Units (FT)", "+proj=longlat +datum=NAD83", "EPSG:2223",
     -111.9, 33.45, 0.01},
    // The zone's own azimuth is 2e-5 degrees off EPSG's, a few metres here;
    // a grid angle of 0 would move the point by thousands of kilometres.
    {"/ProjectionType (SPCS) /Zone 5001 /Datum (NAR) /Units (M)", "+proj=longlat +datum=NAD83", "EPSG:26931",
     -134, 57.5, 3.0},
};

// The rows share one test, so the trace names the entries that failed. A text that is no projected
// system ends the test at once, before cs2cs is asked about it.
TEST(HyxProjection, StatePlaneZonesPlacePointsLikeTheirEpsgSystems) {
    for (const StatePlaneRow& row : kStatePlane) {
        SCOPED_TRACE(row.entries);
        const std::string ours = wktOf(row.entries);
        ASSERT_EQ(ours.rfind("PROJCS[", 0), 0u) << ours;
        const auto mine = project(row.geographic, ours, row.lon, row.lat);
        const auto theirs = project(row.geographic, row.oracle, row.lon, row.lat);
        EXPECT_NEAR(mine.first, theirs.first, row.tolerance) << ours;
        EXPECT_NEAR(mine.second, theirs.second, row.tolerance) << ours;
    }
}

// The EPSG code 26945 stands for the zone in metres. Kept on a system in feet, it would let a
// reader that trusts the code over the text place points by the wrong unit.
TEST(HyxProjection, UnitChangeOfAZoneDropsItsAuthorityAndConvertsFalseEasting) {
    const std::string feet = wktOf("/ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (USSF)");
    EXPECT_EQ(feet.find("AUTHORITY[\"EPSG\",\"26945\"]"), std::string::npos) << feet;
    // The zone's 2000000 m become about 6561666.667 US survey feet. Should the parameter be
    // missing, the map's operator reads 0 and the check fails.
    EXPECT_NEAR(parametersOf(feet)["false_easting"], 2000000 / 0.3048006096012192, 1e-3);
    const std::string metres = wktOf("/ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (M)");
    EXPECT_NE(metres.find("AUTHORITY[\"EPSG\",\"26945\"]"), std::string::npos) << metres;
}

// No unit is given here, and both angles must still come out. They are compared almost to the last
// bit, and an angle left out of the text would read as 0 and fail.
TEST(HyxProjection, AlaskaZoneOneKeepsItsGridAngleEqualToTheAzimuth) {
    auto parameters = parametersOf(wktOf("/ProjectionType (SPCS) /Zone 5001 /Datum (NAR)"));
    EXPECT_DOUBLE_EQ(parameters["azimuth"], -36.8698764583333);
    EXPECT_DOUBLE_EQ(parameters["rectified_grid_angle"], -36.8698764583333);
}

} // namespace

namespace {

// Conversions are remembered by the dictionary's content: dictionaries that
// differ in one value the conversion reads convert apart, whichever comes
// first. Each pair is converted in one order, then each again with an entry
// no conversion reads added (a content of its own) in the reverse order.
TEST(HyxProjection, RememberedConversionsTellDictionariesApart) {
    // Leaves out the central meridian, so that each pair below can add its own.
    const std::string tm = "/ProjectionType (TC) /Datum (WGE) /ScaleFactor 0.9996 /FalseEasting 500000 ";
    // Ends inside two open dictionaries, the shift and the datum; the pairs add the last value and
    // the two closing marks. The next text likewise ends inside the ellipsoid and the datum.
    const std::string shifted = "/ProjectionType (GEODETIC) /Datum << /Description (Local) /Ellipsoid << "
                                "/Description (Clarke) /SemiMajorAxis 6378206.4 /SemiMinorAxis 6356583.8 >> "
                                "/ToWGS84 << /dx -8 /dy 160 /dz ";
    const std::string flattened = "/ProjectionType (GEODETIC) /Datum << /Description (Local) /Ellipsoid << "
                                  "/Description (Clarke) /SemiMajorAxis 6378206.4 /InvFlattening ";
    const std::pair<std::string, std::string> pairs[] = {
        // A digit beyond what a short text of the number keeps.
        {tm + "/CentralMeridian 15.5", tm + "/CentralMeridian 15.5000001"},
        {tm + "/CentralMeridian 15", tm + "/CentralMeridian (15 30 00 E)"},
        {tm + "/CentralMeridian 15 /Units (M)", tm + "/CentralMeridian 15 /Units (FT)"},
        {"/ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE)",
         "/ProjectionType (UT) /Zone 33 /Hemisphere (S) /Datum (WGE)"},
        // Values of the datum's own dictionaries.
        {shifted + "176 >> >>", shifted + "177 >> >>"},
        {flattened + "294.98 >> >>", flattened + "294.9786982 >> >>"},
        {"/ProjectionType (GEODETIC) /Datum (EUR-7)", "/ProjectionType (GEODETIC) /Datum (EUR-A)"},
    };
    // Each call of wktOf opens a new document, so it is the content, not the dictionary object,
    // that the calls have in common. A key that missed the differing value would hand the first
    // text to the second dictionary, and a would equal b.
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(second);
        const std::string a = wktOf(first);
        const std::string b = wktOf(second);
        // The extra entry keeps this from being a plain repetition of the earlier content. Now the
        // second dictionary comes first, so a mix-up in the other direction shows as well.
        const std::string bAgain = wktOf(second + " /Unread 1");
        const std::string aAgain = wktOf(first + " /Unread 1");
        EXPECT_NE(a, b);
        EXPECT_EQ(a, aAgain);
        EXPECT_EQ(b, bAgain);
    }
}

} // namespace
