// The Identify queries over a GeoPackage attached to a GDAL-made map of the
// same area. The package is made by ogr2ogr from GeoJSON in UTM 33N; region
// queries are compared with ogrinfo's ST_Intersects over the same square,
// text queries with ogrinfo's GLOB over the same text.
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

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

// The map: 100 x 80 points at 72 dpi over 1000 x 800 m, so a page point
// (x, y) is the world point (kWest + 10 x, kSouth + 10 y).
constexpr double kWest = 500000, kSouth = 5000000, kMetresPerPoint = 10;

const char* const kCrs = R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}})";

std::string collection(const std::string& features) {
    return std::string("{\"type\": \"FeatureCollection\", ") + kCrs + ", \"features\": [" + features + "]}";
}

std::string feature(const std::string& name, const std::string& kind, const std::string& geometry) {
    return R"({"type": "Feature", "properties": {"name": ")" + name + R"(", "kind": ")" + kind +
           R"("}, "geometry": )" + geometry + "}";
}

std::string square(double west, double south, double size, double z = NAN) {
    std::ostringstream text;
    text.precision(12);
    const double xs[] = {west, west + size, west + size, west, west};
    const double ys[] = {south, south, south + size, south + size, south};
    text << "[[";
    for (int i = 0; i < 5; ++i) {
        text << (i ? "," : "") << "[" << xs[i] << "," << ys[i];
        if (!std::isnan(z))
            text << "," << z;
        text << "]";
    }
    text << "]]";
    return text.str();
}

// The one ring of a square's rings.
std::string ring(const std::string& rings) { return rings.substr(1, rings.size() - 2); }

const std::string kFeatures = collection(
    feature("abc spring", "point", R"({"type": "Point", "coordinates": [500105, 5000105]})") + "," +
    feature("well", "point", R"({"type": "Point", "coordinates": [500500, 5000400]})") + "," +
    feature("road abc", "line", R"({"type": "LineString", "coordinates": [[500000, 5000050], [501000, 5000050]]})") +
    "," +
    feature("field", "area",
            R"({"type": "Polygon", "coordinates": [)" + ring(square(500200, 5000200, 200)) + ", " +
                ring(square(500250, 5000250, 50)) + "]}") +
    "," +
    feature("pair", "point", R"({"type": "MultiPoint", "coordinates": [[500150, 5000700], [500250, 5000700]]})") +
    "," +
    feature("tracks", "line",
            R"({"type": "MultiLineString", "coordinates": [[[500100, 5000500], [500200, 5000500], [500300, 5000550]],
                [[500100, 5000450], [500200, 5000450]]]})") +
    "," +
    feature("islands abc", "area",
            R"({"type": "MultiPolygon", "coordinates": [)" + square(500600, 5000600, 100) + "," +
                square(500800, 5000600, 100) + "]}"));
const std::string kTerraces = collection(
    feature("terrace abc", "area", R"({"type": "Polygon", "coordinates": )" + square(500600, 5000100, 100, 5) + "}"));
// Covers the whole map, so any query that reached it would find it.
const std::string kHidden =
    collection(feature("hidden abc", "area", R"({"type": "Polygon", "coordinates": )" + square(499000, 4999000, 3000) + "}"));

const char* const kVisibleTables[] = {"features", "terraces"};

std::string tool(const std::string& command) {
    const CommandResult run = runCommand(command);
    EXPECT_TRUE(run.ok()) << command << "\n" << run.output;
    return run.output;
}

// The feature ids of an ogrinfo -sql result.
std::set<long long> ogrFids(const std::string& output) {
    std::set<long long> fids;
    std::istringstream lines(output);
    const std::regex header(R"(^OGRFeature\(SELECT\):(-?\d+))");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, header))
            fids.insert(std::stoll(match[1]));
    return fids;
}

using TableFids = std::map<std::string, std::set<long long>>;

// The ids of each table's features that intersect the world square.
TableFids ogrIntersecting(const std::string& package, double x0, double y0, double x1, double y1) {
    std::ostringstream polygon;
    polygon.precision(15);
    polygon << "POLYGON((" << x0 << " " << y0 << "," << x1 << " " << y0 << "," << x1 << " " << y1 << "," << x0 << " "
            << y1 << "," << x0 << " " << y0 << "))";
    TableFids found;
    for (const char* table : kVisibleTables) {
        const std::set<long long> fids =
            ogrFids(tool("ogrinfo -ro -dialect SQLite -sql " +
                         shellQuoted(std::string("SELECT fid FROM ") + table +
                                     " WHERE ST_Intersects(geom, ST_GeomFromText('" + polygon.str() + "'))") +
                         " " + shellQuoted(package)));
        if (!fids.empty())
            found[table] = fids;
    }
    return found;
}

// The field names ogrinfo lists for the table, in column order.
std::vector<std::string> ogrFieldNames(const std::string& package, const std::string& table) {
    std::vector<std::string> names;
    std::istringstream lines(tool("ogrinfo -ro -so " + shellQuoted(package) + " " + shellQuoted(table)));
    const std::regex field(R"(^(\S+): \w+ \()");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Geometry:", 0) != 0 && std::regex_search(line, match, field))
            names.push_back(match[1]);
    return names;
}

std::string fieldValue(const IdentifyResultGroup& group, const std::string& name) {
    for (const auto& field : group.fields)
        if (field.name == name.c_str())
            return field.value.c_str();
    return "<missing>";
}

TableFids groupFids(const std::vector<IdentifyResultGroup>& groups) {
    TableFids found;
    for (const auto& group : groups)
        found[group.layerTable.c_str()].insert(std::stoll(fieldValue(group, "fid")));
    return found;
}

TableFids refFids(const std::vector<IdentifyFeatureRef>& refs) {
    TableFids found;
    for (const auto& ref : refs) {
        EXPECT_NE(ref.layer, nullptr);
        EXPECT_NE(ref.results, nullptr);
        if (!ref.layer || !ref.results)
            continue;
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

// Writes the GeoData: one GeoPackage source and its three layers, "hidden"
// behind an optional-content group that is off.
void writeGeoData(PDDoc doc) {
    const pdfgeo_test::CosBuilder w(pdDocCosDoc(doc));
    const CosObj catalog = cosDocRoot(w.cos());
    const CosObj off = w.dict({{"Type", w.name("OCG")}, {"Name", w.text("Hidden")}});
    cosDictPut(catalog, "OCProperties",
               w.dict({{"OCGs", w.array({off})},
                       {"D", w.dict({{"Order", w.array({off})}, {"OFF", w.array({off})}})}}));
    const CosObj source = w.dict({{"Type", w.name("DataSource")},
                                  {"DSType", w.name("GeoPackage")},
                                  {"Title", w.text("Features")},
                                  {"URL", w.text("features.gpkg")}});
    std::vector<CosObj> layers;
    for (const char* table : {"features", "hidden", "terraces"}) {
        pdfgeo_test::CosEntries entries{{"Type", w.name("FeatureLayer")},
                                        {"Table", w.text(table)},
                                        {"Title", w.text(table)},
                                        {"DisplayField", w.text("name")},
                                        {"DataSource", source}};
        if (std::string(table) == "hidden")
            entries.emplace_back("OCG", off);
        layers.push_back(w.dict(entries));
    }
    cosDictPut(catalog, "PXRW:Info",
               w.dict({{"GeoData", w.dict({{"DataSources", w.array({source})}, {"Layers", w.array(layers)}})}}));
}

class FeatureIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new vantorel::testing::TempFolder("feature-index");
        package_ = folder_->pathOf("features.gpkg");
        const std::pair<const char*, const std::string*> tables[] = {
            {"features", &kFeatures}, {"terraces", &kTerraces}, {"hidden", &kHidden}};
        bool first = true;
        for (const auto& [table, json] : tables) {
            const std::string source = folder_->write(std::string(table) + ".geojson", *json);
            tool(std::string("ogr2ogr -f GPKG ") + (first ? "" : "-update ") + shellQuoted(package_) + " " + shellQuoted(source) + " -nln " +
                 table + " 2>&1");
            first = false;
        }
        const std::string map = folder_->pathOf("map.pdf");
        const CommandResult made = vantorel::testing::makeGeoPdf(
            map, "-outsize 100 80 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5000800 501000 5000000", "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output;

        const std::string described = folder_->pathOf("described.pdf");
        IFileSys& fs = defaultFileSys();
        Path mapPath = pathFromText(fs, map);
        const PDDoc doc = pdDocOpen(mapPath);
        fs.releasePath(mapPath);
        writeGeoData(doc);
        Path describedPath = pathFromText(fs, described);
        pdDocSave(doc, describedPath);
        fs.releasePath(describedPath);
        pdDocClose(doc);

        const std::string notPackage = folder_->write("broken.gpkg", "This is no GeoPackage.\n");
        pdf_ = folder_->pathOf("identify.pdf");
        tool("qpdf --add-attachment " + shellQuoted(package_) + " --key=features.gpkg -- --add-attachment " +
             shellQuoted(notPackage) + " --key=broken.gpkg -- " + shellQuoted(described) + " " + shellQuoted(pdf_) +
             " 2>&1");
    }
    static void TearDownTestSuite() {
        vantorel::acrokit::clearFeatureIndexes();
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        PdflGeoDocOpts opts;
        opts.path = pdf_.c_str();
        doc_ = std::make_unique<PdflGeoDoc>(opts);
        ASSERT_EQ(doc_->errorText(), nullptr);
        ASSERT_EQ(doc_->pageCount(), 1u);
        ASSERT_EQ(doc_->page(0)->mapframeCount(), 1u);
        ASSERT_EQ(doc_->featureLayerCount(), 3u);
        ASSERT_EQ(doc_->attachmentCount(), 2u);
        mapframe_ = &doc_->page(0)->mapframe(0);
    }
    void TearDown() override {
        vantorel::acrokit::dropFeatureIndex(doc_.get());
        doc_.reset();
    }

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
        loadedIndex().queryRegion(groups, x, y, doc_->hostDocument(), mapframe, {3, 7}, {3 + halfSize, 9});
        if (expected) {
            const double cx = kWest + kMetresPerPoint * x, cy = kSouth + kMetresPerPoint * y;
            const double e = kMetresPerPoint * halfSize;
            *expected = ogrIntersecting(package_, cx - e, cy - e, cx + e, cy + e);
        }
        return groups;
    }

    std::vector<IdentifyFeatureRef> search(const std::string& what, const std::vector<String>& names = {},
                                           const std::string& frameName = "") {
        std::vector<IdentifyFeatureRef> refs;
        vantorel::acrokit::featureIndexFor(*doc_).queryLayer(refs, what.c_str(), frameName.c_str(), false, names);
        return refs;
    }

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

    static vantorel::testing::TempFolder* folder_;
    static std::string package_;
    static std::string pdf_;
    std::unique_ptr<PdflGeoDoc> doc_;
    Mapframe* mapframe_ = nullptr;
};

vantorel::testing::TempFolder* FeatureIndexTest::folder_ = nullptr;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " +- " << c.halfSize);
        TableFids expected;
        const std::vector<IdentifyResultGroup> groups = region(c.x, c.y, c.halfSize, mapframe_, &expected);
        EXPECT_EQ(groupFids(groups), expected);
        for (const auto& group : groups)
            EXPECT_EQ(group.ogrLayerName, group.layerTable);
    }
    EXPECT_EQ(groupFids(region(90, 78, 0.5, mapframe_)), TableFids());
}

TEST_F(FeatureIndexTest, GroupsCarryFieldsOutlinesAndAreaFlag) {
    const std::vector<IdentifyResultGroup> all = region(50, 40, 100, mapframe_);
    std::map<std::string, const IdentifyResultGroup*> byName;
    for (const auto& group : all)
        byName[fieldValue(group, "name")] = &group;
    ASSERT_EQ(byName.size(), 8u);

    for (const auto& group : all) {
        SCOPED_TRACE(fieldValue(group, "name"));
        std::vector<std::string> names;
        for (const auto& field : group.fields)
            names.push_back(field.name.c_str());
        std::vector<std::string> expected{"fid", "geom"};
        for (const std::string& field : ogrFieldNames(package_, group.layerTable.c_str()))
            expected.push_back(field);
        EXPECT_EQ(names, expected);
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
    const Expected expected[] = {{"abc spring", false, {{FeatureOutlineEntry::kPoint, 1}}},
                                 {"road abc", false, {{FeatureOutlineEntry::kLine, 2}}},
                                 {"field", true, {{FeatureOutlineEntry::kArea, 5}}},  // no hole
                                 {"pair", false, {{FeatureOutlineEntry::kPoint, 1}, {FeatureOutlineEntry::kPoint, 1}}},
                                 {"tracks", false, {{FeatureOutlineEntry::kLine, 3}, {FeatureOutlineEntry::kLine, 2}}},
                                 {"islands abc", true, {{FeatureOutlineEntry::kArea, 5}, {FeatureOutlineEntry::kArea, 5}}},
                                 {"terrace abc", false, {}}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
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
    EXPECT_NEAR(spring.x, 10.5, 1e-6);
    EXPECT_NEAR(spring.y, 10.5, 1e-6);
    const auto& islands = byName["islands abc"]->outlines;
    EXPECT_NEAR(islands.at(1).points.at(0).x, 80, 1e-6);
    EXPECT_NEAR(islands.at(1).points.at(0).y, 60, 1e-6);
}

// The first feature found becomes the last identify reference: a copy of
// its layer with that feature's row.
TEST_F(FeatureIndexTest, FirstFoundFeatureBecomesTheIdentifyReference) {
    FeatureIndex& index = loadedIndex();
    EXPECT_EQ(index.lastIdentifyRef().layer, nullptr);
    const std::vector<IdentifyResultGroup> groups = region(65, 15, 5, mapframe_);
    ASSERT_EQ(groups.size(), 1u);
    const IdentifyFeatureRef& ref = index.lastIdentifyRef();
    ASSERT_NE(ref.layer, nullptr);
    EXPECT_NE(ref.layer.get(), doc_->featureLayer(2));
    EXPECT_EQ(ref.layer->tableName(), "terraces");
    EXPECT_EQ(refFids({ref}), groupFids(groups));
}

// An unbound layer answers for every map frame; one bound to another frame
// answers only for that frame, in both queries.
TEST_F(FeatureIndexTest, MapFrameBinding) {
    std::unique_ptr<Mapframe> other(mapframe_->clone());
    other->setName("Inset");
    TableFids everything;
    region(50, 40, 100, mapframe_, &everything);
    ASSERT_EQ(everything.size(), 2u);

    EXPECT_EQ(groupFids(region(50, 40, 100, other.get())), everything);
    doc_->featureLayer(0)->setMapframe(other.get());
    TableFids onlyTerraces = everything;
    onlyTerraces.erase("features");
    EXPECT_EQ(groupFids(region(50, 40, 100, mapframe_)), onlyTerraces);
    EXPECT_EQ(groupFids(region(50, 40, 100, other.get())), everything);

    const TableFids allAbc = ogrGlob("abc", {"features", "hidden", "terraces"});
    TableFids withoutFeatures = allAbc;
    withoutFeatures.erase("features");
    EXPECT_EQ(refFids(search("abc", {}, mapframe_->name().c_str())), withoutFeatures);
    EXPECT_EQ(refFids(search("abc", {}, "Inset")), allAbc);
    doc_->featureLayer(0)->setMapframe(nullptr);
}

// Text searches give ogrinfo's GLOB rows, the hidden layer included; a list
// of names keeps only those tables; an empty text finds nothing and loads
// nothing.
TEST_F(FeatureIndexTest, TextQueriesAgreeWithOgrinfo) {
    const std::vector<std::string> tables{"features", "hidden", "terraces"};
    for (const std::string what : {"abc", "well", "road", "nothing like it"}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(refFids(search(what)), ogrGlob(what, tables));
    }
    EXPECT_EQ(refFids(search("abc", {"terraces", "features"})), ogrGlob("abc", {"features", "terraces"}));
    EXPECT_EQ(refFids(search("abc", {"Terraces"})), TableFids());

    vantorel::acrokit::dropFeatureIndex(doc_.get());
    EXPECT_TRUE(search("").empty());
    EXPECT_TRUE(vantorel::acrokit::featureIndexFor(*doc_).layers().empty());
}

TEST_F(FeatureIndexTest, RecordsLiveUntilDropped) {
    FeatureIndex& first = vantorel::acrokit::featureIndexFor(*doc_);
    EXPECT_EQ(&vantorel::acrokit::featureIndexFor(*doc_), &first);
    EXPECT_EQ(first.geoDoc(), doc_.get());
    EXPECT_EQ(first.documentKey(), doc_->hostDocument());
    first.load();
    ASSERT_EQ(first.layers().size(), 3u);
    // The attachments were extracted into the record's folder.
    const String folder = first.tempFolder();
    for (const char* file : {"features.gpkg", "broken.gpkg"})
        EXPECT_TRUE(std::filesystem::exists((folder + file).c_str())) << file;
    region(10.5, 10.5, 1, mapframe_);
    ASSERT_NE(first.lastIdentifyRef().layer, nullptr);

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
    doc_->addFeatureLayer("features", {}, "Broken", "name", &broken);
    doc_->addFeatureLayer("nosuch", {}, "Missing", "name", package);
    doc_->addFeatureLayer("features", {}, "No source", "name", nullptr);
    doc_->addFeatureLayer("features", {}, "Never reached", "name", package);

    TableFids expectedRegion;
    vantorel::toolkit::LogCapture log;
    log.start();
    const std::vector<IdentifyResultGroup> groups = region(50, 40, 100, mapframe_, &expectedRegion);
    const std::vector<IdentifyFeatureRef> refs = search("abc");
    const std::string logged = log.stop();

    EXPECT_EQ(groupFids(groups), expectedRegion);
    EXPECT_EQ(groups.size(), 8u);  // "features" was not queried twice
    EXPECT_EQ(refFids(refs), ogrGlob("abc", {"features", "hidden", "terraces"}));
    EXPECT_EQ(refs.size(), 3u);
    const std::string warning =
        "Warning: the GeoPackage feature attribute metadata in this Cartelle document has been corrupted.";
    const size_t first = logged.find(warning);
    ASSERT_NE(first, std::string::npos) << logged;
    EXPECT_NE(logged.find(warning, first + 1), std::string::npos) << logged;
}

} // namespace
