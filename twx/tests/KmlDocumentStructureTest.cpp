// KML laid out in the ways KML 2.2 allows beyond `kml > Document > Folder >
// Placemark`: documents nested in the document or in a folder, features
// straight under the root, element names carrying the `kml:` prefix, and
// schema data whose schema the file lacks; and files cut short. Each file
// GDAL reads is compared with what ogrinfo reads from it: the features,
// their names, coordinates and values.

#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Named: the test programs are built as unity sources.
namespace kml_structure_test {

using namespace vantorel::twx;
using vantorel::testing::OgrInfoFeature;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

using Coords = std::vector<std::pair<double, double>>;

// A markup as the import made it.
struct Read {
    std::string folder;
    // Borrowed from the store it was read from, so a Read is only good while that TwxStore lives;
    // the folder name beside it is a copy.
    const Twixie* twixie;
};

// Keyed by name alone, so the names in a test file must differ even across folders: a second
// markup of the same name would replace the first, and the map would come out smaller than GDAL's
// list of features.
std::map<std::string, Read> markupsByName(const TwxStore& store) {
    std::map<std::string, Read> markups;
    for (const TwixieCollection* folder : store.provider().collections()) {
        for (const Twixie* twixie : *folder)
            markups[twixie->getName().c_str()] = Read{folder->name.c_str(), twixie};
    }
    return markups;
}

// Flattens the geometry to x and y in the order of its coordinates, which is what the vertices
// taken from ogrinfo's WKT are compared with. A height is left out: 10.25,-20.5,3 gives (10.25,
// -20.5). A markup without geometry gives an empty list.
Coords coordsOf(const Twixie& twixie) {
    Coords coords;
    if (const TwxGeometry* geometry = twixie.geometry()) {
        for (const TwxCoord* coord : geometry->coordinates())
            coords.emplace_back(coord->x, coord->y);
    }
    return coords;
}

struct ReadableCase {
    const char* label;
    // The line breaks in the text count: the expected messages name line numbers, so moving a \n
    // means changing those numbers too.
    std::string kml;
    // "folder/markup" for the markups whose folder is named in the file.
    std::vector<std::string> placed;
    // Values the markups hold: markup, field, value. When GDAL reads the
    // field too, it must read the same.
    std::vector<std::vector<std::string>> values;
    // A part of the warning logged; empty when none is expected.
    std::string warning;
};

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The first case must stay first: the other two tests take it by index, one for its markup "deep"
// and its style, the other to cut it at given tags and line numbers. New cases go after it.
std::vector<ReadableCase> readableCases() {
    return {
        {"documents nested in the document and in a folder",
         std::string(kHead) +
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>outer</name>\n"
             "<Placemark><name>top</name><Point><coordinates>1.5,2.25</coordinates></Point></Placemark>\n"
             "<Document><name>inner</name>\n"
             "<Style id=\"pin\"><IconStyle><Icon><href>pin.png</href></Icon></IconStyle></Style>\n"
             "<Placemark><name>deep</name><styleUrl>#pin</styleUrl>"
             "<Point><coordinates>-3.123456789,44.987654321</coordinates></Point></Placemark>\n"
             "<Folder><name>sub</name><Placemark><name>deeper</name>"
             "<LineString><coordinates>0.000000001,0 12.3456789012,-45.6789012345</coordinates></LineString>"
             "</Placemark>\n"
             "<Document><name>subdoc</name><Placemark><name>deepest</name><ExtendedData>"
             "<Data name=\"depth\"><value>12</value></Data></ExtendedData>"
             "<Point><coordinates>7.25,8.5</coordinates></Point></Placemark></Document>\n"
             "</Folder></Document></Document></kml>\n",
         {"inner/deep", "sub/deeper", "subdoc/deepest"},
         {{"deepest", "depth", "12"}},
         ""},
        {"a placemark straight under the root",
         std::string(kHead) +
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
             "<Placemark><name>alone</name><description>by itself</description>"
             "<Point><coordinates>10.25,-20.5,3</coordinates></Point></Placemark>\n"
             "</kml>\n",
         {},
         {},
         ""},
        {"a folder straight under the root",
         std::string(kHead) +
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
             "<Folder><name>f</name>\n"
             "<Placemark><name>a</name><Point><coordinates>1.000000001,2</coordinates></Point></Placemark>\n"
             "<Placemark><name>b</name><LineString><coordinates>3,4 5,6.999999999</coordinates></LineString>"
             "</Placemark>\n"
             "</Folder></kml>\n",
         {"f/a", "f/b"},
         {},
         ""},
        {"names with the kml: prefix",
         std::string(kHead) +
             "<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\">\n"
             "<kml:Document><kml:Folder><kml:name>layer</kml:name>\n"
             "<kml:Placemark><kml:name>p1</kml:name><kml:ExtendedData><kml:Data name=\"depth\">"
             "<kml:value>12</kml:value></kml:Data></kml:ExtendedData>"
             "<kml:Point><kml:coordinates>5.5,6.75</kml:coordinates></kml:Point></kml:Placemark>\n"
             "<kml:Placemark><kml:name>p2</kml:name>"
             "<kml:LineString><kml:coordinates>1,1 2,2.5</kml:coordinates></kml:LineString></kml:Placemark>\n"
             "</kml:Folder></kml:Document></kml:kml>\n",
         {"layer/p1", "layer/p2"},
         {{"p1", "depth", "12"}},
         ""},
        {"schema data of a schema the file lacks",
         std::string(kHead) +
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder><name>layer</name>\n"
             "<Placemark><name>w</name><ExtendedData><SchemaData schemaUrl=\"#missing\">"
             "<SimpleData name=\"depth\">12</SimpleData><SimpleData name=\"kind\">well</SimpleData></SchemaData>"
             "</ExtendedData><Point><coordinates>7,8</coordinates></Point></Placemark>\n"
             "<Placemark><name>v</name><Point><coordinates>9,10</coordinates></Point></Placemark>\n"
             "</Folder></Document></kml>\n",
         {"layer/w", "layer/v"},
         {{"w", "depth", "12"}, {"w", "kind", "well"}},
         "The schema #missing named at line 3 is not in the file: its values are kept as free properties."},
    };
}

class KmlDocumentStructureTest : public ::testing::Test {
protected:
    // The file imported as the KML importer is chosen and run: false, with
    // the reason in message_, when refused.
    bool import(const std::string& path, TwxStore& store) {
        // Lives only for this call, so the message the converter leaves in it is copied to
        // message_ before returning, whether the import succeeded or not.
        TwxImporter::Opts options{Path(String(path.c_str()))};
        if (!converter_.canImport(options)) {
            message_ = "not recognised as KML";
            return false;
        }
        const bool read = converter_.importStore(options, store);
        message_ = options.message.c_str();
        return read;
    }

    TempFolder folder_{"kml-structure"};
    // Serves all the imports of a test, so in the loops a file is read by a converter that has
    // already read, or refused, the ones before it.
    TwxKmlConverter converter_;
    std::string message_;
};

TEST_F(KmlDocumentStructureTest, ReadsWhatGdalReads) {
    // A missing tool fails the test here with its own message, before the comparison with GDAL is
    // tried.
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    for (const ReadableCase& c : readableCases()) {
        SCOPED_TRACE(c.label);
        const std::string path = folder_.write("in.kml", c.kml);
        // Set up before the import, so that what the import logs is caught, and made anew for each
        // case, so that a warning from one case can't satisfy another.
        vantorel::twx::testing::LogCapture log({""});
        TwxStore store;
        ASSERT_TRUE(import(path, store)) << message_;
        const std::map<std::string, Read> markups = markupsByName(store);

        const std::vector<OgrInfoFeature> features = vantorel::testing::ogrInfoFeatures(path);
        // With no features the loop below would check nothing and the comparison would pass
        // without having compared anything.
        ASSERT_FALSE(features.empty());
        // The equal count and the lookup by name below work together: the lookup finds a feature
        // the import missed, the count finds a markup GDAL doesn't have. The first case has four
        // on both sides: top, deep, deeper and deepest.
        EXPECT_EQ(markups.size(), features.size());
        for (const OgrInfoFeature& feature : features) {
            const std::string name = feature.fields.count("Name") ? feature.fields.at("Name") : "";
            SCOPED_TRACE(name);
            const auto found = markups.find(name);
            ASSERT_NE(found, markups.end());
            const Coords coords = coordsOf(*found->second.twixie);
            // A feature without geometry stands for no vertices, as coordsOf gives for a markup
            // without one, so that the two compare equal and no empty text goes to the WKT parser.
            const Coords read = feature.geometry.empty()
                                    ? Coords()
                                    : vantorel::testing::xyVertices(vantorel::testing::parseWkt(feature.geometry));
            // Must stop the test on a mismatch, since the loop indexes both lists by the size of
            // the first.
            ASSERT_EQ(coords.size(), read.size());
            for (size_t i = 0; i < coords.size(); ++i) {
                // The tolerance is tight enough to show lost decimals: 44.987654321 cut to
                // 44.987654 would be off by about 3.2e-7 and fail.
                EXPECT_NEAR(coords[i].first, read[i].first, 1e-9) << i;
                EXPECT_NEAR(coords[i].second, read[i].second, 1e-9) << i;
            }
            // The field is looked up under both spellings, and a feature that has neither is not
            // checked for a description.
            for (const char* field : {"Description", "description"}) {
                if (feature.fields.count(field)) {
                    EXPECT_EQ(found->second.twixie->getDescription().c_str(), feature.fields.at(field));
                }
            }
        }
        for (const std::string& placed : c.placed) {
            // "inner/deep" splits at 5 into the folder "inner" and the markup "deep". The folder
            // is the nearest one around the placemark, not a path: "deeper" lies in "sub" within
            // "inner" and is expected as "sub/deeper".
            const size_t slash = placed.find('/');
            const auto found = markups.find(placed.substr(slash + 1));
            ASSERT_NE(found, markups.end()) << placed;
            EXPECT_EQ(found->second.folder, placed.substr(0, slash)) << placed;
        }
        for (const std::vector<std::string>& value : c.values) {
            const auto found = markups.find(value[0]);
            ASSERT_NE(found, markups.end()) << value[0];
            // Values are compared as text, "12" with "12"; the std::string on one side makes it a
            // comparison of contents and not of pointers.
            EXPECT_EQ(found->second.twixie->findValue(value[1].c_str()).c_str(), value[2]) << value[1];
            for (const OgrInfoFeature& feature : features) {
                // GDAL's reading is compared only where it has the field; where it lacks it, the
                // check of the markup above stands alone.
                if (feature.fields.count("Name") && feature.fields.at("Name") == value[0] &&
                    feature.fields.count(value[1])) {
                    EXPECT_EQ(feature.fields.at(value[1]), value[2]) << "GDAL reads " << value[1];
                }
            }
        }
        if (!c.warning.empty()) {
            EXPECT_NE(log.all().find(c.warning), std::string::npos) << log.all();
        }
    }
}

// A shared style of a nested document is the store's, as the outer
// document's styles are: the markup that names it shows it.
TEST_F(KmlDocumentStructureTest, NestedDocumentsShareTheirStyles) {
    TwxStore store;
    ASSERT_TRUE(import(folder_.write("in.kml", readableCases().at(0).kml), store)) << message_;
    const std::map<std::string, Read> markups = markupsByName(store);
    // Checked first because at() throws when the name is absent.
    ASSERT_EQ(markups.count("deep"), 1u);
    EXPECT_NE(markups.at("deep").twixie->getStyle(), nullptr);
}

// A file cut short is refused, as GDAL refuses it, with the reason and the
// line where it ends; a file ill-formed before its end keeps the parser's
// reason.
TEST_F(KmlDocumentStructureTest, FilesCutShortSaySo) {
    // Needed for more than a clear message: without ogrinfo the shell command below would fail
    // too, and that failure would pass for GDAL refusing the file.
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    const std::string whole = readableCases().at(0).kml;
    struct Case {
        const char* label;
        std::string text;
        int lastLine; // 0: not cut short
    };
    const Case cases[] = {
        {"inside a tag", whole.substr(0, whole.find("</Placemark>") + 7), 3},
        {"after a placemark", whole.substr(0, whole.find("<Document><name>inner")), 3},
        {"after a folder, blank lines following", whole.substr(0, whole.find("</Folder>") + 9) + "\n\n  \n", 11},
        {"the root's end half written", whole.substr(0, whole.size() - 4), 9},
        {"a wrong end tag at the end", whole.substr(0, whole.rfind("</kml>")) + "</kmx>\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder_.write("cut.kml", c.text);
        // Only the exit status counts, so the output is thrown away. The path goes through a shell
        // and has to be quoted.
        EXPECT_FALSE(runCommand("ogrinfo -ro -al -q " + shellQuoted(path) + " >/dev/null 2>&1").ok());
        TwxStore store;
        EXPECT_FALSE(import(path, store));
        const std::string cut = "The file " + path + " ends at line " + std::to_string(c.lastLine) +
                                ", before its document does.";
        if (c.lastLine > 0) {
            EXPECT_NE(message_.find(cut), std::string::npos) << message_;
        } else {
            EXPECT_EQ(message_.find("before its document does"), std::string::npos) << message_;
        }
        // The store is new for each case, so a collection in it could only come from this refused
        // import: the markups before the cut must not stay behind.
        EXPECT_EQ(store.provider().collections().count(), 0u);
    }
}

} // namespace kml_structure_test
