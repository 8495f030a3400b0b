// Systems read from different texts with one PROJ definition share only the
// PROJ coordinate system made from it: whichever is read first, each keeps
// the names, datum, ellipsoid, axis order and authority codes of its own
// text, as GDAL's gdalsrsinfo reads that text on its own.

#include "geokit/CoordSys.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <future>
#include <map>
#include <string>

using vantorel::geokit::CoordSys;
using vantorel::toolkit::String;

namespace {

// Two texts whose systems convert alike (one PROJ definition) but are named
// apart.
struct SameProjPair {
    const char* what;
    const char* first;
    const char* second;
};

const SameProjPair kPairs[] = {
    // A PROJ text's geographic part is named "unknown", with longitude
    // first; EPSG:5536's is Corrego Alegre 1961, latitude first.
    {"UTM 21 S on the International ellipsoid", "+proj=utm +zone=21 +south +ellps=intl +units=m +no_defs",
     "EPSG:5536"},
    {"ETRS89 and NAD83", "EPSG:4258", "EPSG:4269"},
    {"WGS 84 by code and by PROJ text", "EPSG:4326", "+proj=longlat +datum=WGS84 +no_defs"},
    {"UTM 33 N by code and under a name of its own", "EPSG:32633",
     "PROJCS[\"Own zone 33\",GEOGCS[\"Own WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
     "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
     "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
     "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
     "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]"},
};

std::string valueOr(const char* value) { return value ? value : "-"; }

// What a reader sees of a system's naming, from its WKT 1: its name, its
// geographic part's name, datum, ellipsoid, authority codes and axis order.
std::string namingOf(const std::string& wkt) {
    OGRSpatialReference srs;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return "unreadable WKT: " + wkt;
    const char* root = srs.IsProjected() ? "PROJCS" : "GEOGCS";
    std::string naming = valueOr(srs.GetAttrValue(root)) + " | " + valueOr(srs.GetAttrValue("GEOGCS")) + " | " +
                         valueOr(srs.GetAttrValue("DATUM")) + " | " + valueOr(srs.GetAttrValue("SPHEROID")) + " | " +
                         valueOr(srs.GetAuthorityCode(root)) + " " + valueOr(srs.GetAuthorityCode("GEOGCS")) + " " +
                         valueOr(srs.GetAuthorityCode("DATUM")) + " | axes";
    for (int i = 0; i < 2; ++i) {
        OGRAxisOrientation orientation = OAO_Other;
        naming += " " + valueOr(srs.GetAxis(root, i, &orientation));
    }
    return naming;
}

std::string geographicNamingOf(const std::string& wkt) {
    OGRSpatialReference srs;
    OGRSpatialReference geographic;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE || geographic.CopyGeogCSFrom(&srs) != OGRERR_NONE)
        return "unreadable WKT: " + wkt;
    char* written = nullptr;
    geographic.exportToWkt(&written);
    const std::string naming = namingOf(written ? written : "");
    CPLFree(written);
    return naming;
}

// gdalsrsinfo's WKT 1 of every text of the pairs, by text: the tool runs
// for all of them at once, since starting it takes most of its time.
const std::map<std::string, std::string>& oracles() {
    static const std::map<std::string, std::string> written = [] {
        std::map<std::string, std::future<std::string>> running;
        for (const SameProjPair& pair : kPairs)
            for (const char* text : {pair.first, pair.second})
                if (!running.count(text))
                    running.emplace(text, std::async(std::launch::async, [text] {
                                        return vantorel::testing::gdalWkt1(text, true);
                                    }));
        std::map<std::string, std::string> made;
        for (auto& [text, oracle] : running)
            made.emplace(text, oracle.get());
        return made;
    }();
    return written;
}

// The system read from text (given with trailing spaces, so that the text
// was new to the process and read afresh) names itself as gdalsrsinfo names
// the text.
void expectOwnNaming(const CoordSys& system, const char* text) {
    SCOPED_TRACE(text);
    const std::string& oracle = oracles().at(text);
    const std::string own = system.toWkt().toStdString();
    const std::string expected = namingOf(oracle);
    EXPECT_EQ(namingOf(own), expected) << own;
    EXPECT_EQ(system.name().toStdString(), expected.substr(0, expected.find(" | ")));
    EXPECT_EQ(namingOf(system.geographic().toWkt().toStdString()), geographicNamingOf(oracle));
}

} // namespace

TEST(CoordSysSharing, SystemsOfOnePROJDefinitionKeepTheirOwnNamesWhicheverIsReadFirst) {
    int round = 0;
    for (const SameProjPair& pair : kPairs) {
        for (const bool firstFirst : {true, false}) {
            SCOPED_TRACE(std::string(pair.what) + (firstFirst ? ", in order" : ", the other way round"));
            // Texts no reading before gave, so that both are parsed here.
            const std::string spaces(size_t(++round), ' ');
            const std::string earlier = std::string(firstFirst ? pair.first : pair.second) + spaces;
            const std::string later = std::string(firstFirst ? pair.second : pair.first) + spaces;
            // The earlier system and its geographic part are held while the
            // later one is read.
            const CoordSys held(earlier.c_str());
            ASSERT_EQ(held.error(), nullptr) << earlier << ": " << held.error();
            const CoordSys heldGeographic = held.geographic();
            const CoordSys read(later.c_str());
            ASSERT_EQ(read.error(), nullptr) << later << ": " << read.error();
            // The premise: one PROJ definition, one PROJ object, for both.
            ASSERT_EQ(read.def()->proj4, held.def()->proj4);
            EXPECT_EQ(read.def()->projection(), held.def()->projection());
            EXPECT_EQ(read.geographic().def()->projection(), heldGeographic.def()->projection());
            expectOwnNaming(read, firstFirst ? pair.second : pair.first);
            expectOwnNaming(held, firstFirst ? pair.first : pair.second);
        }
    }
}
