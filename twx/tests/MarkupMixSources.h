#pragma once
// What the comparisons of stores read from the markup mix share: a small
// mix, each format's file of it with the reader of that format, and the
// text in which the ids and times of a written store are known, the
// comparison of a written store with the text kept for it, and what
// xmllint and GDAL make of the files.

#include "testsupport/Command.h"
#include "testsupport/MarkupMix.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// texts are made: GDAL reads as many features from each source file as the
// reader made markups, xmllint parses every written document, and GDAL
// reads every placemark of every written KML.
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

// Fails the test when xmllint does not parse the file as XML.
inline void expectWellFormed(const std::string& path) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xmllint")) << vantorel::testing::missingTool("xmllint");
    const vantorel::testing::CommandResult parsed =
        vantorel::testing::runCommand("xmllint --noout " + vantorel::testing::shellQuoted(path) + " 2>&1");
    EXPECT_TRUE(parsed.ok()) << path << "\n" << parsed.output;
}

// The placemarks of a written TWX or KML document.
inline size_t placemarkCount(const std::string& document) {
    size_t count = 0;
    for (size_t at = document.find("<Placemark"); at != std::string::npos; at = document.find("<Placemark", at + 1))
        ++count;
    return count;
}

// The features ogrinfo reads from the file, every layer together but the
// ones named. Fails the test when ogrinfo does.
inline size_t gdalFeatureCount(const std::string& path, const std::vector<std::string>& layersLeftOut = {}) {
    if (!vantorel::testing::toolAvailable("ogrinfo")) {
        ADD_FAILURE() << vantorel::testing::missingTool("ogrinfo");
        return 0;
    }
    const vantorel::testing::CommandResult read =
        vantorel::testing::runCommand("ogrinfo -ro -al -so " + vantorel::testing::shellQuoted(path) + " 2>&1");
    EXPECT_TRUE(read.ok()) << read.output;
    size_t features = 0;
    bool leftOut = false;
    for (const std::string& line : vantorel::testing::linesOf(read.output)) {
        const std::string layer = "Layer name: ", count = "Feature Count: ";
        if (line.rfind(layer, 0) == 0) {
            const std::string name = line.substr(layer.size());
            leftOut = std::find(layersLeftOut.begin(), layersLeftOut.end(), name) != layersLeftOut.end();
        } else if (line.rfind(count, 0) == 0 && !leftOut) {
            features += std::stoul(line.substr(count.size()));
        }
    }
    return features;
}

} // namespace vantorel::twx::testing
