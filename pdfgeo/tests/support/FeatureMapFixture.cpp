/*
 * Builds a PDF map with attached feature data, lists where each feature lies on the page, and
 * searches the same data through sqlite3. The constructor writes one GeoJSON file per table, loads
 * them into a GeoPackage with ogr2ogr, makes a map, adds the layer dictionaries and last attaches
 * the package with qpdf. kFeatureMapTables drives both the package's tables and the PDF's layers.
 * The positions in features() restate the coordinates in the JSON builders, so the two must change
 * together.
 */
#include "pdfgeo/tests/support/FeatureMapFixture.h"

#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vantorel::testing {

namespace {

using Properties = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Escapes just the double quote and the backslash, so the name Mill "Old Wheel" gets a backslash
// before each inner quote. A line break or other control character would pass unchanged and make
// the JSON invalid.
std::string featureMapJsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The crs member tells GDAL that the coordinates are metres in UTM 33N; without it GeoJSON is read
// as longitude and latitude in degrees.
std::string collection(const std::string& features) {
    return R"({"type": "FeatureCollection", )"
           R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}}, "features": [)" +
           features + "]}";
}

// A property without a value becomes an unquoted null: the column stays, but no GLOB pattern
// matches it.
std::string feature(const Properties& properties, const std::string& geometry) {
    std::string text = R"({"type": "Feature", "properties": {)";
    for (size_t i = 0; i < properties.size(); ++i) {
        const auto& [key, value] = properties[i];
        text += (i ? ", " : "") + featureMapJsonText(key) + ": " + (value ? featureMapJsonText(*value) : "null");
    }
    return text + R"(}, "geometry": )" + geometry + "}";
}

std::string feature(const std::string& name, const std::string& kind, const std::string& geometry) {
    return feature({{"name", name}, {"kind", kind}}, geometry);
}

// Returns a polygon's whole coordinates array: one ring that runs counter-clockwise from the
// south-west corner and repeats it as the fifth position, since GeoJSON rings must be closed. A
// NAN z leaves the positions two-dimensional.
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

std::string point(double east, double north) {
    std::ostringstream text;
    // The default of six significant digits would round the northing 5000105 to a multiple of ten
    // metres; twelve keep it whole.
    text.precision(12);
    text << R"({"type": "Point", "coordinates": [)" << east << ", " << north << "]}";
    return text.str();
}

// Page positions are (world - origin) / 10, so the spring at (500105, 5000105) lies at (10.5,
// 10.5). The field's outer ring spans 20 to 40 both ways and its second ring, the hole, 25 to 30.
std::string featuresJson() {
    return collection(
        feature("abc spring", "point", point(500105, 5000105)) + "," + feature("well", "point", point(500500, 5000400)) +
        "," +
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
}

std::string terracesJson() {
    return collection(
        feature("terrace abc", "area", R"({"type": "Polygon", "coordinates": )" + square(500600, 5000100, 100, 5) + "}"));
}

// Covers the whole map, so any query that reached it would find it.
std::string hiddenJson() {
    // The square starts 1000 m west and south of the map's corner and is 3000 m wide, so it spans
    // -100 to 200 both ways around a page of 100 x 80 points.
    return collection(
        feature("hidden abc", "area", R"({"type": "Polygon", "coordinates": )" + square(499000, 4999000, 3000) + "}"));
}

std::string placesJson() {
    const std::optional<std::string> none;
    return collection(
        feature({{"name", "Mill \"Old Wheel\""}, {"kind", "mill"}, {"street", "Main Street"},
                 {"link", "http://example.org/mill"}},
                point(500350, 5000150)) +
        "," +
        feature({{"name", "Town hall"}, {"kind", "hall"}, {"street", "Main Street"},
                 {"link", "http://example.org/town-hall"}},
                point(500150, 5000300)) +
        "," +
        feature({{"name", "Gate AB1"}, {"kind", "gate"}, {"street", "Harbour Lane"}, {"link", none}},
                point(500450, 5000750)) +
        "," +
        feature({{"name", "gate ab12"}, {"kind", "gate"}, {"street", "Side Lane"}, {"link", none}},
                point(500900, 5000300)));
}

struct FeatureMapTable {
    const char* name;
    const char* title;
    std::string (*json)();
};

// This order is that of the ogr2ogr runs and of the Layers array. tables(), visibleTables() and
// features() repeat the names by hand, so a new, renamed or moved table needs a change there as
// well.
const FeatureMapTable kFeatureMapTables[] = {{"features", "features", featuresJson},
                                             {"hidden", "hidden", hiddenJson},
                                             {"terraces", "terraces", terracesJson},
                                             {"places", "Points of interest", placesJson}};

std::string runTool(const std::string& command) {
    // Merging the error stream into the output puts the tool's own message into the exception.
    const CommandResult run = runCommand(command + " 2>&1");
    if (!run.ok())
        throw std::runtime_error("feature map: '" + command + "' failed (status " + std::to_string(run.status) +
                                 "): " + run.output);
    return run.output;
}

// Writes the GeoData: one GeoPackage source and a layer per table,
// "hidden" behind an optional-content group that is off.
void writeGeoData(host::PDDoc doc) {
    using host::CosObj;
    const pdfgeo_test::CosBuilder w(host::pdDocCosDoc(doc));
    const CosObj catalog = host::cosDocRoot(w.cos());
    // The same group goes into the catalog's OCGs, Order and OFF arrays and into the hidden
    // table's layer, which ties that layer to the off state.
    const CosObj off = w.dict({{"Type", w.name("OCG")}, {"Name", w.text("Hidden")}});
    host::cosDictPut(catalog, "OCProperties",
                     w.dict({{"OCGs", w.array({off})},
                             {"D", w.dict({{"Order", w.array({off})}, {"OFF", w.array({off})}})}}));
    // The URL equals the key under which the constructor attaches the package; change both
    // together.
    const CosObj source = w.dict({{"Type", w.name("DataSource")},
                                  {"DSType", w.name("GeoPackage")},
                                  {"Title", w.text("Features")},
                                  {"URL", w.text("features.gpkg")}});
    std::vector<CosObj> layers;
    for (const FeatureMapTable& table : kFeatureMapTables) {
        pdfgeo_test::CosEntries entries{{"Type", w.name("FeatureLayer")},
                                        {"Table", w.text(table.name)},
                                        {"Title", w.text(table.title)},
                                        {"DisplayField", w.text("name")},
                                        {"DataSource", source}};
        if (std::string(table.name) == "hidden")
            entries.emplace_back("OCG", off);
        layers.push_back(w.dict(entries));
    }
    host::cosDictPut(catalog, "PXRW:Info",
                     w.dict({{"GeoData", w.dict({{"DataSources", w.array({source})}, {"Layers", w.array(layers)}})}}));
}

// Opens the map, repeats its page, adds the GeoData and saves it as target.
void describeMap(const std::string& map, const std::string& target, int mapPages) {
    host::IFileSys& fs = host::defaultFileSys();
    host::Path mapPath = host::pathFromText(fs, map);
    const host::PDDoc doc = host::pdDocOpen(mapPath);
    fs.releasePath(mapPath);
    // Runs mapPages - 1 times: a value of 3 inserts two copies, while 1 or less leaves the map as
    // it is.
    for (int page = 1; page < mapPages; ++page)
        host::pdDocInsertPages(doc, page - 1, doc, 0, 0);
    // Written once to the catalog, whatever the number of pages, and before the save so that it
    // reaches the file.
    writeGeoData(doc);
    host::Path targetPath = host::pathFromText(fs, target);
    host::pdDocSave(doc, targetPath);
    fs.releasePath(targetPath);
    host::pdDocClose(doc);
}

} // namespace

FeatureMapFixture::FeatureMapFixture(const std::string& prefix, int mapPages) : folder_(new TempFolder(prefix)) {
    try {
        package_ = folder_->pathOf("features.gpkg");
        bool first = true;
        for (const FeatureMapTable& table : kFeatureMapTables) {
            const std::string source = folder_->write(std::string(table.name) + ".geojson", table.json());
            // The first run creates the GeoPackage and each later one opens it with -update to add
            // its table. -nln fixes the table name, which the Table entries and the sqlite3
            // queries rely on.
            runTool(std::string("ogr2ogr -f GPKG ") + (first ? "" : "-update ") + shellQuoted(package_) + " " +
                    shellQuoted(source) + " -nln " + table.name);
            first = false;
        }
        const std::string map = folder_->pathOf("map.pdf");
        makeUtm33GeoPdf(map);

        const std::string described = folder_->pathOf("described.pdf");
        describeMap(map, described, mapPages);
        const std::string notPackage = folder_->write("broken.gpkg", "This is no GeoPackage.\n");
        pdf_ = folder_->pathOf("identify.pdf");
        // The package must be complete by now, since qpdf embeds the file as it stands. Each
        // attachment's options end at their own "--"; the last two names are the input and the
        // output.
        runTool("qpdf --add-attachment " + shellQuoted(package_) + " --key=features.gpkg -- --add-attachment " +
                shellQuoted(notPackage) + " --key=broken.gpkg -- " + shellQuoted(described) + " " + shellQuoted(pdf_));
    } catch (...) {
        // An exception from a constructor skips the destructor, so the folder made in the
        // initialiser list has to be deleted here.
        delete folder_;
        throw;
    }
}

FeatureMapFixture::~FeatureMapFixture() { delete folder_; }

const std::string& FeatureMapFixture::folder() const { return folder_->path(); }

const std::vector<std::string>& FeatureMapFixture::tables() {
    static const std::vector<std::string> names{"features", "hidden", "terraces", "places"};
    return names;
}

const std::vector<std::string>& FeatureMapFixture::visibleTables() {
    static const std::vector<std::string> names{"features", "terraces", "places"};
    return names;
}

std::string FeatureMapFixture::titleOf(const std::string& table) {
    for (const FeatureMapTable& known : kFeatureMapTables)
        if (table == known.name)
            return known.title;
    return std::string();
}

const std::vector<FeatureMapFeature>& FeatureMapFixture::features() {
    // Each row ends with the point to hit and the box as left, bottom, right, top. "tracks" runs
    // from 500100 to 500300 east and 5000450 to 5000550 north, hence 10, 45, 30, 55, and its point
    // (15, 50) lies on the upper line. "field" is hit at 22, between its edge at 20 and the hole
    // at 25.
    static const std::vector<FeatureMapFeature> known{
        {"features", "abc spring", "point", 10.5, 10.5, 10.5, 10.5, 10.5, 10.5},
        {"features", "well", "point", 50, 40, 50, 40, 50, 40},
        {"features", "road abc", "line", 50, 5, 0, 5, 100, 5},
        {"features", "field", "area", 22, 22, 20, 20, 40, 40},  // a hole from 25 to 30
        {"features", "pair", "point", 15, 70, 15, 70, 25, 70},
        {"features", "tracks", "line", 15, 50, 10, 45, 30, 55},
        {"features", "islands abc", "area", 65, 65, 60, 60, 90, 70},
        {"hidden", "hidden abc", "area", 50, 40, -100, -100, 200, 200},
        {"terraces", "terrace abc", "area", 65, 15, 60, 10, 70, 20},
        {"places", "Mill \"Old Wheel\"", "point", 35, 15, 35, 15, 35, 15},
        {"places", "Town hall", "point", 15, 30, 15, 30, 15, 30},
        {"places", "Gate AB1", "point", 45, 75, 45, 75, 45, 75},
        {"places", "gate ab12", "point", 90, 30, 90, 30, 90, 30}};
    return known;
}

// Compares the whole name, case included, across the rows of all tables and returns the first
// match, so names must stay unique.
const FeatureMapFeature& FeatureMapFixture::feature(const std::string& name) {
    for (const FeatureMapFeature& known : features())
        if (name == known.name)
            return known;
    throw std::out_of_range("feature map: no feature named '" + name + "'");
}

// Asks sqlite3 twice per table: first for the attribute columns, then for the rows where one of
// them matches. GLOB is case-sensitive, so a pattern has to spell both cases: "*[aA][bB]1*" finds
// "Gate AB1" as well as "gate ab12".
TableFids sqliteGlobFids(const std::string& package, const std::string& pattern,
                         const std::vector<std::string>& tables) {
    TableFids found;
    for (const std::string& table : tables) {
        // pk = 0 drops the key, and the subquery drops the geometry column, whose name a
        // GeoPackage records in gpkg_geometry_columns.
        const CatalogueAnswer columns = querySqliteFile(
            package, "SELECT name FROM pragma_table_info(" + sqlQuoted(table) +
                         ") WHERE pk = 0 AND name NOT IN (SELECT column_name FROM gpkg_geometry_columns "
                         "WHERE table_name = " +
                         sqlQuoted(table) + ");");
        if (!columns.ok())
            throw std::runtime_error(columns.failure);
        if (columns.lines.empty())
            throw std::runtime_error("sqlite3: no attribute columns in the table '" + table + "' of " + package);
        std::string where;
        for (const std::string& column : columns.lines)
            where += (where.empty() ? "" : " OR ") + ("\"" + column + "\" GLOB ") + sqlQuoted(pattern);
        const CatalogueAnswer rows =
            querySqliteFile(package, "SELECT fid FROM \"" + table + "\" WHERE " + where + " ORDER BY fid;");
        if (!rows.ok())
            throw std::runtime_error(rows.failure);
        // The first row creates the table's entry, so a table without rows gets none.
        for (const std::string& fid : rows.lines)
            found[table].insert(std::stoll(fid));
    }
    return found;
}

} // namespace vantorel::testing
