// The feature data of a PDF map: data-source and feature-layer dictionaries
// written by hand under the catalog's "PXRW:Info/GeoData" of a small raw
// PDF with one georegistered viewport, read back through PdflGeoDoc. The
// GeoPackage is made by ogr2ogr and its tables are compared with what
// ogrinfo shows.
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflFeatureData.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace host;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::DataSource;
using vantorel::geokit::FeatureLayer;
using vantorel::geokit::GpkgDataSource;
using vantorel::pdflkit::PdflDataSource;
using vantorel::pdflkit::PdflFeatureLayer;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;
using vantorel::toolkit::Uuid;
using Entries = pdfgeo_test::CosEntries;
using Numbers = std::vector<double>;

// Stands in the viewport's info record and in the "MF" entry of a layer; this match is what binds
// the layer to the map frame.
const char* const kFrameId = "11111111-2222-3333-4444-555555555555";
// A well-formed identifier that no map frame has, so a layer with it must stay unbound.
const char* const kOtherId = "66666666-7777-8888-9999-AAAAAAAAAAAA";

// Contains no parentheses, so it can stand unescaped inside the PDF literal string that save()
// builds around it.
const char* const kWgs84Wkt =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// Three properties give the table five columns together with the FID and geometry columns, with
// region at index 3.
const char* const kPlaces = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"name": "Northgate", "region": "North", "population": 1200},
 "geometry": {"type": "Point", "coordinates": [15.0001, 40.6510]}}]})";
// Has no region property, so the layers' display field finds no column in this table.
const char* const kRoads = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"label": "A1"},
 "geometry": {"type": "LineString", "coordinates": [[15.0, 40.6509], [15.0004, 40.6511]]}}]})";

// A failed command is reported with its output but does not end the test; the caller goes on with
// whatever was printed.
std::string tool(const std::string& command) {
    const CommandResult run = runCommand(command);
    EXPECT_TRUE(run.ok()) << command << "\n" << run.output;
    return run.output;
}

// What ogrinfo -so shows of a package: its layers, and per layer the
// columns in table order (the FID column, the geometry column, the fields).
std::vector<std::string> ogrLayers(const std::string& package) {
    std::vector<std::string> names;
    std::istringstream lines(tool("ogrinfo -so -q " + shellQuoted(package)));
    // Takes the second word of a numbered line: "1: places (Point)" gives places. Lines without a
    // leading number are skipped.
    const std::regex layer(R"(^\d+: (\S+) \()");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, layer))
            names.push_back(match[1]);
    return names;
}

std::vector<std::string> ogrColumns(const std::string& package, const std::string& layer) {
    std::vector<std::string> columns;
    std::istringstream lines(tool("ogrinfo -so " + shellQuoted(package) + " " + shellQuoted(layer)));
    // The first pattern reads lines such as "FID Column = fid" and captures the name in group 2.
    // The second reads lines such as "region: String (0.0)" and captures it in group 1, which is
    // why the two branches below use different groups.
    const std::regex special(R"(^(FID|Geometry) Column = (\S+))"), field(R"(^(\S+): \w+ \()");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        // Names are added in the order of the printed lines, so the result can be compared index
        // by index with the columns of a layer.
        if (std::regex_search(line, match, special))
            columns.push_back(match[2]);
        else if (std::regex_search(line, match, field))
            columns.push_back(match[1]);
    }
    return columns;
}

std::vector<std::string> columnNames(const FeatureLayer& layer) {
    std::vector<std::string> names;
    for (const auto& column : layer.table().columns)
        names.push_back(column->name.c_str());
    return names;
}

// Builds Cos objects in the open document for one case.
class Writer : public pdfgeo_test::CosBuilder {
public:
    // Takes the document whose objects it builds; that document must stay open while the writer is
    // used.
    explicit Writer(CosDoc cos) : CosBuilder(cos) {}

    CosObj dataSource(const std::string& type, const std::string& title, const std::string& url) const {
        return dict({{"Type", name("DataSource")}, {"DSType", name(type)}, {"Title", text(title)}, {"URL", text(url)}});
    }
    CosObj catalog() const { return cosDocRoot(cos()); }
    // Puts the feature data under the catalog's own info record.
    void geoData(CosObj dataSources, CosObj layers) const {
        // The nesting must match the path that stored() walks: the info record, then "GeoData",
        // then one of the two lists.
        cosDictPut(catalog(), "PXRW:Info",
                   dict({{"GeoData", dict({{"DataSources", dataSources}, {"Layers", layers}})}}));
    }

private:
};

using Write = std::function<void(const Writer&)>;

// The folder and the GeoPackage are made once for the suite and shared by its tests, while the PDF
// files are written anew for each case.
class PdflFeatureDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new vantorel::testing::TempFolder("feature-data");
        const std::string places = folder_->write("places.geojson", kPlaces);
        const std::string roads = folder_->write("roads.geojson", kRoads);
        package_ = folder_->pathOf("features.gpkg");
        tool("ogr2ogr -f GPKG " + shellQuoted(package_) + " " + shellQuoted(places) + " -nln places 2>&1");
        // With -update the second layer joins the package made by the first command. Sending
        // stderr to stdout puts the tool's messages into the text that a failed check prints.
        tool("ogr2ogr -f GPKG -update " + shellQuoted(package_) + " " + shellQuoted(roads) + " -nln roads 2>&1");
    }
    static void TearDownTestSuite() {
        delete folder_;
        // Cleared after the delete so that the static pointer does not keep pointing at a
        // destroyed folder.
        folder_ = nullptr;
    }

    // One page with a viewport of identifier kFrameId registered in WGS 84;
    // the case adds its objects, and the saved file is read back.
    std::unique_ptr<PdflGeoDoc> open(const Write& write, bool georegistered = true) {
        return openFile(save(write, georegistered));
    }

    // The package attached under its file name, as a user attaches it.
    std::unique_ptr<PdflGeoDoc> openWithPackage(const Write& write) {
        // The counter rises here and again inside save(), so the first call attaches the package
        // to case2.pdf and writes attached1.pdf. The key equals the "URL" of the data sources,
        // through which the loader finds the attachment.
        const std::string attached = folder_->pathOf("attached" + std::to_string(++saves_) + ".pdf");
        tool("qpdf --add-attachment " + shellQuoted(package_) + " --key=features.gpkg -- " +
             shellQuoted(save(write, true)) + " " + shellQuoted(attached) + " 2>&1");
        return openFile(attached);
    }

    // Makes no check of its own, so each test has to look at errorText() before it relies on the
    // document.
    static std::unique_ptr<PdflGeoDoc> openFile(const std::string& path) {
        PdflGeoDocOpts opts;
        opts.path = path.c_str();
        return std::make_unique<PdflGeoDoc>(opts);
    }

    // Works in two passes: a raw base PDF goes to disk, then the host opens it, lets the case add
    // its objects and saves it under a new name. What the tests read has therefore been through a
    // real save.
    std::string save(const Write& write, bool georegistered) {
        // Only the "/VP" entry differs. Without it the viewport and its measure are still written
        // as objects 4 and 5, but no page refers to them, so the document has no map frame.
        const std::string page = georegistered
                                     ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /VP [4 0 R] >>"
                                     : "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
        // The position in this list gives the object number. In the measure, each latitude and
        // longitude pair of "/GPTS" belongs to the "/LPTS" pair at the same place: 40.6512 15.0
        // goes with 0 1, the upper left corner of the viewport, and 40.6508 15.0005 with 1 0, the
        // lower right.
        const std::vector<std::string> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
            "<< /Type /Viewport /BBox [100 200 500 600] /Name (Map) /Measure 5 0 R /PXRW:Info << /UUID (" +
                std::string(kFrameId) + ") >> >>",
            std::string("<< /Type /Measure /Subtype /GEO /GCS << /Type /GEOGCS /WKT (") + kWgs84Wkt +
                ") >> /GPTS [40.6512 15.0 40.6508 15.0 40.6508 15.0005 40.6512 15.0005] "
                "/LPTS [0 1 0 0 1 0 1 1] >>"};
        IFileSys& fs = defaultFileSys();
        // The base file has a fixed name and is overwritten by every call, which does no harm
        // because it is closed again before this method returns.
        const std::string raw = pdfgeo_test::writePdf(*folder_, "base.pdf", objects);
        const std::string saved = folder_->pathOf("case" + std::to_string(++saves_) + ".pdf");
        Path rawPath = pathFromText(fs, raw);
        const PDDoc doc = pdDocOpen(rawPath);
        fs.releasePath(rawPath);
        // Has to run between opening and saving: the objects belong to this open document and
        // reach the file only through the save below.
        write(Writer(pdDocCosDoc(doc)));
        Path savedPath = pathFromText(fs, saved);
        pdDocSave(doc, savedPath);
        fs.releasePath(savedPath);
        pdDocClose(doc);
        return saved;
    }

    // The dictionary at the index of the array at "PXRW:Info/GeoData/<list>".
    static CosObj stored(const PdflGeoDoc& doc, const std::string& list, int index) {
        // The index is the last step of the path, so the result is the object in the open document
        // itself and can be compared with what a layer holds.
        const CosObj root = cosDocRoot(pdDocCosDoc(doc.hostDocument()));
        return vantorel::pdflkit::findCosPath(("PXRW:Info/GeoData/" + list + "/" + std::to_string(index)).c_str(), root);
    }

    static vantorel::testing::TempFolder* folder_;
    static std::string package_;
    // Numbers the files of one test. Each test gets a new fixture and starts at 0 again, so it
    // overwrites files of the same name left in the shared folder by an earlier test.
    int saves_ = 0;
};

vantorel::testing::TempFolder* PdflFeatureDataTest::folder_ = nullptr;
std::string PdflFeatureDataTest::package_;

} // namespace

namespace {

// Optional content of the cases: a group that is on, one that is off, a
// membership dictionary over each, and a dictionary the host knows as
// neither.
struct OptionalContent {
    CosObj on, off, overOn, overOff, unknown;
};

OptionalContent writeOptionalContent(const Writer& w) {
    OptionalContent oc;
    oc.on = w.dict({{"Type", w.name("OCG")}, {"Name", w.text("Shown")}});
    oc.off = w.dict({{"Type", w.name("OCG")}, {"Name", w.text("Hidden")}});
    // The two policies are chosen so that the state of the single group decides: "AllOn" over the
    // shown group is visible, and "AnyOn" over the hidden group is not.
    oc.overOn = w.dict({{"Type", w.name("OCMD")}, {"OCGs", w.array({oc.on})}, {"P", w.name("AllOn")}});
    oc.overOff = w.dict({{"Type", w.name("OCMD")}, {"OCGs", w.array({oc.off})}, {"P", w.name("AnyOn")}});
    oc.unknown = w.dict({{"Type", w.name("Other")}});
    // A group is hidden only by being in the "OFF" array of the default configuration. The same
    // objects are used here and in the membership dictionaries, so both follow the same state.
    cosDictPut(w.catalog(), "OCProperties",
               w.dict({{"OCGs", w.array({oc.on, oc.off})},
                       {"D", w.dict({{"Order", w.array({oc.on, oc.off})}, {"OFF", w.array({oc.off})}})}}));
    return oc;
}

// The display field is written in capitals for every table, although the package's column is
// called region, so the lookup has to ignore case.
CosObj featureLayer(const Writer& w, const std::string& table, CosObj source, CosObj ocg, const std::string& mf) {
    Entries entries{{"Type", w.name("FeatureLayer")},
                    {"Table", w.text(table)},
                    {"Title", w.text(table + " layer")},
                    {"DisplayField", w.text("REGION")},
                    {"DataSource", source}};
    // A null group leaves the key out, so a layer with no optional content at all can be told from
    // one with content the host cannot use.
    if (!cosIsNull(ocg))
        entries.emplace_back("OCG", ocg);
    if (!mf.empty())
        entries.emplace_back("MF", w.text(mf));
    return w.dict(entries);
}

TEST_F(PdflFeatureDataTest, GeoDataLoadsSourcesAndLayers) {
    auto doc = open([](const Writer& w) {
        const OptionalContent oc = writeOptionalContent(w);
        // Both sources are shared by several layers, so the loader has to resolve each layer's
        // reference to the one source object built for it.
        const CosObj package = w.dataSource("GeoPackage", "Features", "features.gpkg");
        const CosObj other = w.dataSource("Shapefile", "Other", "dir/other.shp");
        w.geoData(w.array({package, other}),
                  w.array({featureLayer(w, "places", package, oc.on, kFrameId),
                           featureLayer(w, "roads", package, oc.overOff, kOtherId),
                           featureLayer(w, "places", other, oc.overOn, "no identifier at all"),
                           featureLayer(w, "plain", other, CosObj(), ""),
                           featureLayer(w, "hidden", other, oc.off, ""),
                           featureLayer(w, "odd", other, oc.unknown, "")}));
    });
    ASSERT_EQ(doc->errorText(), nullptr);
    ASSERT_EQ(doc->pageCount(), 1u);
    ASSERT_EQ(doc->page(0)->mapframeCount(), 1u);
    // Kept as an address, since a bound layer has to point at the page's own map frame and not at
    // an equal one.
    vantorel::geokit::Mapframe* frame = &doc->page(0)->mapframe(0);

    // The document has no attachment yet: the GeoPackage source is dropped,
    // the other one stays as written.
    ASSERT_EQ(doc->dataSourceCount(), 1u);
    const DataSource* other = doc->dataSource(0);
    EXPECT_NE(dynamic_cast<const PdflDataSource*>(other), nullptr);
    EXPECT_EQ(other->type(), "Shapefile");
    EXPECT_EQ(other->name(), "Other");
    EXPECT_EQ(other->path(), "dir/other.shp");

    struct Expected {
        const char* table;
        bool bound;
        bool visible;
    };
    // Only the first layer carries the viewport's identifier; the others have an unknown one, text
    // that is no identifier, or none. A layer is visible when its content is shown or when it has
    // none; a hidden group and a dictionary of unknown type both make it invisible.
    const Expected expected[] = {{"places", true, true},  {"roads", false, false}, {"places", false, true},
                                 {"plain", false, true},  {"hidden", false, false}, {"odd", false, false}};
    // Must be fatal, because the loop indexes the expected array by the layer's number.
    ASSERT_EQ(doc->featureLayerCount(), std::size(expected));
    for (uint32_t i = 0; i < doc->featureLayerCount(); ++i) {
        SCOPED_TRACE(i);
        const auto* layer = dynamic_cast<const PdflFeatureLayer*>(doc->featureLayer(i));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->tableName(), expected[i].table);
        EXPECT_EQ(layer->title(), String(expected[i].table) + " layer");
        EXPECT_EQ(layer->displayField(), "REGION");
        EXPECT_EQ(layer->mapframe(), expected[i].bound ? frame : nullptr);
        EXPECT_EQ(vantorel::pdflkit::isFeatureLayerVisible(*layer, doc->hostDocument()), expected[i].visible);
        // The GeoPackage source was dropped, and the other one has no
        // tables, so no layer keeps a source.
        EXPECT_EQ(layer->dataSource(), nullptr);
    }

}

// The same dictionaries over the package attached with qpdf: the source
// reads the tables ogrinfo shows, and the layers over it take their columns
// and display column.
TEST_F(PdflFeatureDataTest, AttachedPackageBacksItsLayers) {
    auto doc = openWithPackage([](const Writer& w) {
        const OptionalContent oc = writeOptionalContent(w);
        const CosObj package = w.dataSource("GeoPackage", "Features", "features.gpkg");
        // Has the same "URL" as the package but is of type Shapefile. The type decides, so it is
        // loaded as a plain record without tables, even though the attachment exists.
        const CosObj other = w.dataSource("Shapefile", "Other", "features.gpkg");
        w.geoData(w.array({package, other}), w.array({featureLayer(w, "places", package, oc.on, kFrameId),
                                                      featureLayer(w, "roads", package, oc.overOff, ""),
                                                      featureLayer(w, "places", other, CosObj(), "")}));
    });
    ASSERT_EQ(doc->errorText(), nullptr);
    ASSERT_EQ(doc->attachmentCount(), 1u);
    ASSERT_EQ(doc->dataSourceCount(), 2u);
    auto* package = dynamic_cast<GpkgDataSource*>(doc->dataSource(0));
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->name(), "Features");
    // Compares addresses: the source has to use the document's own attachment object rather than a
    // second one for the same file.
    EXPECT_EQ(package->file(), doc->attachmentByName("features.gpkg"));
    std::vector<std::string> tables;
    for (const auto& table : package->tables())
        tables.push_back(table.name.c_str());
    // The order counts as well, so the tables have to come in the sequence in which ogrinfo prints
    // them.
    EXPECT_EQ(tables, ogrLayers(package_));
    EXPECT_NE(dynamic_cast<PdflDataSource*>(doc->dataSource(1)), nullptr);

    ASSERT_EQ(doc->featureLayerCount(), 3u);
    // Only the two layers over the package; the third one loses its source and is checked at the
    // end.
    for (uint32_t index : {0u, 1u}) {
        const auto* layer = dynamic_cast<const PdflFeatureLayer*>(doc->featureLayer(index));
        ASSERT_NE(layer, nullptr);
        SCOPED_TRACE(layer->tableName().c_str());
        EXPECT_EQ(layer->dataSource(), package);
        const std::vector<std::string> columns = ogrColumns(package_, layer->tableName().c_str());
        EXPECT_EQ(columnNames(*layer), columns);
        // The layer has to hold the very object found in the document: the group itself for places
        // and the membership dictionary for roads.
        EXPECT_EQ(layer->optionalContent(), cosDictGet(stored(*doc, "Layers", int(index)), "OCG"));
    }
    // "REGION" names the column region, whatever its case; roads has none.
    const std::vector<std::string> places = ogrColumns(package_, "places");
    // The FID and geometry columns come first, then name, region and population. The size check is
    // fatal because the next line reads index 3.
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[3], "region");
    // The display column is an index into all columns, FID and geometry included, so region is 3
    // and not 1.
    EXPECT_EQ(doc->featureLayer(0)->table().displayColumn, 3);
    EXPECT_EQ(doc->featureLayer(0)->mapframe(), &doc->page(0)->mapframe(0));
    // A display field that matches no column falls back to the first one, which here is the FID
    // column.
    EXPECT_EQ(doc->featureLayer(1)->table().displayColumn, 0);
    // Same file and title but no tables: the layer keeps no source.
    EXPECT_EQ(doc->featureLayer(2)->dataSource(), nullptr);
}

// Values of the wrong kinds leave empty records; nothing throws and
// nothing unreadable is listed.
TEST_F(PdflFeatureDataTest, HostileDictionariesLoadEmpty) {
    auto doc = open([](const Writer& w) {
        // Apart from "Type", which is right so that the layer is accepted at all, the values have
        // the wrong kind or content. The explicit length of 8 keeps the zero byte inside the
        // display field; a plain literal would end after "dis".
        const CosObj wrong = w.dict({{"Type", w.name("FeatureLayer")},
                                     {"Table", w.integer(7)},
                                     {"Title", w.name("Title")},
                                     {"DisplayField", w.text(std::string("dis\0play", 8))},
                                     {"DataSource", w.array({w.integer(1)})},
                                     {"OCG", w.integer(3)},
                                     {"MF", w.name(kFrameId)}});
        const CosObj source = w.dict({{"Type", w.name("DataSource")}, {"DSType", w.text("GeoPackage")},
                                      {"Title", w.integer(1)}, {"URL", w.dict({})}});
        // Of the four items in the first list only the first is a dictionary whose "Type" is a
        // name, so one source is expected. By the same rule the first and the last item of the
        // second list make two layers.
        w.geoData(w.array({source, w.integer(1), w.dict({{"Type", w.text("DataSource")}}), CosObj()}),
                  w.array({wrong, w.text("x"), w.dict({{"Type", w.text("FeatureLayer")}}),
                           w.dict({{"Type", w.name("FeatureLayer")}, {"MF", w.text(kOtherId)}})}));
    });
    ASSERT_EQ(doc->errorText(), nullptr);
    // "DSType" is no name, so the source is of no type and stays.
    ASSERT_EQ(doc->dataSourceCount(), 1u);
    EXPECT_EQ(doc->dataSource(0)->type(), "");
    EXPECT_EQ(doc->dataSource(0)->name(), "");
    EXPECT_EQ(doc->dataSource(0)->path(), "");
    ASSERT_EQ(doc->featureLayerCount(), 2u);
    const auto* layer = dynamic_cast<const PdflFeatureLayer*>(doc->featureLayer(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->tableName(), "");
    EXPECT_EQ(layer->title(), "");
    // The text is cut at its zero byte, so "play" is lost but the readable start is kept.
    EXPECT_EQ(layer->displayField(), "dis");
    EXPECT_EQ(layer->mapframe(), nullptr);
    EXPECT_EQ(layer->dataSource(), nullptr);
    // An "OCG" of the wrong kind hides the layer, whereas a layer with no "OCG" at all is shown.
    EXPECT_FALSE(vantorel::pdflkit::isFeatureLayerVisible(*layer, doc->hostDocument()));
    EXPECT_EQ(doc->featureLayer(1)->mapframe(), nullptr);  // no frame has that identifier

    // The readers answer empty for anything but a feature-layer dictionary.
    const CosObj notLayer = stored(*doc, "DataSources", 0);
    // Three kinds of wrong object: a null one, a dictionary of another type, and the integer
    // stored as that dictionary's title.
    for (const CosObj& obj : {CosObj(), notLayer, cosDictGet(notLayer, "Title")}) {
        EXPECT_FALSE(vantorel::pdflkit::isFeatureLayerDict(obj));
        EXPECT_TRUE(cosIsNull(vantorel::pdflkit::featureLayerDataSourceRef(obj)));
        EXPECT_TRUE(cosIsNull(vantorel::pdflkit::featureLayerOcgRef(obj)));
        EXPECT_EQ(vantorel::pdflkit::featureLayerMapframeId(obj), Uuid::null());
        // The constructor takes the same wrong objects and has to give an empty record rather than
        // fail.
        EXPECT_EQ(PdflFeatureLayer(obj).tableName(), "");
    }
    EXPECT_EQ(PdflDataSource(CosObj()).type(), "");
}

// Sources and layers added by the user are listed (and removed) whether or
// not the document is georegistered; without a map frame each add says so.
TEST_F(PdflFeatureDataTest, AddedSourcesAndLayers) {
    // Both passes expect the same lists and values; they differ only in whether the log lines
    // appear.
    for (bool georegistered : {true, false}) {
        SCOPED_TRACE(georegistered);
        auto doc = open([](const Writer&) {}, georegistered);
        ASSERT_EQ(doc->hasMapframes(), georegistered);
        // Capturing starts after the document is open and stops right after the two adds, so
        // nothing from loading or removing can satisfy the search.
        vantorel::toolkit::LogCapture log;
        log.start();
        DataSource* source = doc->addDataSource("dir/a.gpkg", "GeoPackage", "A");
        // The source is passed as the pointer that addDataSource returned, and the layer has to
        // keep exactly that pointer.
        FeatureLayer* layer = doc->addFeatureLayer("places", {1, 2}, "Places", "name", source);
        const std::string text = log.stop();
        ASSERT_NE(dynamic_cast<PdflDataSource*>(source), nullptr);
        EXPECT_EQ(source->path(), "dir/a.gpkg");
        EXPECT_EQ(source->type(), "GeoPackage");
        EXPECT_EQ(source->name(), "A");
        const auto* pdfLayer = dynamic_cast<PdflFeatureLayer*>(layer);
        ASSERT_NE(pdfLayer, nullptr);
        EXPECT_TRUE(cosIsNull(pdfLayer->optionalContent()));
        EXPECT_EQ(layer->dataSource(), source);
        EXPECT_EQ(layer->record().second, 2u);
        EXPECT_EQ(doc->dataSourceCount(), 1u);
        EXPECT_EQ(doc->featureLayerCount(), 1u);
        // Compares two truths: the message has to be there when the document has no map frame and
        // has to be absent when it has one.
        for (const char* message : {"Unable to add a data source to a non-geo-registered document.",
                                    "Unable to add a feature layer to a non-geo-registered document."})
            EXPECT_EQ(text.find(message) != std::string::npos, !georegistered) << text;
        // The layer goes first because it still points at the source; in the other order it would
        // refer to a removed one for a moment.
        doc->removeFeatureLayer(layer);
        doc->removeDataSource(source);
        EXPECT_EQ(doc->featureLayerCount(), 0u);
        EXPECT_EQ(doc->dataSourceCount(), 0u);
        // One of each stays for the document to delete.
        doc->addFeatureLayer("kept", {}, "Kept", "", doc->addDataSource("b.gpkg", "GeoPackage", "B"));
    }
}

} // namespace
