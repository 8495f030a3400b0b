/*
 * Checks the writer of "HYXDict" dictionaries by a round trip. HostDocument supplies a page with
 * an empty dictionary and a map frame on that page; writeHyxDictionary fills the dictionary and
 * returns an empty text, or the reason for a refusal; HyxPdf's read then builds a second map frame
 * from what was written, and expectSameFrame compares the two. Because writer and reader could
 * share a mistake, GDAL also places page points from the original system text. Further tests cover
 * refusals, rewriting over earlier entries, and a save checked with qpdf and reopened.
 */
#include "pdfgeo/HyxWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/MapframeOpts.h"
#include "host/FileSys.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/tests/HyxTestSupport.h"
#include "testsupport/Command.h"
#include "testsupport/PointOracle.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hyx_writer_test {

using pdfgeo_test::HyxPdf;
using vantorel::acrokit::kHyxKind;
using vantorel::acrokit::kIsoKind;
using vantorel::acrokit::writeHyxDictionary;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// errorText may be null, and building a std::string from a null pointer is undefined.
std::string errorOf(const Mapframe& mapframe) { return mapframe.errorText() ? mapframe.errorText() : ""; }

// Gives numbers as text too, which lets a test compare a numeric "Zone" with "32".
std::string textOf(host::CosObj dictionary, const char* key) {
    return vantorel::pdflkit::cosValueToString(host::cosDictGet(dictionary, key)).toStdString();
}

// A fresh one-page document whose page holds an empty "HYXDict" dictionary
// for the writer to fill.
class HostDocument {
public:
    // The empty text makes a page without a "HYXDict" entry. The new dictionary is then put on the
    // page itself, because HyxPdf looks it up there when it reads the map frame back.
    HostDocument() : pdf_("") {
        dictionary_ = host::cosNewDict(cos(), true);
        host::cosDictPut(pdf_.pageDict(), "HYXDict", dictionary_);
    }
    // The tests declare their map frames after the document, so these are destroyed before the
    // page they were made on.
    HyxPdf& pdf() { return pdf_; }
    host::CosDoc cos() const { return host::pdDocCosDoc(pdf_.hostDoc()); }
    host::CosObj dictionary() const { return dictionary_; }

    // A map frame of the page in the system: the page's corners registered
    // to the corners of a 0.2 degree square around the centre (longitude,
    // latitude), given as such to projected systems too.
    std::unique_ptr<Mapframe> mapframe(const std::string& system, double longitude, double latitude,
                                       int kind = kIsoKind, const std::string& display = std::string()) {
        // Divides by 3060 and 3960 because 612 / 3060 and 792 / 3960 are both 0.2. Around
        // longitude 15 the left page edge lies at 14.9 and the right one at 15.1.
        yanal::Polygon page;
        yanal::Polygon world;
        const double corners[4][2] = {{0, 0}, {612, 0}, {612, 792}, {0, 792}};
        for (const auto& corner : corners) {
            page.add(corner[0], corner[1]);
            world.add(longitude - 0.1 + corner[0] / 3060, latitude - 0.1 + corner[1] / 3960);
        }
        // Tells the map frame that its world points are degrees although its system is projected.
        // For other systems the points already are in the system's own coordinates, and the flag
        // stays false.
        const bool projected = CoordSys(system.c_str()).isProjected();
        // Lies inside the page and off its edges, so a neatline that was lost and replaced by the
        // page's outline would not compare equal. Its points run in the other direction than the
        // registration, and expectSameFrame checks them in order.
        yanal::Polygon neatline;
        for (const auto& corner : {std::pair{30.5, 40.25}, {30.5, 700}, {580, 700}, {580, 40.25}})
            neatline.add(corner.first, corner.second);
        vantorel::geokit::MapframeOpts opts(system.c_str(), display.c_str(), "", page, world, neatline, nullptr,
                                            nullptr, projected, kind);
        // The umlaut is outside ASCII and the dash outside Latin-1, so the name comes back whole
        // only if the text encoding of the written string holds both.
        opts.name = "Sheet 12 – Süd";
        // The caller owns the new map frame; the page is only where it is made.
        return std::unique_ptr<Mapframe>(pdf_.page().createMapframe(opts));
    }

private:
    // Declared before dictionary_, so the document exists before the dictionary is made in it and
    // outlives the handle.
    HyxPdf pdf_;
    host::CosObj dictionary_;
};

// The world registration points of a map frame in its own system.
std::vector<yanal::Point> worldInSystem(const Mapframe& mapframe) {
    // Works on a copy that is converted in place; the map frame keeps its degrees. The conversion
    // is needed because the map frame read back holds its points in projected coordinates, while
    // the one made by HostDocument holds longitude and latitude.
    std::vector<yanal::Point> points = mapframe.worldPoints().points();
    if (mapframe.worldIsGeographic() && mapframe.coordSys().isProjected()) {
        EXPECT_TRUE(mapframe.geographicToWorldList(points));
    }
    return points;
}

// The written map frame reads back with the same registration, neatline,
// matrix, name and identifier.
void expectSameFrame(const Mapframe& written, const Mapframe& read) {
    // The counts are asserted before the loops, as an index past the shorter list would be
    // invalid. A failed ASSERT leaves just this function: the calling test is marked as failed but
    // goes on.
    const std::vector<yanal::Point> world = worldInSystem(written);
    ASSERT_EQ(read.pagePoints().count(), written.pagePoints().count());
    ASSERT_EQ(read.worldPoints().count(), world.size());
    // Points are matched by index, so the order of registration has to survive too. The world
    // tolerance is in the system's unit: a millionth of a metre for UTM, of a degree for a
    // geographic system.
    for (size_t i = 0; i < world.size(); ++i) {
        EXPECT_NEAR(read.pagePoints()[i].x, written.pagePoints()[i].x, 1e-6);
        EXPECT_NEAR(read.pagePoints()[i].y, written.pagePoints()[i].y, 1e-6);
        EXPECT_NEAR(read.worldPoints()[i].x, world[i].x, 1e-6);
        EXPECT_NEAR(read.worldPoints()[i].y, world[i].y, 1e-6);
    }
    ASSERT_EQ(read.neatline().count(), written.neatline().count());
    for (size_t i = 0; i < written.neatline().count(); ++i) {
        EXPECT_NEAR(read.neatline()[i].x, written.neatline()[i].x, 1e-6);
        EXPECT_NEAR(read.neatline()[i].y, written.neatline()[i].y, 1e-6);
    }
    // Checked apart from the points, because the transform is a result of its own on each side. An
    // error of 1e-6 in a coefficient that multiplies a page coordinate moves the far edge, at 792,
    // by less than 0.001 of a world unit.
    const yanal::Transform& a = written.pageToWorldTransform();
    const yanal::Transform& b = read.pageToWorldTransform();
    const double expected[] = {a.a, a.b, a.c, a.d, a.e, a.f};
    const double actual[] = {b.a, b.b, b.c, b.d, b.e, b.f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "matrix coefficient " << i;
    // Name and identifier do not follow from the geometry, so they agree only if the writer stored
    // them and the reader took them from the dictionary.
    EXPECT_EQ(read.name().toStdString(), written.name().toStdString());
    EXPECT_EQ(read.uuid(), written.uuid());
}

// Page points whose places GDAL and the map frame read back must agree on.
const double kPlacePoints[][2] = {{0, 0}, {306, 396}, {612, 792}};

// The geographic system the places are compared in: WGS 84, or the
// system's own where PROJ chooses another shift than ours (ED50's).
const char* placesSystemOf(const std::string& system) { return system == "EPSG:23033" ? "EPSG:4230" : "EPSG:4326"; }

// GDAL's job: the page points of the written map frame taken from the
// system the frame was made with (the text itself, not our reading of it)
// into placesSystemOf.
vantorel::testing::TransformJob placesJob(const std::string& system, const Mapframe& written) {
    // Starts with an empty list of points and fills it in the order of kPlacePoints. placesOf uses
    // the same order, since the answers are compared by index.
    vantorel::testing::TransformJob job{system, placesSystemOf(system), {},
                                        vantorel::testing::TransformJob::Tool::gdal};
    for (const auto& point : kPlacePoints) {
        // Gives coordinates in the map frame's own system, which is the job's source system.
        const yanal::Point world = written.pageToMapframe(point[0], point[1], 0);
        job.points.push_back({world.x, world.y, 0});
    }
    return job;
}

// Where the map frame read back puts the page points in placesSystemOf.
std::vector<yanal::Point> placesOf(const std::string& system, const Mapframe& read) {
    // For ED50 the target is the geographic system beneath the projected one that was read back,
    // so no datum shift enters on either side of the comparison.
    const CoordSys target = std::string(placesSystemOf(system)) == "EPSG:4326" ? CoordSys::wgs84()
                                                                              : read.coordSys().geographic();
    std::vector<yanal::Point> places;
    for (const auto& point : kPlacePoints) {
        yanal::Point onEarth;
        EXPECT_TRUE(read.pageToWorld(target, onEarth, point[0], point[1], 0));
        places.push_back(onEarth);
    }
    return places;
}

// One system to write, with the centre of the square that HostDocument registers, in degrees. The
// centre has to lie where the projection is usable, near the zone or the pole in question. Rows
// that leave out the last field expect the datum as a code.
struct WrittenSystem {
    const char* name;
    std::string system;
    double longitude;
    double latitude;
    // The "ProjectionType" the system is written with.
    const char* type;
    // How the datum is written: its code, a datum dictionary (no code, or
    // the code's system is not the datum: PROJ puts the spherical
    // projections on an authalic sphere), either.
    enum DatumForm { kCode, kDictionary, kEither } datum = kCode;
};

// Built at the first call and kept until the program ends, so references to its rows stay valid
// for the callers.
const std::vector<WrittenSystem>& writtenSystems() {
    static const std::vector<WrittenSystem> systems = {
        {"Wgs84Geographic", "EPSG:4326", 15, 48, "GEOGRAPHIC"},
        {"Nad83Geographic", "EPSG:4269", -100, 40, "GEOGRAPHIC"},
        {"UtmNorth", "EPSG:32633", 15, 48, "UT"},
        {"UtmSouth", "EPSG:32733", 15, -30, "UT"},
        {"UtmNad83", "EPSG:26915", -93, 45, "UT"},
        {"UtmInUsFeet", "+proj=utm +zone=18 +datum=NAD83 +units=us-ft +no_defs", -75, 40, "UT"},
        {"TransverseMercator",
         "+proj=tmerc +lat_0=10 +lon_0=15 +k=0.9999 +x_0=300000 +y_0=100000 +datum=WGS84 +units=m +no_defs", 15.5, 12,
         "TC"},
        {"BritishNationalGridWithItsShift",
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
         "+towgs84=375,-111,431,0,0,0,0 +units=m +no_defs",
         -2, 53, "TC", WrittenSystem::kDictionary},
        {"LambertTwoParallels", "EPSG:32118", -73.5, 40.8, "LE"},
        {"LambertTwoParallelsInUsFeet", "EPSG:2263", -73.9, 40.7, "LE"},
        {"LambertOneParallel",
         "+proj=lcc +lat_1=45 +lat_0=45 +lon_0=10 +k_0=0.9995 +x_0=500000 +y_0=300000 +datum=WGS84 +units=m +no_defs",
         11, 46, "LE"},
        {"Albers", "EPSG:5070", -96, 38, "AC"},
        {"MercatorOneParallel", "EPSG:3395", 20, 30, "MC"},
        {"MercatorTwoParallels", "+proj=merc +lat_ts=30 +lon_0=20 +x_0=100 +y_0=200 +datum=WGS84 +units=m +no_defs", 21,
         31, "MC"},
        {"PolarStereographicSouth", "EPSG:3031", 0, -75, "PG"},
        {"PolarStereographicNorth", "EPSG:3413", -45, 75, "PG"},
        {"UniversalPolarNorth", "EPSG:32661", 10, 85, "UP"},
        {"UniversalPolarSouth", "EPSG:32761", 10, -85, "UP"},
        {"AzimuthalEquidistant", "+proj=aeqd +lat_0=40 +lon_0=-100 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", -99,
         41, "AL", WrittenSystem::kEither},
        {"Bonne", "+proj=bonne +lat_1=45 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 46, "BF"},
        {"Equirectangular", "+proj=eqc +lat_ts=0 +lat_0=0 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11,
         46, "CP", WrittenSystem::kEither},
        {"CassiniSoldner",
         "+proj=cass +lat_0=31 +lon_0=35 +x_0=170251.555 +y_0=126867.909 +datum=WGS84 +units=m +no_defs", 35.2, 31.5,
         "CS"},
        {"EckertSix", "+proj=eck6 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 46, "ED",
         WrittenSystem::kEither},
        {"EckertFour", "+proj=eck4 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 46, "EF",
         WrittenSystem::kEither},
        {"Gnomonic", "+proj=gnom +lat_0=40 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41, "GN",
         WrittenSystem::kEither},
        {"CylindricalEqualArea", "+proj=cea +lat_ts=30 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11,
         31, "LI"},
        {"MillerCylindrical", "+proj=mill +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 46, "MH",
         WrittenSystem::kEither},
        {"Mollweide", "+proj=moll +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 46, "MP",
         WrittenSystem::kEither},
        {"NewZealandMapGridWithItsShift",
         "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl "
         "+towgs84=59.47,-5.04,187.44,0,0,0,0 +units=m +no_defs",
         174, -41, "NT", WrittenSystem::kEither},
        {"HotineTwoPoints",
         "+proj=omerc +lat_0=40 +lat_1=39 +lon_1=-100 +lat_2=41 +lon_2=-98 +k=0.9999 +x_0=10 +y_0=20 +datum=WGS84 "
         "+units=m +no_defs",
         -99, 40, "OC"},
        {"Orthographic", "+proj=ortho +lat_0=40 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41, "OD",
         WrittenSystem::kEither},
        {"Polyconic", "+proj=poly +lat_0=40 +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41, "PH"},
        {"Sinusoidal", "+proj=sinu +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41, "SA"},
        {"Stereographic", "+proj=stere +lat_0=40 +lon_0=10 +k=1 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41,
         "SD", WrittenSystem::kEither},
        {"TransverseCylindricalEqualArea", "+proj=tcea +lon_0=10 +k=1 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs",
         11, 41, "TX"},
        {"VanDerGrinten", "+proj=vandg +lon_0=10 +x_0=10 +y_0=20 +datum=WGS84 +units=m +no_defs", 11, 41, "VA",
         WrittenSystem::kEither},
        {"DatumDictionaryOfAGeographicSystem", "+proj=longlat +ellps=clrk66 +towgs84=-8,160,176,0,0,0,0 +no_defs", -100,
         40, "GEOGRAPHIC", WrittenSystem::kDictionary},
        {"Ed50UtmWithItsShift", "EPSG:23033", 15, 48, "UT"},
        {"DatumDictionaryWithItsShift",
         "+proj=tmerc +lon_0=15 +k=0.9999 +x_0=500000 +ellps=intl +towgs84=1,2,3,0,0,0,0 +units=m +no_defs", 15, 48,
         "TC", WrittenSystem::kDictionary},
    };
    return systems;
}

// The first loop writes and reads each system and collects the questions for GDAL; the second
// compares the answers. The tool is checked first, so that its absence is reported before any work
// is done.
TEST(HyxWriter, WrittenSystemsReadBackAsTheSameMapframe) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogr2ogr")) << vantorel::testing::missingTool("ogr2ogr");
    // The two lists run in parallel: ours[j] holds our places for jobs[j]. A system that is
    // skipped must be left out of both.
    std::vector<vantorel::testing::TransformJob> jobs;
    std::vector<std::vector<yanal::Point>> ours;
    for (const WrittenSystem& item : writtenSystems()) {
        SCOPED_TRACE(item.name);
        HostDocument document;
        const auto written = document.mapframe(item.system, item.longitude, item.latitude);
        ASSERT_TRUE(written->isValid()) << errorOf(*written);
        const std::string reason = writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString();
        // Expected and not asserted, so that one refused system does not hide the results of the
        // following ones. Nothing was written for it, which is why the rest of the round is
        // skipped.
        EXPECT_EQ(reason, "");
        if (!reason.empty())
            continue;
        // Looks at the written entries themselves before reading them back: a round trip alone
        // would also pass with another projection type that happens to describe the same system.
        const host::CosObj projection = host::cosDictGet(document.dictionary(), "Projection");
        EXPECT_EQ(textOf(projection, "ProjectionType"), item.type);
        const host::CosType datum = host::cosType(host::cosDictGet(projection, "Datum"));
        // A datum with a code is written as a string, one described by ellipsoid and shift as a
        // dictionary. Rows marked kEither leave the form open, and the round trip below still has
        // to succeed.
        if (item.datum != WrittenSystem::kEither) {
            EXPECT_EQ(datum, item.datum == WrittenSystem::kCode ? host::CosType::String : host::CosType::Dict);
        }
        // Reads from the document that is still open; saving is left to the last test.
        const auto read = document.pdf().read();
        ASSERT_TRUE(read->isValid()) << errorOf(*read);
        // Runs for the spherical systems as well; the skip that follows takes them out of GDAL's
        // comparison but not out of this one.
        expectSameFrame(*written, *read);
        // A system our parsing rules draw on the authalic sphere (the
        // projections the rules take as spherical) converts otherwise than
        // PROJ's ellipsoidal reading of the text: its places are compared
        // only through the kept readings.
        if (written->coordSys().def()->proj4.find("+R=") >= 0)
            continue;
        jobs.push_back(placesJob(item.system, *written));
        ours.push_back(placesOf(item.system, *read));
    }
    // Asks for the places of the collected systems in one call after the loop. By then the
    // documents and map frames are gone, so jobs and ours have to hold plain coordinates.
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        SCOPED_TRACE(jobs[j].source);
        // The answer as a whole is checked before its points are touched, and then each point's
        // own flag before its coordinates are used.
        ASSERT_TRUE(answers[j].ok()) << answers[j].failure;
        for (size_t i = 0; i < ours[j].size(); ++i) {
            ASSERT_TRUE(answers[j].points[i].ok) << i;
            // About a millimetre, in degrees.
            EXPECT_NEAR(ours[j][i].x, answers[j].points[i].x, 1e-8) << i;
            EXPECT_NEAR(ours[j][i].y, answers[j].points[i].y, 1e-8) << i;
        }
    }
}

// The page system and local systems have forms of their own; a local
// system keeps its unit.
TEST(HyxWriter, PageAndLocalSystemsReadBackAsTheSameMapframe) {
    // The last two columns are the entries expected in the dictionary. The page system is to show
    // no unit text, the local ones the code of the unit they were made with.
    const struct {
        const char* system;
        const char* type;
        const char* units;
    } systems[] = {
        {"PDF", "PDF", ""},
        {"LOCAL_CS[\"Site grid\",UNIT[\"metre\",1]]", "NONE", "M"},
        {"LOCAL_CS[\"Site grid\",UNIT[\"US survey foot\",0.304800609601219]]", "NONE", "USSF"},
    };
    for (const auto& item : systems) {
        SCOPED_TRACE(item.system);
        HostDocument document;
        // These systems are not projected, so the numbers are used as they are: the square reaches
        // from 999.9 to 1000.1 and from 1999.9 to 2000.1 in the system's own unit.
        const auto written = document.mapframe(item.system, 1000, 2000);
        ASSERT_TRUE(written->isValid()) << errorOf(*written);
        // Asserted, because the checks below would read a dictionary that was not filled.
        ASSERT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString(), "");
        const host::CosObj projection = host::cosDictGet(document.dictionary(), "Projection");
        EXPECT_EQ(textOf(projection, "ProjectionType"), item.type);
        EXPECT_EQ(textOf(projection, "Units"), item.units);
        const auto read = document.pdf().read();
        ASSERT_TRUE(read->isValid()) << errorOf(*read);
        expectSameFrame(*written, *read);
        // Both comparisons are of yes or no: the two map frames must agree on being local and on
        // being the page system, whatever the rest of their texts says.
        EXPECT_EQ(read->coordSys().isLocal(), written->coordSys().isLocal());
        EXPECT_EQ(read->coordSys().toWkt() == "PDF", written->coordSys().toWkt() == "PDF");
        if (written->coordSys().isLocal()) {
            // Almost exact on purpose. The US survey foot, 0.304800609601219, and the foot of
            // 0.3048 differ by about 6e-7, which a looser comparison could let through.
            EXPECT_DOUBLE_EQ(read->coordSys().def()->unit.factor(), written->coordSys().def()->unit.factor());
        }
    }
}

// The reason is compared as a whole text, so a change of the writer's wording, or of the
// projection and datum names it quotes, has to be followed here.
struct RefusedSystem {
    const char* name;
    std::string system;
    double longitude;
    double latitude;
    const char* reason;
};

// Each case starts with a dictionary that already has content and expects the writer to decide
// before it changes anything. A writer that cleared or filled entries first and refused afterwards
// would fail one of the three checks on the dictionary.
TEST(HyxWriter, SystemsWithoutAHyxDescriptionAreRefusedAndTheDictionaryStaysAsItWas) {
    const RefusedSystem refused[] = {
        {"ProjectionWithoutCode", "+proj=robin +lon_0=0 +datum=WGS84 +units=m +no_defs", 10, 40,
         "The projection has no HYX description: Robinson"},
        {"DatumWithoutCodeOrShift", "EPSG:27700", -2, 53,
         "The datum has no HYX description: Ordnance_Survey_of_Great_Britain_1936"},
        {"DatumWithARotatingShiftOnly",
         "+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +no_defs", 10, 50,
         "The datum has no HYX description: Unknown based on Bessel 1841 ellipsoid using "
         "towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7"},
        {"PrimeMeridianOfParis", "EPSG:27572", 2, 46, "The prime meridian has no HYX description: Paris"},
        // The reader can put the equirectangular projection's origin, not
        // its parallel of true scale, and the polar stereographic one at a
        // scale of 1 or the universal system's only: what it would read back
        // differs, and nothing is written.
        {"EquirectangularWithATrueScaleParallel", "+proj=eqc +lat_ts=30 +lon_0=10 +datum=WGS84 +units=m +no_defs", 11,
         31, "The coordinate system has no HYX description: unknown"},
        {"PolarStereographicOfAnotherScale",
         "+proj=stere +lat_0=90 +lon_0=0 +k=0.97 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs", 10, 85,
         "The coordinate system has no HYX description: unknown"},
        {"Kilometres", "+proj=utm +zone=33 +datum=WGS84 +units=km +no_defs", 15, 48,
         "The unit has no HYX description: kilometre"},
    };
    for (const RefusedSystem& item : refused) {
        SCOPED_TRACE(item.name);
        HostDocument document;
        // Stands in for an earlier description. It is compared as an object later, so replacing it
        // by another empty dictionary would be noticed.
        const host::CosObj before = host::cosNewDict(document.cos(), false);
        host::cosDictPut(document.dictionary(), "Projection", before);
        host::cosDictPut(document.dictionary(), "Description", host::cosNewString(document.cos(), false, "kept"));
        const auto mapframe = document.mapframe(item.system, item.longitude, item.latitude);
        // Makes sure that the refusal comes from the system; an invalid map frame is refused for a
        // reason of its own, tested below.
        ASSERT_TRUE(mapframe->isValid()) << errorOf(*mapframe);
        EXPECT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *mapframe).toStdString(), item.reason);
        // A count of 2 shows that no key was added, and the next two checks show that the old ones
        // are still there.
        EXPECT_EQ(host::cosDictCount(document.dictionary()), 2u);
        EXPECT_EQ(host::cosDictGet(document.dictionary(), "Projection"), before);
        EXPECT_EQ(textOf(document.dictionary(), "Description"), "kept");
    }
    // EPSG:32633 can be written, as the other tests show, so here it is the 3-D flag or the error
    // text that leads to the refusal.
    HostDocument document;
    const auto threeD = document.mapframe("EPSG:32633", 15, 48);
    threeD->setIs3D(true);
    EXPECT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *threeD).toStdString(),
              "A 3-D map frame has no HYX description.");
    // Setting an error text is enough to make a working map frame invalid, and the writer repeats
    // that text in its reason.
    const auto invalid = document.mapframe("EPSG:32633", 15, 48);
    invalid->setErrorText("broken");
    EXPECT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *invalid).toStdString(),
              "The map frame is not valid: broken");
    // Both refusals went to the same dictionary, which is still as empty as HostDocument made it.
    EXPECT_EQ(host::cosDictCount(document.dictionary()), 0u);
}

// A georegistered HYX map frame with a grid display system and a distance
// unit; written again without them, nothing of them stays.
TEST(HyxWriter, DisplaySystemAndDistanceUnitReadBackAndGoWithThem) {
    // Writes the same map frame three times into the same dictionary: with a grid display and a
    // unit, without either, and with a projected display. Each step has to undo what the one
    // before left behind.
    HostDocument document;
    // A grid system is given as the grid's name, a colon and the WKT of the system beneath it.
    const std::string mgrs = "MGRS:" + CoordSys::wgs84().toWkt().toStdString();
    const auto written = document.mapframe("EPSG:32633", 15, 48, kHyxKind, mgrs);
    ASSERT_TRUE(written->isValid()) << errorOf(*written);
    written->setDisplayUnit(vantorel::toolkit::Unit::kilometer());
    // A key that is not part of the map frame. It is set before the first write and looked for
    // after the second, so it has to survive both.
    host::cosDictPut(document.dictionary(), "Producer", host::cosNewString(document.cos(), false, "other keys stay"));
    ASSERT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString(), "");
    EXPECT_EQ(textOf(host::cosDictGet(document.dictionary(), "Display"), "ProjectionType"), "MG");
    const auto read = document.pdf().read();
    ASSERT_TRUE(read->isValid()) << errorOf(*read);
    expectSameFrame(*written, *read);
    // The grid's name and the system beneath it are checked separately, since a display that had
    // lost its grid could still compare well as a coordinate system.
    EXPECT_EQ(read->gridName().toStdString(), "MGRS");
    // Asserted because the next check dereferences the pointer.
    ASSERT_NE(read->displayCoordSys(), nullptr);
    EXPECT_TRUE(read->displayCoordSys()->isSame(*written->displayCoordSys()))
        << read->displayCoordSys()->toWkt().toStdString();
    EXPECT_TRUE(read->displayUnit() == vantorel::toolkit::Unit::kilometer());

    // A display system the encoding cannot hold (a projection without a
    // code) is left out, and so is the unit that is no longer set.
    written->setDisplayCoordSys("+proj=robin +lon_0=0 +datum=WGS84 +units=m +no_defs");
    // The map frame itself accepts the Robinson system, so its absence from the dictionary below
    // is the writer's doing.
    ASSERT_NE(written->displayCoordSys(), nullptr);
    written->setDisplayUnit(vantorel::toolkit::Unit::none());
    // The write succeeds all the same. As the system of the map frame, Robinson is a reason to
    // refuse; as a display system it is merely dropped.
    ASSERT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString(), "");
    EXPECT_FALSE(host::cosDictKnown(document.dictionary(), "Display"));
    EXPECT_EQ(textOf(document.dictionary(), "Producer"), "other keys stay");
    // The unit is kept apart from "Display", in a dictionary of its own, so its removal needs a
    // check of its own.
    const host::CosObj info = host::cosDictGet(document.dictionary(), "PXRW:Info");
    EXPECT_FALSE(host::cosDictKnown(info, "PDU"));
    const auto again = document.pdf().read();
    ASSERT_TRUE(again->isValid()) << errorOf(*again);
    EXPECT_FALSE(again->displayFormatSet());
    // The identifier stays the same over repeated writing, so the rewritten entry still counts as
    // the same map frame.
    EXPECT_EQ(again->uuid(), written->uuid());

    // A projected display system is written as a system of its own.
    written->setDisplayCoordSys("EPSG:32632");
    // "Display" was removed by the write before, so this one has to create it anew.
    ASSERT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString(), "");
    const auto projected = document.pdf().read();
    ASSERT_NE(projected->displayCoordSys(), nullptr);
    // Zone 32 differs from the map frame's own zone 33, which shows that the display system was
    // not taken from "Projection" by mistake.
    EXPECT_EQ(textOf(host::cosDictGet(document.dictionary(), "Display"), "Zone"), "32");
    // Empty because the display is now a projected system; the "MGRS" of the first round must not
    // linger.
    EXPECT_EQ(projected->gridName().toStdString(), "");
}

// The dictionary survives a save: qpdf finds the file sound and shows the
// written entries, and the page of the saved file has the map frame.
TEST(HyxWriter, SavedDocumentCarriesTheDictionary) {
    // An outside reader is used because the host could read back its own file even if that file
    // were malformed.
    ASSERT_TRUE(vantorel::testing::toolAvailable("qpdf")) << vantorel::testing::missingTool("qpdf");
    HostDocument document;
    const auto written = document.mapframe("EPSG:32633", 15, 48);
    ASSERT_EQ(writeHyxDictionary(document.cos(), document.dictionary(), *written).toStdString(), "");
    vantorel::testing::TempFolder folder("hyxsaved");
    // The file lies in a folder of its own, away from the one HyxPdf uses, so the open document's
    // file is not overwritten.
    const std::string saved = folder.pathOf("saved.pdf");
    host::Path path = host::pathFromText(host::defaultFileSys(), saved);
    host::pdDocSave(document.pdf().hostDoc(), path);
    // A host path has to be released through the file system that made it; it is needed no longer
    // than the save itself.
    host::defaultFileSys().releasePath(path);

    const CommandResult check = runCommand("qpdf --check " + shellQuoted(saved));
    EXPECT_TRUE(check.ok()) << check.output;
    // Limits the JSON to the file's objects. In qpdf's form a text string starts with "u:", while
    // a number stands bare, so the entries below also pin that "Zone" is written as a number and
    // "Hemisphere" as a string.
    const CommandResult json = runCommand("qpdf --json --json-key=qpdf " + shellQuoted(saved));
    ASSERT_TRUE(json.ok()) << json.output;
    for (const char* entry :
         {"\"/HYXDict\"", "\"/ProjectionType\": \"u:UT\"", "\"/Zone\": 33", "\"/Hemisphere\": \"u:N\"",
          "\"/Datum\": \"u:WGE\"", "\"/Registration\"", "\"/CTM\"", "\"/Neatline\"", "\"/UUID\""})
        EXPECT_NE(json.output.find(entry), std::string::npos) << entry << "\n" << json.output;

    // The path used for saving has been released, so opening needs a new one.
    host::Path reopenedPath = host::pathFromText(host::defaultFileSys(), saved);
    const host::PDDoc reopened = host::pdDocOpen(reopenedPath);
    host::defaultFileSys().releasePath(reopenedPath);
    {
        // The block ends the geo document before the host document beneath it is closed, the order
        // that HyxPdf's destructor keeps as well.
        vantorel::acrokit::PdflGeoDoc geoDoc(vantorel::acrokit::PdflGeoDocOpts{reopened});
        // Goes through the page's own list of map frames and not through HyxPdf's read, so the
        // page must recognise the dictionary by itself. The count is asserted before the first map
        // frame is taken.
        ASSERT_EQ(geoDoc.page(0)->mapframeCount(), 1u);
        // A reference into the geo document, valid only inside this block. The map frame it is
        // compared with belongs to the first document, which stays open until the test ends.
        const Mapframe& read = geoDoc.page(0)->mapframe(0);
        EXPECT_EQ(read.uuid(), written->uuid());
        expectSameFrame(*written, read);
    }
    host::pdDocClose(reopened);
}

} // namespace hyx_writer_test
