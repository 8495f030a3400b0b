// The catalogue look-ups against the generated geodb.db3. Expected values
// come from the same queries run with the sqlite3 tool on that file.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/LogWriter.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantorel::geokit {
namespace {

std::vector<std::string> strings(const toolkit::StringVec& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count(); ++i)
        out.push_back(list[i].c_str());
    return out;
}

std::vector<double> towgs84(const CoordSys& system) {
    OGRSpatialReference srs;
    double shift[7];
    if (srs.importFromWkt(system.toWkt().c_str()) != OGRERR_NONE || srs.GetTOWGS84(shift, 7) != OGRERR_NONE)
        return {};
    return std::vector<double>(shift, shift + 7);
}

TEST(EpsgCatalog, SingleValueLookUps) {
    struct Case {
        const char* what;
        std::function<int()> lookUp;
        int expected;
    } cases[] = {
        {"system by name", [] { return CtEngine::crsCodeByName("OSGB36 / British National Grid"); }, 27700},
        // Geographic 2D systems come first among systems of the same name.
        {"system by exact name", [] { return CtEngine::crsCodeByExactName("WGS 84"); }, 4326},
        {"datum by name", [] { return CtEngine::datumCodeByName("European Datum 1950"); }, 6230},
        {"datum by alias only", [] { return CtEngine::datumCodeByName("ED50"); }, 6230},
        {"alias", [] { return CtEngine::objectCodeByAlias("OSGB36", "Datum"); }, 6277},
        {"alias of another table", [] { return CtEngine::objectCodeByAlias("ED50", "Ellipsoid"); }, 0},
        {"operation by name", [] { return CtEngine::operationCodeByName("ED50 to WGS 84 (1)"); }, 1133},
        {"the one system of a datum", [] { return CtEngine::geographicCrsForDatumName("European Datum 1950"); }, 4230},
        // WGS 84 has a geographic 2D, a 3D and a geocentric system.
        {"several systems", [] { return CtEngine::geographicCrsForDatumName("World Geodetic System 1984"); }, 4326},
        {"the one system, not numbered from its datum",
         [] { return CtEngine::geographicCrsForDatumName("Hungarian Datum 1909"); }, 3819},
        {"several systems, none numbered from their datum",
         [] { return CtEngine::geographicCrsForDatumName("Taiwan Datum 1997"); }, 1026 - 2000},
        {"unknown datum", [] { return CtEngine::geographicCrsForDatumName("No such datum"); }, -2000},
        {"dialog name of that look-up", [] { return CtEngine::crsCodesForDatum("ED50"); }, 4230},
        {"geographic 2D by datum code", [] { return CtEngine::geographic2DCrsForDatumCode(6277); }, 4277},
        {"geographic 2D by datum alias", [] { return CtEngine::geographic2DCrsForDatumName("OSGB 1936"); }, 4277},
        {"geographic 2D of no datum", [] { return CtEngine::geographic2DCrsForDatumName("No such datum"); }, 0},
        {"datum and meridian", [] { return CtEngine::geographic2DCrsForDatumAndMeridian("Carthage", "Paris"); }, 4816},
        {"area of use", [] { return CtEngine::areaOfUseCode(1133); }, 2420},
        // Values are bound, never spliced into the SQL: a column name or a
        // quote is just a name that matches nothing.
        {"column name as value", [] { return CtEngine::crsCodeByExactName("COORD_REF_SYS_NAME"); }, 0},
        {"quote in value", [] { return CtEngine::crsCodeByName("WGS 84\" OR \"1\"=\"1"); }, 0},
        {"wildcard in exact name", [] { return CtEngine::datumCodeByName("%"); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookUp(), c.expected) << c.what;
}

TEST(EpsgCatalog, DialogSearches) {
    EXPECT_EQ(strings(CtEngine::findStatePlaneSystems("California zone 5")),
              (std::vector<std::string>{"NAD83 / California zone 5", "NAD83(HARN) / California zone 5",
                                        "NAD83(HARN) / California zone 5 (ftUS)",
                                        "NAD83(NSRS2007) / California zone 5",
                                        "NAD83(NSRS2007) / California zone 5 (ftUS)"}));
    EXPECT_EQ(strings(CtEngine::findProjectedSystems("OSGB", "proj", "Grid")),
              (std::vector<std::string>{"OSGB36 / British National Grid"}));
    // Geographic systems have no projection conversion to join; they are
    // found all the same.
    EXPECT_EQ(strings(CtEngine::findProjectedSystems("OSGB", "geographic 2D", "")),
              (std::vector<std::string>{"OSGB36", "OSGB70"}));
    // Datum names and aliases in one list in byte order: the alias
    // "OSGB 1936" comes before the name "OSGB 1970 (SN)".
    EXPECT_EQ(strings(CtEngine::findDatumNames("OSGB")),
              (std::vector<std::string>{"OSGB 1936", "OSGB 1970 (SN)", "OSGB 1970 SN", "OSGB36", "OSGB70"}));
    EXPECT_EQ(strings(CtEngine::findDatumShifts("ORDNANCE")),
              (std::vector<std::string>{"OGB-7: ORDNANCE GB 1936, Mean (7 Para)", "OGB-A: ORDNANCE GB 1936, England",
                                        "OGB-B: ORDNANCE GB 1936, Eng., Wales", "OGB-C: ORDNANCE GB 1936, Scotland",
                                        "OGB-D: ORDNANCE GB 1936, Wales", "OGB-M: ORDNANCE GB 1936, Mean (3 Para)"}));
    const std::vector<std::string> zones = strings(CtEngine::statePlaneZones("NAD27"));
    ASSERT_GE(zones.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(zones.begin(), zones.begin() + 3),
              (std::vector<std::string>{"ALABAMA EAST", "ALABAMA WEST", "ALASKA ZONE NO. 1"}));
    EXPECT_EQ(CtEngine::statePlaneZones("NAD83").count(), 123u);
    EXPECT_EQ(CtEngine::statePlaneZones("\"NAD83\"").count(), 0u);
    EXPECT_EQ(strings(CtEngine::wgs84TransformationNames(4277)),
              (std::vector<std::string>{"OSGB36 to WGS 84 (1)", "OSGB36 to WGS 84 (2)", "OSGB36 to WGS 84 (3)",
                                        "OSGB36 to WGS 84 (4)", "OSGB36 to WGS 84 (5)", "OSGB36 to WGS 84 (6)",
                                        "OSGB36 to WGS 84 (8)"}));
}

TEST(EpsgCatalog, StatePlaneZones) {
    std::vector<int> fips, epsg;
    EXPECT_TRUE(CtEngine::statePlaneCodes("CALIFORNIA V", "NAD83", fips, epsg));
    EXPECT_EQ(fips, std::vector<int>{405});
    EXPECT_EQ(epsg, std::vector<int>{26945});
    EXPECT_EQ(CtEngine::statePlaneDescription(26745), "CALIFORNIA V");
    EXPECT_EQ(CtEngine::statePlaneDescription(2229), "");
    fips.clear(), epsg.clear();
    EXPECT_FALSE(CtEngine::statePlaneCodes("CALIFORNIA V", "WGS84", fips, epsg));
    EXPECT_TRUE(fips.empty() && epsg.empty());
}

TEST(EpsgCatalog, OperationParameters) {
    // A translation comes back as stored.
    EXPECT_EQ(strings(CtEngine::operationParameters(1133)), (std::vector<std::string>{"-87.0", "-98.0", "-121.0"}));
    // Coordinate-frame rotations (method 9607) come back as position-vector
    // rotations: the three rotations change sign, nothing else does.
    EXPECT_EQ(strings(CtEngine::operationParameters(15929)),
              (std::vector<std::string>{"-106.8686", "52.2978", "-103.7239", "0.3366", "-0.457", "1.8422",
                                        "-1.2747"}));
    EXPECT_TRUE(CtEngine::operationParameters(999999).count() == 0);
}

TEST(EpsgCatalog, DatumShifts) {
    const std::optional<DatumShift> european = CtEngine::datumShiftByCode("EUR-7");
    ASSERT_TRUE(european);
    EXPECT_EQ(european->count, 7);
    const double values[7] = {european->dx, european->dy, european->dz, european->rx,
                              european->ry, european->rz, european->scale};
    EXPECT_EQ(std::vector<double>(values, values + 7),
              (std::vector<double>{-102.0, -102.0, -129.0, -0.413, 0.184, -0.385, 2.4664}));
    EXPECT_FALSE(CtEngine::datumShiftByCode("EUR"));

    CoordSys ed50("EPSG:4230");
    ASSERT_EQ(ed50.error(), nullptr);
    EXPECT_TRUE(european->applyTo(ed50, 7));
    EXPECT_EQ(towgs84(ed50), (std::vector<double>{-102, -102, -129, -0.413, 0.184, -0.385, 2.4664}));
    EXPECT_TRUE(european->applyTo(ed50, 3));
    EXPECT_EQ(towgs84(ed50), (std::vector<double>{-102, -102, -129, 0, 0, 0, 0}));
    CoordSys untouched("EPSG:4230");
    const String before = untouched.toWkt();
    EXPECT_FALSE(european->applyTo(untouched, 5));
    EXPECT_EQ(untouched.toWkt(), before);
}

TEST(EpsgCatalog, AreasOfUse) {
    EXPECT_EQ(CtEngine::wgs84OperationCodes(4277), (std::vector<int>{1195, 1196, 1197, 1198, 1199, 1314, 5622}));
    const yanal::Polygon box = CtEngine::areaBox(2420);
    ASSERT_EQ(box.count(), 2u);
    EXPECT_EQ(box[0].x, -9.56); // west, north
    EXPECT_EQ(box[0].y, 71.21);
    EXPECT_EQ(box[1].x, 31.59); // east, south
    EXPECT_EQ(box[1].y, 34.88);
    EXPECT_TRUE(CtEngine::areaBox(0).isEmpty());
    EXPECT_EQ(CtEngine::wgs84AreaBoxes(4277).size(), 7u);
    EXPECT_TRUE(CtEngine::wgs84AreaBoxes(4326).empty());

    struct Case {
        const char* what;
        int crs;
        double east, west, north, south;
        int expected;
    } cases[] = {
        {"exact bounds", 4230, 31.59, -9.56, 71.21, 34.88, 1133},
        {"no such area", 4230, 31.6, -9.56, 71.21, 34.88, 0},
        // Aleutian Islands: west 172.42, east -164.84.
        {"across the antimeridian", 4269, -164.84, 172.42, 54.34, 51.3, 1251},
        {"the same with east and west exchanged", 4269, 172.42, -164.84, 54.34, 51.3, 1251},
        // Palestine 1923 to Israel 1993 (1071) shares the area of the
        // transformation to WGS 84 (1074) and comes first.
        {"only transformations to WGS 84", 4281, 35.69, 34.17, 33.28, 29.45, 1074},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtEngine::operationCodeForArea(c.crs, c.east, c.west, c.north, c.south), c.expected) << c.what;
}

TEST(EpsgCatalog, ProjectedSystemsAndEllipsoids) {
    const std::vector<int> transverse = CtEngine::projectedCrsCodesForMethod(4277, "Transverse Mercator");
    EXPECT_EQ(transverse, std::vector<int>{27700});
    EXPECT_TRUE(CtEngine::projectedCrsCodesForMethod(4277, "Transverse_Mercator").empty());
    EXPECT_EQ(CtEngine::projectionParameters(27700),
              (std::map<int, double>{{8801, 49.0}, {8802, -2.0}, {8805, 0.9996012717}, {8806, 400000.0},
                                     {8807, -100000.0}}));
    // Clarke 1880 (RGS) in northern Nigeria: only Minna.
    EXPECT_EQ(CtEngine::geographicCrsForEllipsoidAndArea(6378249.145, 0, 293.465, 10, 11, 11, 10), 4263);
    // Airy 1830 in England: OSGB36, OSGB70 and OS(SN)80 all fit.
    EXPECT_EQ(CtEngine::geographicCrsForEllipsoidAndArea(6377563.396, 0, 299.3249646, -2, -1, 53, 52), 0);
}

TEST(EpsgCatalog, DatumCodes) {
    EXPECT_EQ(CtEngine::gtCodeForCrs("4230"), "EUR");
    EXPECT_EQ(CtEngine::gtCodeForCrs("2154"), "");
    EXPECT_EQ(datumEpsgCode("OGB"), "4277");
    EXPECT_EQ(datumEpsgCode("WGE"), "4326");
    EXPECT_EQ(datumEpsgCode("XYZ"), "");
    // The table is found from every thread, not only the one that checked
    // the support files first.
    std::string fromThread;
    std::thread([&] { fromThread = CtEngine::gtCodeForCrs("4230").c_str(); }).join();
    EXPECT_EQ(fromThread, "EUR");

    DatumShift shift;
    shift.dx = 371.9, shift.dy = -112.9, shift.dz = 433.1;
    EXPECT_EQ(CtEngine::gtDatumCodeForShift("Ordnance_Survey_of_Great_Britain_1936", shift), "OGB-A");
    shift.dz = 435.1; // beyond 1 of every stored row
    EXPECT_EQ(CtEngine::gtDatumCodeForShift("Ordnance Survey of Great Britain 1936", shift), "");
    // RGF93 has no datum code in datums.csv.
    EXPECT_EQ(CtEngine::gtDatumCodeForShift("Reseau Geodesique Francais 1993 v1", DatumShift()), "");
}

// Counts the log lines that report a missing catalogue.
class MissingCatalogueLines : public toolkit::ILogWriter {
public:
    MissingCatalogueLines() : ILogWriter(String(), nullptr, toolkit::kLogEverything) {}
    bool isOpen() const override { return true; }
    bool write(const String& line) override {
        if (line.find("The EPSG catalogue is missing") >= 0)
            ++count;
        return true;
    }
    int count = 0;
};

// A missing database is an error logged once, never an empty database made
// in its place. Run in a fresh process, so that the shared connection is
// opened under the environment set here.
TEST(EpsgCatalogDeathTest, MissingDatabaseGivesEmptyAnswers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = ::testing::TempDir() + "vantorel-no-catalogue";
    EXPECT_EXIT(
        {
            setenv("VANTOREL_COMMON_DIR", folder.c_str(), 1);
            auto* lines = new MissingCatalogueLines; // owned by the log manager
            toolkit::LogManager::instance()->addWriter(lines);
            struct stat info;
            const bool empty = CtEngine::database() == nullptr && CtEngine::crsCodeByName("WGS 84") == 0 &&
                               CtEngine::findDatumNames("").count() == 0 && !CtEngine::datumShiftByCode("WGE") &&
                               stat((folder + "/epsgdb-6.17/geodb.db3").c_str(), &info) != 0;
            std::_Exit(empty && lines->count == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vantorel::geokit
