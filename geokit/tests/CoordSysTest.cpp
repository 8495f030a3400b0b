/*
 * Exercises CoordSys along the whole way a text takes: parsing it, sharing the resulting
 * definition, comparing systems, writing them back as WKT or ESRI WKT, and converting points
 * through CtEngine. Expected values are literals in the tests, strings from the GDAL library in
 * this process, or output of the gdalsrsinfo and cs2cs tools. Definitions are shared across the
 * process, so the tests compare def() pointers for identity and measure reference counts against a
 * starting value instead of assuming one. The support tables are checked once per process, which
 * is why the test for missing tables needs a process of its own.
 */
#include "geokit/CoordSys.h"

#include "geokit/CoordSysSupport.h"
#include "geokit/CtEngine.h"
#include "geokit/tests/PointOracles.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "toolkit/yanal/Point.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::toolkit::String;
using vantorel::toolkit::Unit;
using yanal::Point;

namespace {

// This text has no TOWGS84 and no authority codes. EqualTextsShareOneDefinition looks up its UNIT
// node by exact spelling to replace it, so a change to that node must be made there too; otherwise
// find gives npos and replace throws.
const char* const kWgs84Wkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
// The %s stands for the sphere type and is filled in by auxiliarySphere, not by printf. The
// spheroid given here is the WGS 84 ellipsoid; it is the projection and the type that make the
// parser work on a sphere.
const char* const kAuxiliarySphereWkt =
    "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
    "PARAMETER[\"Auxiliary_Sphere_Type\",%s],UNIT[\"Meter\",1.0]]";

// Works on a copy of the template, so each call starts with the placeholder in place. The 2 is the
// length of "%s": type "2.0" ends up as PARAMETER["Auxiliary_Sphere_Type",2.0].
std::string auxiliarySphere(const char* type) {
    std::string text = kAuxiliarySphereWkt;
    text.replace(text.find("%s"), 2, type);
    return text;
}

// Tool output ends in a line break, which would fail an exact comparison. For " a b\n" first is 1
// and last is 3, so substr(1, 3) gives "a b" and inner blanks stay. A text of blanks alone gives
// npos and must be caught before the subtraction.
std::string trimmed(std::string text) {
    const size_t first = text.find_first_not_of(" \n\r\t");
    const size_t last = text.find_last_not_of(" \n\r\t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

// Equal def() pointers show that one definition object serves all three spellings, which is
// stronger than the systems merely comparing as the same. The name and both WKT forms come out in
// upper case, whatever case was read.
TEST(CoordSys, PageSystemsAreSharedWhateverTheCase) {
    CoordSys lower("pdf"), mixed("Pdf"), upper("PDF");
    EXPECT_EQ(lower.error(), nullptr);
    EXPECT_EQ(lower.def(), mixed.def());
    EXPECT_EQ(lower.def(), upper.def());
    EXPECT_TRUE(lower.isLocal());
    EXPECT_FALSE(lower.isGeographic());
    EXPECT_EQ(lower.toWkt(), "PDF");
    EXPECT_EQ(lower.toEsriWkt(), "PDF");
    EXPECT_EQ(lower.name(), "PDF");
    EXPECT_EQ(CoordSys::displayName("PDF"), "PDF");

    // Real local systems are local too, and share only with their equals.
    const char* const siteGrid = "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"%s\",%s]]";
    // Each find meets the first placeholder still left, so the unit has to be filled in before the
    // factor: "foot" and "0.3048" give UNIT["foot",0.3048]. A unit name containing "%s" would
    // break this.
    auto site = [&](const char* unit, const char* factor) {
        std::string text = siteGrid;
        text.replace(text.find("%s"), 2, unit);
        text.replace(text.find("%s"), 2, factor);
        return CoordSys(text.c_str());
    };
    // The two texts differ only in their unit, so their separate definitions below show that the
    // unit counts when definitions are shared.
    CoordSys metres = site("metre", "1"), feet = site("foot", "0.3048");
    ASSERT_EQ(metres.error(), nullptr);
    EXPECT_TRUE(metres.isLocal());
    EXPECT_EQ(metres.name(), "Site grid");
    EXPECT_EQ(metres.def()->unit, Unit::meter());
    EXPECT_NE(metres.def(), feet.def());
    EXPECT_NE(metres.def(), lower.def());
    // metres is still held at this point, so reading an equal text again has to arrive at the
    // definition already in memory.
    EXPECT_EQ(site("metre", "1").def(), metres.def());

    CoordSys model("3D Model");
    EXPECT_EQ(model.error(), nullptr);
    EXPECT_NE(model.def(), lower.def());
    EXPECT_EQ(model.toWkt(), "3D MODEL");
    EXPECT_FALSE(model.hasWgs84Shift());
}

// The constructor and set() report the same bad text with different messages, so both wordings are
// pinned here. With no definition at all, the queries still have to answer: the WKT writers return
// a sentence in place of WKT, and the yes-or-no questions answer no.
TEST(CoordSys, ErrorTexts) {
    CoordSys empty("");
    EXPECT_STREQ(empty.error(), "There is an invalid spatial reference.");
    EXPECT_EQ(empty.def(), nullptr);
    EXPECT_EQ(empty.toWkt(), "The coordinate system is not valid.");
    EXPECT_EQ(empty.toEsriWkt(), "The coordinate system is not valid.");
    EXPECT_NE(empty.geographic().error(), nullptr);
    EXPECT_FALSE(empty.isGeographic());
    EXPECT_FALSE(empty.hasWgs84Shift());

    CoordSys garbage("this is no coordinate system");
    EXPECT_STREQ(garbage.error(), "There is an invalid spatial reference.");

    CoordSys system("EPSG:4326");
    // A failed set() keeps the earlier text and definition but records the error. From then on
    // isGeographic() answers no although def() is not null and still describes EPSG:4326, so
    // callers must look at error() and not take a definition as proof of success.
    EXPECT_FALSE(system.set(""));
    EXPECT_STREQ(system.error(), "There was an invalid coordinate system description.");
    EXPECT_EQ(system.text(), "EPSG:4326");
    ASSERT_NE(system.def(), nullptr);
    EXPECT_FALSE(system.isGeographic());

    // Any text that gives no definition reads as an invalid description.
    EXPECT_FALSE(system.set("this is no coordinate system"));
    EXPECT_STREQ(system.error(), "There was an invalid coordinate system description.");
    EXPECT_EQ(system.text(), "EPSG:4326");

    // A later set() that succeeds clears the error, so the object can be used again. text() then
    // gives the system's name and not the code that was passed in.
    EXPECT_TRUE(system.set("EPSG:32633"));
    EXPECT_EQ(system.error(), nullptr);
    EXPECT_EQ(system.text(), "WGS 84 / UTM zone 33N");
    EXPECT_TRUE(system.isProjected());

    // A text GDAL reads but whose projection PROJ refuses keeps a definition
    // with PROJ's reason.
    CoordSys refused("+proj=tmerc +lat_0=91 +datum=WGS84");
    // A latitude of origin of 91 degrees lies beyond the pole, so no projection can be set up from
    // it.
    EXPECT_NE(refused.error(), nullptr);
}

// Systems that convert alike are the same whatever their names or the
// spelling of their PROJ definition; a real difference in the shift, the
// ellipsoid or the projection is not.
TEST(CoordSys, SameWhenTheyConvertAlike) {
    // Differs from EPSG:4326 only in spelling: an explicit shift of zeros and a capital in
    // "Degree".
    const char* const wgs84Spelled = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],"
                                     "TOWGS84[0,0,0,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]]";
    // Three zeros and seven zeros are the same shift, while a single metre along one axis is a
    // real difference. GRS80 and WGS 84 share their semi-major axis and differ only from the sixth
    // decimal of the inverse flattening (298.257222101 against 298.257223563), about a tenth of a
    // millimetre at the pole, so the comparison must not round that away.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"EPSG:4326", wgs84Spelled, true},
        {"EPSG:4326", "+proj=longlat +ellps=WGS84 +towgs84=0,0,0 +no_defs", true},
        {"EPSG:32633", "+proj=utm +zone=33 +ellps=WGS84 +towgs84=0,0,0,0,0,0,0 +units=m", true},
        {"EPSG:4326", "+proj=longlat +ellps=WGS84 +towgs84=1,0,0 +no_defs", false},
        {"EPSG:4326", "+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs", false},
        {"EPSG:32633", "EPSG:32632", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const CoordSys a{String(c.a)};
        const CoordSys b{String(c.b)};
        ASSERT_EQ(a.error(), nullptr);
        ASSERT_EQ(b.error(), nullptr);
        // Asked both ways round, since the answer must not depend on which system is the one being
        // asked.
        EXPECT_EQ(a.isSame(b), c.same);
        EXPECT_EQ(b.isSame(a), c.same);
    }
}

TEST(CoordSys, EqualTextsShareOneDefinition) {
    CoordSys first("EPSG:32633");
    // first lives to the end of the test and keeps the definition alive, so this raw pointer stays
    // valid after the inner scope has released its own references.
    const CoordSys::Cs* shared = first.def();
    // Systems an earlier test left alive in the process (engines of the
    // shared pool) may hold the definition too.
    const uint32_t held = shared->refCount();
    {
        // second and copy each add one reference, hence held + 2, and both are given back when the
        // scope closes.
        CoordSys second("EPSG:32633");
        CoordSys copy(second);
        EXPECT_EQ(second.def(), shared);
        EXPECT_EQ(copy.def(), shared);
        EXPECT_EQ(shared->refCount(), held + 2);
        EXPECT_TRUE(first.isSame(copy));
        // Self-assignment must leave the count as it was. An assignment that released its
        // definition before taking it again could destroy the object it is about to keep.
        copy = copy;
        EXPECT_EQ(shared->refCount(), held + 2);
    }
    EXPECT_EQ(shared->refCount(), held);
    CoordSys other("EPSG:32632");
    EXPECT_NE(other.def(), shared);
    EXPECT_FALSE(first.isSame(other));

    // A proj.4 text carries no angular unit: grads must not borrow degrees.
    CoordSys degrees(kWgs84Wkt);
    // Only the angular unit changes, to the grad of pi / 200 = 0.015707963267949 radians. Names,
    // datum and ellipsoid stay equal, so a separate definition can only come from the unit.
    std::string gradWkt = kWgs84Wkt;
    const std::string degreeUnit = "UNIT[\"degree\",0.0174532925199433]";
    gradWkt.replace(gradWkt.find(degreeUnit), degreeUnit.size(), "UNIT[\"grad\",0.015707963267949]");
    CoordSys grads(gradWkt);
    ASSERT_EQ(grads.error(), nullptr);
    EXPECT_NE(grads.def(), degrees.def());
    EXPECT_EQ(grads.def()->unit.kind(), Unit::Angular);
    EXPECT_NEAR(grads.def()->unit.factor(), 0.015707963267949, 1e-15);
    EXPECT_EQ(degrees.def()->unit, Unit::degree());
}

// The zone flags come from more than the projection being a known one: UTM is recognised from a
// PROJ string as well as from a code, and EPSG:3088 and EPSG:27700 are projected systems that
// count as neither UTM nor state plane.
TEST(CoordSys, KindsUnitsAndZones) {
    struct Case {
        const char* text;
        bool projected, utm, statePlane;
        const Unit& unit;
    };
    const Case cases[] = {
        {"EPSG:32633", true, true, false, Unit::meter()},
        {"+proj=utm +zone=33 +datum=WGS84 +units=m", true, true, false, Unit::meter()},
        {"EPSG:2263", true, false, true, Unit::usSurveyFoot()},
        {"EPSG:26929", true, false, true, Unit::meter()},
        {"EPSG:3088", true, false, false, Unit::meter()},
        {"EPSG:27700", true, false, false, Unit::meter()},
        {"EPSG:4326", false, false, false, Unit::degree()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CoordSys system(c.text);
        ASSERT_EQ(system.error(), nullptr);
        EXPECT_EQ(system.isProjected(), c.projected);
        // In this table a row is either projected or geographic. A local system such as "PDF" is
        // not geographic, so it could not be added with projected set to false.
        EXPECT_EQ(system.isGeographic(), !c.projected);
        EXPECT_EQ(system.def()->isUtm, c.utm);
        EXPECT_EQ(system.def()->isStatePlane, c.statePlane);
        EXPECT_EQ(system.def()->unit, c.unit);
    }
    const CoordSys& wgs84 = CoordSys::wgs84();
    EXPECT_EQ(wgs84.def()->datumName, "WGS_1984");
    EXPECT_EQ(wgs84.def()->spheroidName, "WGS 84");
    EXPECT_DOUBLE_EQ(wgs84.def()->semiMajor, 6378137);
    // The definition holds the flattening itself, about 0.00335281, while WKT gives its inverse,
    // 298.257223563.
    EXPECT_NEAR(wgs84.def()->flattening, 1 / 298.257223563, 1e-15);
    EXPECT_TRUE(wgs84.hasWgs84Shift());
}

// The shift's seven numbers are three translations in metres, three rotations in arc-seconds and a
// scale change in parts per million. It has to show in the PROJ string, in the WKT and in the
// geographic part. find() gives an index or -1, so a result of at least 0 means the text was
// found.
TEST(CoordSys, EpsgCodesGetThePreferredWgs84Shift) {
    CoordSys bng("EPSG:27700");
    ASSERT_EQ(bng.error(), nullptr);
    EXPECT_TRUE(bng.hasWgs84Shift());
    EXPECT_GE(bng.def()->proj4.find("+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489"), 0)
        << bng.def()->proj4;
    EXPECT_TRUE(bng.geographic().hasWgs84Shift());
    EXPECT_NE(bng.toWkt().find("TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]"), -1);

    CoordSys ed50("EPSG:4230");
    // Only the three translations are matched, so terms that follow them do not matter to this
    // check.
    EXPECT_GE(ed50.def()->proj4.find("+towgs84=-87,-98,-121"), 0) << ed50.def()->proj4;

    // A WKT without a shift is taken as written.
    CoordSys written("GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646]],"
                     "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    ASSERT_EQ(written.error(), nullptr);
    EXPECT_FALSE(written.hasWgs84Shift());

    CoordSys kertau("GEOGCS[\"Kertau (RSO)\",DATUM[\"Kertau_RSO\",SPHEROID[\"Everest 1830 (RSO 1969)\","
                    "6377295.664,300.8017]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    // This WKT carries no shift either, yet it gets one, so the rule that a WKT is taken as
    // written has an exception for this datum.
    ASSERT_EQ(kertau.error(), nullptr);
    EXPECT_GE(kertau.def()->proj4.find("+towgs84=-11,851,5"), 0) << kertau.def()->proj4;
}

TEST(CoordSys, WebMercatorForms) {
    CoordSys web("EPSG:3857");
    ASSERT_EQ(web.error(), nullptr);
    // pivotViaWgs84 is what sets the web Mercator forms apart from ordinary projected systems
    // here; EPSG:32633 at the end of the test shows the flag staying off.
    EXPECT_TRUE(web.def()->pivotViaWgs84);
    EXPECT_EQ(web.name(), "Web_Mercator_WGS_1984");
    EXPECT_EQ(web.def()->projectionName, "Mercator_2SP");
    EXPECT_TRUE(web.hasWgs84Shift());

    // This is EPSG:3785, not 3857 with its digits swapped: an older code for the popular
    // visualisation system with a datum of its own. The two must neither share a definition nor
    // both have the flag.
    CoordSys popular("EPSG:3785");
    ASSERT_EQ(popular.error(), nullptr);
    EXPECT_FALSE(popular.def()->pivotViaWgs84);
    EXPECT_EQ(popular.def()->datumName, "Popular_Visualisation_Datum");
    EXPECT_NE(popular.def(), web.def());

    // The WKT names an ellipsoid with inverse flattening 298.257, but both types are to be held as
    // a true sphere, so the flattening is compared with exactly 0.
    for (const char* type : {"0.0", "2.0"}) {
        SCOPED_TRACE(type);
        CoordSys auxiliary(auxiliarySphere(type));
        ASSERT_EQ(auxiliary.error(), nullptr);
        EXPECT_TRUE(auxiliary.def()->pivotViaWgs84);
        EXPECT_EQ(auxiliary.def()->spheroidName, "Sphere");
        EXPECT_EQ(auxiliary.def()->flattening, 0);
    }
    // "ESRI::" is the prefix by which GDAL is told that a WKT is in ESRI's form. It must not keep
    // the projection from being recognised.
    CoordSys prefixed("ESRI::" + auxiliarySphere("0.0"));
    ASSERT_EQ(prefixed.error(), nullptr);
    EXPECT_TRUE(prefixed.def()->pivotViaWgs84);

    // Sphere type 2 is the authalic sphere of WGS 84.
    CoordSys authalic(auxiliarySphere("2.0"));
    // The authalic sphere has the same surface area as the ellipsoid. To first order its radius is
    // a * (1 - f / 3), here 6378137 - 7128.2 = 6371008.8, and the exact value is 6371007.18. The
    // type is thus seen to select the radius, not just to be accepted.
    EXPECT_NEAR(authalic.def()->semiMajor, 6371007.18, 0.01);

    CoordSys utm("EPSG:32633");
    EXPECT_FALSE(utm.def()->pivotViaWgs84);
}

TEST(CoordSys, MercatorNames) {
    const std::string base =
        "PROJCS[\"m\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"%s\"],"
        "PARAMETER[\"central_meridian\",10],PARAMETER[\"%s\",%s],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
        "UNIT[\"metre\",1]]";
    // The loop fills the placeholders in the order they stand in base: projection, parameter name,
    // parameter value. Reordering either the list or the template would put the values in the
    // wrong nodes without any error here.
    auto with = [&](const char* projection, const char* parameter, const char* value) {
        std::string text = base;
        for (const char* part : {projection, parameter, value})
            text.replace(text.find("%s"), 2, part);
        return text;
    };
    // A plain "MERCATOR" is taken as the form with a standard parallel, while Mercator_1SP keeps
    // its name. A parallel at 0 and a scale factor of 1 describe the same projection, so only the
    // name tells these two systems apart.
    CoordSys plain(with("MERCATOR", "standard_parallel_1", "0"));
    ASSERT_EQ(plain.error(), nullptr);
    EXPECT_EQ(plain.def()->projectionName, "Mercator_2SP");
    CoordSys oneParallel(with("Mercator_1SP", "scale_factor", "1"));
    ASSERT_EQ(oneParallel.error(), nullptr);
    EXPECT_EQ(oneParallel.def()->projectionName, "Mercator_1SP");
}

TEST(CoordSys, SwissSystemsUseTheirFixedDefinitions) {
    CoordSys lv03("EPSG:21781");
    ASSERT_EQ(lv03.error(), nullptr);
    // Comparing the index with 0 demands that the definition begins with this text, where other
    // tests accept a match at any place.
    EXPECT_EQ(lv03.def()->proj4.find("+init=world:CH1903 +towgs84="), 0) << lv03.def()->proj4;
    CoordSys lv95("EPSG:2056");
    ASSERT_EQ(lv95.error(), nullptr);
    EXPECT_EQ(lv95.def()->proj4.find("+proj=somerc +lat_0=46d57'8.660\"N"), 0) << lv95.def()->proj4;
    // A projection that is not null shows that PROJ accepted the fixed definitions, which the
    // string checks alone would not tell.
    EXPECT_NE(lv95.def()->projection(), nullptr);
    EXPECT_NE(lv03.def()->projection(), nullptr);
}

TEST(CoordSys, WktOutput) {
    CoordSys wgs84("EPSG:4326");
    const String wkt = wgs84.toWkt();
    EXPECT_EQ(wkt.find("GEOGCS[\"WGS 84\""), 0);
    // The WGS 84 shift is written out even when all its terms are zero.
    EXPECT_NE(wkt.find("TOWGS84[0,0,0,0,0,0,0]"), -1);
    EXPECT_EQ(wkt.find('\n'), -1);
    EXPECT_NE(wgs84.toWkt(true).find('\n'), -1);

    // The WKT reads back as the same system.
    CoordSys again(wkt);
    ASSERT_EQ(again.error(), nullptr);
    EXPECT_TRUE(again.isSame(wgs84));
    EXPECT_TRUE(CoordSys::isValidCoordSysText(wkt));
    // As a file holds it: pretty-printed between line breaks.
    CoordSys fromFile("\n" + wgs84.toWkt(true) + "\r\n");
    ASSERT_EQ(fromFile.error(), nullptr);
    EXPECT_TRUE(fromFile.isSame(wgs84));
    EXPECT_FALSE(CoordSys::isValidCoordSysText("no system"));
    // A valid text is remembered; other texts are still checked each time.
    EXPECT_TRUE(CoordSys::isValidCoordSysText(wkt));
    // The first 20 characters, GEOGCS["WGS 84",DATU, are the start of a text just remembered as
    // valid. They must be judged on their own, so remembering has to go by the whole text.
    EXPECT_FALSE(CoordSys::isValidCoordSysText(wkt.substring(0, 20)));
    EXPECT_FALSE(CoordSys::isValidCoordSysText("no system"));

    // Drawn on the authalic sphere, written with the ellipsoid as parsed,
    // with or without a shift of their own.
    struct Authalic {
        const char* text;
        const char* radius;
        const char* spheroid;
        const char* shift;
    };
    // radius is looked for in the PROJ string, spheroid in the WKT, and shift in both. The first
    // spheroid leaves out its closing bracket, so further nodes such as an authority code may
    // follow the numbers.
    const Authalic authalics[] = {
        {"ESRI:54009", "+R=6371007.18", "SPHEROID[\"WGS 84\",6378137,298.257223563", "0,0,0,0,0,0,0"},
        {"PROJCS[\"Ortho\",GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],"
         "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]],PRIMEM[\"Greenwich\",0],"
         "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Orthographic\"],PARAMETER[\"latitude_of_origin\",54],"
         "PARAMETER[\"central_meridian\",-2],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
         "UNIT[\"metre\",1]]",
         "+R=6370459.65", "SPHEROID[\"Airy 1830\",6377563.396,299.3249646]",
         "446.448,-125.157,542.06,0.15,0.247,0.842,-20.489"},
    };
    for (const Authalic& a : authalics) {
        SCOPED_TRACE(a.text);
        CoordSys system(a.text);
        ASSERT_EQ(system.error(), nullptr);
        const String& proj4 = system.def()->proj4;
        EXPECT_GE(proj4.find(a.radius), 0) << proj4;
        EXPECT_GE(proj4.find(String("+towgs84=") + a.shift), 0) << proj4;
        const String wkt = system.toWkt();
        EXPECT_EQ(wkt.find("PROJCS["), 0) << wkt;
        EXPECT_NE(wkt.find(a.spheroid), -1) << wkt;
        // One string of numbers serves both notations. With the closing bracket added, the match
        // in the WKT covers the whole list, so extra terms would fail it.
        EXPECT_NE(wkt.find(String("TOWGS84[") + a.shift + "]"), -1) << wkt;
    }

    // The projected system is a temporary that is gone after this statement, so the geographic
    // system must hold everything it needs by itself.
    CoordSys geographic = CoordSys("EPSG:32633").geographic();
    ASSERT_EQ(geographic.error(), nullptr);
    EXPECT_TRUE(geographic.isGeographic());
    EXPECT_EQ(geographic.name(), "WGS 84");
}

TEST(CoordSys, EsriWktAgreesWithGdal) {
    // Without the tool the test fails and is not skipped, so a missing comparison cannot pass
    // unnoticed.
    ASSERT_TRUE(vantorel::testing::toolAvailable("gdalsrsinfo")) << vantorel::testing::missingTool("gdalsrsinfo");
    // Mollweide is drawn on the authalic sphere but written with its ellipsoid.
    for (const char* code : {"EPSG:27700", "EPSG:2263", "EPSG:2056", "EPSG:4326", "ESRI:54009"}) {
        SCOPED_TRACE(code);
        const vantorel::testing::CommandResult run =
            vantorel::testing::runCommand(std::string("gdalsrsinfo --single-line -o wkt_esri ") + code);
        ASSERT_TRUE(run.ok());
        std::string oracle = trimmed(run.output);
        // The foot goes by ESRI's name and all its digits.
        oracle = std::regex_replace(oracle, std::regex("UNIT\\[\"US survey foot\",0\\.304800609601219\\]"),
                                    "UNIT[\"Foot_US\",0.3048006096012192]");
        CoordSys system(code);
        ASSERT_EQ(system.error(), nullptr);
        const std::string esri = system.toEsriWkt().toStdString();
        // Our .prj files also carry the system's WGS 84 shift.
        EXPECT_NE(esri.find(",TOWGS84["), std::string::npos);
        // The pattern runs from the comma before TOWGS84 to the first closing bracket, so the
        // nodes around it join up again and the rest can be compared character by character. The
        // check above it is needed because the replacement would also succeed on a text without
        // any shift.
        EXPECT_EQ(std::regex_replace(esri, std::regex(",TOWGS84\\[[^\\]]*\\]"), ""), oracle);
    }
    CoordSys feet("EPSG:2263");
    EXPECT_NE(feet.toEsriWkt().find("UNIT[\"Foot_US\",0.3048006096012192]"), -1);
    EXPECT_NE(feet.toEsriWkt(true).find('\n'), -1);
}

TEST(CoordSys, EsriWktOfConicsAndCylinders) {
    // The argument starts inside the open PROJECTION node: it must begin with the projection's
    // name and close the quote and bracket itself before adding parameters. The parameters and
    // units common to both forms follow after it.
    auto lcc = [](const char* parameters) {
        return String("PROJCS[\"l\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"") +
               parameters + ",PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    };
    CoordSys twoParallels(lcc("Lambert_Conformal_Conic_2SP\"],PARAMETER[\"standard_parallel_1\",40],"
                              "PARAMETER[\"standard_parallel_2\",50],PARAMETER[\"latitude_of_origin\",45],"
                              "PARAMETER[\"central_meridian\",10]"));
    ASSERT_EQ(twoParallels.error(), nullptr);
    // With two standard parallels the scale follows from them, so no factor may be written. With
    // one parallel the factor must be kept: leaving out 0.9996 would change a distance of 1000 km
    // by 400 m.
    EXPECT_EQ(twoParallels.toEsriWkt().find("Scale_Factor"), -1) << twoParallels.toEsriWkt();
    CoordSys oneParallel(lcc("Lambert_Conformal_Conic_1SP\"],PARAMETER[\"latitude_of_origin\",45],"
                             "PARAMETER[\"central_meridian\",10],PARAMETER[\"scale_factor\",0.9996]"));
    ASSERT_EQ(oneParallel.error(), nullptr);
    EXPECT_NE(oneParallel.toEsriWkt().find("PARAMETER[\"Scale_Factor\",0.9996]"), -1) << oneParallel.toEsriWkt();

    CoordSys web("EPSG:3857");
    // The definition calls this projection Mercator_2SP, as WebMercatorForms checks; ESRI WKT
    // needs ESRI's own name for it.
    EXPECT_NE(web.toEsriWkt().find("PROJECTION[\"Mercator\"]"), -1) << web.toEsriWkt();
}

TEST(CoordSys, DisplayNames) {
    // An empty text gives an empty name, not the error that constructing a system from it would
    // report.
    EXPECT_EQ(CoordSys::displayName(""), "");
    // The prefix is no part of the WKT. It is shown in front of the name of the system that
    // follows it.
    EXPECT_EQ(CoordSys::displayName(String("MGRS:") + kWgs84Wkt), "MGRS / WGS 84");
    EXPECT_EQ(CoordSys::displayName(String("Dynamic Zone UTM:") + kWgs84Wkt), "Dynamic Zone UTM / WGS 84");
    EXPECT_EQ(CoordSys::displayName(kWgs84Wkt), "WGS 84");
    EXPECT_EQ(CoordSys::displayName("EPSG:32633"), "WGS 84 / UTM zone 33N");
}

TEST(CoordSys, TextsNeverReadFiles) {
    // SetFromUserInput would otherwise read a WKT from a file of that name.
    const std::string path = std::string(VANTOREL_TEST_BINARY_DIR) + "/wgs84.prj";
    // The file holds a WKT that parses on its own, so the error expected below can only come from
    // the path not being followed. With unreadable content the test would pass for the wrong
    // reason.
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(kWgs84Wkt, file);
    fclose(file);
    CoordSys fromFile(path);
    EXPECT_NE(fromFile.error(), nullptr);
    EXPECT_FALSE(CoordSys::isValidCoordSysText(path));
    std::remove(path.c_str());
}

// PROJ would read the init file, grid or deformation model a definition
// names, wherever it is; only its built-in null grid is named freely.
TEST(CoordSys, DefinitionsNamingFilesAreRefused) {
    const std::string path = std::string(VANTOREL_TEST_BINARY_DIR) + "/wgs84-init";
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("<wgs> +proj=longlat +datum=WGS84 +no_defs <>\n", file);
    fclose(file);
    // Each row puts the path where a narrower check would miss it: behind another parameter and in
    // capitals, second in a grid list after @null, under a keyword other than init, in a WKT 2
    // PARAMETERFILE node, and in JSON with blanks around the colon.
    const std::string texts[] = {
        "+init=" + path + ":wgs",
        "+proj=longlat +INIT=" + path + ":wgs",
        "+proj=longlat +ellps=WGS84 +nadgrids=@null," + path,
        "+proj=longlat +ellps=WGS84 +geoidgrids=" + path,
        "+proj=defmodel +model=" + path,
        "+proj=tinshift +file=" + path,
        "BOUNDCRS[SOURCECRS[GEOGCRS[\"x\",DATUM[\"d\",ELLIPSOID[\"Clarke 1866\",6378206.4,294.978698213898]],"
        "CS[ellipsoidal,2],AXIS[\"lon\",east],AXIS[\"lat\",north],ANGLEUNIT[\"degree\",0.0174532925199433]]],"
        "TARGETCRS[GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,"
        "298.257223563]],CS[ellipsoidal,2],AXIS[\"lat\",north],AXIS[\"lon\",east],"
        "ANGLEUNIT[\"degree\",0.0174532925199433]]],ABRIDGEDTRANSFORMATION[\"x to WGS84\",METHOD[\"NTv2\"],"
        "PARAMETERFILE[\"Latitude and longitude difference file\",\"" + path + "\"]]]",
        "{\"type\":\"BoundCRS\",\"parameters\":[{\"name\":\"Latitude and longitude difference file\", "
        "\"value\" : \"" + path + "\"}]}",
    };
    for (const std::string& text : texts) {
        CoordSys system(text.c_str());
        EXPECT_NE(system.error(), nullptr) << text;
        EXPECT_FALSE(CoordSys::isValidCoordSysText(text.c_str())) << text;
    }
    std::remove(path.c_str());

    // @null alone is no file, so refusing every use of nadgrids would be too strict.
    CoordSys nullGrid("+proj=longlat +ellps=WGS84 +nadgrids=@null +no_defs");
    EXPECT_EQ(nullGrid.error(), nullptr);
    EXPECT_TRUE(nullGrid.isGeographic());
}

// GDAL writes a code's PROJ string with the WGS 84 shift an operation
// search finds; the parser leaves the search out for datums PROJ's
// database links to WGS 84 by no transformation that could be a shift.
// Codes without a preferred shift or other fix-up read exactly as GDAL
// writes them, searching: datums with no link (some on prime meridians
// other than Greenwich, some ensemble members), datums linked only by
// offsets (Anguilla 1957), by grids and concatenated grids (ATS77, NAD27
// (CGQ77)), through their ensemble (ETRF91) or by another authority's
// transformation (NAD83(CORS96) for an EPSG system), and datums whose search
// finds a shift (NTF, in grads and in metres; Batavia (Jakarta) through a
// longitude rotation) or finds several and keeps none.
TEST(CoordSys, ProjStringsAgreeWithGdalsSearchForAShift) {
    const char* const codes[] = {"EPSG:22414", "EPSG:9488", "EPSG:5362", "EPSG:4903", "EPSG:2360", "EPSG:8949",
                                 "EPSG:4807", "EPSG:27572", "EPSG:6816", "EPSG:4122", "ESRI:102003", "EPSG:4600",
                                 "EPSG:2035", "EPSG:9061", "EPSG:4813"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        OGRSpatialReference srs;
        // GDAL otherwise replaces a deprecated code with its successor, and the expected string
        // would then describe another system. The option is set for this thread only and taken
        // back before CoordSys reads the code, so the parser gets no help from it.
        CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", "NO");
        ASSERT_EQ(srs.SetFromUserInput(code), OGRERR_NONE);
        CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", nullptr);
        char* gdal = nullptr;
        ASSERT_EQ(srs.exportToProj4(&gdal), OGRERR_NONE);
        // GDAL allocates the string, so it is copied before CPLFree releases it.
        const std::string expected = gdal;
        CPLFree(gdal);
        CoordSys system(code);
        ASSERT_EQ(system.error(), nullptr);
        // The whole string is compared, so a shift that is missing or added, or a parameter in
        // another order, counts as a difference.
        EXPECT_EQ(system.def()->proj4.toStdString(), expected);
    }
}

// The table of datums that may shift to WGS 84 holds for the database PROJ
// opened (else every datum would answer yes): it rules out the datums the
// test above reads without a search, NAD83(CORS96) for an EPSG system (only
// an ESRI transformation links it), and keeps those linked by a Helmert
// transformation, their own or a member's, or through a longitude rotation.
TEST(CoordSys, Wgs84LinksTableHoldsForTheDatabase) {
    using vantorel::geokit::datumMayShiftToWgs84;
    ASSERT_TRUE(CoordSys::supportFilesPresent());
    // These are datum codes, not system codes. For older entries the datum is the geographic
    // system's code plus 2000, so 6122 and 6600 belong to EPSG:4122 and EPSG:4600 in the test
    // above, and 6813 below to EPSG:4813.
    for (const char* datum : {"6122", "6600", "6609", "1180", "1133"})
        EXPECT_FALSE(datumMayShiftToWgs84("EPSG", datum, "EPSG")) << datum;
    for (const char* datum : {"6326", "6258", "6813", "6807", "6277"})
        EXPECT_TRUE(datumMayShiftToWgs84("EPSG", datum, "EPSG")) << datum;
    // The last argument is the authority of the system being read. For datum 1133 the answer is no
    // under EPSG, as the loop above checks, but yes under ESRI and also when no authority is
    // given.
    EXPECT_TRUE(datumMayShiftToWgs84("EPSG", "1133", "ESRI"));
    EXPECT_TRUE(datumMayShiftToWgs84("EPSG", "1133", nullptr));
}

// The vertical near-side perspective, which GDAL reads from WKT 1 and PROJ
// strings but holds (and validates) as WKT 2 only, is a system like any
// other: its datum under its WKT 1 name, and points where cs2cs puts them
// from its geographic part.
TEST(CoordSys, VerticalPerspectiveIsReadInEachForm) {
    const struct {
        const char* form;
        std::string text;
        const char* datum; // null: not checked
        const Unit& unit;
        // PROJ takes lengths in metres whatever +units says, while WKT 1 gives them in the
        // system's own unit. In the row in feet, the height of 3000000 becomes 3000000 * 0.3048 =
        // 914400, and the false origin of 1000 and 2000 becomes 304.8 and 609.6.
        const char* proj;           // the same system for cs2cs
        const char* projGeographic; // and its geographic part
        // Longitude comes first. Each list begins with the centre itself, which lands on the false
        // origin: in the first row, 20, 10 goes to 1000, -2000. The other points stay close
        // because the perspective shows only part of the globe.
        std::vector<Point> lonLat;  // near the centre
    } forms[] = {
        {"ESRI WKT 1",
         vantorel::testing::kEsriPerspectiveWkt,
         "WGS_1984",
         Unit::meter(),
         "+proj=nsper +lat_0=10 +lon_0=20 +h=35786000 +x_0=1000 +y_0=-2000 +datum=WGS84 +units=m",
         "+proj=longlat +datum=WGS84",
         {{20, 10}, {21, 8.5}, {15.25, 14}}},
        {"WKT 1 with a shift, in feet",
         "PROJCS[\"Vertical_Near_Side_Perspective / European_Datum_1950\",GEOGCS[\"ED50\","
         "DATUM[\"European_Datum_1950\",SPHEROID[\"International 1924\",6378388,297],"
         "TOWGS84[-87,-98,-121,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
         "PROJECTION[\"Vertical_Near_Side_Perspective\"],PARAMETER[\"latitude_of_center\",45],"
         "PARAMETER[\"longitude_of_center\",10],PARAMETER[\"Height\",3000000],"
         "PARAMETER[\"false_easting\",1000],PARAMETER[\"false_northing\",2000],UNIT[\"Foot\",0.3048]]",
         "European_Datum_1950",
         Unit::foot(),
         "+proj=nsper +lat_0=45 +lon_0=10 +h=914400 +x_0=304.8 +y_0=609.6 +ellps=intl +units=ft",
         "+proj=longlat +ellps=intl",
         {{10, 45}, {11.5, 44}, {9, 46.5}}},
        {"PROJ string",
         "+proj=nsper +lat_0=-30 +lon_0=140 +h=800000 +x_0=5 +y_0=6 +ellps=GRS80 +units=m",
         nullptr,
         Unit::meter(),
         "+proj=nsper +lat_0=-30 +lon_0=140 +h=800000 +x_0=5 +y_0=6 +ellps=GRS80 +units=m",
         "+proj=longlat +ellps=GRS80",
         {{140, -30}, {141, -31.25}, {139.5, -29}}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        const CoordSys system{String(form.text)};
        ASSERT_EQ(system.error(), nullptr) << system.error();
        EXPECT_TRUE(system.isProjected());
        EXPECT_FALSE(system.def()->projectionName.isEmpty());
        // The PROJ string names an ellipsoid but no datum, so its row has null here and there is
        // no name to compare.
        if (form.datum) {
            EXPECT_EQ(system.def()->datumName, form.datum);
        }
        EXPECT_EQ(system.def()->unit, form.unit);

        const std::vector<Point> expected = vantorel::testing::cs2cs(form.projGeographic, form.proj, form.lonLat);
        // The loop below indexes expected by the positions in lonLat, so a tool run that gave
        // fewer points must stop the test here.
        ASSERT_EQ(expected.size(), form.lonLat.size());
        // The engine goes from the system's own geographic part, so both ends have one datum and
        // no shift enters. That is why the ED50 row's cs2cs definitions can leave out its towgs84.
        const vantorel::geokit::CtEngine engine(system.geographic(), system);
        for (std::size_t i = 0; i < form.lonLat.size(); ++i) {
            Point projected;
            ASSERT_TRUE(vantorel::geokit::CtEngine::transformPoint(engine, form.lonLat[i], projected)) << i;
            // The tolerance is in the system's unit: a millimetre for metres, about 0.3 mm for
            // feet.
            EXPECT_NEAR(projected.x, expected[i].x, 0.001) << i;
            EXPECT_NEAR(projected.y, expected[i].y, 0.001) << i;
        }
    }
}

// The child also shows how the failure is reported: the constructor gives the general message
// about an invalid reference, and only a later set() names the missing files.
TEST(CoordSysDeathTest, MissingSupportFilesFailEveryParse) {
    // In this style the child starts the test program afresh instead of forking with the parent's
    // state, in which the tables may already have been found present. The environment variable
    // still has to be set before the child's first CoordSys.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, since the check runs once per process.
    EXPECT_EXIT(
        {
            // Every generated table but datums.csv.
            const std::string folder = std::string(VANTOREL_TEST_BINARY_DIR) + "/common-without-datums";
            mkdir(folder.c_str(), 0755);
            for (const char* table : {"utm.csv", "stateplaneCR.csv", "preferred_towgs84.csv"}) {
                const std::string link = folder + "/" + table;
                // symlink fails if the name exists, so a link left by an earlier run is removed
                // first. Exit code 2 then marks a failed setup, apart from 1 for a wrong answer.
                unlink(link.c_str());
                if (symlink((std::string(VANTOREL_TEST_COMMON_DIR) + "/" + table).c_str(), link.c_str()) != 0)
                    std::exit(2);
            }
            setenv("VANTOREL_COMMON_DIR", folder.c_str(), 1);
            CoordSys system("EPSG:4326");
            CoordSys other("EPSG:4326");
            const bool expected = !CoordSys::supportFilesPresent() &&
                                  std::string(system.error()) == "There is an invalid spatial reference." &&
                                  !other.set("EPSG:4326") &&
                                  std::string(other.error()) ==
                                      "One or more files necessary for the application are missing.";
            std::exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The variable was changed only in the child, so this process still finds its tables.
    EXPECT_TRUE(CoordSys::supportFilesPresent());
}
