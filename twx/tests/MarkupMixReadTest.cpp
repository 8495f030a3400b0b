// Every reader imports a small copy of the benchmarks' markup mix, and the
// whole store it built (folders, markups, geometry, attributes, schemas,
// styles, ids) is written back as TWX and compared with the text kept in
// tests/data/mix: the readers' results must not change when they are made
// faster. Ids and times the import generates itself differ from run to run:
// ids are replaced by their order of first appearance before comparing, so
// that whether two places share one id is still compared, and times by one
// mark (an import may cross a second).

#include "testsupport/MarkupMix.h"
#include "testsupport/TempFolder.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using vantorel::testing::MarkupMix;
using vantorel::testing::TempFolder;

// Small enough to keep the expected texts short, with every shape present.
MarkupMix smallMix() {
    MarkupMix mix;
    mix.points = 40;
    mix.lines = 4;
    mix.polygons = 2;
    mix.lineVertices = 12;
    mix.polygonVertices = 17;
    return mix;
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Replaces every match of pattern that does not occur in `input` by
// "<label N>", N counting distinct matches in order of first appearance, or
// by "<label>" when they are not to be told apart.
std::string markUnknownMatches(const std::string& text, const std::string& input, const std::regex& pattern,
                               const std::string& label, bool numbered) {
    const std::string knownText = lowered(input);
    std::map<std::string, int> numbers;
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match) {
        const std::string found = lowered(match->str());
        result.append(last, text.cbegin() + match->position());
        last = text.cbegin() + match->position() + match->length();
        if (knownText.find(found) != std::string::npos) {
            result += match->str();
            continue;
        }
        if (!numbered) {
            result += "<" + label + ">";
            continue;
        }
        const int number = numbers.emplace(found, int(numbers.size()) + 1).first->second;
        result += "<" + label + " " + std::to_string(number) + ">";
    }
    result.append(last, text.cend());
    return result;
}

const std::regex& uuidPattern() {
    static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-["
                                 "0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return uuid;
}

// The store's coordinate systems are written in the order of their ids; with
// ids made up by the import that order changes from run to run, so the run
// of them is put in the order of their texts without ids.
std::string coordSysSorted(const std::string& written) {
    static const std::regex coordSys("<CoordSys id=\"[^\"]*\"[^>]*>[^<]*</CoordSys>");
    std::vector<std::string> run;
    size_t begin = std::string::npos, end = 0;
    for (std::sregex_iterator match(written.begin(), written.end(), coordSys), last; match != last; ++match) {
        if (begin != std::string::npos && size_t(match->position()) != end)
            break; // only the first run: the document's own list
        if (begin == std::string::npos)
            begin = size_t(match->position());
        end = size_t(match->position() + match->length());
        run.push_back(match->str());
    }
    if (run.size() < 2)
        return written;
    auto withoutIds = [](const std::string& element) { return std::regex_replace(element, uuidPattern(), ""); };
    std::stable_sort(run.begin(), run.end(),
                     [&](const std::string& a, const std::string& b) { return withoutIds(a) < withoutIds(b); });
    std::string sorted;
    for (const std::string& element : run)
        sorted += element;
    return written.substr(0, begin) + sorted + written.substr(end);
}

// The written store with what the run itself made up (ids, times, the
// scratch folder's name, the account) made comparable.
std::string normalised(std::string written, const std::string& input, const std::string& folder) {
    for (size_t at = written.find(folder); at != std::string::npos; at = written.find(folder, at))
        written.replace(at, folder.size(), "<folder>");
    static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:["
                                 "0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9:]+)?");
    // Markups made by an import name the account that ran it.
    static const std::regex user("(<SimpleData name=\"user\">)[^<]*(</SimpleData>)");
    written = std::regex_replace(written, user, "$1<user>$2");
    written = markUnknownMatches(coordSysSorted(written), input, uuidPattern(), "id", true);
    return markUnknownMatches(written, input, time, "time", false);
}

// Where the two texts first differ, with some text around it (the written
// store is mostly one long line).
std::string firstDifference(const std::string& expected, const std::string& actual) {
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return "byte " + std::to_string(at) + "\nexpected: " + expected.substr(from, 160) +
           "\nactual:   " + actual.substr(from, 160);
}

struct ReadCase {
    const char* name;     // also the expected text's file name
    const char* fileName; // of the file the reader reads
    std::function<bool(const MarkupMix&, const std::string&, std::string&)> write;
    std::function<std::unique_ptr<twx::TwxImporter>()> reader;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

template <class Converter>
std::unique_ptr<twx::TwxImporter> make() {
    return std::make_unique<Converter>();
}

bool shapefiles(const MarkupMix& mix, const std::string& path, std::string& why) {
    const std::string folder = path.substr(0, path.rfind('/'));
    return vantorel::testing::writeMixShapefiles(mix, folder, why);
}

const ReadCase kReadCases[] = {
    {"twx", "mix.twx", vantorel::testing::writeMixTwx, make<twx::TwxXmlConverter>},
    {"kml", "mix.kml", vantorel::testing::writeMixKml, make<twx::TwxKmlConverter>},
    {"gpx", "mix.gpx", vantorel::testing::writeMixGpx, make<twx::GpxTwxConverter>},
    {"shp-points", "points.shp", shapefiles, make<shpkit::ShapeImpExp>},
    {"shp-lines", "lines.shp", shapefiles, make<shpkit::ShapeImpExp>},
    {"shp-polygons", "polygons.shp", shapefiles, make<shpkit::ShapeImpExp>},
};

class MarkupMixRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MarkupMixRead, BuildsTheStoreItBuiltBefore) {
    const ReadCase& c = GetParam();
    TempFolder folder("mix-read");
    const std::string source = folder.pathOf(c.fileName);
    std::string why;
    ASSERT_TRUE(c.write(smallMix(), source, why)) << why;

    twx::TwxStore store;
    twx::TwxImporter::Opts importOptions{toolkit::Path(toolkit::String(source.c_str()))};
    ASSERT_TRUE(c.reader()->importStore(importOptions, store)) << importOptions.message.c_str();

    const std::string written = folder.pathOf("written.twx");
    twx::TwxXmlConverter writer;
    twx::TwxExporter::Opts exportOptions =
        twx::TwxExporter::Opts::forTarget("twx", toolkit::String(written.c_str()), toolkit::Path());
    ASSERT_TRUE(writer.exportStore(exportOptions, store)) << exportOptions.message.c_str();

    // Ids and times are known when they occur in what was read: for a
    // shapefile, its table.
    std::string input = vantorel::testing::readFile(source);
    if (source.size() > 4 && source.compare(source.size() - 4, 4, ".shp") == 0)
        input = vantorel::testing::readFile(source.substr(0, source.size() - 4) + ".dbf");
    const std::string actual = normalised(vantorel::testing::readFile(written), input, folder.path());
    const std::string expectedPath = std::string(VANTOREL_TEST_DATA_DIR) + "/mix/" + c.name + ".twx";
    const std::string expected = vantorel::testing::readFile(expectedPath);
    if (actual != expected) {
        const std::string kept = std::string(VANTOREL_TEST_BINARY_DIR) + "/mix-" + c.name + ".actual.twx";
        std::ofstream(kept, std::ios::binary) << actual;
        FAIL() << "the store read from " << c.fileName << " differs from " << expectedPath << " (this run's in " << kept
               << ") at " << firstDifference(expected, actual);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, MarkupMixRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
