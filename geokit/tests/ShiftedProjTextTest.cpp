// A WGS 84 shift made without GDAL attaching it (ShiftedProjText.h), against
// GDAL attaching it: for every shift of the preferred-shift table, on the
// geographic system it is preferred for, the shift as GDAL reads it back and
// the PROJ text GDAL writes are those made here. Texts the splice cannot
// place a shift in are left to GDAL.

#include "geokit/ShiftedProjText.h"

#include "geokit/CoordSysSupport.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vantorel::geokit::commonDataFile;
using vantorel::geokit::projTextWithShift;
using vantorel::geokit::shiftAsGdalKeepsIt;

namespace {

struct PreferredShift {
    int geogcsCode;
    double shift[7];
};

// Every row of the table the build generated.
std::vector<PreferredShift> preferredShifts() {
    std::vector<PreferredShift> rows;
    std::ifstream table(commonDataFile("preferred_towgs84.csv"));
    std::string line;
    std::getline(table, line); // GEOGCS_CODE,OPERATION_CODE,DX,DY,DZ,RX,RY,RZ,DS
    while (std::getline(table, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        if (fields.size() != 9)
            continue;
        PreferredShift row{std::atoi(fields[0].c_str()), {}};
        for (int i = 0; i < 7; ++i)
            row.shift[i] = CPLAtof(fields[size_t(i) + 2].c_str());
        rows.push_back(row);
    }
    return rows;
}

std::string proj4Of(const OGRSpatialReference& srs, bool searchShift) {
    CPLSetThreadLocalConfigOption("OSR_ADD_TOWGS84_ON_EXPORT_TO_PROJ4", searchShift ? nullptr : "NO");
    char* text = nullptr;
    srs.exportToProj4(&text);
    CPLSetThreadLocalConfigOption("OSR_ADD_TOWGS84_ON_EXPORT_TO_PROJ4", nullptr);
    std::string out = text ? text : "";
    CPLFree(text);
    return out;
}

} // namespace

TEST(ShiftedProjText, EveryPreferredShiftIsAsGdalAttachesIt) {
    const std::vector<PreferredShift> rows = preferredShifts();
    ASSERT_GT(rows.size(), 300u);
    CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", "NO");
    size_t spliced = 0;
    for (const PreferredShift& row : rows) {
        SCOPED_TRACE("EPSG:" + std::to_string(row.geogcsCode));
        OGRSpatialReference srs;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        ASSERT_EQ(srs.importFromEPSG(row.geogcsCode), OGRERR_NONE);
        const std::string unshifted = proj4Of(srs, false);
        const double* s = row.shift;
        ASSERT_EQ(srs.SetTOWGS84(s[0], s[1], s[2], s[3], s[4], s[5], s[6]), OGRERR_NONE);

        double gdalKept[7] = {};
        ASSERT_EQ(srs.GetTOWGS84(gdalKept, 7), OGRERR_NONE);
        double kept[7];
        shiftAsGdalKeepsIt(row.shift, kept);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(std::memcmp(&kept[i], &gdalKept[i], sizeof(double)), 0)
                << "term " << i << ": " << kept[i] << " against GDAL's " << gdalKept[i];

        std::string shifted;
        if (projTextWithShift(unshifted, kept, shifted)) {
            ++spliced;
            EXPECT_EQ(shifted, proj4Of(srs, true)) << unshifted;
        } else {
            // Left to GDAL only for a meridian other than Greenwich.
            EXPECT_NE(unshifted.find("+pm="), std::string::npos) << unshifted;
        }
    }
    CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", nullptr);
    EXPECT_GT(spliced, rows.size() * 9 / 10);
}

TEST(ShiftedProjText, TextsWithoutOneRunOfEllipsoidTermsAreLeftToGdal) {
    const double shift[7] = {1, 2, 3, 0, 0, 0, 0};
    const char* const leftToGdal[] = {
        "+proj=longlat +ellps=clrk80ign +pm=paris +no_defs",
        "+proj=longlat +ellps=intl +towgs84=1,2,3,0,0,0,0 +no_defs",
        "+proj=longlat +ellps=intl +nadgrids=@null +no_defs",
        "+proj=longlat +datum=WGS84 +no_defs",
        "+proj=tmerc +ellps=intl +lat_0=0 +a=6378388 +no_defs",
        "+proj=longlat +no_defs",
    };
    for (const char* text : leftToGdal) {
        std::string shifted;
        EXPECT_FALSE(projTextWithShift(text, shift, shifted)) << text << " -> " << shifted;
    }
}
