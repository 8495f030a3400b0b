/*
 * Exercises the GeoPackage data source, the feature layer on top of it and their table and value
 * types against real packages made with GDAL's command line tools. A test wraps a package file in
 * an attachment, the source extracts its own copy of that file and reads the tables, and queries
 * return results whose rows a test can edit and hand back to update(). Because the work happens on
 * the extracted copy, the packages in the shared folder serve one test after another unchanged.
 * What was written is mostly read back with ogrinfo, a separate process that sees committed data
 * and does not depend on the code under test. The tests at the end need no package and check the
 * base classes and lookups alone.
 */
#include "geokit/FeatureLayer.h"
#include "geokit/GeoDocAttachment.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"

#include "toolkit/files/FileOps.h"
#include "toolkit/files/TempDir.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>
#include <ogr_geometry.h>
#include <sqlite3.h>

#include <cpl_conv.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vantorel::geokit;
using vantorel::toolkit::TempDir;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

namespace {

// An attachment whose content is a file on disk.
class FileAttachment : public GeoDocAttachment {
public:
    // The attachment's name and the file behind it are independent: a test can present
    // two-tables.gpkg under the name docs/features.gpkg, or name a file that does not exist.
    FileAttachment(const String& name, const std::string& source) : GeoDocAttachment(name, "features"), source_(source) {}

    // The count goes up before the copy is tried, so failed extractions count as well. copyFile()
    // answers 0 for success, which becomes true here.
    bool extract(const String& path, const String&) override {
        ++extractions;
        return vantorel::toolkit::copyFile(source_.c_str(), path) == 0;
    }
    String dateText() const override { return "2026-12-12T00:00:00"; }
    String storedDescription() const override { return description(); }
    int hostNumber() const override { return 0; }

    // Public so that a test can see whether reopening a source extracted the file again.
    int extractions = 0;

private:
    std::string source_;
};

// The rows are picked for their edge cases: both kinds of quotes in a name, values equal to the
// column names "name" and "region", a null in a number and in a text column, and 3.0 as a real
// without a fraction. The tests count on the features getting the ids 1, 2 and 3 in this order.
const char* const kPlaces = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"name": "Northgate", "region": "North", "population": 1200, "area": 12.5, "note": "plain"},
 "geometry": {"type": "Point", "coordinates": [10.25, 50.5]}},
{"type": "Feature", "properties": {"name": "O'Brien \"Bert\" Hall", "region": "North East", "population": 3, "area": 3.0, "note": null},
 "geometry": {"type": "Point", "coordinates": [-1.5, 2.75]}},
{"type": "Feature", "properties": {"name": "name", "region": "South", "population": null, "area": 0.1, "note": "region"},
 "geometry": {"type": "Point", "coordinates": [0, 0]}}
]})";

// A single line feature. It serves as a second table, and under the name "places" as a package
// that differs in its row count, 1 against 3.
const char* const kRoads = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"label": "A1"}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}}
]})";

// The helpers are static because the suite's setup runs before any test object exists, and they
// all share the one folder.
class GpkgDataSourceTest : public ::testing::Test {
protected:
    // The package every test reads, made by GDAL's own tool from GeoJSON;
    // packages only some tests need are made by them.
    static void SetUpTestSuite() {
        folder_ = new TempDir();
        // File names are appended without a separator here and in fixture(), so the folder's path
        // has to end with one.
        const std::string dir = folder_->path().c_str();
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before ogr2ogr reads it.
        std::ofstream(dir + "places.geojson") << kPlaces;
        std::ofstream(dir + "roads.geojson") << kRoads;
        tool("ogr2ogr -f GPKG " + shellQuoted(dir + "features.gpkg") + " " + shellQuoted(dir + "places.geojson") +
             " -nln places");
    }

    // Returns void because ASSERT_TRUE leaves its function with a plain return. That ends this
    // helper and not its caller. The error stream is merged into the output so that a failure
    // shows the tool's own message.
    static void tool(const std::string& command) {
        const CommandResult run = runCommand(command + " 2>&1");
        ASSERT_TRUE(run.ok()) << command << "\n" << run.output;
    }

    // A copy of the package with one more table.
    static std::string withRoads() {
        const std::string path = fixture("two-tables.gpkg");
        vantorel::toolkit::copyFile(fixture("features.gpkg").c_str(), path.c_str());
        // With -update the tool adds to the existing file instead of creating one, so places stays
        // and roads becomes the second table.
        tool("ogr2ogr -f GPKG -update " + shellQuoted(path) + " " + shellQuoted(fixture("roads.geojson")) + " -nln roads");
        return path;
    }

    // A copy of the package that refuses one value, so that an update can
    // fail halfway.
    static std::string withRefusal() {
        const std::string path = fixture("refusing.gpkg");
        vantorel::toolkit::copyFile(fixture("features.gpkg").c_str(), path.c_str());
        // RAISE(ABORT) undoes the refused statement but leaves the transaction open with its
        // earlier changes. Undoing those is therefore up to the source, which is what the test
        // wants to see.
        tool("ogrinfo -q " + shellQuoted(path) + " -sql " +
             shellQuoted("CREATE TRIGGER refuse BEFORE UPDATE ON places "
                         "WHEN NEW.name = 'forbidden' BEGIN SELECT RAISE(ABORT, 'forbidden'); END"));
        return path;
    }

    // Another package whose table has the same name but other rows.
    static std::string otherPackage() {
        const std::string path = fixture("other.gpkg");
        // Renaming the layer to places gives both packages the same table name, so the rows alone
        // tell which file a query reached.
        tool("ogr2ogr -f GPKG " + shellQuoted(path) + " " + shellQuoted(fixture("roads.geojson")) + " -nln places");
        return path;
    }

    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // Builds the path without looking at the disk, so it also serves for files about to be made
    // and for one that is meant to be missing.
    static std::string fixture(const char* name) { return std::string(folder_->path().c_str()) + name; }

    // A source over a fresh copy of the package, with its tables read.
    std::unique_ptr<GpkgDataSource> openSource(FileAttachment& attachment) {
        // The source keeps the pointer to the attachment, so the attachment must outlive it. Tests
        // declare the attachment first, which makes it the last to be destroyed.
        auto source = std::make_unique<GpkgDataSource>(&attachment, "Features");
        source->readTables();
        return source;
    }

    // Returns a description of the test's own, whose list of columns can be cut short without
    // touching the source's list.
    static DsTable places(const DataSource& source) {
        DsTable table;
        EXPECT_TRUE(source.tableDescription("places", table));
        return table;
    }

    // The rows of the SQL as ogrinfo prints them, field lines only.
    static std::string ogrinfoRows(const String& path, const std::string& sql) {
        const CommandResult run =
            runCommand("ogrinfo -ro -q -sql " + shellQuoted(sql) + " " + shellQuoted(path.c_str()) + " 2>&1");
        EXPECT_TRUE(run.ok()) << run.output;
        const std::string& out = run.output;
        std::string fields;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            // A last line without a newline ends at the end of the output; start then moves past
            // the size and the loop stops.
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            // Field lines are indented by two spaces, while the heading of each feature starts at
            // the margin. "  name (String) = Northgate" is kept without its indent and the heading
            // is dropped.
            if (line.rfind("  ", 0) == 0)
                fields += line.substr(2) + "\n";
            start = end + 1;
        }
        return fields;
    }

    // Gives one text per row even when the column is missing: the expectation fails and each row
    // yields an empty text, so the caller's comparison still runs. A null shows as "<Null>", just
    // like a text of that spelling, so tests that care ask isNull() as well.
    static std::vector<std::string> column(const DsQueryResults& results, const char* name) {
        std::vector<std::string> values;
        int index = -1;
        // Rows hold their cells by position, so the name is first turned into an index. The loop
        // does not stop at a match, so the last of several equal names would win.
        for (size_t i = 0; i < results.columns.size(); ++i) {
            if (results.columns[i]->name == name)
                index = int(i);
        }
        EXPECT_GE(index, 0) << name;
        for (const DsRow& row : results.rows)
            values.push_back(index >= 0 ? row[size_t(index)].displayText().c_str() : "");
        return values;
    }

    // Owned by the suite: made in SetUpTestSuite(), deleted in TearDownTestSuite() and null
    // outside of that time.
    static TempDir* folder_;
};

TempDir* GpkgDataSourceTest::folder_ = nullptr;

using Texts = std::vector<std::string>;

} // namespace

TEST_F(GpkgDataSourceTest, ListsTablesAndColumns) {
    // The content comes from two-tables.gpkg, yet the extracted path must end with /features.gpkg:
    // the file name is taken from the attachment's name, without its docs folder.
    FileAttachment attachment("docs/features.gpkg", withRoads());
    auto source = openSource(attachment);
    ASSERT_TRUE(source->isOpen()) << source->errorText().c_str();
    EXPECT_EQ(source->type(), "GeoPackage");
    EXPECT_EQ(source->name(), "Features");
    EXPECT_EQ(source->file(), &attachment);
    EXPECT_TRUE(source->path().endsWith("/features.gpkg"));

    ASSERT_EQ(source->tables().size(), 2u);
    const DsTable& roads = source->tables()[1];
    EXPECT_EQ(roads.name, "roads");
    EXPECT_EQ(roads.column("geom")->geometryKind, 3);
    EXPECT_EQ(roads.column("geom")->typeCode, 10);

    const DsTable table = places(*source);
    EXPECT_EQ(table.title, "Unknown");
    struct Expected {
        const char* name;
        const char* declared;
        int typeCode;
        int primaryKey;
        int geometryKind;
        bool isGeometry;
    };
    // MEDIUMINT gets 16, the code typeCodeOf() gives to type names it does not know. Plain columns
    // carry the geometry kind 0 here, although geometryKindOf() answers 8 for a plain type name,
    // so the two values are not interchangeable.
    const Expected expected[] = {
        {"fid", "INTEGER", 2, 1, 0, false}, {"geom", "POINT", 8, 0, 1, true},
        {"name", "TEXT", 1, 0, 0, false},   {"region", "TEXT", 1, 0, 0, false},
        {"population", "MEDIUMINT", 16, 0, 0, false}, {"area", "REAL", 3, 0, 0, false},
        {"note", "TEXT", 1, 0, 0, false},
    };
    // The loop indexes expected[] by the table's columns, so a different count has to stop the
    // test first.
    ASSERT_EQ(table.columns.size(), 7u);
    for (size_t i = 0; i < table.columns.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const DsColumn& c = *table.columns[i];
        EXPECT_EQ(c.index, int(i));
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.declaredType, expected[i].declared);
        EXPECT_EQ(c.typeCode, expected[i].typeCode);
        EXPECT_EQ(c.primaryKey, expected[i].primaryKey);
        EXPECT_EQ(c.geometryKind, expected[i].geometryKind);
        EXPECT_EQ(c.isGeometry, expected[i].isGeometry);
        EXPECT_EQ(c.tableName, "places");
    }
    // Key and geometry columns are given as positions in the column list: 0 is fid and 1 is geom.
    EXPECT_EQ(table.keyColumns, std::vector<int>{0});
    EXPECT_EQ(table.geometryColumn, 1);

    DsTable missing;
    // Table names are matched with their case, so "Places" does not find "places".
    EXPECT_FALSE(source->tableDescription("Places", missing));
    EXPECT_EQ(missing.name, "UNKNOWN");
}

TEST_F(GpkgDataSourceTest, SearchesByTextAndFeatureId) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    const DsTable table = places(*source);
    struct Case {
        const char* text;
        int mode;
        Texts names;
    };
    // A row is found when one of its columns matches. "North" as a whole finds Northgate through
    // its region, and as a start it also finds the second row through "North East". "out" is found
    // inside "South", and "12.5" matches the real number by its text. As a feature id, "2 OR 1=1"
    // finds neither row 2 nor all rows, so it is taken as one value and not as SQL.
    const Case cases[] = {
        {"North", kMatchWhole, {"Northgate"}},
        {"North", kMatchStart, {"Northgate", "O'Brien \"Bert\" Hall"}},
        {"East", kMatchEnd, {"O'Brien \"Bert\" Hall"}},
        {"out", kMatchAnyPart, {"name"}},
        {"O'Brien \"Bert\" Hall", kMatchWhole, {"O'Brien \"Bert\" Hall"}},
        // A value equal to a column name matches that value only.
        {"name", kMatchWhole, {"name"}},
        {"region", kMatchWhole, {"name"}},
        // The text is a pattern part.
        {"N?rth*", kMatchWhole, {"Northgate", "O'Brien \"Bert\" Hall"}},
        {"12.5", kMatchWhole, {"Northgate"}},
        {"nothing", kMatchAnyPart, {}},
        {"2", kMatchFeatureId, {"O'Brien \"Bert\" Hall"}},
        {"2 OR 1=1", kMatchFeatureId, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        const DsQueryResultsRef results = source->query(table, c.text, 0, c.mode);
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->error.isEmpty()) << results->error.c_str();
        EXPECT_TRUE(results->geometries.empty());
        // column() fails the test if the name is not there, so it is called where rows are
        // expected, and the row count covers the empty cases.
        if (!c.names.empty()) {
            EXPECT_EQ(column(*results, "name"), c.names);
        }
        EXPECT_EQ(results->rows.size(), c.names.size());
    }
}

TEST_F(GpkgDataSourceTest, ValuesKeepTheirTypes) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    // The pattern * fits whatever text a column holds, so all three rows come back in the order of
    // their ids.
    const DsQueryResultsRef results = source->query(places(*source), "*", 0, kMatchWhole);
    ASSERT_EQ(results->rows.size(), 3u);
    EXPECT_EQ(results->table.name, "places");
    // Compares pointers: the results and their table share the column objects rather than holding
    // equal ones.
    EXPECT_EQ(results->columns[2], results->table.columns[2]);
    EXPECT_EQ(column(*results, "area"), (Texts{"12.5", "3", "0.1"}));
    EXPECT_EQ(column(*results, "population"), (Texts{"1200", "3", "<Null>"}));
    EXPECT_EQ(column(*results, "note"), (Texts{"plain", "<Null>", "region"}));
    // Cells follow the table's column order: 1 is geom, 4 population, 5 area and 6 note.
    const DsRow& second = results->rows[1];
    EXPECT_TRUE(second[6].isNull());
    // The area 3.0 displays as "3" but must remain a real, or writing the row back would change
    // its type.
    EXPECT_EQ(second[5].type(), DsValue::kReal);
    EXPECT_EQ(second[4].type(), DsValue::kInteger);
    EXPECT_EQ(results->rows[2][5].asReal(), 0.1);
    // The geometry cell is there as a blob even when no geometries were asked for; the decoded
    // ones go to the separate geometries list.
    EXPECT_EQ(second[1].type(), DsValue::kBlob);
}

TEST_F(GpkgDataSourceTest, GeometriesComeAsWkb) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    // The display field is written "NAME" while the column is "name". Without an exact match the
    // lookup ignores case and settles on index 2.
    FeatureLayer layer("places", FeatureLayerRecord{1, 7}, "Places", "NAME", source.get());
    layer.table().selectDisplayColumn(layer.displayField());
    EXPECT_EQ(layer.table().displayColumn, 2);
    const DsQueryResultsRef results = layer.search("North*", kWithGeometries, kMatchWhole);
    ASSERT_TRUE(results);
    // Geometries run parallel to the rows, one entry for each of the two that "North*" finds.
    ASSERT_EQ(results->geometries.size(), 2u);
    const char* const expected[] = {"POINT (10.25 50.5)", "POINT (-1.5 2.75)"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(results->geometries[i]);
        // A GeoPackage blob has a header of its own in front of the WKB, while this function
        // expects bare WKB, so the source must have removed that header.
        auto geometry = FeatureLayer::geometryFromWkb(results->geometries[i]->data(), results->geometries[i]->size());
        ASSERT_TRUE(geometry);
        char* wkt = nullptr;
        geometry->exportToWkt(&wkt);
        EXPECT_STREQ(wkt, expected[i]);
        // exportToWkt() allocates the text with GDAL's allocator and leaves it to the caller, so
        // CPLFree() has to release it.
        CPLFree(wkt);
    }
    // Two bytes are too short for a WKB header, and the answer is null rather than an empty
    // geometry.
    EXPECT_FALSE(FeatureLayer::geometryFromWkb(reinterpret_cast<const unsigned char*>("xx"), 2));
}

TEST_F(GpkgDataSourceTest, UpdateWritesTypedValuesInOneTransaction) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    const DsTable table = places(*source);
    DsQueryResultsRef results = source->query(table, "2", 0, kMatchFeatureId);
    ASSERT_EQ(results->rows.size(), 1u);
    DsRow& row = results->rows[0];
    row[2].setText("It's \"quoted\"");
    row[3].setText("area");       // a column's name, as a value
    // The sum is 0.30000000000000004, which needs 17 digits, so a value passed on as a shorter
    // text would not compare equal below. The column is an integer one, but SQLite keeps a real
    // that has no exact integer form.
    row[4] = DsValue::real(0.1 + 0.2);
    row[5].setNull();
    // This is the text that nulls are displayed with. Entered as a text it must be stored as one,
    // while the cell before it becomes a true NULL.
    row[6].setText("<Null>");
    EXPECT_TRUE(source->update(*results)) << source->errorText().c_str();
    EXPECT_TRUE(source->errorText().isEmpty());

    EXPECT_EQ(ogrinfoRows(source->path(),
                          "SELECT name, region, area IS NULL AS no_area, note, typeof(population) AS t, "
                          "population = 0.30000000000000004 AS exact FROM places WHERE fid = 2"),
              "name (String) = It's \"quoted\"\n"
              "region (String) = area\n"
              "no_area (Integer) = 1\n"
              "note (String) = <Null>\n"
              "t (String) = real\n"
              "exact (Integer) = 1\n");
    // The other rows and the geometry are untouched.
    EXPECT_EQ(ogrinfoRows(source->path(), "SELECT name, region, ST_AsText(geom) AS g FROM places WHERE fid != 2"),
              "name (String) = Northgate\nregion (String) = North\ng (String) = POINT(10.25 50.5)\n"
              "name (String) = name\nregion (String) = South\ng (String) = POINT(0 0)\n");
    // The update reads back through the source as well.
    results = source->query(table, "2", 0, kMatchFeatureId);
    EXPECT_EQ(column(*results, "note"), Texts{"<Null>"});
    // Both cells display as "<Null>", so isNull() is what tells the stored text from the real
    // null.
    EXPECT_FALSE(results->rows[0][6].isNull());
    EXPECT_TRUE(results->rows[0][5].isNull());
}

TEST_F(GpkgDataSourceTest, FailedUpdatesChangeNothing) {
    FileAttachment attachment("features.gpkg", withRefusal());
    auto source = openSource(attachment);
    const DsTable table = places(*source);
    const std::string before = ogrinfoRows(source->path(), "SELECT fid, name, region FROM places");

    // The second row is refused: the first row's change is rolled back.
    DsQueryResultsRef results = source->query(table, "*", 0, kMatchWhole);
    ASSERT_EQ(results->rows.size(), 3u);
    results->rows[0][2].setText("changed");
    results->rows[1][2].setText("forbidden");
    EXPECT_FALSE(source->update(*results));
    // The message describes the kind of failure and not the trigger's own text, 'forbidden'.
    EXPECT_EQ(source->errorText(), "Abort due to constraint violation. ");
    EXPECT_EQ(ogrinfoRows(source->path(), "SELECT fid, name, region FROM places"), before);

    // Results without the key column.
    DsTable withoutKey = table;
    results = source->query(withoutKey, "North", 0, kMatchWhole);
    // The first column and the first cell of each row go together, or the cells would no longer
    // line up with their columns. Everything moves down by one, so name is now at index 1 instead
    // of 2. Without fid, update() cannot tell which row to write.
    results->columns.erase(results->columns.begin());
    for (DsRow& row : results->rows) {
        row.erase(row.begin());
        row[1].setText("changed");
    }
    EXPECT_FALSE(source->update(*results));
    EXPECT_EQ(source->errorText(), "Update missing primary key(s). ");
    EXPECT_EQ(ogrinfoRows(source->path(), "SELECT fid, name, region FROM places"), before);

    // A table the package does not have.
    results = source->query(table, "1", 0, kMatchFeatureId);
    // The results carry the name of the table they are written to, so changing it there redirects
    // the update.
    results->table.name = "absent";
    EXPECT_FALSE(source->update(*results));
    EXPECT_EQ(source->errorText(), "SQL error or missing database. ");

    // A closed source.
    source->close();
    EXPECT_FALSE(source->update(*results));
    EXPECT_EQ(source->errorText(), "Library used incorrectly. ");
    // A closed source still hands out a results object, with the error inside, so callers must
    // look at error and not just test the pointer.
    EXPECT_EQ(source->query(table, "1", 0, kMatchFeatureId)->error, "Library used incorrectly. ");
}

TEST_F(GpkgDataSourceTest, UnchangedRowsGoBackExactly) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    // quote() shows NULL as NULL, texts in quotes and numbers by their type.
    const std::string everyValue = "SELECT fid, quote(name) AS n, quote(region) AS r, quote(population) AS p, "
                                   "quote(area) AS a, quote(note) AS o, hex(geom) AS g FROM places";
    const std::string before = ogrinfoRows(source->path(), everyValue);
    // Makes sure that nulls are visible in the snapshot; otherwise the comparison at the end could
    // miss a NULL that came back as something else.
    ASSERT_NE(before.find("p (String) = NULL"), std::string::npos) << before;
    const DsQueryResultsRef results = source->query(places(*source), "*", 0, kMatchWhole);
    ASSERT_EQ(results->rows.size(), 3u);
    // Nothing was edited, so a difference afterwards would come from reading and writing alone,
    // such as 3.0 turning into an integer or a null into the text "<Null>".
    ASSERT_TRUE(source->update(*results)) << source->errorText().c_str();
    EXPECT_EQ(ogrinfoRows(source->path(), everyValue), before);
}

TEST_F(GpkgDataSourceTest, UpdateReportsACommitThatFails) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    const std::string before = ogrinfoRows(source->path(), "SELECT fid, name FROM places");

    // Another connection in the middle of reading keeps the file from being
    // committed to.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(source->path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM places", -1, &reading, nullptr), SQLITE_OK);
    // One step leaves the statement in the middle of its three rows, and the connection holds a
    // shared lock for as long. Another connection can still read and prepare changes, but
    // committing them needs the file to itself.
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);

    DsQueryResultsRef results = source->query(places(*source), "1", 0, kMatchFeatureId);
    ASSERT_EQ(results->rows.size(), 1u);
    results->rows[0][2].setText("changed");
    EXPECT_FALSE(source->update(*results));
    EXPECT_EQ(source->errorText(), "The database file is locked. ");

    // The statement goes first, since sqlite3_close() refuses a connection that still has one.
    // This releases the lock that the second update would run into.
    sqlite3_finalize(reading);
    sqlite3_close(reader);
    EXPECT_EQ(ogrinfoRows(source->path(), "SELECT fid, name FROM places"), before);
    // The failed transaction was rolled back, so the next update commits.
    EXPECT_TRUE(source->update(*results)) << source->errorText().c_str();
    // The same results object was handed in twice: it keeps the edited value after a failed
    // update, so a retry needs no new query.
    EXPECT_EQ(column(*source->query(places(*source), "1", 0, kMatchFeatureId), "name"), Texts{"changed"});
}

TEST_F(GpkgDataSourceTest, StatementsThatCannotRunGiveAnError) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    DsTable oneColumn = places(*source);
    // With fid as the sole column left, the statement for a text search does not run. The failure
    // arrives in error, with no rows, and not as a null result.
    oneColumn.columns.resize(1);
    DsQueryResultsRef results = source->query(oneColumn, "x", 0, kMatchAnyPart);
    EXPECT_EQ(results->error, "SQL error or missing database. ");
    EXPECT_TRUE(results->rows.empty());

    DsTable absent;
    // The quotes inside the name must not break out of the SQL; the outcome is the same error as
    // for other unknown tables.
    absent.name = "no \"such\" table";
    EXPECT_EQ(source->query(absent, "1", 0, kMatchFeatureId)->error, "SQL error or missing database. ");
}

TEST_F(GpkgDataSourceTest, EachSourceQueriesItsOwnCopy) {
    // Two documents, each with a "features.gpkg" of its own.
    FileAttachment first("features.gpkg", fixture("features.gpkg"));
    FileAttachment second("features.gpkg", otherPackage());
    auto a = openSource(first);
    auto b = openSource(second);
    EXPECT_NE(a->path(), b->path());
    // Still the same source by name and file name.
    EXPECT_TRUE(a->isSameSource(*b));
    // Three rows against one shows that neither extraction overwrote the other, although table and
    // file names are equal.
    EXPECT_EQ(a->query(places(*a), "*", 0, kMatchWhole)->rows.size(), 3u);
    EXPECT_EQ(b->query(places(*b), "*", 0, kMatchWhole)->rows.size(), 1u);

    // Reopening uses the extracted copy, with its changes.
    EXPECT_EQ(first.extractions, 1);
    DsQueryResultsRef results = a->query(places(*a), "1", 0, kMatchFeatureId);
    results->rows[0][2].setText("kept");
    ASSERT_TRUE(a->update(*results));
    a->close();
    // open() alone is enough after close(): the table description is available again without
    // another readTables().
    a->open();
    EXPECT_EQ(first.extractions, 1);
    EXPECT_EQ(column(*a->query(places(*a), "1", 0, kMatchFeatureId), "name"), Texts{"kept"});
}

TEST_F(GpkgDataSourceTest, TheLastSourceRenewsTheExtractionFolder) {
    // The folder belongs to the class and not to one source, so this test relies on no other
    // source being alive.
    const String before = GpkgDataSource::extractionFolder();
    String extracted;
    {
        FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
        GpkgDataSource one(&attachment, "one");
        GpkgDataSource two(&attachment, "two");
        // The path is valid while a source exists. Once both are destroyed at the end of the
        // block, the folder and the files in it are gone.
        extracted = one.path();
        EXPECT_TRUE(extracted.startsWith(before));
        struct stat st;
        EXPECT_EQ(stat(extracted.c_str(), &st), 0);
    }
    const String after = GpkgDataSource::extractionFolder();
    EXPECT_NE(after, before);
    struct stat st;
    EXPECT_NE(stat(before.c_str(), &st), 0);
    EXPECT_NE(stat(extracted.c_str(), &st), 0);
    // The new folder is already there although no source has asked for it yet.
    ASSERT_EQ(stat(after.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(GpkgDataSourceTest, UnopenableSourcesReportWhy) {
    FileAttachment broken("missing.gpkg", fixture("no-such-file.gpkg"));
    // The copy fails because the file does not exist. The constructor still completes, and the
    // failure shows in isOpen() and errorText().
    GpkgDataSource source(&broken, "broken");
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(source.errorText(), "Unable to open the database file. ");
    source.readTables();
    EXPECT_TRUE(source.tables().empty());

    // A null attachment is accepted: the source keeps its name, has no path and stays closed, but
    // can still make empty results, unlike the base class.
    GpkgDataSource without(nullptr, "none");
    EXPECT_FALSE(without.isOpen());
    EXPECT_TRUE(without.path().isEmpty());
    EXPECT_EQ(without.name(), "none");
    EXPECT_TRUE(without.newResults());
}

TEST(DataSourceTest, BaseAndFeatureLayerWithoutSource) {
    DataSource base("dir/a.gpkg", "GeoPackage", "A");
    EXPECT_FALSE(base.query(DsTable(), "x", 0, 1));
    EXPECT_FALSE(base.newResults());
    EXPECT_FALSE(base.update(DsQueryResults()));
    // The folder, the extension and the type are ignored: dir/a.gpkg and other/a.sqlite agree in
    // "a" and in the name "A". Changing either of those two makes the sources different.
    EXPECT_TRUE(base.isSameSource(DataSource("other/a.sqlite", "x", "A")));
    EXPECT_FALSE(base.isSameSource(DataSource("other/b.gpkg", "x", "A")));
    EXPECT_FALSE(base.isSameSource(DataSource("dir/a.gpkg", "x", "B")));

    const FeatureLayer empty;
    EXPECT_FALSE(empty.search("x", 0, 1));
    EXPECT_EQ(empty.dataSource(), nullptr);
    EXPECT_EQ(empty.table().name, "UNKNOWN");
    // The base source has no tables and returns null for queries, so the layer keeps an UNKNOWN
    // table and passes the null on.
    FeatureLayer layer("absent", FeatureLayerRecord{3, 9}, "T", "f", &base);
    EXPECT_EQ(layer.table().name, "UNKNOWN");
    EXPECT_EQ(layer.record().second, 9u);
    EXPECT_FALSE(layer.search("x", 0, 1));
}

// A layer loaded from a document gets its source and frame after it is
// made; the description follows the source only when the table is set again,
// and copies keep the frame.
TEST_F(GpkgDataSourceTest, LayerBoundAfterConstruction) {
    FileAttachment attachment("features.gpkg", fixture("features.gpkg"));
    auto source = openSource(attachment);
    FeatureLayer layer("places", FeatureLayerRecord{}, "Places", "name", nullptr);
    EXPECT_EQ(layer.mapframe(), nullptr);
    layer.setDataSource(source.get());
    EXPECT_EQ(layer.dataSource(), source.get());
    EXPECT_TRUE(layer.table().columns.empty());
    // Setting the same name again is what looks the table up in the source, so the source has to
    // be set before this call.
    layer.setTableName(layer.tableName());
    EXPECT_EQ(layer.table().name, "places");
    EXPECT_FALSE(layer.table().columns.empty());

    Mapframe frame(nullptr);
    layer.setMapframe(&frame);
    const FeatureLayer copy(layer);
    EXPECT_EQ(copy.mapframe(), &frame);
    // The layer refers to the frame without owning it. The frame is declared after the layer and
    // so is destroyed before it, which is why the pointer is cleared here.
    layer.setMapframe(nullptr);
    layer.setDataSource(nullptr);
    EXPECT_EQ(layer.mapframe(), nullptr);
    EXPECT_EQ(layer.dataSource(), nullptr);
}

TEST(DataSourceTest, TableColumnLookup) {
    DsTable table;
    EXPECT_EQ(table.kind, 3);
    // "Name" and "name" differ in case alone, which separates the exact lookup from the one that
    // ignores case.
    for (const char* name : {"fid", "Name", "name", "area"}) {
        auto column = std::make_shared<DsColumn>();
        column->name = name;
        column->index = int(table.columns.size());
        table.columns.push_back(column);
    }
    EXPECT_EQ(table.column("name")->index, 2);
    EXPECT_EQ(table.column("NAME"), nullptr);
    // column() wants the exact spelling, while this call falls back to ignoring case. Both index 1
    // and index 2 fit "NAME", and the later one wins.
    table.selectDisplayColumn("NAME");
    EXPECT_EQ(table.displayColumn, 2);
    table.selectDisplayColumn("AREA");
    EXPECT_EQ(table.displayColumn, 3);
    // An unknown name resets the choice to the first column instead of keeping the 3 set just
    // before.
    table.selectDisplayColumn("absent");
    EXPECT_EQ(table.displayColumn, 0);
    table.keyColumns = {0};
    const DsTable copy = table;
    // Copying a table copies pointers to the columns, so a change made to a column through one
    // table shows in the other.
    EXPECT_EQ(copy.columns[1], table.columns[1]);
    table.clearKeyIndices();
    EXPECT_TRUE(table.keyColumns.empty());

    struct Code {
        const char* text;
        int type;
        int kind;
    };
    // For the seven geometry types the type code is the kind plus 7, as in POINT with 1 and 8.
    // Other names get the kind 8. The comparison respects case, so "text" counts as unknown and
    // gets 16, and so does the general GEOMETRY.
    const Code codes[] = {{"TEXT", 1, 8},        {"INTEGER", 2, 8},        {"REAL", 3, 8},
                          {"POINT", 8, 1},       {"MULTIPOINT", 9, 2},     {"LINESTRING", 10, 3},
                          {"MULTILINESTRING", 11, 4}, {"POLYGON", 12, 5}, {"MULTIPOLYGON", 13, 6},
                          {"GEOMETRYCOLLECTION", 14, 7}, {"text", 16, 8}, {"GEOMETRY", 16, 8}};
    for (const Code& c : codes) {
        EXPECT_EQ(DsColumn::typeCodeOf(c.text), c.type) << c.text;
        EXPECT_EQ(DsColumn::geometryKindOf(c.text), c.kind) << c.text;
    }
}

TEST(DataSourceTest, ValueTexts) {
    struct Case {
        DsValue value;
        const char* text;
    };
    // Reals are written without a needless ".0" and without an exponent, even for tiny values. The
    // long integer is one beyond 2 to the power of 53 in size, so a detour through a double would
    // turn its last digit into 2.
    const Case cases[] = {
        {DsValue::real(12.5), "12.5"},        {DsValue::real(3.0), "3"},
        {DsValue::real(-0.000000000001), "-0.000000000001"}, {DsValue::real(100), "100"},
        {DsValue::integer(-9007199254740993LL), "-9007199254740993"},
        {DsValue(), "<Null>"},                {DsValue::text("<Null>"), "<Null>"},
        {DsValue::blob("ab", 2), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.value.displayText().c_str(), c.text);
    // The indices 5 and 6 point at the null and at the text that looks like it, so new cases
    // belong after them.
    EXPECT_TRUE(cases[5].value.isNull());
    EXPECT_FALSE(cases[6].value.isNull());
}
