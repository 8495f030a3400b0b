// KML geometry as other readers see it: placemarks whose geometry is empty
// or names no place are skipped, counted and logged while the rest is read,
// and the KML the export writes reads back in ogrinfo without a warning.
// ogrinfo is the oracle: what it reads with a geometry is what is imported.

#include "twx/TwxKmlConverter.h"

#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportReport.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"
#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

using namespace vantorel::twx;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

const char* const kEmptyKind = "Placemarks with an empty geometry skipped";
const char* const kUnreadableKind = "Placemarks with unreadable coordinates skipped";

// One feature as read: its name and coordinates (x, y pairs in order).
struct Feature {
    std::string name;
    std::vector<std::pair<double, double>> coords;
};

// The features ogrinfo reads with a point, line or polygon that is not
// empty (x, y of each vertex, every ring's in turn), with what it printed
// on standard error.
std::vector<Feature> ogrFeatures(const std::string& path, std::string& errors) {
    const vantorel::testing::OgrInfoListing listing = vantorel::testing::ogrInfoListing(path);
    errors = listing.warnings;
    std::vector<Feature> features;
    for (const vantorel::testing::OgrInfoFeature& read : listing.features) {
        if (read.geometry.empty())
            continue;
        const vantorel::testing::WktShape shape = vantorel::testing::parseWkt(read.geometry);
        if (shape.parts.empty() || (shape.kind != "POINT" && shape.kind != "LINESTRING" && shape.kind != "POLYGON"))
            continue;
        features.push_back(
            Feature{read.fields.count("Name") ? read.fields.at("Name") : "", vantorel::testing::xyVertices(shape)});
    }
    return features;
}

std::vector<Feature> storeFeatures(TwxStore& store) {
    std::vector<Feature> features;
    const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    for (const Twixie* twixie : *all) {
        Feature feature{twixie->getName().c_str(), {}};
        if (twixie->geometry())
            for (const TwxCoord* coord : twixie->geometry()->coordinates())
                feature.coords.emplace_back(coord->x, coord->y);
        features.push_back(feature);
    }
    return features;
}

void expectSameFeatures(const std::vector<Feature>& ours, const std::vector<Feature>& oracle) {
    ASSERT_EQ(ours.size(), oracle.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(oracle[i].name);
        EXPECT_EQ(ours[i].name, oracle[i].name);
        ASSERT_EQ(ours[i].coords.size(), oracle[i].coords.size());
        for (size_t c = 0; c < ours[i].coords.size(); ++c) {
            EXPECT_NEAR(ours[i].coords[c].first, oracle[i].coords[c].first, 1e-9) << c;
            EXPECT_NEAR(ours[i].coords[c].second, oracle[i].coords[c].second, 1e-9) << c;
        }
    }
}

int countOfKind(const TwxImportReport& report, const char* plural) {
    for (const TwxImportReport::Kind& kind : report.kinds())
        if (kind.plural == plural)
            return kind.count;
    return 0;
}

std::string placemark(const std::string& name, const std::string& geometry) {
    return "<Placemark><name>" + name + "</name>" + geometry + "</Placemark>\n";
}

std::string ring(const std::string& coordinates) {
    return "<Polygon><outerBoundaryIs><LinearRing><coordinates>" + coordinates +
           "</coordinates></LinearRing></outerBoundaryIs></Polygon>";
}

class TwxKmlGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    }

    bool importFile(const std::string& path, TwxStore& store) {
        options_ = std::make_unique<TwxImporter::Opts>(Path(String(path.c_str())));
        return converter_.importStore(*options_, store);
    }

    std::string exportKml(TwxStore& store, const std::string& name) {
        TwxExporter::Opts options = TwxExporter::Opts::forTarget("kml", String(folder_.pathOf(name).c_str()), Path());
        options.includeResources = false;
        EXPECT_TRUE(converter_.exportStore(options, store)) << options.message.c_str();
        return folder_.pathOf(name);
    }

    TempFolder folder_{"twx-kml-geometry"};
    TwxKmlConverter converter_;
    std::unique_ptr<TwxImporter::Opts> options_;
};

// ------------------------------------------------------------ reading

// Each file holds bad placemarks among good ones, in the document and in a
// folder; the good ones are read as ogrinfo reads them, the bad ones are
// counted by kind and logged with their line and name.
TEST_F(TwxKmlGeometryTest, PlacemarksWithoutAUsableGeometryAreSkippedAndTheRestRead) {
    struct Case {
        const char* what;
        std::string body;
        int empty;
        int unreadable;
        // Logged texts, one per skipped placemark.
        std::vector<std::string> logged;
        // A placemark ogrinfo reads with a made-up vertex, where the
        // importer skips it.
        const char* oracleOnly = nullptr;
    };
    const std::string good = placemark("Well", "<Point><coordinates>-1.123456789,52.987654321,7</coordinates></Point>") +
                             placemark("Road", "<LineString><coordinates>1,2 3.5,4.25</coordinates></LineString>") +
                             placemark("Lake", ring("0,51 0.5,51 0.5,51.5 0,51"));
    const Case cases[] = {
        {"empty polygons first",
         placemark("Void 1", "<Polygon></Polygon>") + placemark("Void 2", "<Polygon/>") + good, 2, 0,
         {"at line 3: empty Polygon in Placemark \"Void 1\"", "at line 4: empty Polygon in Placemark \"Void 2\""}},
        {"empty point and line",
         good + placemark("Nowhere", "<Point/>") + placemark("No road", "<LineString></LineString>"), 2, 0,
         {"at line 6: empty Point in Placemark \"Nowhere\"", "at line 7: empty LineString in Placemark \"No road\""}},
        {"empty texts in a folder",
         "<Folder><name>f</name>\n" + placemark("Blank", "<Point><coordinates> \n </coordinates></Point>") +
             placemark("No ring", ring("")) + good + "</Folder>",
         2, 0,
         {"at line 4: empty Point in Placemark \"Blank\"", "at line 6: empty Polygon in Placemark \"No ring\""}},
        {"texts without numbers",
         placemark("Word", "<Point><coordinates>abc</coordinates></Point>") +
             placemark("Half", "<Point><coordinates>5.5</coordinates></Point>") + good,
         2, 0,
         {"at line 3: Point without a readable coordinate (\"abc\") in Placemark \"Word\"",
          "at line 4: Point without a readable coordinate (\"5.5\") in Placemark \"Half\""}},
        {"a tuple naming no place among good ones",
         good + placemark("Torn", "<LineString><coordinates>1,2 abc 3,4</coordinates></LineString>"), 0, 1,
         {"at line 6: LineString with an unreadable coordinate (\"abc\") in Placemark \"Torn\""},
         "Torn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write(
            "in.kml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                      "<Document>\n" +
                          c.body + "</Document></kml>\n");
        vantorel::twx::testing::LogCapture log({"vantorel::twx::Import"});
        TwxStore store;
        ASSERT_TRUE(importFile(path, store)) << options_->message.c_str();

        std::string errors;
        std::vector<Feature> oracle = ogrFeatures(path, errors);
        if (c.oracleOnly) {
            ASSERT_EQ(oracle.back().name, c.oracleOnly);
            oracle.pop_back();
        }
        ASSERT_EQ(oracle.size(), 3u) << errors;
        expectSameFeatures(storeFeatures(store), oracle);

        const TwxImportReport& report = options_->report;
        EXPECT_EQ(countOfKind(report, kEmptyKind), c.empty);
        EXPECT_EQ(countOfKind(report, kUnreadableKind), c.unreadable);
        EXPECT_EQ(report.total(), c.empty + c.unreadable);
        const std::string logged = log.all();
        for (const std::string& text : c.logged)
            EXPECT_NE(logged.find(text), std::string::npos) << text << "\n" << logged;
    }
}

// Into a store that holds markups the document is read on trial first:
// the skipped placemarks are still counted once.
TEST_F(TwxKmlGeometryTest, ATrialReadDoesNotCountTwice) {
    TwxStore store;
    const std::string first = folder_.write(
        "first.kml", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" +
                         placemark("Well", "<Point><coordinates>1,2</coordinates></Point>") + "</Document></kml>");
    ASSERT_TRUE(importFile(first, store));
    const std::string second = folder_.write(
        "second.kml", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" + placemark("Void", "<Point/>") +
                          placemark("Hill", "<Point><coordinates>3,4</coordinates></Point>") + "</Document></kml>");
    ASSERT_TRUE(importFile(second, store));
    EXPECT_EQ(options_->report.total(), 1);
    EXPECT_EQ(storeFeatures(store).size(), 2u);
}

// ------------------------------------------------------------ MultiGeometry and LinearRing

// One simple geometry of ogrinfo's reading: the feature's name, its kind
// as a markup holds it, and x, y of its vertices (a polygon's outer ring).
struct Member {
    std::string name;
    int32_t kind;
    std::vector<std::pair<double, double>> coords;
};

// Each member of each feature ogrinfo reads (a MultiGeometry's parts one
// by one, nested ones in their place; a LinearRing as a line), in order.
std::vector<Member> ogrMembers(const std::string& path) {
    std::vector<Member> members;
    for (const vantorel::testing::OgrInfoFeature& read : vantorel::testing::ogrInfoListing(path).features) {
        if (read.geometry.empty())
            continue;
        for (const vantorel::testing::WktShape& shape : vantorel::testing::wktMembers(read.geometry)) {
            const int32_t kind = shape.kind == "POINT"     ? TwxGeometry::kPoint
                                 : shape.kind == "POLYGON" ? TwxGeometry::kPolygon
                                                           : TwxGeometry::kPolyLine;
            std::vector<std::pair<double, double>> coords;
            for (const std::vector<double>& vertex : shape.parts.at(0))
                coords.emplace_back(vertex[0], vertex[1]);
            members.push_back(Member{read.fields.at("Name"), kind, coords});
        }
    }
    return members;
}

// The store's markups with a geometry, as members.
std::vector<Member> storeMembers(TwxStore& store) {
    std::vector<Member> members;
    const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    for (const Twixie* twixie : *all) {
        if (!twixie->geometry())
            continue;
        Member member{twixie->getName().c_str(), twixie->geometry()->kind(), {}};
        for (const TwxCoord* coord : twixie->geometry()->coordinates())
            member.coords.emplace_back(coord->x, coord->y);
        members.push_back(member);
    }
    return members;
}

// Same names, kinds and vertices in order; a ring ogrinfo reads open (a
// LinearRing) is held closed, its first vertex once more at its end.
void expectSameMembers(const std::vector<Member>& ours, const std::vector<Member>& oracle) {
    ASSERT_EQ(ours.size(), oracle.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(oracle[i].name + " member " + std::to_string(i));
        EXPECT_EQ(ours[i].name, oracle[i].name);
        EXPECT_EQ(ours[i].kind, oracle[i].kind);
        std::vector<std::pair<double, double>> expected = oracle[i].coords;
        if (ours[i].coords.size() == expected.size() + 1 && !expected.empty() && expected.front() != expected.back())
            expected.push_back(expected.front());
        ASSERT_EQ(ours[i].coords.size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c) {
            EXPECT_NEAR(ours[i].coords[c].first, expected[c].first, 1e-9) << c;
            EXPECT_NEAR(ours[i].coords[c].second, expected[c].second, 1e-9) << c;
        }
    }
}

std::string multiKmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
           "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document>\n" +
           body + "</Document></kml>\n";
}

std::string multi(const std::string& parts) {
    return "<MultiGeometry>" + parts + "</MultiGeometry>";
}

std::string pointAt(const std::string& coordinates) {
    return "<Point><coordinates>" + coordinates + "</coordinates></Point>";
}

const char* const kTrack = "<gx:Track><gx:coord>1 2 3</gx:coord><gx:coord>2 3 4</gx:coord></gx:Track>";

// A MultiGeometry gives a markup per part it can read (points, lines,
// polygons, rings, nested ones) with the placemark's name and texts, and
// a bare LinearRing a closed line, as ogrinfo reads them; the parts left
// out are counted by kind (the "Features" window's lines) and logged with
// their line, and a placemark left without a part is skipped or, when all
// its parts are of a kind not read, kept without a geometry (the
// "Features" window counts it among the excluded).
TEST_F(TwxKmlGeometryTest, MultiGeometryPartsAndRingsReadAsOgrinfoReadsThem) {
    struct Case {
        const char* what;
        std::string body;
        // Markups made, with a geometry and without.
        size_t markups;
        size_t withoutGeometry;
        // The report's lines (the "Features" window's).
        std::vector<std::string> lines;
        std::vector<std::string> logged;
        // Indexes of ogrinfo's members that are counted instead.
        std::vector<size_t> oracleSkipped = {};
    };
    const std::string holed = "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 4,0 4,4 0,0</coordinates>"
                              "</LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>1,1 2,1 2,2 "
                              "1,1</coordinates></LinearRing></innerBoundaryIs></Polygon>";
    // A line of which one tuple names no place (ogrinfo makes a vertex of it).
    const std::string torn = "<LineString><coordinates>1,2 abc 3,4</coordinates></LineString>";
    const Case cases[] = {
        {"mixed and nested parts",
         placemark("Site", multi(pointAt("1.5,2.25") + "<LineString><coordinates>3,4 5,6</coordinates></LineString>" +
                                 holed + multi(pointAt("7,8") + multi(pointAt("9,10,11")))) +
                               "<description>shared</description>") +
             placemark("Well", pointAt("-1,52")),
         6, 0, {}, {}},
        {"bare rings, closed and open",
         placemark("Closed", "<LinearRing><coordinates>0,0 1,0 1,1 0,0</coordinates></LinearRing>") +
             placemark("Open", "<LinearRing><coordinates>5,5 6,5 6,6</coordinates></LinearRing>") +
             placemark("In a multi", multi("<LinearRing><coordinates>7,7 8,7 8,8</coordinates></LinearRing>")),
         3, 0, {}, {}},
        {"unusable parts among usable ones",
         placemark("Mixed", multi("<Point/>" + pointAt("abc") + torn + kTrack + pointAt("3,4"))), 1, 0,
         {"2 MultiGeometry parts with an empty geometry skipped",
          "1 MultiGeometry part with unreadable coordinates skipped", "1 MultiGeometry part of an unread kind skipped"},
         {"at line 3: empty Point in Placemark \"Mixed\"",
          "at line 3: Point without a readable coordinate (\"abc\") in Placemark \"Mixed\"",
          "at line 3: LineString with an unreadable coordinate (\"abc\") in Placemark \"Mixed\"",
          "at line 3: gx:Track in Placemark \"Mixed\""},
         {0, 1}},
        {"no usable part",
         placemark("Nothing", multi("<Point/>" + torn)) + placemark("Void", multi("")) +
             placemark("Well", pointAt("1,2")),
         1, 0,
         {"1 MultiGeometry part with an empty geometry skipped",
          "1 MultiGeometry part with unreadable coordinates skipped", "1 Placemark with an empty geometry skipped"},
         {"at line 4: empty MultiGeometry in Placemark \"Void\""},
         {0}},
        {"parts of unread kinds only", placemark("Tracks", multi(std::string(kTrack) + kTrack)), 1, 1, {}, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("multi.kml", multiKmlDocument(c.body));
        vantorel::twx::testing::LogCapture log({"vantorel::twx::Import"});
        TwxStore store;
        ASSERT_TRUE(importFile(path, store)) << options_->message.c_str();

        std::vector<Member> oracle = ogrMembers(path);
        for (auto skipped = c.oracleSkipped.rbegin(); skipped != c.oracleSkipped.rend(); ++skipped)
            oracle.erase(oracle.begin() + std::ptrdiff_t(*skipped));
        expectSameMembers(storeMembers(store), oracle);

        // What the "Features" window shows: every markup in the total, the
        // report's lines below the counts.
        const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
        EXPECT_EQ(all->count(), c.markups);
        EXPECT_EQ(all->count() - storeMembers(store).size(), c.withoutGeometry);
        std::vector<std::string> lines;
        for (const String& line : options_->report.lines())
            lines.push_back(line.c_str());
        EXPECT_EQ(lines, c.lines);
        const std::string logged = log.all();
        for (const std::string& text : c.logged)
            EXPECT_NE(logged.find(text), std::string::npos) << text << "\n" << logged;
    }
}

// The parts of one MultiGeometry share the placemark's texts, each under
// an id of its own; the first keeps the placemark's.
TEST_F(TwxKmlGeometryTest, EachPartIsAMarkupOfItsOwnWithThePlacemarksTexts) {
    const std::string path = folder_.write(
        "parts.kml", multiKmlDocument("<Placemark id=\"p1\"><name>Site</name><description>shared</description>"
                                 "<Snippet>subject</Snippet>" +
                                 multi(pointAt("1,2") + pointAt("3,4") + pointAt("5,6")) + "</Placemark>"));
    TwxStore store;
    ASSERT_TRUE(importFile(path, store)) << options_->message.c_str();
    const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    ASSERT_EQ(all->count(), 3u);
    EXPECT_EQ(all->itemAt(0)->getId().toText(), TwxUuid::fromText("p1").toText());
    for (uint32_t i = 0; i < all->count(); ++i) {
        const Twixie& part = *all->itemAt(i);
        EXPECT_EQ(part.getName(), "Site");
        EXPECT_EQ(part.getDescription(), "shared");
        EXPECT_EQ(part.getSnippet(), "subject");
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_FALSE(part.getId().equals(all->itemAt(j)->getId())) << i << " and " << j;
    }
}

// Hostile nesting and part counts are bounded: MultiGeometry elements 8
// deep are read, one deeper is left out whole; 1 000 parts are read, the
// one past them is left out unread; each left out is counted.
TEST_F(TwxKmlGeometryTest, NestingAndPartCountAreBounded) {
    const auto nested = [](int depth) {
        std::string geometry = pointAt("1,2");
        for (int level = 0; level < depth; ++level)
            geometry = multi(geometry);
        return geometry;
    };
    const auto many = [](int parts) {
        std::string points;
        for (int part = 0; part < parts; ++part)
            points += pointAt(std::to_string(part % 180) + ",1");
        return multi(points);
    };
    struct Case {
        const char* what;
        std::string geometry;
        size_t read;
        std::vector<std::string> lines;
        const char* logged;
    };
    const Case cases[] = {
        {"nested at the bound", nested(8), 1, {}, nullptr},
        {"nested one past", nested(9) + "", 0, {"1 MultiGeometry part past the limits skipped"},
         "MultiGeometry nested deeper than 8 levels in Placemark \"Deep\""},
        {"parts at the bound", many(1000), 1000, {}, nullptr},
        {"parts one past", many(1001), 1000, {"1 MultiGeometry part past the limits skipped"},
         "beyond the first 1000 parts in Placemark \"Deep\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.write("bounds.kml", multiKmlDocument(placemark("Deep", c.geometry)));
        vantorel::twx::testing::LogCapture log({"vantorel::twx::Import"});
        TwxStore store;
        ASSERT_TRUE(importFile(path, store)) << options_->message.c_str();
        const std::vector<Member> ours = storeMembers(store);
        EXPECT_EQ(ours.size(), c.read);
        std::vector<Member> oracle = ogrMembers(path);
        ASSERT_GE(oracle.size(), c.read);
        oracle.resize(c.read);
        expectSameMembers(ours, oracle);
        std::vector<std::string> lines;
        for (const String& line : options_->report.lines())
            lines.push_back(line.c_str());
        EXPECT_EQ(lines, c.lines);
        if (c.logged) {
            EXPECT_NE(log.all().find(c.logged), std::string::npos) << log.all();
        }
    }
}

// ------------------------------------------------------------ writing

// A polygon whose ring the markup holds open (as PDF annotations give it)
// and one read from a file (closed), and a polyline: written closed and
// once each, read by ogrinfo without a warning with the vertices written,
// and read back by the importer with the same vertices.
TEST_F(TwxKmlGeometryTest, ExportedRingsAreClosedAndReadBackWithoutWarnings) {
    const char* const wgs84 = "+proj=longlat +datum=WGS84";
    TwxStore store;
    auto add = [&](const char* name, TwxGeometry* geometry, std::initializer_list<TwxCoord> coords) {
        for (const TwxCoord& coord : coords)
            appendCoord(geometry->coordinates(), coord);
        Twixie* twixie = Twixie::create(&store, true);
        twixie->setName(name);
        twixie->setGeometry(geometry);
        twixie->setCoordSysText(wgs84);
        store.provider().getOrCreateCollection("f")->append(twixie);
    };
    add("Open", new TwxPolygon(), {{7, 47}, {7.1, 47}, {7.1, 47.1}, {7, 47.1}});
    add("Closed", new TwxPolygon(), {{8, 46}, {8.2, 46}, {8.1, 46.2}, {8, 46}});
    add("Path", new TwxPolyLine(), {{9, 45}, {9.5, 45.5}, {10, 45}});

    const std::string path = exportKml(store, "out.kml");
    std::string errors;
    const std::vector<Feature> oracle = ogrFeatures(path, errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(oracle.size(), 3u);
    const std::vector<std::pair<double, double>> open = {{7, 47}, {7.1, 47}, {7.1, 47.1}, {7, 47.1}, {7, 47}};
    const std::vector<std::pair<double, double>> closed = {{8, 46}, {8.2, 46}, {8.1, 46.2}, {8, 46}};
    const std::vector<std::pair<double, double>> line = {{9, 45}, {9.5, 45.5}, {10, 45}};
    expectSameFeatures(oracle, {{"Open", open}, {"Closed", closed}, {"Path", line}});

    // Read back, then written and read once more: no vertex is added.
    TwxStore readBack;
    ASSERT_TRUE(importFile(path, readBack)) << options_->message.c_str();
    expectSameFeatures(storeFeatures(readBack), oracle);
    EXPECT_EQ(options_->report.total(), 0);
    const std::string again = exportKml(readBack, "again.kml");
    expectSameFeatures(ogrFeatures(again, errors), oracle);
    EXPECT_EQ(errors, "");
}

// The own TWX output keeps rings as the markup holds them; its reader
// closes an open one, as it always has.
TEST_F(TwxKmlGeometryTest, TwxOutputKeepsTheRingAsStored) {
    TwxStore store;
    auto* polygon = new TwxPolygon();
    for (const TwxCoord& coord : {TwxCoord{7, 47}, TwxCoord{7.1, 47}, TwxCoord{7.1, 47.1}})
        appendCoord(polygon->coordinates(), coord);
    Twixie* twixie = Twixie::create(&store, true);
    twixie->setGeometry(polygon);
    store.provider().getOrCreateCollection("f")->append(twixie);

    TwxXmlConverter twx;
    vantorel::toolkit::XmlWriter writer;
    ASSERT_TRUE(twx.writeDocument(store, writer));
    writer.flush();
    const std::string text(writer.bytes(), writer.length());
    EXPECT_NE(text.find("<coordinates>7.000000,47.000000 7.100000,47.000000 7.100000,47.100000</coordinates>"),
              std::string::npos)
        << text;
}

} // namespace
