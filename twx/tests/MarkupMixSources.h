#pragma once
// What the comparisons of stores read from the markup mix share: a small
// mix, each format's file of it with the reader of that format, and the
// text in which the ids and times of a written store are known, and the
// comparison of a written store with the text kept for it.

#include "testsupport/MarkupMix.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vantorel::twx::testing {

// Small enough to keep the expected texts short, with every shape present.
inline vantorel::testing::MarkupMix smallMix() {
    vantorel::testing::MarkupMix mix;
    mix.points = 40;
    mix.lines = 4;
    mix.polygons = 2;
    mix.lineVertices = 12;
    mix.polygonVertices = 17;
    return mix;
}

struct MixSource {
    const char* name;     // also names the expected texts' files
    const char* fileName; // of the file the reader reads
    // Writes the mix into that file of a folder; null for a kept fixture.
    std::function<bool(const vantorel::testing::MarkupMix&, const std::string&, std::string&)> write;
    std::function<std::unique_ptr<TwxImporter>()> reader;
};

inline void PrintTo(const MixSource& source, std::ostream* out) {
    *out << source.name;
}

template <class Converter>
std::unique_ptr<TwxImporter> makeReader() {
    return std::make_unique<Converter>();
}

// The three shapefile sets into the folder of path.
inline bool writeMixShapefileSets(const vantorel::testing::MarkupMix& mix, const std::string& path,
                                  std::string& why) {
    return vantorel::testing::writeMixShapefiles(mix, path.substr(0, path.rfind('/')), why);
}

// The mix in every format a reader takes.
inline std::vector<MixSource> mixSources() {
    return {
        {"twx", "mix.twx", vantorel::testing::writeMixTwx, makeReader<TwxXmlConverter>},
        {"kml", "mix.kml", vantorel::testing::writeMixKml, makeReader<TwxKmlConverter>},
        {"gpx", "mix.gpx", vantorel::testing::writeMixGpx, makeReader<GpxTwxConverter>},
        {"shp-points", "points.shp", writeMixShapefileSets, makeReader<shpkit::ShapeImpExp>},
        {"shp-lines", "lines.shp", writeMixShapefileSets, makeReader<shpkit::ShapeImpExp>},
        {"shp-polygons", "polygons.shp", writeMixShapefileSets, makeReader<shpkit::ShapeImpExp>},
    };
}

// A test name made of the source's name.
inline std::string mixSourceTestName(const ::testing::TestParamInfo<MixSource>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// The text in which the ids and times a store read from source are known:
// the file, or for a shapefile its table.
inline std::string knownTextOf(const std::string& source) {
    if (source.size() > 4 && source.compare(source.size() - 4, 4, ".shp") == 0)
        return vantorel::testing::readFile(source.substr(0, source.size() - 4) + ".dbf");
    return vantorel::testing::readFile(source);
}

// Fails the test when actual differs from the text kept in tests/data as
// keptFolder/keptName; this run's text is then left in the build folder
// for a look. The kept texts were written by the readers and writers
// themselves (TWX is this system's own format, which no other program
// reads), so they hold what the code did then, with ids and times replaced
// by marks. What other programs can read is checked by them where the
// texts are written: xmllint parses every written document, and GDAL reads
// the placemarks of every written KML.
inline void expectKeptText(const std::string& actual, const std::string& keptFolder, const std::string& keptName) {
    const std::string expectedPath = std::string(VANTOREL_TEST_DATA_DIR) + "/" + keptFolder + "/" + keptName;
    const std::string expected = vantorel::testing::readFile(expectedPath);
    if (actual == expected)
        return;
    const std::string kept = std::string(VANTOREL_TEST_BINARY_DIR) + "/" + keptFolder + "-" + keptName;
    std::ofstream(kept, std::ios::binary) << actual;
    ADD_FAILURE() << "the written store differs from " << expectedPath << " (this run's in " << kept << ") at "
                  << vantorel::testing::firstDifference(expected, actual);
}

} // namespace vantorel::twx::testing
