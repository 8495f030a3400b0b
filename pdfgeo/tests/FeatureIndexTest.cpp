// The Identify queries over the shared map with feature data (a GeoPackage
// made by ogr2ogr, attached to a GDAL-made map of the same area); region
// queries are compared with ogrinfo's ST_Intersects over the same square,
// text queries with ogrinfo's GLOB over the same text and with sqlite3's
// GLOB over every attribute.
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/support/FeatureMapFixture.h"
#include "testsupport/Command.h"

#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace host;
using vantorel::acrokit::FeatureIndex;
using vantorel::acrokit::FeatureOutlineEntry;
using vantorel::acrokit::IdentifyFeatureRef;
using vantorel::acrokit::IdentifyResultGroup;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::Mapframe;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;

using Fixture = vantorel::testing::FeatureMapFixture;
using vantorel::testing::TableFids;

// Page points and world metres differ by an origin and one scale for both axes: world x is kWest +
// kMetresPerPoint * x, and likewise for y from kSouth.
constexpr double kWest = Fixture::kWest, kSouth = Fixture::kSouth, kMetresPerPoint = Fixture::kMetresPerPoint;

// Runs a command line tool and returns what it printed. A failure is recorded with the command and
// its output, but the test goes on with that text, so later comparisons may fail too.
std::string tool(const std::string& command) {
    const CommandResult run = runCommand(command);
    EXPECT_TRUE(run.ok()) << command << "\n" << run.output;
    return run.output;
}

// The feature ids of an ogrinfo -sql result.
std::set<long long> ogrFids(const std::string& output) {
    // Picks the number out of each feature header: "OGRFeature(SELECT):12" gives 12. All other
    // lines are ignored, and the set makes the order of the rows irrelevant.
    std::set<long long> fids;
    std::istringstream lines(output);
    const std::regex header(R"(^OGRFeature\(SELECT\):(-?\d+))");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, header))
            fids.insert(std::stoll(match[1]));
    return fids;
}

// The ids of each table's features that intersect the world square.
TableFids ogrIntersecting(const std::string& package, double x0, double y0, double x1, double y1) {
    // The default of six digits would round a coordinate such as 512345.6 to 512346 and shift the
    // square against the one the index uses.
    std::ostringstream polygon;
    polygon.precision(15);
    // The ring names its first corner again at the end, since a polygon in this text form has to
    // be closed.
    polygon << "POLYGON((" << x0 << " " << y0 << "," << x1 << " " << y0 << "," << x1 << " " << y1 << "," << x0 << " "
            << y1 << "," << x0 << " " << y0 << "))";
    TableFids found;
    // Only the visible tables are asked, because a region query must not answer from the hidden
    // layer.
    for (const std::string& table : Fixture::visibleTables()) {
        const std::set<long long> fids =
            ogrFids(tool("ogrinfo -ro -dialect SQLite -sql " +
                         shellQuoted("SELECT fid FROM " + table +
                                     " WHERE ST_Intersects(geom, ST_GeomFromText('" + polygon.str() + "'))") +
                         " " + shellQuoted(package)));
        // Tables without a hit get no entry. groupFids and refFids build their maps the same way,
        // so the results can be compared directly.
        if (!fids.empty())
            found[table] = fids;
    }
    return found;
}

// The field names ogrinfo lists for the table, in column order.
std::vector<std::string> ogrFieldNames(const std::string& package, const std::string& table) {
    // Takes the name from lines of the form "name: String (0.0)". The feature id and geometry
    // columns are not listed that way, so a caller that needs them adds them itself.
    std::vector<std::string> names;
    std::istringstream lines(tool("ogrinfo -ro -so " + shellQuoted(package) + " " + shellQuoted(table)));
    const std::regex field(R"(^(\S+): \w+ \()");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Geometry:", 0) != 0 && std::regex_search(line, match, field))
            names.push_back(match[1]);
    return names;
}

// Returns the first field of that name. The marker for a missing field keeps it apart from an
// empty value.
std::string fieldValue(const IdentifyResultGroup& group, const std::string& name) {
    for (const auto& field : group.fields)
        if (field.name == name.c_str())
            return field.value.c_str();
    return "<missing>";
}

// Reduces groups to ids by table, for comparison with ogrinfo. A group without a usable fid makes
// std::stoll throw, which fails the test. Repeated features merge in the sets, so a test that
// cares about duplicates has to check the number of groups as well.
TableFids groupFids(const std::vector<IdentifyResultGroup>& groups) {
    TableFids found;
    for (const auto& group : groups)
        found[group.layerTable.c_str()].insert(std::stoll(fieldValue(group, "fid")));
    return found;
}

// The same reduction for text query results, which hold columns and rows instead of fields. A
// reference without rows adds no table to the map.
TableFids refFids(const std::vector<IdentifyFeatureRef>& refs) {
    TableFids found;
    for (const auto& ref : refs) {
        EXPECT_NE(ref.layer, nullptr);
        EXPECT_NE(ref.results, nullptr);
        // The failed expectation above does not stop the function, so the null pointers have to be
        // skipped here before they are used.
        if (!ref.layer || !ref.results)
            continue;
        // The position of the id column is looked up by name for each reference; -1 stands for not
        // found, and such a reference is reported and left out.
        int fidColumn = -1;
        for (size_t i = 0; i < ref.results->columns.size(); ++i)
            if (ref.results->columns[i] && ref.results->columns[i]->name == "fid")
                fidColumn = int(i);
        EXPECT_GE(fidColumn, 0);
        if (fidColumn < 0)
            continue;
        for (const auto& row : ref.results->rows)
            found[ref.layer->tableName().c_str()].insert(row[size_t(fidColumn)].asInteger());
    }
    return found;
}

// One generated map serves the whole suite, but each test opens its own document on it. Binding
// layers to frames or adding layers therefore changes only the document of the running test.
class FeatureIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        map_ = new Fixture("feature-index");
        package_ = map_->packagePath();
        pdf_ = map_->pdfPath();
    }
    // The index records go first, then the map whose files they were made from.
    static void TearDownTestSuite() {
        vantorel::acrokit::clearFeatureIndexes();
        delete map_;
        map_ = nullptr;
    }

    // These checks state what the tests rely on: one page with one map frame, four layers and two
    // attachments. If one fails, the test body is not run.
    void SetUp() override {
        PdflGeoDocOpts opts;
        opts.path = pdf_.c_str();
        doc_ = std::make_unique<PdflGeoDoc>(opts);
        ASSERT_EQ(doc_->errorText(), nullptr);
        ASSERT_EQ(doc_->pageCount(), 1u);
        ASSERT_EQ(doc_->page(0)->mapframeCount(), 1u);
        ASSERT_EQ(doc_->featureLayerCount(), 4u);
        ASSERT_EQ(doc_->attachmentCount(), 2u);
        // Borrowed from the document, so it is usable only until TearDown resets doc_.
        mapframe_ = &doc_->page(0)->mapframe(0);
    }
    // The index record points back to the document, so it is dropped while the document still
    // exists.
    void TearDown() override {
        vantorel::acrokit::dropFeatureIndex(doc_.get());
        doc_.reset();
    }

    // Loads a record only while it has no layers. Repeated calls within a test thus return the
    // same loaded record, with its last identify reference intact.
    FeatureIndex& loadedIndex() {
        FeatureIndex& index = vantorel::acrokit::featureIndexFor(*doc_);
        if (index.layers().empty())
            index.load();
        return index;
    }

    // A region query at the page point with a square of half-size
    // halfSize page points, and ogrinfo's answer for the same square.
    std::vector<IdentifyResultGroup> region(double x, double y, double halfSize, const Mapframe* mapframe,
                                            TableFids* expected = nullptr) {
        std::vector<IdentifyResultGroup> groups;
        // The query derives its half-size from the horizontal distance of the last two points,
        // here 3 + halfSize - 3. Their vertical distance is always 2 and must have no influence,
        // since the expected square uses halfSize alone.
        loadedIndex().queryRegion(groups, x, y, doc_->hostDocument(), mapframe, {3, 7}, {3 + halfSize, 9});
        if (expected) {
            // The same square in world metres: with x = 10.5 and halfSize = 1 it runs from page x
            // 9.5 to 11.5, scaled and moved by the map's origin. ogrinfo is started only if the
            // caller asks for its answer.
            const double cx = kWest + kMetresPerPoint * x, cy = kSouth + kMetresPerPoint * y;
            const double e = kMetresPerPoint * halfSize;
            *expected = ogrIntersecting(package_, cx - e, cy - e, cx + e, cy + e);
        }
        return groups;
    }

    // Runs a text query without calling load() first, so the query itself has to load the layers
    // when it needs them. An empty list of names means no restriction to certain tables.
    std::vector<IdentifyFeatureRef> search(const std::string& what, const std::vector<String>& names = {},
                                           const std::string& frameName = "") {
        std::vector<IdentifyFeatureRef> refs;
        vantorel::acrokit::featureIndexFor(*doc_).queryLayer(refs, what.c_str(), frameName.c_str(), false, names);
        return refs;
    }

    // The expected rows of a text query, looking at the name column only. The text is pasted into
    // the SQL, so it must contain no single quote; GLOB also distinguishes upper and lower case.
    static TableFids ogrGlob(const std::string& what, const std::vector<std::string>& tables) {
        TableFids found;
        for (const std::string& table : tables) {
            const std::set<long long> fids = ogrFids(
                tool("ogrinfo -ro -sql " + shellQuoted("SELECT * FROM " + table + " WHERE name GLOB '*" + what + "*'") +
                     " " + shellQuoted(package_)));
            if (!fids.empty())
                found[table] = fids;
        }
        return found;
    }

    static Fixture* map_;
    static std::string package_;
    static std::string pdf_;
    std::unique_ptr<PdflGeoDoc> doc_;
    Mapframe* mapframe_ = nullptr;
};

Fixture* FeatureIndexTest::map_ = nullptr;
std::string FeatureIndexTest::package_;
std::string FeatureIndexTest::pdf_;

// Squares over single features, several and none agree with ogrinfo; the
// hidden layer, which covers the whole map, is never among them.
TEST_F(FeatureIndexTest, RegionQueriesAgreeWithOgrinfo) {
    struct Case {
        double x, y, halfSize;
    };
    const Case cases[] = {{10.5, 10.5, 1},  {50, 5, 1},    {30, 30, 0.5}, {65, 65, 10},
                          {65, 15, 5},      {50, 40, 0.5}, {90, 78, 0.5}, {50, 40, 100},
                          {27.5, 27.5, 0.5}};  // inside the field's hole, within its bounds
    // A test of bounding boxes alone would pass most squares but wrongly report the field for the
    // one inside its hole. The hidden layer covers the whole map, so it would show up in every
    // case if it were queried.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " +- " << c.halfSize);
        TableFids expected;
        const std::vector<IdentifyResultGroup> groups = region(c.x, c.y, c.halfSize, mapframe_, &expected);
        EXPECT_EQ(groupFids(groups), expected);
        for (const auto& group : groups)
            EXPECT_EQ(group.ogrLayerName, group.layerTable);
    }
    // States the empty result outright, so this square does not depend on ogrinfo's answer.
    EXPECT_EQ(groupFids(region(90, 78, 0.5, mapframe_)), TableFids());
}

TEST_F(FeatureIndexTest, GroupsCarryFieldsOutlinesAndAreaFlag) {
    const std::vector<IdentifyResultGroup> all = region(50, 40, 100, mapframe_);
    // The pointers refer into the vector above, which must stay unchanged while the map is used.
    std::map<std::string, const IdentifyResultGroup*> byName;
    for (const auto& group : all)
        byName[fieldValue(group, "name")] = &group;
    // A repeated name would overwrite its predecessor, so twelve entries prove twelve differently
    // named features.
    ASSERT_EQ(byName.size(), 12u);

    for (const auto& group : all) {
        SCOPED_TRACE(fieldValue(group, "name"));
        std::vector<std::string> names;
        for (const auto& field : group.fields)
            names.push_back(field.name.c_str());
        // The fields must come in this order: the id, the geometry, then the attributes in the
        // order of the table's columns.
        std::vector<std::string> expected{"fid", "geom"};
        for (const std::string& field : ogrFieldNames(package_, group.layerTable.c_str()))
            expected.push_back(field);
        EXPECT_EQ(names, expected);
        // The geometry field carries this fixed text instead of coordinates; the comparison is
        // exact, so the spelling matters.
        EXPECT_EQ(fieldValue(group, "geom"), "garbaage");
        for (const auto& outline : group.outlines)
            for (const auto& point : outline.points)
                EXPECT_TRUE(std::isinf(point.z) && point.z > 0);
    }

    struct Expected {
        const char* name;
        bool area;
        std::vector<std::pair<int, size_t>> outlines;  // kind, points
    };
    // A feature of several parts has one outline for each part: "tracks" gives two lines of 3 and
    // 2 points, "pair" two single points. The terrace is found by the query but has no outline and
    // is not an area.
    const Expected expected[] = {{"abc spring", false, {{FeatureOutlineEntry::kPoint, 1}}},
                                 {"road abc", false, {{FeatureOutlineEntry::kLine, 2}}},
                                 {"field", true, {{FeatureOutlineEntry::kArea, 5}}},  // no hole
                                 {"pair", false, {{FeatureOutlineEntry::kPoint, 1}, {FeatureOutlineEntry::kPoint, 1}}},
                                 {"tracks", false, {{FeatureOutlineEntry::kLine, 3}, {FeatureOutlineEntry::kLine, 2}}},
                                 {"islands abc", true, {{FeatureOutlineEntry::kArea, 5}, {FeatureOutlineEntry::kArea, 5}}},
                                 {"terrace abc", false, {}}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // This must stop the test: the lookup below would insert a null pointer for a missing name
        // and then follow it.
        ASSERT_EQ(byName.count(e.name), 1u);
        const IdentifyResultGroup& group = *byName[e.name];
        EXPECT_EQ(group.isArea, e.area);
        std::vector<std::pair<int, size_t>> outlines;
        for (const auto& outline : group.outlines)
            outlines.emplace_back(outline.kind, outline.points.size());
        EXPECT_EQ(outlines, e.outlines);
    }
    // Outlines are page points of the map frame.
    const auto& spring = byName["abc spring"]->outlines.at(0).points.at(0);
    // The tolerance allows for rounding, as the coordinates were converted from the page to the
    // world and back.
    EXPECT_NEAR(spring.x, 10.5, 1e-6);
    EXPECT_NEAR(spring.y, 10.5, 1e-6);
    const auto& islands = byName["islands abc"]->outlines;
    // The second outline is the second island, which starts at page point (80, 60); this also
    // fixes the order of the parts.
    EXPECT_NEAR(islands.at(1).points.at(0).x, 80, 1e-6);
    EXPECT_NEAR(islands.at(1).points.at(0).y, 60, 1e-6);
}

// The first feature found becomes the last identify reference: a copy of
// its layer with that feature's row.
TEST_F(FeatureIndexTest, FirstFoundFeatureBecomesTheIdentifyReference) {
    FeatureIndex& index = loadedIndex();
    // Loading alone sets no reference; only a query that finds something does.
    EXPECT_EQ(index.lastIdentifyRef().layer, nullptr);
    const std::vector<IdentifyResultGroup> groups = region(65, 15, 5, mapframe_);
    // With exactly one group, the reference's single row can be compared with the whole result
    // below.
    ASSERT_EQ(groups.size(), 1u);
    const IdentifyFeatureRef& ref = index.lastIdentifyRef();
    ASSERT_NE(ref.layer, nullptr);
    // A different object from the document's own layer, although it stands for the same table.
    EXPECT_NE(ref.layer.get(), doc_->featureLayer(2));
    EXPECT_EQ(ref.layer->tableName(), "terraces");
    EXPECT_EQ(refFids({ref}), groupFids(groups));
}

// An unbound layer answers for every map frame; one bound to another frame
// answers only for that frame, in both queries.
TEST_F(FeatureIndexTest, MapFrameBinding) {
    // The clone differs from the page's frame only in its name, and the test owns it.
    std::unique_ptr<Mapframe> other(mapframe_->clone());
    other->setName("Inset");
    TableFids everything;
    // Only ogrinfo's answer is wanted here; the groups themselves are ignored.
    region(50, 40, 100, mapframe_, &everything);
    ASSERT_EQ(everything.size(), 3u);

    EXPECT_EQ(groupFids(region(50, 40, 100, other.get())), everything);
    // Binds the layer of the "features" table to the second frame. The page's own frame must then
    // lose exactly that table, while the second frame still gets all of them, because the other
    // layers remain unbound.
    doc_->featureLayer(0)->setMapframe(other.get());
    TableFids onlyTerraces = everything;
    onlyTerraces.erase("features");
    EXPECT_EQ(groupFids(region(50, 40, 100, mapframe_)), onlyTerraces);
    EXPECT_EQ(groupFids(region(50, 40, 100, other.get())), everything);

    // A text query also searches the hidden layer, hence all tables here and not just the visible
    // ones. It is given the name of the frame, where the region query takes the frame itself.
    const TableFids allAbc = ogrGlob("abc", Fixture::tables());
    TableFids withoutFeatures = allAbc;
    withoutFeatures.erase("features");
    EXPECT_EQ(refFids(search("abc", {}, mapframe_->name().c_str())), withoutFeatures);
    EXPECT_EQ(refFids(search("abc", {}, "Inset")), allAbc);
    // The clone is destroyed at the end of this body, before TearDown releases the document, so
    // the layer must not keep pointing to it.
    doc_->featureLayer(0)->setMapframe(nullptr);
}

// Text searches give ogrinfo's GLOB rows, the hidden layer included; a list
// of names keeps only those tables; an empty text finds nothing and loads
// nothing.
TEST_F(FeatureIndexTest, TextQueriesAgreeWithOgrinfo) {
    const std::vector<std::string>& tables = Fixture::tables();
    for (const std::string what : {"abc", "well", "road", "nothing like it"}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(refFids(search(what)), ogrGlob(what, tables));
    }
    // The two lists are in opposite order on purpose: only membership counts. The next check shows
    // that table names are matched with their exact case.
    EXPECT_EQ(refFids(search("abc", {"terraces", "features"})), ogrGlob("abc", {"features", "terraces"}));
    EXPECT_EQ(refFids(search("abc", {"Terraces"})), TableFids());

    // The searches above have loaded the layers. Without a fresh record the check that an empty
    // text loads nothing could not hold.
    vantorel::acrokit::dropFeatureIndex(doc_.get());
    EXPECT_TRUE(search("").empty());
    EXPECT_TRUE(vantorel::acrokit::featureIndexFor(*doc_).layers().empty());
}

// Every attribute is searched, the text bound as typed: a double quote, a
// space, a link and a pattern find sqlite3's GLOB rows of the package, in
// the layer whose title differs from its table name too.
TEST_F(FeatureIndexTest, TextQueriesAgreeWithSqlite) {
    for (const std::string what : {"\"", "Main Street", "http://", "[aA][bB]1", "Lane"}) {
        SCOPED_TRACE(what);
        const TableFids expected = vantorel::testing::sqliteGlobFids(package_, "*" + what + "*", Fixture::tables());
        // Rules out an agreement of two empty results, which would say nothing about the search.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(refFids(search(what)), expected);
    }
    // The brackets act as character classes, not as literal text, and match two rows of this
    // table. at() throws if the table is missing from the result.
    EXPECT_EQ(refFids(search("[aA][bB]1", {"places"})).at("places").size(), 2u);
}

TEST_F(FeatureIndexTest, RecordsLiveUntilDropped) {
    // This reference is valid only until the drop further down. What is needed afterwards, the
    // folder's name, is copied before that.
    FeatureIndex& first = vantorel::acrokit::featureIndexFor(*doc_);
    EXPECT_EQ(&vantorel::acrokit::featureIndexFor(*doc_), &first);
    EXPECT_EQ(first.geoDoc(), doc_.get());
    EXPECT_EQ(first.documentKey(), doc_->hostDocument());
    first.load();
    ASSERT_EQ(first.layers().size(), 4u);
    // The attachments were extracted into the record's folder.
    const String folder = first.tempFolder();
    for (const char* file : {"features.gpkg", "broken.gpkg"})
        EXPECT_TRUE(std::filesystem::exists((folder + file).c_str())) << file;
    // Leaves an identify reference behind, so that its absence in the fresh record below means
    // something.
    region(10.5, 10.5, 1, mapframe_);
    ASSERT_NE(first.lastIdentifyRef().layer, nullptr);

    // Dropping removes the extracted files along with the record. The next request for the same
    // document starts an empty record with another folder.
    vantorel::acrokit::dropFeatureIndex(doc_.get());
    EXPECT_FALSE(std::filesystem::exists((folder + "features.gpkg").c_str()));
    FeatureIndex& fresh = vantorel::acrokit::featureIndexFor(*doc_);
    EXPECT_TRUE(fresh.layers().empty());
    EXPECT_EQ(fresh.lastIdentifyRef().layer, nullptr);
    EXPECT_NE(fresh.tempFolder(), folder);
    // Nothing to drop: no effect.
    vantorel::acrokit::dropFeatureIndex(nullptr);
}

// Layers over a file that is no GeoPackage and over a missing table are
// skipped; a layer without data source ends the query with a warning and
// keeps what was found before it.
TEST_F(FeatureIndexTest, HostileLayersAreSkipped) {
    auto* package = doc_->dataSource(0);
    ASSERT_NE(dynamic_cast<vantorel::geokit::GpkgDataSource*>(package), nullptr);
    vantorel::geokit::GpkgDataSource broken(doc_->attachmentByName("broken.gpkg"), "Broken");
    // Added layers follow the document's own four, so those are all queried before the ones made
    // here. The order is part of the test: the layer without a source must come after the two that
    // are skipped and before the one that must not be reached.
    doc_->addFeatureLayer("features", {}, "Broken", "name", &broken);
    doc_->addFeatureLayer("nosuch", {}, "Missing", "name", package);
    doc_->addFeatureLayer("features", {}, "No source", "name", nullptr);
    doc_->addFeatureLayer("features", {}, "Never reached", "name", package);

    TableFids expectedRegion;
    vantorel::toolkit::LogCapture log;
    // Capturing starts right before the two queries, so the warnings counted at the end come from
    // them.
    log.start();
    const std::vector<IdentifyResultGroup> groups = region(50, 40, 100, mapframe_, &expectedRegion);
    const std::vector<IdentifyFeatureRef> refs = search("abc");
    const std::string logged = log.stop();

    EXPECT_EQ(groupFids(groups), expectedRegion);
    // The sets compared above would hide a feature found twice; the plain count would not.
    EXPECT_EQ(groups.size(), 12u);  // "features" was not queried twice
    EXPECT_EQ(refFids(refs), ogrGlob("abc", Fixture::tables()));
    EXPECT_EQ(refs.size(), 3u);
    const std::string warning =
        "Warning: the GeoPackage feature attribute metadata in this Cartelle document has been corrupted.";
    // One query of each kind ran into the layer without a source, so the warning must appear
    // twice. The second search begins one character further on to avoid finding the first one
    // again.
    const size_t first = logged.find(warning);
    ASSERT_NE(first, std::string::npos) << logged;
    EXPECT_NE(logged.find(warning, first + 1), std::string::npos) << logged;
}

} // namespace
