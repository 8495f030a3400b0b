#include "twx/ShapeImpExp.h"
#include "twx/ShpConverter.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vantorel::twx;
using vantorel::shpkit::ShapeImpExp;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

constexpr int32_t kUtf8 = 4;
constexpr int32_t kCp1252 = 60;
constexpr int32_t kShiftJis = 38;
// A codec the code-page table has no row for.
constexpr int32_t kIso885914 = 29;

TwxGeometry* pointAt(double x, double y) {
    return new TwxPoint(x, y, 5);
}

TwxGeometry* lineOf(std::initializer_list<TwxCoord> coords, bool polygon = false) {
    TwxGeometry* geometry = polygon ? static_cast<TwxGeometry*>(new TwxPolygon) : new TwxPolyLine;
    for (const TwxCoord& coord : coords)
        appendCoord(geometry->coordinates(), coord);
    return geometry;
}

Twixie* addShapeMarkup(TwxStore& store, const char* name, TwxGeometry* geometry) {
    Twixie* twixie = Twixie::create(&store, true);
    twixie->setName(name);
    twixie->setGeometry(geometry);
    store.provider().getOrCreateCollection("layer")->append(twixie);
    return twixie;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

// What GDAL makes of a file: `ogrinfo -al` with its extra arguments.
std::string ogrinfo(const std::string& path, const std::string& extra = "-so") {
    const auto result = runCommand("ogrinfo -ro -al " + extra + " " + shellQuoted(path) + " 2>&1");
    EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("ogrinfo") << "\n" << result.output;
    return result.output;
}

// One string field of one record, as shapelib reads its bytes.
std::string dbfValue(const std::string& path, int record, const char* field) {
    DBFHandle table = DBFOpen(path.c_str(), "rb");
    if (!table)
        return "<no table>";
    const int index = DBFGetFieldIndex(table, field);
    std::string value = index < 0 ? "<no field>" : DBFReadStringAttribute(table, record, index);
    DBFClose(table);
    return value;
}

class ShapeExportTest : public ::testing::Test {
protected:
    std::string base() const { return folder_.pathOf("doc"); }

    // Exports the store into the folder as "doc"; the converter's result.
    bool exportStore(TwxStore& store, int32_t encoding = kUtf8, const char* options = "") {
        TwxExporter::Opts opts;
        opts.folder = Path(String(folder_.path().c_str()));
        opts.name = "doc";
        opts.formatKey = "shp";
        opts.encoding = encoding;
        opts.options = options;
        const bool written = converter_.exportStore(opts, store);
        lastMessage_ = opts.message.c_str();
        return written;
    }
    // The message of the last exportStore.
    std::string lastMessage_;

    // The store's own file goes through the registered converters.
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    TempFolder folder_;
    ShapeImpExp converter_;
};

TEST_F(ShapeExportTest, CanExportTakesOnlyItsKeys) {
    const struct {
        const char* key;
        bool accepted;
        const char* after;
    } cases[] = {{"shm", true, "shp"}, {"shp", true, "shp"}, {"SHP", false, "SHP"}, {"twx", false, "twx"}};
    for (const auto& c : cases) {
        TwxExporter::Opts opts;
        opts.formatKey = c.key;
        EXPECT_EQ(converter_.canExport(opts), c.accepted) << c.key;
        EXPECT_STREQ(opts.formatKey.c_str(), c.after) << c.key;
    }
}

TEST_F(ShapeExportTest, NormalExportWritesSetsThatGdalReads) {
    TwxStore store;
    addShapeMarkup(store, "Straße", pointAt(7.5, 47.5));
    // Counter-clockwise with x to the right and y up.
    Twixie* polygon = addShapeMarkup(store, "area", lineOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true));
    addShapeMarkup(store, "two", lineOf({{1, 1, 2}, {3, 3, 4}}));
    addShapeMarkup(store, "three", lineOf({{1, 1}, {2, 2}, {3, 1}}));

    ASSERT_TRUE(exportStore(store));

    EXPECT_EQ(readFile(base() + ".shm"), "doc.shm\r\ndoc.dbf\r\ndoc.prj\r\n"
                                         "doc-point.prj\r\ndoc-point.shp\r\ndoc-point.dbf\r\ndoc-point.shx\r\n"
                                         "doc-polygon.prj\r\ndoc-polygon.shp\r\ndoc-polygon.dbf\r\ndoc-polygon.shx\r\n"
                                         "doc-arc.prj\r\ndoc-arc.shp\r\ndoc-arc.dbf\r\ndoc-arc.shx\r\n"
                                         "doc-resource.dbf\r\n");
    const struct {
        const char* set;
        const char* geometry;
        const char* features;
    } sets[] = {{"-point", "Geometry: 3D Point", "Feature Count: 1"},
                {"-polygon", "Geometry: 3D Polygon", "Feature Count: 1"},
                {"-arc", "Geometry: 3D Line String", "Feature Count: 2"}};
    for (const auto& s : sets) {
        const std::string info = ogrinfo(base() + s.set + ".shp");
        EXPECT_NE(info.find(s.geometry), std::string::npos) << s.set << info;
        EXPECT_NE(info.find(s.features), std::string::npos) << s.set << info;
        EXPECT_NE(info.find("TUID: String (64.0)"), std::string::npos) << s.set << info;
        EXPECT_NE(info.find("WGS 84"), std::string::npos) << s.set << info;
        EXPECT_EQ(readFile(base() + s.set + ".cpg"), "UTF-8");
    }

    // The base table: the 18 fields, and the texts decoded through the .cpg.
    const std::string baseInfo = ogrinfo(base() + ".dbf", "");
    for (const char* field : {"comment: String (255.0)", "export_dat: String (25.0)", "device: String (253.0)",
                              "TUID: String (64.0)", "USER: String (255.0)"})
        EXPECT_NE(baseInfo.find(field), std::string::npos) << field << baseInfo;
    for (const char* value : {"name (String) = Straße", "type (String) = Text", "type (String) = Polygon",
                              "type (String) = Line", "type (String) = PolyLine"})
        EXPECT_NE(baseInfo.find(value), std::string::npos) << value << baseInfo;

    // The store itself, as TWX, beside the sets.
    const std::vector<std::string> entries = folderEntries(folder_.path());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "store.twx"), entries.end());

    // The polygon went out clockwise, and the store's markup with it.
    EXPECT_TRUE(isClockwiseRing(polygon->getGeometry().coordinates()));
    const std::string polygonInfo = ogrinfo(base() + "-polygon.shp", "-geom=ISO_WKT");
    EXPECT_NE(polygonInfo.find("POLYGON Z ((0 0 0,0 10 0,10 10 0,10 0 0,0 0 0))"), std::string::npos) << polygonInfo;
    const std::string arcInfo = ogrinfo(base() + "-arc.shp", "-geom=ISO_WKT");
    EXPECT_NE(arcInfo.find("LINESTRING Z (1 1 2,3 3 4)"), std::string::npos) << arcInfo;
}

// Shapefile readers need closed rings: a ring the markup holds open is
// closed in the file, and the markup is left as it was.
TEST_F(ShapeExportTest, OpenRingsAreClosedInTheFile) {
    TwxStore store;
    Twixie* polygon = addShapeMarkup(store, "open", lineOf({{0, 0}, {0, 10}, {10, 10}}, true));
    ASSERT_TRUE(exportStore(store));
    const std::string info = ogrinfo(base() + "-polygon.shp", "-geom=ISO_WKT");
    EXPECT_NE(info.find("POLYGON Z ((0 0 0,0 10 0,10 10 0,0 0 0))"), std::string::npos) << info;
    EXPECT_EQ(info.find("Non closed ring"), std::string::npos) << info;
    EXPECT_EQ(polygon->getGeometry().coordinates().count(), 3u);
}

TEST_F(ShapeExportTest, ExportInACodePageNamesItAndRefusesTextsItCannotHold) {
    TwxStore store;
    Twixie* markup = addShapeMarkup(store, "Straße", pointAt(1, 2));
    ASSERT_TRUE(exportStore(store, kCp1252));
    EXPECT_EQ(readFile(base() + ".cpg"), "1252");
    EXPECT_EQ(dbfValue(base() + ".dbf", 0, "name"), "Stra\xdf" "e");
    EXPECT_NE(ogrinfo(base() + ".dbf", "").find("name (String) = Straße"), std::string::npos);

    markup->setName("Жук");
    EXPECT_FALSE(exportStore(store, kCp1252));
    EXPECT_EQ(lastMessage_, "The shapefile set could not be written: "
                            "The application is not able to export the string \"Жук\".\n"
                            " It is not a valid CP1252 encoded string.\n"
                            " Please modify your Character Encoding preference and try again.");
    EXPECT_TRUE(exportStore(store, kUtf8));
}

TEST_F(ShapeExportTest, LongValuesAreCutAtCharacterBoundaries) {
    const struct {
        int32_t encoding;
        std::string text;
        std::string stored;
    } cases[] = {
        {kUtf8, std::string(254, 'x') + "é", std::string(254, 'x')},
        {kUtf8, std::string(252, 'x') + "€", std::string(252, 'x') + "€"},
        {kShiftJis, std::string(253, 'x') + "あい", std::string(253, 'x') + "\x82\xa0"},
    };
    for (const auto& c : cases) {
        TwxStore store;
        Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
        markup->setDescription(String(c.text.c_str()));
        ASSERT_TRUE(exportStore(store, c.encoding));
        EXPECT_EQ(dbfValue(base() + ".dbf", 0, "comment"), c.stored) << c.text;
        // GDAL decodes the cut value without complaint.
        const std::string info = ogrinfo(base() + ".dbf", "");
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    }
}

class ShapeExportFormTest : public ShapeExportTest {
protected:
    void SetUp() override {
        TwxSchema* form = store_.createSchema("inspection", "", true);
        for (const char* name : {"Inspection date", "Inspection time", "Inspector", "Inspection", "a b", "a_b", "TUID",
                                 "Höhe", "Straßenname", "Straßenbreite", "abcde😀xyz", "Note"})
            form->addField(new TwxSchemaField(TwxSchemaField::kString, name));
        auto* count = new TwxSchemaField(TwxSchemaField::kInt, "Count");
        count->readonly = true;
        form->addField(count);
        Twixie* markup = addShapeMarkup(store_, "m", pointAt(1, 2));
        EXPECT_TRUE(markup->setValue("#inspection", "Note", "Grün"));
        EXPECT_TRUE(markup->setValue("#inspection", "Straßenname", std::string(254, 'y').append("ü").c_str()));
        EXPECT_TRUE(markup->setValue("#inspection", "Count", "42"));
    }

    TwxStore store_;
};

TEST_F(ShapeExportFormTest, FieldNamesFitTenBytesAndStayUnique) {
    ASSERT_TRUE(exportStore(store_));
    const std::string info = ogrinfo(base() + "-tab-inspection.dbf");
    const char* expected[] = {"Inspect_0: String", "Inspect_1: String", "Inspector: String", "Inspect_2: String",
                              "a_b: String",       "a_b_1: String",     "TUID_0: String",    "Höhe: String",
                              "Straß_0: String",   "Straß_1: String",   "abcde_0: String",   "Note: String",
                              "TUID: String (64.0)"};
    size_t at = 0;
    for (const char* field : expected) {
        const size_t found = info.find(std::string("\n") + field, at);
        EXPECT_NE(found, std::string::npos) << field << " in order\n" << info;
        if (found != std::string::npos)
            at = found;
    }
    // A numeric field of width 25 is too wide for GDAL's integers.
    EXPECT_NE(info.find("\nCount: Real (25.0)"), std::string::npos) << info;

    // Every DBF name is recorded against the form, with the field it stands
    // for.
    const std::string lookup = ogrinfo(folder_.pathOf("_FieldLookup.dbf"), "");
    EXPECT_NE(lookup.find("Feature Count: 13"), std::string::npos) << lookup;
    EXPECT_NE(lookup.find("name (String) = abcde_0\n  schema (String) = inspection\n  group (String) = inspection\n"
                          "  orig (String) = abcde😀xyz"),
              std::string::npos)
        << lookup;

    // The values, the long one cut before the character that would not fit.
    const std::string table = base() + "-tab-inspection.dbf";
    EXPECT_EQ(dbfValue(table, 0, "Note"), "Grün");
    EXPECT_EQ(dbfValue(table, 0, "Straß_0"), std::string(254, 'y'));
    EXPECT_EQ(dbfValue(table, 0, "Count"), "42");

    // A second export into the folder numbers on from the lookup table.
    ASSERT_TRUE(exportStore(store_));
    const std::string again = ogrinfo(base() + "-tab-inspection.dbf");
    EXPECT_NE(again.find("\nInspect_3: String"), std::string::npos) << again;
    EXPECT_NE(again.find("\nStraß_2: String"), std::string::npos) << again;
}

TEST_F(ShapeExportFormTest, FormValuesUseTheExportEncodingWithoutACodePageRow) {
    ASSERT_TRUE(exportStore(store_, kIso885914));
    EXPECT_EQ(readFile(base() + "-tab-inspection.cpg"), "");
    EXPECT_EQ(dbfValue(base() + "-tab-inspection.dbf", 0, "Note"), "Gr\xfcn");
    EXPECT_EQ(dbfValue(base() + ".dbf", 0, "name"), "m");
}

TEST_F(ShapeExportTest, AFailedExportLeavesTheEarlierSetWhole) {
    TwxStore store;
    Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
    markup->setDescription("first");
    ASSERT_TRUE(exportStore(store, kCp1252, "-flat"));

    markup->setDescription("Жук");
    EXPECT_FALSE(exportStore(store, kCp1252, "-flat"));

    const std::string info = ogrinfo(base() + "-point.shp", "");
    EXPECT_NE(info.find("Feature Count: 1"), std::string::npos) << info;
    EXPECT_NE(info.find("comment (String) = first"), std::string::npos) << info;
    for (const std::string& name : folderEntries(folder_.path()))
        EXPECT_EQ(name.find("~"), std::string::npos) << name;
}

TEST_F(ShapeExportTest, FlatExportCarriesTheTextsInTheSets) {
    TwxStore empty;
    EXPECT_FALSE(exportStore(empty, kUtf8, "-flat"));
    EXPECT_TRUE(folderEntries(folder_.path()).empty());

    TwxStore store;
    Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
    markup->setDescription("note");
    ASSERT_TRUE(exportStore(store, kUtf8, "-flat"));
    EXPECT_EQ(readFile(base() + ".shm"), "doc.shm\r\ndoc-point.prj\r\ndoc-point.shp\r\ndoc-point.dbf\r\ndoc-point.shx\r\n");
    const std::string info = ogrinfo(base() + "-point.shp", "");
    EXPECT_NE(info.find("comment (String) = note"), std::string::npos) << info;
    EXPECT_NE(info.find("auth_email: String (255.0)"), std::string::npos) << info;
    EXPECT_EQ(info.find("TUID"), std::string::npos) << info;
}

TEST_F(ShapeExportTest, TextNotesGoInlineOrBesideTheTable) {
    TwxStore store;
    Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
    const struct {
        const char* name;
        uint32_t size;
    } notes[] = {{"short", 100}, {"long", 300}};
    std::vector<TwxResource*> resources;
    for (const auto& note : notes) {
        auto* bytes = new unsigned char[note.size];
        std::memset(bytes, 'n', note.size);
        resources.push_back(new TwxResource(note.name, "text/text", bytes, note.size));
        markup->addAttachmentForResource(resources.back())->name = note.name;
    }
    appendText(markup->links(), String("https://example.org/a"));
    // A stamp whose icon the store holds, and a resource no markup uses.
    Twixie* stamp = addShapeMarkup(store, "stamp", pointAt(3, 4));
    stamp->setStyle(TwxIconStyle("pin.png", "pinStyle"));
    auto* icon = new TwxResource("pin.png", "image/png", new unsigned char[4]{1, 2, 3, 4}, 4);
    ASSERT_TRUE(store.addResource(icon));
    auto* loose = new TwxResource("loose.pdf", "application/pdf", new unsigned char[2]{'%', 'P'}, 2);
    ASSERT_TRUE(store.addResource(loose));
    ASSERT_TRUE(exportStore(store));

    const std::string table = base() + "-resource.dbf";
    EXPECT_EQ(dbfValue(table, 0, "disp"), "link");
    EXPECT_EQ(dbfValue(table, 0, "path"), "https://example.org/a");
    EXPECT_EQ(dbfValue(table, 1, "disp"), "inline");
    EXPECT_EQ(dbfValue(table, 1, "path"), std::string(100, 'n'));
    EXPECT_EQ(dbfValue(table, 2, "disp"), "attach");
    const std::string noteFile = resources[1]->id().toText().c_str() + std::string(".txt");
    EXPECT_EQ(dbfValue(table, 2, "path"), noteFile);
    EXPECT_EQ(readFile(folder_.pathOf(noteFile)), std::string(300, 'n'));
    EXPECT_EQ(dbfValue(table, 2, "TUID"), markup->getId().toText().c_str());

    EXPECT_EQ(dbfValue(base() + ".dbf", 1, "type"), "Stamp");
    // Resource ids fit their 36-character field and read back as the same id.
    EXPECT_TRUE(TwxUuid::fromText(dbfValue(table, 3, "RUID").c_str()).equals(icon->id()));
    EXPECT_EQ(dbfValue(table, 3, "path"), "pin.png");
    EXPECT_EQ(dbfValue(table, 3, "TUID"), stamp->getId().toText().c_str());
    EXPECT_TRUE(TwxUuid::fromText(dbfValue(table, 4, "RUID").c_str()).equals(loose->id()));
    EXPECT_EQ(dbfValue(table, 4, "type"), "application/pdf");
    EXPECT_EQ(dbfValue(table, 4, "disp"), "attach");
    EXPECT_EQ(dbfValue(table, 4, "path"), "loose.pdf");
    EXPECT_EQ(dbfValue(table, 4, "TUID"), "");
}

TEST_F(ShapeExportTest, GroupsWithinGroupsGetTheirColumns) {
    TwxStore store;
    TwxSchema* form = store.createSchema("survey", "", true);
    form->addField(new TwxSchemaField(TwxSchemaField::kString, "site"));
    auto* outer = new TwxSchema("outer", &store, String());
    outer->addField(new TwxSchemaField(TwxSchemaField::kString, "crew"));
    auto* inner = new TwxSchema("inner", &store, String());
    inner->addField(new TwxSchemaField(TwxSchemaField::kString, "depth"));
    outer->setGroup(inner);
    form->setGroup(outer);
    Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
    ASSERT_TRUE(markup->setValue("#survey", "site", "north"));
    TwxSchemaData* data = markup->getOrAddSchemaData("#survey");
    ASSERT_TRUE(data->setGroupValue("outer", "crew", TwxDataValue{0, String("two")}));
    ASSERT_TRUE(data->setGroupValue("inner", "depth", TwxDataValue{0, String("12 m")}));
    ASSERT_TRUE(exportStore(store));

    const std::string info = ogrinfo(base() + "-tab-survey.dbf", "");
    for (const char* value : {"site (String) = north", "crew (String) = two", "depth (String) = 12 m"})
        EXPECT_NE(info.find(value), std::string::npos) << value << "\n" << info;
    const std::string lookup = ogrinfo(folder_.pathOf("_FieldLookup.dbf"), "");
    EXPECT_NE(lookup.find("name (String) = depth\n  schema (String) = survey\n  group (String) = inner\n"),
              std::string::npos)
        << lookup;
}

// Every entry of the folder, hidden ones included, with its bytes.
std::map<std::string, std::string> folderSnapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                files[name] = readFile(folder + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

std::string namesOf(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& entry : files)
        names += entry.first + " ";
    return names;
}

// A field the table refuses (a record may hold 65535 bytes: 256 text fields
// of 255) would shift every value after it into the wrong column.
TEST_F(ShapeExportTest, AFieldTheTableRefusesFailsTheExport) {
    TwxStore store;
    TwxSchema* form = store.createSchema("wide", "", true);
    for (int i = 0; i < 260; ++i)
        form->addField(new TwxSchemaField(TwxSchemaField::kString, ("f" + std::to_string(i)).c_str()));
    Twixie* markup = addShapeMarkup(store, "m", pointAt(1, 2));
    ASSERT_TRUE(markup->setValue("#wide", "f0", "x"));
    vantorel::twx::testing::LogCapture log({""});
    EXPECT_FALSE(exportStore(store));
    EXPECT_NE(log.all().find("Cannot add the field \"f256\" to the table " + base() + "-tab-wide.dbf"),
              std::string::npos)
        << log.all();
    EXPECT_EQ(namesOf(folderSnapshot(folder_.path())), "");
}

// An export into a folder that holds an earlier one, failing part-way: the
// export says so, naming the file, and the folder is as it was: the old
// set whole, nothing of the new one, no temporary file.
class ShapeExportFailureTest : public ShapeExportTest {
protected:
    using Step = vantorel::toolkit::FileSetReplacement::Step;

    void SetUp() override {
        TwxSchema* form = store_.createSchema("inspection", "", true);
        form->addField(new TwxSchemaField(TwxSchemaField::kString, "Note"));
        markup_ = addShapeMarkup(store_, "first", pointAt(1, 2));
        EXPECT_TRUE(markup_->setValue("#inspection", "Note", "old"));
        addShapeMarkup(store_, "area", lineOf({{0, 0}, {0, 10}, {10, 10}, {0, 0}}, true));
        auto* bytes = new unsigned char[300];
        std::memset(bytes, 'o', 300);
        auto* note = new TwxResource("note", "text/text", bytes, 300);
        markup_->addAttachmentForResource(note)->name = "note";
        ASSERT_TRUE(exportStore(store_));
        before_ = folderSnapshot(folder_.path());

        // The new export differs in every table.
        markup_->setName("second");
        EXPECT_TRUE(markup_->setValue("#inspection", "Note", "new"));
        addShapeMarkup(store_, "line", lineOf({{1, 1}, {2, 2}}));
    }

    // Runs the export in a child under opts; the hook sees every step of
    // putting the files in place. The child's log goes to report_.
    int exportInChild(const vantorel::testing::ChildOpts& opts,
                      const vantorel::toolkit::FileSetReplacement::StepHook& hook) {
        return vantorel::testing::runInChild(opts, [&] {
            vantorel::twx::testing::LogCapture log({""});
            TwxExporter::Opts options;
            options.folder = Path(String(folder_.path().c_str()));
            options.name = "doc";
            options.formatKey = "shp";
            options.encoding = kUtf8;
            vantorel::shpkit::ShpConverter::ExportConfig config(options);
            vantorel::shpkit::ShpConverter converter;
            converter.fileStepHook = hook;
            const bool exported = converter.createShapefiles(config, store_);
            std::ofstream(report_.pathOf("log")) << log.all();
            std::ofstream(report_.pathOf("reason")) << converter.lastFailure().c_str();
            return exported ? 1 : 0;
        });
    }

    // reason: how the logged reason begins.
    void expectFolderAsBefore(const std::string& label, const std::string& reason) {
        const auto after = folderSnapshot(folder_.path());
        EXPECT_EQ(namesOf(after), namesOf(before_)) << label;
        EXPECT_TRUE(after == before_) << label << ": a file changed";
        const std::string log = readFile(report_.pathOf("log"));
        // The reason names the file it concerns.
        const std::string start = "The shapefile set " + base() + " could not be written: " + reason;
        const size_t at = log.find(start);
        ASSERT_NE(at, std::string::npos) << label << "\n" << log;
        EXPECT_NE(log.find(folder_.path() + "/", at + start.size()), std::string::npos) << label << "\n" << log;
        // The converter keeps the same reason for the message the user sees.
        EXPECT_EQ(readFile(report_.pathOf("reason")).rfind(reason, 0), 0u) << label;
    }

    TwxStore store_;
    Twixie* markup_ = nullptr;
    std::map<std::string, std::string> before_;
    TempFolder report_;
};

TEST_F(ShapeExportFailureTest, AFolderMadeReadOnlyMidwayLosesNothing) {
    const struct {
        const char* label;
        Step readOnlyAt;
        int occurrence;
        Step writableAt;
        const char* reason;
    } cases[] = {
        {"read-only once the third temporary file is made", Step::kCreated, 3, Step::kDiscarding,
         "Cannot create a temporary file for "},
        {"read-only before the renames", Step::kCommitting, 1, Step::kDiscarding, "Cannot keep the old file "},
        {"read-only after two renames", Step::kRenamed, 2, Step::kRestoring, "Cannot replace "},
    };
    const std::string folder = folder_.path();
    for (const auto& c : cases) {
        int seen = 0;
        vantorel::testing::ChildOpts opts;
        opts.obeyPermissions = true;
        const int status = exportInChild(opts, [&](Step step, const String&) {
            if (step == c.readOnlyAt && ++seen == c.occurrence)
                chmod(folder.c_str(), 0555);
            else if (step == c.writableAt)
                chmod(folder.c_str(), 0755);
        });
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(status, 0) << c.label;
        expectFolderAsBefore(c.label, c.reason);
    }
}

TEST_F(ShapeExportFailureTest, WritesCutShortByAFileSizeLimitLoseNothing) {
    // Large enough for the header of every table and for the small files,
    // too small for a record of the base table.
    vantorel::testing::ChildOpts opts;
    opts.fileSizeLimit = 2000;
    EXPECT_EQ(exportInChild(opts, nullptr), 0);
    expectFolderAsBefore("file size limit", "Cannot write ");
    EXPECT_NE(readFile(report_.pathOf("log")).find("File too large"), std::string::npos)
        << readFile(report_.pathOf("log"));

    // Without the limit the same export goes through, and GDAL reads it.
    EXPECT_EQ(exportInChild({}, nullptr), 1);
    const std::string arcs = ogrinfo(base() + "-arc.shp", "-geom=ISO_WKT");
    EXPECT_NE(arcs.find("LINESTRING Z (1 1 0,2 2 0)"), std::string::npos) << arcs;
    EXPECT_NE(ogrinfo(base() + ".dbf", "").find("name (String) = second"), std::string::npos);
    EXPECT_NE(ogrinfo(base() + "-tab-inspection.dbf", "").find("Note (String) = new"), std::string::npos);
    for (const auto& entry : folderSnapshot(folder_.path()))
        EXPECT_NE(entry.first[0], '.') << entry.first;
}

// ---- Byte for byte --------------------------------------------------------------
// Exports of a small mixed store compared byte for byte with the files this
// converter wrote before (tests/data/shpexport): points, lines and polygons
// (one ring held open, one counter-clockwise), two forms (field names cut,
// numbered, with characters beyond ASCII; groups within groups), notes
// inline and beside the table, a link, a stamp with its icon, a resource no
// markup uses. Three exports: normal in UTF-8 twice into one folder (the
// second numbers on from the lookup table of the first), normal in a code
// page into a folder holding a lookup table of the older layout, and flat.
// The kept files were written by this converter, so they hold what it
// wrote then; each export is also read back by GDAL (below), which must
// read every set and table whole, without a warning, with closed rings and
// with the vertices of the store's markups.
// What GDAL does not see (the lookup table's numbering, the .shm list, the
// note files, the field widths' bytes) was checked by hand on these files
// against the export's layout: names cut to ten bytes and numbered on from
// the older lookup table (Inspect_5 after its Inspect_4, a_b_8 after its
// a_b_7), names beyond ASCII kept in their UTF-8 bytes, which the naming
// counts, even in a code-page table, the .cpg naming the code page, the
// notes beside the table for texts past 254 bytes.

std::string goldenPath(const std::string& name) {
    return std::string(VANTOREL_TEST_DATA_DIR) + "/shpexport/" + name;
}

// A table with the values of its "export_dat" column (the time of the
// export) blanked; other files as they are.
std::string withoutExportTimes(const std::string& name, std::string table) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dbf") != 0 || table.size() < 32)
        return table;
    const auto word = [&](size_t at) { return size_t(uint8_t(table[at])) | size_t(uint8_t(table[at + 1])) << 8; };
    const size_t records = word(4) | word(6) << 16;
    const size_t headerBytes = word(8);
    const size_t recordBytes = word(10);
    if (headerBytes > table.size())
        return table;
    size_t offset = 1; // the deletion mark
    for (size_t field = 32; field + 32 <= headerBytes && table[field] != '\r'; field += 32) {
        const size_t width = uint8_t(table[field + 16]);
        if (std::strncmp(&table[field], "export_dat", 11) == 0) {
            for (size_t record = 0; record < records; ++record) {
                const size_t at = headerBytes + record * recordBytes + offset;
                if (at + width <= table.size())
                    table.replace(at, width, width, '#');
            }
        }
        offset += width;
    }
    return table;
}

class ShapeExportGoldenTest : public ShapeExportTest {
protected:
    void SetUp() override {
        TwxXmlConverter reader;
        TwxImporter::Opts options{Path(String(goldenPath("store/mixed.twx").c_str()))};
        ASSERT_TRUE(reader.importStore(options, store_)) << options.message.c_str();
    }

    // The folder holds the golden set's files, each with the same bytes
    // (export times aside), and the store's own TWX file, whose times and
    // new ids are its converter's concern.
    void expectGolden(const std::string& set) {
        std::map<std::string, std::string> written = folderSnapshot(folder_.path());
        EXPECT_EQ(written.erase("store.twx"), set == "flat" ? 0u : 1u) << set;
        const std::map<std::string, std::string> golden = folderSnapshot(goldenPath(set));
        ASSERT_FALSE(golden.empty()) << "no golden set " << goldenPath(set);
        for (const auto& [name, bytes] : golden) {
            const auto found = written.find(name);
            if (found == written.end()) {
                ADD_FAILURE() << set << ": " << name << " was not written";
                continue;
            }
            EXPECT_TRUE(withoutExportTimes(name, found->second) == withoutExportTimes(name, bytes))
                << set << ": " << name << " differs";
            written.erase(found);
        }
        for (const auto& extra : written)
            ADD_FAILURE() << set << ": " << extra.first << " is not in the golden set";
        expectGdalReadsEverySet();
    }

    // Every shape set and table of the folder read by ogrinfo: no error or
    // warning, every feature's geometry in WKT, polygons' rings closed, and
    // the vertices of the features those of the store's markups.
    void expectGdalReadsEverySet() {
        std::vector<std::string> read;
        for (const auto& [name, bytes] : folderSnapshot(folder_.path())) {
            const size_t dot = name.rfind('.');
            const std::string kind = dot == std::string::npos ? "" : name.substr(dot);
            if (kind != ".shp" && kind != ".dbf")
                continue;
            const std::string info = ogrinfo(folder_.path() + "/" + name, "-geom=ISO_WKT");
            EXPECT_EQ(info.find("ERROR"), std::string::npos) << name << info;
            EXPECT_EQ(info.find("Warning"), std::string::npos) << name << info;
            EXPECT_NE(info.find("Feature Count: "), std::string::npos) << name << info;
            // A table's reading opens its shape set too: geometries count
            // once, from the set.
            for (const std::string& line : vantorel::testing::linesOf(info)) {
                if (kind == ".shp" && line.find(" Z (") != std::string::npos) {
                    read.push_back(verticesOfWkt(line));
                    expectClosedRings(name, line);
                }
            }
        }
        std::vector<std::string> stored = storeVertices();
        std::sort(read.begin(), read.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(read, stored);
    }

    // Each ring of a polygon's WKT, the text between a '(' and the ')'
    // that follows it with no bracket between, ends where it starts.
    static void expectClosedRings(const std::string& name, const std::string& line) {
        if (line.find("POLYGON Z (") == std::string::npos)
            return;
        size_t open = std::string::npos;
        for (size_t at = 0; at < line.size(); ++at) {
            if (line[at] == '(') {
                open = at;
            } else if (line[at] == ')' && open != std::string::npos) {
                const std::string ring = line.substr(open + 1, at - open - 1);
                EXPECT_EQ(ring.substr(0, ring.find(',')), ring.substr(ring.rfind(',') + 1)) << name << line;
                open = std::string::npos;
            }
        }
    }

    // A geometry's distinct vertices (x, y and z in turn), with six
    // decimals, in one text.
    static std::string vertexSet(const std::vector<double>& xyz) {
        std::set<std::string> vertices;
        for (size_t i = 0; i + 3 <= xyz.size(); i += 3) {
            char vertex[96];
            std::snprintf(vertex, sizeof vertex, "(%.6f %.6f %.6f)", xyz[i], xyz[i + 1], xyz[i + 2]);
            vertices.insert(vertex);
        }
        std::string text;
        for (const std::string& vertex : vertices)
            text += vertex;
        return text;
    }

    // The vertices of an ISO WKT geometry with heights, as ogrinfo writes it.
    static std::string verticesOfWkt(std::string line) {
        for (char& c : line)
            c = c == '(' || c == ')' || c == ',' ? ' ' : c;
        return vertexSet(vantorel::testing::numbersOf(line.substr(line.find(" Z ") + 3)));
    }

    // The vertices of every markup geometry of the exported store, from
    // the coordinates of its TWX file: x,y or x,y,z tuples, a height of 0
    // where there is none.
    static std::vector<std::string> storeVertices() {
        const std::string twx = readFile(goldenPath("store/mixed.twx"));
        std::vector<std::string> geometries;
        const std::string open = "<coordinates>", close = "</coordinates>";
        for (size_t at = twx.find(open); at != std::string::npos; at = twx.find(open, at + 1)) {
            const size_t from = at + open.size();
            std::istringstream tuples(twx.substr(from, twx.find(close, from) - from));
            std::vector<double> xyz;
            for (std::string tuple; tuples >> tuple;) {
                std::replace(tuple.begin(), tuple.end(), ',', ' ');
                std::vector<double> vertex = vantorel::testing::numbersOf(tuple);
                vertex.resize(3, 0.0);
                xyz.insert(xyz.end(), vertex.begin(), vertex.end());
            }
            geometries.push_back(vertexSet(xyz));
        }
        return geometries;
    }

    TwxStore store_;
};

TEST_F(ShapeExportGoldenTest, NormalExportTwiceIntoOneFolder) {
    ASSERT_TRUE(exportStore(store_)) << lastMessage_;
    ASSERT_TRUE(exportStore(store_)) << lastMessage_;
    expectGolden("normal");
}

TEST_F(ShapeExportGoldenTest, CodePageExportBesideALookupTableOfTheOlderLayout) {
    for (const auto& [name, bytes] : folderSnapshot(goldenPath("old-lookup")))
        folder_.write(name, bytes);
    ASSERT_TRUE(exportStore(store_, kCp1252)) << lastMessage_;
    expectGolden("codepage");
}

TEST_F(ShapeExportGoldenTest, FlatExport) {
    ASSERT_TRUE(exportStore(store_, kUtf8, "-flat")) << lastMessage_;
    expectGolden("flat");
}

// A lookup table cut short (its header counts records the file lacks):
// the records it holds still number the names, the missing ones are passed
// over.
TEST_F(ShapeExportFormTest, ALookupTableCutShortStillNumbersTheNames) {
    const std::string old = readFile(goldenPath("old-lookup/_FieldLookup.dbf"));
    // The header (4 fields) and the first record, of 777 bytes, whole.
    folder_.write("_FieldLookup.dbf", old.substr(0, 161 + 777 + 100));
    ASSERT_TRUE(exportStore(store_)) << lastMessage_;
    const std::string info = ogrinfo(base() + "-tab-inspection.dbf");
    EXPECT_NE(info.find("\nInspect_5: String"), std::string::npos) << info;
}

} // namespace
