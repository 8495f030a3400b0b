/*
 * Drives GpxTwxConverter with GPX texts written to a temporary folder and checks what it leaves in
 * a TwxStore: folders, markups, schema and coordinate systems, besides the message and the report.
 * The fixture replaces its import options with each import, so a test has to read the message and
 * report of one import before it starts the next. Many tests import a text twice, as it stands and
 * with a document type put before its root, because the two forms take different reading paths
 * that must agree. Where GDAL's tools serve as the reference, ogr2ogr writes the input or ogrinfo
 * reads the same text, and the markups are compared with that.
 */
#include "twx/GpxTwxConverter.h"

#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantorel::twx;
using namespace std::string_literals;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
using vantorel::twx::testing::LogCapture;

// Gives "" for a markup that has no such value, as the track without a sym shows below, so a test
// cannot tell a missing value from an empty one here.
std::string gpxValue(const Twixie& twixie, const char* field) {
    String value;
    twixie.getValue(value, schema_ids::kGpx, field, "");
    return value.c_str();
}

// Copies the points out by value in the order of the geometry, so callers can index them without
// going through the geometry's pointers. A geometry without points gives an empty vector.
std::vector<TwxCoord> coordsOf(const Twixie& twixie) {
    std::vector<TwxCoord> coords;
    for (const TwxCoord* coord : twixie.getGeometry().coordinates())
        coords.push_back(*coord);
    return coords;
}

// Points are given as x = longitude, y = latitude, z = height, the reverse of the lat, lon order
// in which most of the GPX texts here write them.
void expectCoords(const Twixie& twixie, const std::vector<TwxCoord>& expected) {
    const std::vector<TwxCoord> actual = coordsOf(twixie);
    // Stops before the loop when the counts differ, since the loop indexes both vectors by the
    // expected size. The assertion leaves this helper but not the test that called it.
    ASSERT_EQ(actual.size(), expected.size()) << twixie.getName().c_str();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].x, expected[i].x) << twixie.getName().c_str() << " point " << i;
        EXPECT_DOUBLE_EQ(actual[i].y, expected[i].y) << twixie.getName().c_str() << " point " << i;
        EXPECT_DOUBLE_EQ(actual[i].z, expected[i].z) << twixie.getName().c_str() << " point " << i;
    }
}

// Ends each text with ";" instead of putting one between texts, so the number of links stays
// visible: no link gives "", one empty link gives ";".
std::string gpxLinksOf(const vantorel::twx::TwxCollection<String>& texts) {
    std::string joined;
    for (const String* text : texts)
        joined += std::string(text->c_str()) + ";";
    return joined;
}

// Everything the import gives each markup of a folder but its timestamp
// (which, without a `time` child, is the moment of the import), one line
// each.
std::string describeGpxFolder(const TwixieCollection& folder) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different finite doubles apart, so equal
    // descriptions mean equal coordinates. With the default six digits, 48.7101234567 would read
    // 48.7101 and small differences would pass unseen.
    out.precision(17);
    for (const Twixie* twixie : folder) {
        out << twixie->getName().c_str() << "|" << twixie->getSnippet().c_str() << "|"
            << twixie->getDescription().c_str() << "|" << gpxLinksOf(twixie->links()) << "|" << gpxValue(*twixie, "sym")
            << "|" << gpxValue(*twixie, "type") << "|" << getAuthorName(*twixie).c_str() << "|"
            << getAuthorEmail(*twixie).c_str() << "|" << twixie->getGeometry().kind() << ":";
        for (const TwxCoord& coord : coordsOf(*twixie))
            out << " " << coord.x << "," << coord.y << "," << coord.z;
        out << "\n";
    }
    return out.str();
}

// GoogleTest builds a new fixture for each test, so folder, converter and options are shared by
// the imports within one test and not between tests.
class GpxTwxConverterTest : public ::testing::Test {
protected:
    bool importFile(const std::string& path, TwxStore& store) {
        // New options for each import keep the message and report of an earlier one from being
        // taken for the latest. They are set before the import runs, so they can be read after a
        // failed import too.
        options_ = std::make_unique<TwxImporter::Opts>(Path(String(path.c_str())));
        return converter_.importStore(*options_, store);
    }
    // Tests that look for the file's name in the message pass a name of their own; the others
    // leave the default.
    bool importText(const std::string& text, TwxStore& store, const char* name = "in.gpx") {
        return importFile(folder_.write(name, text), store);
    }
    // The folder the last import made: the store's last.
    const TwixieCollection& lastFolder(const TwxStore& store) {
        // Needs a store that holds at least one folder, so tests call it after asserting that the
        // import succeeded. The folder belongs to the store, which has to outlive the reference.
        const auto& folders = store.provider().collections();
        EXPECT_GT(folders.count(), 0u);
        return *folders.itemAt(folders.count() - 1);
    }
    std::string message() const { return options_ ? options_->message.c_str() : ""; }
    // The lines of the last import's report of what it left out.
    std::vector<std::string> reportLines() const {
        // Returns copies, so the lines of one import can be kept and compared after the next
        // import has replaced the options.
        std::vector<std::string> lines;
        if (options_)
            for (const String& line : options_->report.lines())
                lines.push_back(line.toStdString());
        return lines;
    }

    TempFolder folder_{"twx-gpx"};
    // One converter serves all imports of a test, failed ones included, so anything it carried
    // over from one file would show up in the results of the next.
    GpxTwxConverter converter_;
    // Null until the first import, because the options are built from that import's path;
    // message() and reportLines() then give empty results.
    std::unique_ptr<TwxImporter::Opts> options_;
};

// The input comes from another program's GPX writer instead of a text made for this test. The VRT
// file presents the three GeoJSON files as layers of one data source, so a single ogr2ogr run
// writes waypoints, routes and tracks into one GPX file.
TEST_F(GpxTwxConverterTest, GpxWrittenByGdalImportsWaypointsAndTracks) {
    // A missing tool fails the test with a message naming it; the test is not skipped.
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogr2ogr")) << vantorel::testing::missingTool("ogr2ogr");
    // One source layer per GPX element kind; the driver writes `ele` from the
    // field of that name.
    folder_.write("waypoints.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Summit","ele":3120.5,"cmt":"north face","desc":"top <of> hill",
 "sym":"Flag","type":"peak","time":"2024-05-01T10:00:00Z"},"geometry":{"type":"Point","coordinates":[7.25,46.5]}},
{"type":"Feature","properties":{"name":"Hut","ele":12.25},"geometry":{"type":"Point","coordinates":[-0.5,51.25]}}]})");
    folder_.write("routes.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Planned"},"geometry":{"type":"LineString","coordinates":[[9,9],[8,8]]}}]})");
    folder_.write("tracks.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Ridge walk","desc":"two legs"},"geometry":{"type":"MultiLineString",
 "coordinates":[[[1,2,10],[1.5,2.5,11],[2,3,12]],[[3,4,13],[3.5,4.5,14],[4,5,15]]]}}]})");
    const std::string vrt = folder_.write("layers.vrt", R"(<OGRVRTDataSource>
<OGRVRTLayer name="waypoints"><SrcDataSource relativeToVRT="1">waypoints.geojson</SrcDataSource></OGRVRTLayer>
<OGRVRTLayer name="routes"><SrcDataSource relativeToVRT="1">routes.geojson</SrcDataSource></OGRVRTLayer>
<OGRVRTLayer name="tracks"><SrcDataSource relativeToVRT="1">tracks.geojson</SrcDataSource></OGRVRTLayer>
</OGRVRTDataSource>)");
    const std::string gpx = folder_.pathOf("gdal.gpx");
    ASSERT_TRUE(runCommand("ogr2ogr -f GPX " + shellQuoted(gpx) + " " + shellQuoted(vrt)).ok());
    // Makes sure that the route was written at all. Without this check, the count of three markups
    // below would also hold if ogr2ogr had dropped the route, and would say nothing about the
    // import.
    ASSERT_NE(vantorel::testing::readFile(gpx).find("<rte>"), std::string::npos) << "the route is in the file";

    TwxStore store;
    // The count is compared with the one before the import, so the test does not depend on whether
    // a new store starts out with folders.
    const uint32_t foldersBefore = store.provider().collectionCount();
    ASSERT_TRUE(importFile(gpx, store)) << message();
    ASSERT_EQ(store.provider().collectionCount(), foldersBefore + 1);
    const TwixieCollection& folder = lastFolder(store);
    ASSERT_EQ(folder.count(), 3u) << "two waypoints and the track; the route gives nothing";

    // The comment of a waypoint becomes the snippet and its desc the description. The "<of>" has
    // to come back as plain characters, which shows that the escaping in the file is undone.
    const Twixie& summit = *folder.itemAt(0);
    EXPECT_EQ(summit.getName(), "Summit");
    EXPECT_EQ(summit.getSnippet(), "north face");
    EXPECT_EQ(summit.getDescription(), "top <of> hill");
    EXPECT_EQ(summit.getTimestamp(), "2024-05-01T10:00:00Z");
    EXPECT_EQ(gpxValue(summit, "sym"), "Flag");
    EXPECT_EQ(gpxValue(summit, "type"), "peak");
    EXPECT_EQ(summit.getGeometry().kind(), TwxGeometry::kPoint);
    // The GeoJSON point has two coordinates, 7.25 and 46.5; the height 3120.5 comes from the
    // separate ele child.
    expectCoords(summit, {{7.25, 46.5, 3120.5}});
    expectCoords(*folder.itemAt(1), {{-0.5, 51.25, 12.25}});

    const Twixie& track = *folder.itemAt(2);
    EXPECT_EQ(track.getName(), "Ridge walk");
    EXPECT_EQ(track.getDescription(), "two legs");
    EXPECT_EQ(track.getGeometry().kind(), TwxGeometry::kPolyLine);
    // The two segments of three points each become one line of six points, in file order, with no
    // mark left where the first segment ended.
    expectCoords(track, {{1, 2, 10}, {1.5, 2.5, 11}, {2, 3, 12}, {3, 4, 13}, {3.5, 4.5, 14}, {4, 5, 15}});

    for (const Twixie* twixie : folder) {
        EXPECT_EQ(twixie->getCoordSys().toSrsText(), "EPSG:4326") << twixie->getName().c_str();
        EXPECT_TRUE(getAuthorName(*twixie).isEmpty()) << "GPX 1.1 keeps its author under metadata";
    }
    EXPECT_TRUE(store.hasSchema(schema_ids::kGpx));
}

// A GPX 1.0 file as people write them by hand.
const char* const kHandWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.0" creator="hand">
  <author>Ann Walker</author>
  <email>ann@example.org</email>
  <wpt lat="-33.75" lon="151.5">
    <name>Lookout</name>
    <cmt>windy</cmt>
    <desc>over the bay</desc>
    <url>http://example.org/lookout</url>
    <sym>Scenic Area</sym>
    <type>view</type>
  </wpt>
  <rte><name>Ignored</name><rtept lat="1" lon="1"/><wpt lat="5" lon="5"><name>In a route</name></wpt></rte>
  <trk>
    <name>Loop</name>
    <type>hike</type>
    <trkseg>
      <trkpt lat="10" lon="20"><ele>100</ele></trkpt>
      <trkpt lat="11"><ele>999</ele></trkpt>
      <trkpt lat="12" lon="22"/>
    </trkseg>
    <extensions/>
    <trkseg>
      <trkpt lon="23" lat="13"><ele>130.5</ele></trkpt>
      <rtept lat="99" lon="99"/>
    </trkseg>
  </trk>
  <extensions><group><wpt lat="7" lon="8"><name>Deep</name></wpt></group></extensions>
  <trk><name>Empty</name></trk>
</gpx>
)";

// Covers elements in unusual places: a waypoint inside a route, a route point inside a track
// segment, a waypoint deep in extensions and a track without segments.
TEST_F(GpxTwxConverterTest, HandWrittenGpxImportsAsMarkups) {
    TwxStore store;
    ASSERT_TRUE(importText(kHandWritten, store)) << message();
    const TwixieCollection& folder = lastFolder(store);
    // Lookout, Loop, Deep and Empty, in document order. The route adds nothing, and neither does
    // the waypoint inside it.
    ASSERT_EQ(folder.count(), 4u);

    const Twixie& lookout = *folder.itemAt(0);
    EXPECT_EQ(lookout.getName(), "Lookout");
    EXPECT_EQ(lookout.getSnippet(), "windy");
    EXPECT_EQ(lookout.getDescription(), "over the bay");
    ASSERT_EQ(lookout.links().count(), 1u);
    EXPECT_EQ(*lookout.links().itemAt(0), "http://example.org/lookout");
    EXPECT_EQ(gpxValue(lookout, "sym"), "Scenic Area");
    EXPECT_EQ(gpxValue(lookout, "type"), "view");
    // A waypoint without an ele child gets the height 0.
    expectCoords(lookout, {{151.5, -33.75, 0}});

    // Of Loop's five points three remain: the one without lon and the rtept are left out. The
    // extensions element between the segments does not end the track, and the order of the lat and
    // lon attributes does not matter.
    const Twixie& loop = *folder.itemAt(1);
    EXPECT_EQ(loop.getName(), "Loop");
    EXPECT_EQ(gpxValue(loop, "type"), "hike");
    EXPECT_EQ(gpxValue(loop, "sym"), "");
    // The point without lon is left out; the others keep their order.
    expectCoords(loop, {{20, 10, 100}, {22, 12, 0}, {23, 13, 130.5}});

    // This waypoint lies two levels down, in a group within the root's extensions, and still
    // becomes a markup.
    EXPECT_EQ(folder.itemAt(2)->getName(), "Deep");
    expectCoords(*folder.itemAt(2), {{8, 7, 0}});
    // A track without any segment is kept as a markup, a polyline with no points, so its name is
    // not lost.
    const Twixie& empty = *folder.itemAt(3);
    EXPECT_EQ(empty.getGeometry().kind(), TwxGeometry::kPolyLine);
    EXPECT_TRUE(coordsOf(empty).empty());

    // The author and email stand once under the root but are given to every markup, including the
    // one nested in the extensions.
    for (const Twixie* twixie : folder) {
        EXPECT_EQ(getAuthorName(*twixie), "Ann Walker");
        EXPECT_EQ(getAuthorEmail(*twixie), "ann@example.org");
        EXPECT_EQ(twixie->getCoordSys().toSrsText(), "EPSG:4326");
    }
}

TEST_F(GpxTwxConverterTest, EachImportMakesItsOwnFolderAndIdsButOneCoordinateSystem) {
    TwxStore store;
    ASSERT_TRUE(importText(kHandWritten, store)) << message();
    // Counted after the first import, which brings the geographic system in; the second import
    // must then add none.
    const uint32_t systems = store.coordSystems().count();
    // This reference is used again after the second import, so the test also relies on the first
    // folder staying in place when another is added.
    const TwixieCollection& first = lastFolder(store);
    ASSERT_TRUE(importText(kHandWritten, store)) << message();
    const TwixieCollection& second = lastFolder(store);
    ASSERT_NE(&first, &second);
    EXPECT_NE(first.name, second.name);
    // The loop below uses one index for both folders, so their counts have to agree first.
    ASSERT_EQ(first.count(), second.count());
    // Markups at the same index come from the same element of the same text, so ids derived from
    // the content alone would be equal here and fail the test.
    for (uint32_t i = 0; i < first.count(); ++i)
        EXPECT_FALSE(first.itemAt(i)->getId().equals(second.itemAt(i)->getId()));
    EXPECT_EQ(store.coordSystems().count(), systems) << "the geographic system is stored once";
}

// The text names an outside file in its document type, uses an entity it does not declare and
// holds three cut UTF-8 sequences, one of them after the root. The import must succeed all the
// same.
TEST_F(GpxTwxConverterTest, IllFormedUtf8IsReplacedAndEntitiesAreNeverFetched) {
    TwxStore store;
    // The byte E9 opens a three-byte sequence but is followed by a space, E2 is cut by the "<" of
    // the end tag, and D0 is the last byte of the file.
    const std::string text = std::string("<!DOCTYPE gpx SYSTEM \"file:///etc/passwd\">\n") +
                             "<gpx><wpt lat=\"1\" lon=\"2\"><name>caf\xE9 &secret;</name><desc>end\xE2</desc>" +
                             "</wpt></gpx>\n\xD0";
    ASSERT_TRUE(importText(text, store)) << message();
    const Twixie& waypoint = *lastFolder(store).itemAt(0);
    const std::string name = waypoint.getName().c_str();
    // Tests that the name starts with "caf" and U+FFFD, as rfind with position 0 can match nowhere
    // else. The rest of the name is left open, since what becomes of the undeclared entity is not
    // fixed here.
    EXPECT_EQ(name.rfind("caf\xEF\xBF\xBD", 0), 0u) << name;
    EXPECT_EQ(name.find("root:"), std::string::npos) << name;
    // The cut sequence gives one replacement character, and the "<" after it is not swallowed, or
    // the end tag would be lost and the document would not be well formed.
    EXPECT_EQ(std::string(waypoint.getDescription().c_str()), "end\xEF\xBF\xBD");
}

// Each bad file is imported into a store that already holds a good import, so the counts show both
// that nothing is added and that nothing of the earlier import is removed.
TEST_F(GpxTwxConverterTest, MalformedFilesAreRefusedAndLeaveTheStoreAsItWas) {
    struct Case {
        const char* label;
        // A std::string, because one case has a NUL in the middle. Its literal carries the s
        // suffix, which keeps the bytes after the NUL; built from a plain pointer, the string
        // would end there.
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"unclosed element", "<gpx><wpt lat=\"1\" lon=\"2\"><name>x</name></gpx>"},
        {"empty file", ""},
        {"declaration only", "<?xml version=\"1.0\"?>\n"},
        {"text after a NUL", "<gpx><wpt lat='1' lon='2'/>\0<wpt lat='3' lon='4'/></gpx>"s},
        {"not XML at all", "lat,lon\n1,2\n"},
        // The XML reader does not read internal document-type subsets: no
        // entity is declared, and the document is refused whole.
        {"internal entity subset",
         "<!DOCTYPE gpx [<!ENTITY secret SYSTEM 'file:///etc/passwd'>]><gpx><wpt lat='1' lon='2'/></gpx>"},
    };
    // Declared outside the loop, so it gathers the entries of all cases; the check after the loop
    // asks for the file's name once, not once for each case.
    LogCapture log({"Twx.Converter.Gpx"});
    for (const Case& c : cases) {
        TwxStore store;
        ASSERT_TRUE(importText(kHandWritten, store)) << message();
        const uint32_t folders = store.provider().collectionCount();
        const uint32_t schemas = store.schemas().count();
        const uint32_t systems = store.coordSystems().count();
        EXPECT_FALSE(importText(c.bytes, store, "bad.gpx")) << c.label;
        // The good import before used another file name, so finding this one shows that the
        // message belongs to the failed import.
        EXPECT_NE(message().find("bad.gpx"), std::string::npos) << c.label << ": " << message();
        EXPECT_EQ(store.provider().collectionCount(), folders) << c.label;
        EXPECT_EQ(store.schemas().count(), schemas) << c.label;
        EXPECT_EQ(store.coordSystems().count(), systems) << c.label;
    }
    EXPECT_NE(log.all().find("bad.gpx"), std::string::npos) << log.all();

    // A file that does not exist fails in the same way, with false and a message that names the
    // path. The store starts empty here, so isBlank() can check it as a whole.
    TwxStore store;
    EXPECT_FALSE(importFile(folder_.pathOf("missing.gpx"), store));
    EXPECT_NE(message().find("missing.gpx"), std::string::npos) << message();
    EXPECT_TRUE(store.isBlank());
}

TEST_F(GpxTwxConverterTest, AStoreFailureMidwayTakesTheImportsFolderOutAgain) {
    // A store whose "twx/gpx/1.0" came from elsewhere without the field
    // "sym": writing the symbol throws after the first markup is in.
    TwxStore store;
    // The import finds a schema with its own id already present and does not add the missing field
    // to it. The first waypoint has no symbol and goes in; the second one's "Flag" has no field to
    // go to and makes the store throw.
    store.createSchema(schema_ids::kGpx, "", true);
    const uint32_t folders = store.provider().collectionCount();
    // The exception does not reach the caller: the import returns false, and the message joins a
    // fixed opening with the cause, which names the field.
    EXPECT_FALSE(importText("<gpx><wpt lat='1' lon='2'/><wpt lat='3' lon='4'><sym>Flag</sym></wpt></gpx>", store));
    EXPECT_NE(message().find("The GPX file could not be imported: "), std::string::npos) << message();
    EXPECT_NE(message().find("sym"), std::string::npos) << message();
    // By the time of the failure the import's folder held one markup, so an unchanged count means
    // that the partly filled folder was removed.
    EXPECT_EQ(store.provider().collectionCount(), folders);
}

TEST_F(GpxTwxConverterTest, AcceptsFilesByTheirExtensionAlone) {
    struct Case {
        const char* path;
        const char* format;
        bool accepted;
    };
    // The format names contradict the extensions on purpose: "KML" does not keep a .Gpx file out,
    // and "GPX" does not let a .xml file in. A file merely named "gpx" has no extension and is
    // refused. Upper and lower case count alike.
    const Case cases[] = {
        {"/data/track.gpx", "", true},   {"/data/track.GPX", "", true}, {"/data/track.Gpx", "KML", true},
        {"/data/track.xml", "GPX", false}, {"/data/gpx", "GPX", false}, {"", "GPX", false},
    };
    for (const Case& c : cases) {
        // None of these paths is created by the test; the answer has to come from the path's text.
        TwxImporter::Opts options{Path(String(c.path)), String(c.format)};
        EXPECT_EQ(converter_.canImport(options), c.accepted) << c.path;
    }
    EXPECT_EQ(converter_.getFormatName(), "GPX");
    EXPECT_EQ(converter_.getDescription(), "GPX file Importer/Exporter");
    EXPECT_TRUE(converter_.getOptionsHelp().isEmpty());
    TwxStore store;
    // The converter takes its input from files. Given a resource it throws, unlike importStore(),
    // which reports a bad file by returning false.
    TwxResource resource("in.gpx", "", new unsigned char[1], 0);
    EXPECT_THROW(converter_.importResource(resource, store), TwxException);
}

// The same document with a document type before its root, which has the
// importer read it whole (as one TinyXML tree) rather than element by
// element.
std::string withGpxDocumentType(const std::string& document) {
    // The byte offset at which the document type goes in. XML wants a byte-order mark and the
    // declaration before it, so both are stepped over: with <?xml version="1.0"?> the "?>" is
    // found at offset 19 and root becomes 21.
    size_t root = 0;
    if (document.compare(0, 3, "\xEF\xBB\xBF") == 0)
        root = 3;
    if (document.compare(root, 5, "<?xml") == 0)
        root = document.find("?>") + 2;
    // No line break is added, so each element stays on its line and the line numbers in the log
    // can be compared between the two ways of reading.
    return document.substr(0, root) + "<!DOCTYPE gpx>" + document.substr(root);
}

// Compares the two reading paths with each other on texts where they could easily differ: white
// space, sections, comments, references, nesting, namespaces and number forms.
TEST_F(GpxTwxConverterTest, DocumentsReadElementByElementGiveWhatTheWholeDocumentGives) {
    struct Case {
        const char* label;
        std::string document;
        // The expected number of markups, checked for the streamed import. Without it the case
        // would also pass if both ways lost the same markup. With 0 the import still succeeds and
        // makes a folder, which lastFolder() needs.
        uint32_t markups;
    };
    // In "nesting" the waypoint in the extensions counts but the track inside it does not, the
    // route's children do not count, and the last track counts while the waypoints within it do
    // not: 2 in all. In "another root" the waypoint is found although the root is no gpx element.
    // The texts of 70000 characters exceed a block of 65536 bytes, so a name, a section and a
    // comment are each read across a block's end.
    const std::vector<Case> cases = {
        {"texts",
         "<gpx>\n <wpt lat=\"1\" lon=\"2\">\n  <name>  two   words  </name>\n"
         "  <cmt>&lt;tag&gt; &amp; &quot;q&quot; &apos;a&apos; &#65;&#xE9;&#x1F600;</cmt>\n"
         "  <desc><![CDATA[  kept   as  is ]]></desc>\n  <sym><!-- first -->after a comment</sym>\n"
         "  <type>  <![CDATA[data]]> text</type>\n  <url>line one\nline two</url>\n"
         "  <url>caf\xC3\xA9 \xE2\x82\xAC</url>\n </wpt>\n"
         " <wpt lat=\"3\" lon=\"4\"><name>a<b>inner</b>c</name><desc/><cmt>   </cmt></wpt>\n</gpx>\n",
         2},
        {"line ends", "<gpx>\r\n<wpt lat=\"1\"\r\n lon=\"2\"><name>x\r\ny</name><desc>a\rb</desc></wpt>\r\n</gpx>", 1},
        {"author after the markups",
         "<gpx><wpt lat=\"1\" lon=\"2\"/><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
         "<author>  Late   Author </author><email>e@example.org</email><author>second</author></gpx>",
         2},
        {"author around a waypoint", "<gpx><author>A <wpt lat=\"5\" lon=\"6\"><name>inside</name></wpt> B</author></gpx>",
         1},
        {"nesting",
         "<gpx><extensions><group><wpt lat=\"7\" lon=\"8\"><name> deep  one </name><trk><name>no</name></trk></wpt></group>"
         "</extensions><rte><wpt lat=\"5\" lon=\"5\"/><trk/></rte><trk><name>t</name><trkseg>"
         "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele><extensions><ele>9</ele></extensions></trkpt>"
         "<wpt lat=\"9\" lon=\"9\"/></trkseg><wpt lat=\"8\" lon=\"8\"/></trk></gpx>",
         2},
        {"waypoint as root", "<wpt lat=\"1\" lon=\"2\"><author> me </author><name>solo  </name></wpt>", 1},
        {"track as root", "<trk><name>  only</name><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></trkseg></trk>",
         1},
        {"route as root", "<rte><wpt lat=\"1\" lon=\"2\"/></rte>", 0},
        {"another root",
         "<kml><Document><wpt lat=\"1\" lon=\"2\"/><author>inner</author></Document><author> outer  author</author></kml>", 1},
        {"namespaces",
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:x=\"urn:x\"><x:wpt lat=\"1\" lon=\"1\"/>"
         "<wpt x:lat=\"5\" lat=\"2\" lon=\"3\"><x:name>no</x:name><name> yes </name></wpt></gpx>",
         1},
        {"coordinates",
         "<gpx><wpt lat=\"\n47.5\" lon=\"&#45;8.25\t\"><ele>  12  </ele><name> c </name></wpt>"
         "<wpt lat=\"1e-310\" lon=\"12345678901234567890.5\"><ele><![CDATA[7]]></ele></wpt><trk><trkseg>"
         "<trkpt lat=\"1\" lon=\"2\"><ele><!-- c -->5</ele></trkpt><trkpt lat=\"3\"/>"
         "<trkpt lon=\"4\" lat=\"5\"><ele/></trkpt></trkseg></trk></gpx>",
         3},
        {"byte-order mark and declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<gpx><wpt lat=\"1\" lon=\"2\"><name> bom </name></wpt></gpx>",
         1},
        {"no markups", "<gpx>  <metadata/> </gpx>", 0},
        {"references without declaration",
         "<gpx><wpt lat=\"1\" lon=\"2\"><name> caf&#xE9; &#233; </name><desc>&#x1F600;x</desc></wpt></gpx>", 1},
        {"references with declaration",
         "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name> caf&#xE9; &#233; </name>"
         "<desc>&#x1F600;x</desc></wpt></gpx>",
         1},
        // TinyXML's UTF-8 reading skips U+FEFF where it skips white space.
        {"U+FEFF with declaration",
         "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name> \xEF\xBB\xBFz  y</name></wpt></gpx>", 1},
        {"U+FEFF without declaration", "<gpx><wpt lat=\"1\" lon=\"2\"><name> \xEF\xBB\xBFz  y</name></wpt></gpx>", 1},
        {"U+FEFF as a reference",
         "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name> &#xFEFF;z  y</name></wpt></gpx>", 1},
        {"sections",
         "<gpx><wpt lat=\"1\" lon=\"2\"><name><![CDATA[ a  b ]]></name><desc><![CDATA[]]></desc>"
         "<cmt> \n <![CDATA[ x ]]></cmt><sym>t<![CDATA[x]]></sym><type><![CDATA[s]]>t</type></wpt></gpx>",
         1},
        {"texts longer than a block",
         "<gpx><wpt lat=\"1\" lon=\"2\"><name>" + std::string(70000, 'n') + "  end </name><desc><![CDATA[" +
             std::string(70000, 'd') + "]]></desc><cmt><!--" + std::string(70000, 'c') + "-->x</cmt></wpt></gpx>",
         1},
        {"track structure",
         "<gpx><trk><name>a</name><trkseg><x:trkpt xmlns:x=\"urn:x\" lat=\"9\" lon=\"9\"/><trkpt lat=\"1\" lon=\"2\">"
         "<time>t</time><ele>3</ele><ele>4</ele></trkpt><extensions><trkpt lat=\"8\" lon=\"8\"/></extensions></trkseg>"
         "<desc>between</desc><trkseg><trkpt lon=\"5&amp;\" lat=\"&#38;6\"><ele><![CDATA[7]]></ele></trkpt></trkseg>"
         "<trkseg/><name>b</name></trk></gpx>",
         1},
    };
    for (const Case& c : cases) {
        TwxStore streamed;
        ASSERT_TRUE(importText(c.document, streamed)) << c.label << ": " << message();
        // Has to be taken before the second import, which replaces the options and their report.
        const std::vector<std::string> streamedReport = reportLines();
        // A second store keeps the two results apart, so lastFolder() finds each import's own
        // folder.
        TwxStore whole;
        ASSERT_TRUE(importText(withGpxDocumentType(c.document), whole)) << c.label << ": " << message();
        EXPECT_EQ(lastFolder(streamed).count(), c.markups) << c.label;
        EXPECT_EQ(describeGpxFolder(lastFolder(streamed)), describeGpxFolder(lastFolder(whole))) << c.label;
        EXPECT_EQ(streamedReport, reportLines()) << c.label;
    }
}

// The parts of each feature of one layer as ogrinfo reads it (one part for
// a point or a route, one a segment for a track), each a list of lon, lat
// pairs; features without a point, line or multiline left out.
using OgrPart = std::vector<std::pair<double, double>>;
// The result is indexed by feature, part and point: waypoints[1][0][0].first is the longitude of
// the second waypoint.
std::vector<std::vector<OgrPart>> ogrFeatures(const std::string& path, const char* layer) {
    std::vector<std::vector<OgrPart>> features;
    for (const vantorel::testing::OgrInfoFeature& read : vantorel::testing::ogrInfoFeatures(path, {layer})) {
        // Passed over before parsing, as there is no WKT to parse.
        if (read.geometry.empty())
            continue;
        const vantorel::testing::WktShape shape = vantorel::testing::parseWkt(read.geometry);
        if (shape.parts.empty() ||
            (shape.kind != "POINT" && shape.kind != "LINESTRING" && shape.kind != "MULTILINESTRING"))
            continue;
        // The reference stays valid while the parts are filled in, because the outer vector does
        // not grow again until the next feature.
        std::vector<OgrPart>& parts = features.emplace_back();
        for (const std::vector<std::vector<double>>& part : shape.parts) {
            OgrPart& lonLat = parts.emplace_back();
            // Takes the first two numbers of each vertex; a height, where there is one, is
            // dropped.
            for (const std::vector<double>& vertex : part)
                lonLat.emplace_back(vertex[0], vertex[1]);
        }
    }
    return features;
}

// Two waypoints, two routes (one named) and a track of two segments with a
// third, empty one. Lines matter: the report names them.
const char* const kRoutesAndSegments = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="48.717009123" lon="15.067975456"><ele>512.5</ele><name>Well</name></wpt>
  <rte><name>Planned</name><rtept lat="48.71" lon="15.05"/><rtept lat="48.72" lon="15.06"/></rte>
  <trk><name>Ridge</name>
    <trkseg><trkpt lat="48.7101234567" lon="15.0501234567"><ele>500</ele></trkpt>
      <trkpt lat="48.7111" lon="15.0511"/></trkseg>
    <trkseg/>
    <trkseg><trkpt lat="48.7151" lon="15.0551"/><trkpt lat="48.7161" lon="15.0561"/>
      <trkpt lat="-48.7171" lon="-15.0571"/></trkseg>
  </trk>
  <rte><rtept lat="48.70" lon="15.04"/><rtept lat="48.705" lon="15.045"/></rte>
  <wpt lat="48.708026" lon="15.040778"><name>Mill</name></wpt>
</gpx>
)";

// The waypoints and the track read as ogrinfo reads them (the track's line
// holds its segments' points in order, to 1e-9 degrees); the routes, which
// ogrinfo reads too, are not imported but counted, and so is the track
// whose segments were joined, each logged with its line. Read element by
// element or whole, the file gives the same markups and the same report.
TEST_F(GpxTwxConverterTest, RoutesAndJoinedSegmentsAreCountedAndTheRestReadsAsOgrinfoReadsIt) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    // ogrinfo reads this file under its own name, while the imports below write their text to the
    // default one, so the reference values come from the text without a document type.
    const std::string path = folder_.write("routes.gpx", kRoutesAndSegments);
    const std::vector<std::vector<OgrPart>> waypoints = ogrFeatures(path, "waypoints");
    const std::vector<std::vector<OgrPart>> tracks = ogrFeatures(path, "tracks");
    // Shows that the file holds two readable routes, which makes "2 routes" in the report a
    // statement about the import and not about a faulty file.
    ASSERT_EQ(ogrFeatures(path, "routes").size(), 2u);
    ASSERT_EQ(waypoints.size(), 2u);
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0].size(), 2u) << "ogrinfo drops the empty segment";

    for (const std::string& text : {std::string(kRoutesAndSegments), withGpxDocumentType(kRoutesAndSegments)}) {
        // Compares the characters, not the pointers, so the trace names the reading path that
        // failed.
        SCOPED_TRACE(text == kRoutesAndSegments ? "element by element" : "whole");
        // A new capture for each way of reading, so that entries logged in the first pass cannot
        // satisfy the checks of the second.
        LogCapture log({"vantorel::twx::Import"});
        TwxStore store;
        ASSERT_TRUE(importText(text, store)) << message();
        const TwixieCollection& folder = lastFolder(store);
        ASSERT_EQ(folder.count(), 3u) << "two waypoints and the track";
        // The file has a waypoint, a route, the track, a route and a waypoint. The folder keeps
        // that order without gaps for the routes, so the track sits at index 1 between the two
        // points.
        const std::vector<const Twixie*> points = {folder.itemAt(0), folder.itemAt(2)};
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(points[i]->getGeometry().kind(), TwxGeometry::kPoint);
            const std::vector<TwxCoord> at = coordsOf(*points[i]);
            ASSERT_EQ(at.size(), 1u);
            // The reference value has passed through ogrinfo's printed text, so it is compared
            // within a tolerance and not for equality.
            EXPECT_NEAR(at[0].x, waypoints[i][0][0].first, 1e-9);
            EXPECT_NEAR(at[0].y, waypoints[i][0][0].second, 1e-9);
        }
        const Twixie& track = *folder.itemAt(1);
        EXPECT_EQ(track.getName(), "Ridge");
        ASSERT_EQ(track.getGeometry().kind(), TwxGeometry::kPolyLine);
        // Lays the parts of ogrinfo's multiline end to end, which is the line the import is
        // expected to make: two points and then three, five in all.
        OgrPart joined;
        for (const OgrPart& segment : tracks[0])
            joined.insert(joined.end(), segment.begin(), segment.end());
        const std::vector<TwxCoord> line = coordsOf(track);
        ASSERT_EQ(line.size(), joined.size()) << "the points of both segments";
        for (size_t i = 0; i < line.size(); ++i) {
            EXPECT_NEAR(line[i].x, joined[i].first, 1e-9) << "point " << i;
            EXPECT_NEAR(line[i].y, joined[i].second, 1e-9) << "point " << i;
        }

        // The report gives one line for each kind of omission with its total, and uses the
        // singular for a count of one.
        EXPECT_EQ(reportLines(), (std::vector<std::string>{"2 routes not imported", "1 track with joined segments"}));
        const std::string logged = log.all();
        for (const char* entry : {"1 route not imported at line 4: \"Planned\"",
                                  "1 track with joined segments at line 5: \"Ridge\", 2 segments joined into one line",
                                  "1 route not imported at line 12\n"})
            EXPECT_NE(logged.find(entry), std::string::npos) << entry << "\n" << logged;
    }

    // Nothing left out: an empty report.
    TwxStore store;
    // The track has one segment with a point and one empty segment. As nothing is joined, it must
    // not be counted as a track with joined segments.
    ASSERT_TRUE(importText("<gpx><wpt lat=\"1\" lon=\"2\"/><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg>"
                           "<trkseg/></trk></gpx>",
                           store))
        << message();
    EXPECT_TRUE(options_->report.empty());
}

// Waypoints and track points whose lat or lon is missing or no finite
// number name no place: each is skipped, counted and logged with its line,
// where ogrinfo reads 0 (or nothing, or infinity) for it; everything else
// reads as ogrinfo reads it, the track keeping its other points. Heights
// that are no number stay 0. Read element by element or whole alike.
const char* const kPointsWithoutPlace = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="47.5abc" lon=" -8.25"><ele>1e2</ele><name>Lead</name></wpt>
  <wpt lat="north" lon="8.5"><name>Word</name></wpt>
  <wpt lat="nan" lon="1"><name>Nan</name></wpt>
  <wpt lat="1e999" lon="0x10"><name>Huge</name></wpt>
  <wpt lat="3"><name>No lon</name></wpt>
  <wpt lat="4" lon="5"><ele>inf</ele><name>Tall</name></wpt>
  <trk><name>Ridge</name><trkseg>
    <trkpt lat="10" lon="20"/>
    <trkpt lat="x" lon="21"/>
    <trkpt lat="12" lon="-inf"/>
    <trkpt lat="13" lon="23"/>
  </trkseg></trk>
</gpx>
)";

// The four skipped waypoints fail in different ways: a word, nan, a value too large for a double,
// and no lon at all. "47.5abc" is kept as 47.5, because a number at the start of the text is
// enough.
TEST_F(GpxTwxConverterTest, PointsWithoutNumericCoordinatesAreSkippedAndCounted) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    const std::string path = folder_.write("places.gpx", kPointsWithoutPlace);
    // ogrinfo's waypoints by name, less those that name no place.
    std::vector<std::pair<std::string, std::string>> oracle;
    // The name is the key by which the skipped waypoints are told from the others below, so each
    // waypoint in the text has one; at() throws if ogrinfo gives none.
    for (const vantorel::testing::OgrInfoFeature& read : vantorel::testing::ogrInfoFeatures(path, {"waypoints"}))
        oracle.emplace_back(read.fields.at("name"), read.geometry);
    const std::vector<std::string> skippedNames = {"Word", "Nan", "Huge", "No lon"};
    const std::vector<std::vector<OgrPart>> tracks = ogrFeatures(path, "tracks");
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0].size(), 1u);
    ASSERT_EQ(tracks[0][0].size(), 4u) << "ogrinfo keeps every track point";
    // The first and last of the four track points. The second has the lat "x" and the third the
    // lon "-inf", so the import leaves both out.
    const OgrPart trackOracle = {tracks[0][0][0], tracks[0][0][3]};

    for (const std::string& text : {std::string(kPointsWithoutPlace), withGpxDocumentType(kPointsWithoutPlace)}) {
        SCOPED_TRACE(text == kPointsWithoutPlace ? "element by element" : "whole");
        LogCapture log({"vantorel::twx::Import"});
        TwxStore store;
        ASSERT_TRUE(importText(text, store)) << message();
        const TwixieCollection& folder = lastFolder(store);
        std::vector<std::string> names;
        for (const Twixie* twixie : folder)
            names.push_back(twixie->getName().c_str());
        EXPECT_EQ(names, (std::vector<std::string>{"Lead", "Tall", "Ridge"}));
        // Index of the next waypoint expected in the folder. It moves on for kept waypoints alone,
        // which lines up ogrinfo's six waypoints with the import's two: "Lead" is 0 and "Tall",
        // the sixth, is 1.
        size_t kept = 0;
        for (const auto& [name, wkt] : oracle) {
            if (std::find(skippedNames.begin(), skippedNames.end(), name) != skippedNames.end())
                continue;
            // Keeps itemAt() within the folder if the import skipped more than expected.
            ASSERT_LT(kept, folder.count());
            const Twixie& waypoint = *folder.itemAt(uint32_t(kept++));
            EXPECT_EQ(waypoint.getName(), name.c_str());
            const auto vertices = vantorel::testing::xyVertices(vantorel::testing::parseWkt(wkt));
            ASSERT_EQ(vertices.size(), 1u) << wkt;
            const TwxCoord at = coordsOf(waypoint).at(0);
            EXPECT_DOUBLE_EQ(at.x, vertices[0].first) << name;
            EXPECT_DOUBLE_EQ(at.y, vertices[0].second) << name;
        }
        EXPECT_EQ(kept, 2u);
        // The height "1e2" reads as 100, and the space before -8.25 does no harm.
        expectCoords(*folder.itemAt(0), {{-8.25, 47.5, 100}});
        // The height "inf" gives 0 but does not cost the waypoint its place, unlike a lat or lon
        // that is not finite.
        expectCoords(*folder.itemAt(1), {{5, 4, 0}});
        const std::vector<TwxCoord> line = coordsOf(*folder.itemAt(2));
        ASSERT_EQ(line.size(), trackOracle.size());
        for (size_t i = 0; i < line.size(); ++i) {
            EXPECT_DOUBLE_EQ(line[i].x, trackOracle[i].first) << "point " << i;
            EXPECT_DOUBLE_EQ(line[i].y, trackOracle[i].second) << "point " << i;
        }

        // Waypoints and track points are counted apart. The track that lost two points is still
        // imported and is not itself reported.
        EXPECT_EQ(reportLines(), (std::vector<std::string>{"4 waypoints without numeric coordinates skipped",
                                                           "2 track points without numeric coordinates skipped"}));
        const std::string logged = log.all();
        // The entries quote the attributes as the file writes them, so a bad value can be searched
        // for there. A missing one reads "no lon", and a track point has no name to show.
        for (const char* entry :
             {"1 waypoint without numeric coordinates skipped at line 4: \"Word\", lat \"north\", lon \"8.5\"",
              "at line 7: \"No lon\", lat \"3\", no lon",
              "1 track point without numeric coordinates skipped at line 11: lat \"x\", lon \"21\"",
              "at line 12: lat \"12\", lon \"-inf\""})
            EXPECT_NE(logged.find(entry), std::string::npos) << entry << "\n" << logged;
    }
}

// A document that names no encoding is UTF-8: a reference beyond ASCII gives
// its character, whether the document is read element by element or whole.
TEST_F(GpxTwxConverterTest, ReferencesBeyondAsciiGiveTheirCharactersWithoutDeclaration) {
    const std::string document =
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>caf&#xE9; &#233; &#x1F600;!</name></wpt></gpx>";
    // Neither text has an XML declaration; adding the document type changes the way of reading but
    // names no encoding.
    for (const std::string& text : {document, withGpxDocumentType(document)}) {
        TwxStore store;
        ASSERT_TRUE(importText(text, store)) << text << ": " << message();
        ASSERT_EQ(lastFolder(store).count(), 1u) << text;
        // The hexadecimal E9 and the decimal 233 are the same character and both give the bytes C3
        // A9. The character 1F600 lies beyond 16 bits and takes four bytes.
        EXPECT_EQ(std::string(lastFolder(store).itemAt(0)->getName().c_str()),
                  "caf\xC3\xA9 \xC3\xA9 \xF0\x9F\x98\x80!")
            << text;
    }
}

// TinyXML keeps a character written as a reference as it is, where it
// condenses the same character written plainly; libxml2's reading cannot
// tell the two apart, so such files are read whole. The file is checked in
// blocks of 64 KiB: a reference cut by a block's end counts too.
TEST_F(GpxTwxConverterTest, CharacterReferencesToWhiteSpaceKeepItWhereverTheyStand) {
    // Has to match the block size of the check. If that changes and this does not, the cases below
    // no longer put the reference across a block's end and would pass without testing it.
    const size_t block = 65536;
    const std::string head = "<gpx><!--";
    const std::string markup = "--><wpt lat=\"1\" lon=\"2\"><name>a ";
    // A name of "a", a space, the reference and "b", the reference at byte at.
    auto document = [&](const std::string& reference, size_t at) {
        // Fills up with "x" inside a comment, which does not touch the name. The fixed parts take
        // 9 and 32 bytes, so at = 100 needs 59 of them. An at below 41 would make the unsigned
        // subtraction wrap.
        return head + std::string(at - head.size() - markup.size(), 'x') + markup + reference + "b</name></wpt></gpx>";
    };
    struct Case {
        std::string reference;
        size_t at;
        std::string name;
    };
    // The name already has a plain space before the reference, so "a  b" with two spaces shows
    // that the reference was kept; condensed it would read "a b". The case with 70 zeros is the
    // same space written as a reference of 75 bytes.
    std::vector<Case> cases = {
        {"&#32;", 100, "a  b"},
        {"&#9;", 100, "a \tb"},
        {"&#10;", 100, "a \nb"},
        {"&#" + std::string(70, '0') + "32;", 100, "a  b"},
    };
    // Moves the six bytes of the reference over the end of the first block. With cut 0 it starts
    // the second block, with 6 it just ends the first, and between them it is split: with 2, "&#"
    // lies in the first block and "x20;" in the second.
    for (size_t cut = 0; cut <= 6; ++cut)
        cases.push_back({"&#x20;", block - cut, "a  b"});
    for (const Case& c : cases) {
        TwxStore store;
        ASSERT_TRUE(importText(document(c.reference, c.at), store)) << c.reference << " at " << c.at << ": " << message();
        EXPECT_EQ(std::string(lastFolder(store).itemAt(0)->getName().c_str()), c.name) << c.reference << " at " << c.at;
    }
}

// A file whose fault comes after markups were read is refused as a whole,
// with the message of reading the whole document, and the store keeps
// nothing of it (not even the GPX schema).
TEST_F(GpxTwxConverterTest, FilesBrokenAfterTheirFirstMarkupsAreRefusedWhole) {
    // This waypoint is complete and correct, so the streaming reader has a markup in hand before
    // it meets the fault in each case.
    const std::string good = "<gpx><wpt lat=\"1\" lon=\"2\"><name>w</name></wpt>";
    struct Case {
        const char* label;
        std::string bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"cut in a segment", good + "<trk><name>t</name><trkseg><trkpt lat=\"1\" lon=\"2\"/>",
         "(line 0, column 0): Error reading Element value."},
        {"root never closed", good + "<trk><name>t</name></trk>", "(line 0, column 0): Error reading Element value."},
        {"wrong end tag", good + "<trk><name>t</name></trkx></gpx>", "(line 1, column 71): Error reading end tag."},
        {"attribute twice", good + "<wpt lat=\"1\" lon=\"2\" lat=\"3\"/></gpx>",
         "(line 1, column 68): Error parsing Element."},
        {"cut in the last end tag", good + "<wpt lat=\"1\" lon=\"2\"><name>x</name></wpt></gpx",
         "(line 0, column 0): Error reading end tag."},
    };
    for (const Case& c : cases) {
        TwxStore store;
        EXPECT_FALSE(importText(c.bytes, store, "broken.gpx")) << c.label;
        // Compares the whole message, path and position included, so a change in its wording, or
        // an error text from the streaming reader instead, fails here.
        EXPECT_EQ(message(), "The GPX file " + folder_.pathOf("broken.gpx") + " is not well-formed XML " + c.error)
            << c.label;
        // The store is new for each case, so blank means that the waypoint read before the fault
        // has left no trace.
        EXPECT_TRUE(store.isBlank()) << c.label;
        EXPECT_FALSE(store.hasSchema(schema_ids::kGpx)) << c.label;
    }
}

// What follows the root element, and faults libxml2 refuses but TinyXML
// reads past, do not keep a file from being imported.
TEST_F(GpxTwxConverterTest, FaultsOnlyTheStreamingReaderMindsStillImport) {
    const std::string good = "<gpx><wpt lat=\"1\" lon=\"2\"><name>w</name></wpt>";
    // Left open inside the name, so that each case can put its fault there and then close the
    // elements itself.
    const std::string second = "<wpt lat=\"3\" lon=\"4\"><name>";
    struct Case {
        const char* label;
        std::string bytes;
        uint32_t markups;
    };
    // Whatever follows the root's end tag is ignored, so the second root's waypoint is not
    // imported and the count stays 1. The literals after \x01 and \xFF are split because a
    // hexadecimal escape takes in all hex digits that follow, and the "d" would become part of it.
    const std::vector<Case> cases = {
        {"text after the root", good + "</gpx>junk", 1},
        {"a second root", good + "</gpx><gpx><wpt lat='3' lon='4'/></gpx>", 1},
        {"NULs at the end", good + "</gpx>\n\0\0"s, 1},
        {"undeclared entity", good + second + "&secret;</name></wpt></gpx>", 2},
        {"unquoted attributes", good + "<wpt lat=3 lon=4><name>u</name></wpt></gpx>", 2},
        {"control character", good + second + "c\x01" "d</name></wpt></gpx>", 2},
        {"ill-formed UTF-8", good + second + "b\xFF" "d</name></wpt></gpx>", 2},
    };
    for (const Case& c : cases) {
        TwxStore store;
        ASSERT_TRUE(importText(c.bytes, store)) << c.label << ": " << message();
        const TwixieCollection& folder = lastFolder(store);
        ASSERT_EQ(folder.count(), c.markups) << c.label;
        EXPECT_EQ(folder.itemAt(0)->getName(), "w") << c.label;
        // Checks the place of the markup that carries the fault or follows it. Its name is not
        // compared, so how the faulty characters come out is left open.
        if (c.markups == 2)
            expectCoords(*folder.itemAt(1), {{4, 3, 0}});
    }
}

TEST_F(GpxTwxConverterTest, NumbersAreExactlyWhatStrtodReads) {
    // Includes subnormal numbers, values at the edge of the range, and 9007199254740993, which
    // lies halfway between two doubles and tests rounding. Others have a number only at their
    // start, such as "1.2.3" and "1e+", or none, such as "--1".
    const char* const texts[] = {"47.5", "-8.25", "-0", ".5", "-.5", "5.", "1E-5", "+5", " 7", "1e-310", "4.9e-324",
                                 "2.2250738585072011e-308", "12345678901234567890.5",
                                 "0.1000000000000000055511151231257827", "9007199254740993",
                                 "1.7976931348623157e308", "1e309", "-1e309", "nan", "-inf", "infinity", "0x1p4",
                                 "0x10", "1e", "1e+", "--1", "1.2.3", "47.5abc", "", " "};
    // strtod takes its decimal point from the current locale. With a "C" locale of its own, the
    // expected value is the same whatever locale the test runs in.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, nullptr);
    std::string document = "<gpx>";
    // The lon is a plain 0 throughout, so the lat alone decides whether a waypoint is kept.
    for (const char* text : texts)
        document += "<wpt lat=\"" + std::string(text) + "\" lon=\"0\"/>";
    TwxStore store;
    ASSERT_TRUE(importText(document + "</gpx>", store)) << message();
    const TwixieCollection& folder = lastFolder(store);
    // A text strtod reads no finite number from names no place: skipped.
    uint32_t read = 0;
    for (const char* text : texts) {
        char* end = nullptr;
        const double expected = strtod_l(text, &end, c);
        // An end still at the start means that no number was read, as with "--1". The other
        // condition drops texts that strtod does read, but as nan or infinity, such as "1e309".
        if (end == text || !std::isfinite(expected))
            continue;
        ASSERT_LT(read, folder.count()) << text;
        // The waypoints kept stand in the folder in the order of the texts, so the index moves on
        // only for texts that give a finite number.
        const double actual = coordsOf(*folder.itemAt(read++))[0].y;
        // Compares the bits, which is stricter than ==: -0 and 0 are equal as numbers but differ
        // here, and a result off in the last digit fails.
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
            << "\"" << text << "\": " << actual << " instead of " << expected;
    }
    // Rules out further markups after the ones compared, such as one made from a text that should
    // have been skipped.
    EXPECT_EQ(folder.count(), read);
    EXPECT_EQ(reportLines(), (std::vector<std::string>{std::to_string(std::size(texts) - read) +
                                                       " waypoints without numeric coordinates skipped"}));
    freelocale(c);
}

} // namespace
