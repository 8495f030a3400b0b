// What the parse makes of the 199 EPSG codes of the sample
// (testsupport/EpsgSample.h), against tests/data/sample_codes.txt: every
// field of the definition, and fingerprints of the texts written from it
// (WKT, ESRI WKT, the geographic part's WKT). The kept text was written by
// the parse before it was reworked for speed (the geographic part's shift
// attached on first use rather than during the parse): the rework must not
// change one line. The fields themselves are checked elsewhere against
// GDAL, PROJ and the catalogue (CoordSysTest, CoordSysReadingsTest,
// EpsgCatalogTest); here they only must stay as they were.

#include "geokit/CoordSys.h"

#include "testsupport/EpsgSample.h"
#include "testsupport/KeptText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

using vantorel::geokit::CoordSys;

namespace {

// 64-bit FNV-1a of the text, in hex: the WKT texts are long, and a change
// of any byte changes the fingerprint.
std::string sampleFingerprint(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char out[20];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string sampleNumber(double value) {
    char out[40];
    std::snprintf(out, sizeof out, "%.17g", value);
    return out;
}

// One line of everything a definition holds and writes.
std::string sampleLine(const char* code) {
    const CoordSys system(code);
    std::string line = code;
    if (system.error())
        return line + " | error " + system.error() + "\n";
    const CoordSys::Cs& def = *system.def();
    line += " | " + def.name().toStdString() + " | " + def.proj4.toStdString();
    line += " | unit " + def.unit.name().toStdString() + " " + sampleNumber(def.unit.factor());
    line += " | datum " + def.datumName.toStdString() + " / " + def.spheroidName.toStdString() + " " +
            sampleNumber(def.semiMajor) + " " + sampleNumber(def.flattening);
    line += " | projection " + def.projectionName.toStdString();
    line += std::string(" | flags ") + (def.isGeographic ? "G" : "-") + (def.isProjected ? "P" : "-") +
            (def.isLocal ? "L" : "-") + (def.isUtm ? "U" : "-") + (def.isStatePlane ? "S" : "-") +
            (def.pivotViaWgs84 ? "W" : "-") + (def.noUoff ? "N" : "-") + (def.projection ? "J" : "-");
    line += " | shift";
    if (def.hasTowgs84)
        for (double term : def.towgs84)
            line += " " + sampleNumber(term);
    line += " | " + def.projError.toStdString();
    line += " | wkt " + sampleFingerprint(system.toWkt().toStdString()) + " " +
            sampleFingerprint(system.toWkt(true).toStdString()) + " esri " +
            sampleFingerprint(system.toEsriWkt().toStdString());
    const CoordSys geographic = system.geographic();
    line += " | geographic " + (geographic.error() ? std::string(geographic.error())
                                                   : sampleFingerprint(geographic.toWkt().toStdString()));
    return line + "\n";
}

} // namespace

TEST(CoordSysSampleCodesTest, ParsedAsBefore) {
    std::string table;
    for (int code : vantorel::testing::kEpsgSampleCodes)
        table += sampleLine(("EPSG:" + std::to_string(code)).c_str());
    EXPECT_EQ(vantorel::testing::keptTextDifference(table, VANTOREL_TEST_DATA_DIR "/sample_codes.txt",
                                                    VANTOREL_TEST_BINARY_DIR "/sample_codes.actual.txt"),
              "");
}
