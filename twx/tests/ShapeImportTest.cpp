// Shapefile sets read into a store: plain shapefiles written by ogr2ogr,
// sets with a ".shm" manifest written here with shapelib, and both zipped.

#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"
#include "toolkit/UtfSeq.h"
#include "twx/ShapeImpExp.h"
#include "twx/ShpConverter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/tests/TwxLogCapture.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::shpkit {
namespace {

using toolkit::String;
using twx::Twixie;
using twx::TwxStore;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;

const char* const kWgs84 = "{\"type\":\"name\",\"properties\":{\"name\":\"EPSG:4326\"}}";

// A GeoJSON feature collection written as a shapefile by ogr2ogr with its
// options, by default its texts in code page 1252; returns the ".shp" path.
std::string writeShapefile(const TempFolder& folder, const std::string& name, const std::string& features,
                           const std::string& options = "-lco ENCODING=CP1252") {
    const std::string json = folder.write(name + ".geojson", std::string("{\"type\":\"FeatureCollection\",\"crs\":") +
                                                                 kWgs84 + ",\"features\":[" + features + "]}");
    const std::string shp = folder.pathOf(name + ".shp");
    const auto result = runCommand("ogr2ogr -f 'ESRI Shapefile' " + options + " " + shellQuoted(shp) + " " +
                                   shellQuoted(json) + " 2>&1");
    EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("ogr2ogr") << result.output;
    return shp;
}

std::string feature(const std::string& properties, const std::string& geometry) {
    return "{\"type\":\"Feature\",\"properties\":{" + properties + "},\"geometry\":" + geometry + "}";
}

bool importPath(const std::string& path, TwxStore& store, int32_t encoding) {
    twx::TwxImporter::Opts options{toolkit::Path(String(path.c_str()))};
    options.encoding = encoding;
    ShapeImpExp converter;
    return converter.importStore(options, store);
}

const twx::TwixieCollection* collectionNamed(const TwxStore& store, const char* name) {
    const auto& collections = store.provider().collections();
    for (uint32_t i = 0; i < collections.count(); ++i)
        if (collections.itemAt(i)->name == name)
            return collections.itemAt(i);
    return nullptr;
}

std::string valueOf(const Twixie& twixie, const char* schema, const char* field) {
    String out;
    twixie.getValue(out, String(schema), String(field), String());
    return out.c_str();
}

std::vector<std::pair<double, double>> verticesOf(const Twixie& twixie) {
    std::vector<std::pair<double, double>> vertices;
    for (const twx::TwxCoord* coord : twixie.getGeometry().coordinates())
        vertices.emplace_back(coord->x, coord->y);
    return vertices;
}

int32_t cp1252() {
    return codecIdForCodePage(String("1252"));
}

// ---- Plain shapefiles -----------------------------------------------------------

TEST(ShapeImportPlain, EachShapeBecomesAMarkupWithTheColumnsAsAFormAndTheStoreTakesThePrj) {
    TempFolder folder;
    const std::string shp = writeShapefile(
        folder, "roads",
        feature("\"name\":\"Rue \u00e9t\u00e9\",\"lanes\":2,\"width\":7.5",
                "{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]}") +
            "," +
            feature("\"name\":\"Ring\",\"lanes\":4,\"width\":12.25",
                    "{\"type\":\"LineString\",\"coordinates\":[[5,6],[7,8],[9,10]]}"));
    TwxStore store;
    ASSERT_TRUE(importPath(shp, store, cp1252()));

    const twx::TwixieCollection* markups = collectionNamed(store, "");
    ASSERT_NE(markups, nullptr);
    ASSERT_EQ(markups->count(), 2u);
    const Twixie& first = *markups->itemAt(0);
    EXPECT_EQ(valueOf(first, "roads", "name"), "Rue \u00e9t\u00e9");
    EXPECT_EQ(std::stod(valueOf(first, "roads", "lanes")), 2);
    EXPECT_EQ(std::stod(valueOf(*markups->itemAt(1), "roads", "width")), 12.25);
    EXPECT_EQ(first.getGeometry().kind(), twx::TwxGeometry::kPolyLine);
    EXPECT_EQ(verticesOf(*markups->itemAt(1)), (std::vector<std::pair<double, double>>{{5, 6}, {7, 8}, {9, 10}}));
    EXPECT_FALSE(first.getId().equals(markups->itemAt(1)->getId()));

    const twx::TwxSchema* form = store.getSchema(String("roads"));
    std::unique_ptr<twx::TwxCollection<twx::TwxSchemaField>> fields(form->getAllFields(true));
    ASSERT_EQ(fields->count(), 3u);
    EXPECT_EQ(fields->itemAt(0)->type, twx::TwxSchemaField::kString);
    EXPECT_EQ(fields->itemAt(1)->type, twx::TwxSchemaField::kInt);
    EXPECT_EQ(fields->itemAt(2)->type, twx::TwxSchemaField::kDouble);
    EXPECT_NE(store.getCoordSys().toSrsText().find("WGS"), -1) << store.getCoordSys().toSrsText().c_str();
}

// A column that repeats its values keeps one text per value, not one per
// markup; values that differ stay apart.
TEST(ShapeImportPlain, MarkupsOfEqualColumnValuesShareTheirTexts) {
    TempFolder folder;
    std::string features;
    for (int i = 0; i < 4; ++i)
        features += (i ? "," : "") + feature("\"kind\":\"" + std::string(i % 2 ? "gate" : "well") +
                                                 "\",\"visits\":" + std::to_string(10 + i % 2),
                                             "{\"type\":\"Point\",\"coordinates\":[1,2]}");
    const std::string shp = writeShapefile(folder, "sites", features);
    TwxStore store;
    ASSERT_TRUE(importPath(shp, store, cp1252()));
    const twx::TwixieCollection* markups = collectionNamed(store, "");
    ASSERT_NE(markups, nullptr);
    ASSERT_EQ(markups->count(), 4u);
    const auto textOf = [&](uint32_t markup, const char* field) {
        String out;
        markups->itemAt(markup)->getValue(out, String("sites"), String(field), String());
        return out;
    };
    for (const char* field : {"kind", "visits"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(textOf(0, field).c_str(), textOf(2, field).c_str());
        EXPECT_EQ(textOf(1, field).c_str(), textOf(3, field).c_str());
        EXPECT_NE(textOf(0, field), textOf(1, field));
    }
    EXPECT_EQ(valueOf(*markups->itemAt(3), "sites", "kind"), "gate");
    EXPECT_EQ(std::stod(valueOf(*markups->itemAt(2), "sites", "visits")), 10);
}

TEST(ShapeImportPlain, AnInvalidPrjFailsTheImportAfterTheMarkupsWereAdded) {
    TempFolder folder;
    const std::string shp =
        writeShapefile(folder, "roads", feature("\"name\":\"a\"", "{\"type\":\"Point\",\"coordinates\":[1,2]}"));
    folder.write("roads.prj", "not a coordinate system");
    twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::readShapefiles"});
    TwxStore store;
    EXPECT_FALSE(importPath(shp, store, cp1252()));
    EXPECT_NE(log.all().find("Unable to validate prj file: "), std::string::npos) << log.all();
    ASSERT_NE(collectionNamed(store, ""), nullptr);
    EXPECT_EQ(collectionNamed(store, "")->count(), 1u);
}

// Joining the parts of a shape made one self-intersecting line or ring: the
// first part (a polygon's outer ring) is read, and the others are logged.
TEST(ShapeImportPlain, OfAShapeOfSeveralPartsOnlyTheFirstPartIsReadAndTheRestIsLogged) {
    struct Case {
        const char* geometry;
        std::vector<std::pair<double, double>> vertices;
    };
    const std::vector<Case> cases = {
        {"{\"type\":\"MultiLineString\",\"coordinates\":[[[10,20],[11,21],[12,22]],[[30,40],[31,41]]]}",
         {{10, 20}, {11, 21}, {12, 22}}},
        // A polygon with a hole: the outer ring alone.
        {"{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[0,10],[10,10],[10,0],[0,0]],"
         "[[2,2],[4,2],[4,4],[2,4],[2,2]]]}",
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
        // Two islands, the first with a hole.
        {"{\"type\":\"MultiPolygon\",\"coordinates\":[[[[0,0],[0,10],[10,10],[10,0],[0,0]],"
         "[[2,2],[4,2],[4,4],[2,4],[2,2]]],[[[20,20],[20,30],[30,30],[20,20]]]]}",
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        TempFolder folder;
        const std::string shp = writeShapefile(folder, "parts", feature("\"id\":1", c.geometry));
        twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::constructTwixie"});
        TwxStore store;
        ASSERT_TRUE(importPath(shp, store, cp1252()));
        ASSERT_NE(collectionNamed(store, ""), nullptr);
        ASSERT_EQ(collectionNamed(store, "")->count(), 1u);
        EXPECT_EQ(verticesOf(*collectionNamed(store, "")->itemAt(0)), c.vertices);
        EXPECT_NE(log.all().find("only the first part was read"), std::string::npos) << log.all();
    }
}

// A form of the file's name already in the store with its fields in another
// order: the values go to the fields of their column's name.
TEST(ShapeImportPlain, AStoredFormOfTheSameNameIsFilledByColumnName) {
    TempFolder folder;
    const std::string shp = writeShapefile(
        folder, "roads", feature("\"name\":\"Main\",\"lanes\":3", "{\"type\":\"Point\",\"coordinates\":[1,2]}"));
    TwxStore store;
    twx::TwxSchema* form = store.createSchema(String("roads"), String(), true);
    form->addField(new twx::TwxSchemaField(twx::TwxSchemaField::kInt, String("lanes")));
    form->addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, String("name")));
    ASSERT_TRUE(importPath(shp, store, cp1252()));
    const Twixie& markup = *collectionNamed(store, "")->itemAt(0);
    EXPECT_EQ(valueOf(markup, "roads", "name"), "Main");
    EXPECT_EQ(std::stod(valueOf(markup, "roads", "lanes")), 3);
}

// Code-page 1252 bytes in a table that names no code page, read as UTF-8
// (the fallback too), cannot be decoded.
TEST(ShapeImportPlain, AnUndecodableTextEndsTheImportWithAMessageNamingTheFile) {
    TempFolder folder;
    const std::string shp = writeShapefile(
        folder, "roads", feature("\"name\":\"\u00e9t\u00e9\"", "{\"type\":\"Point\",\"coordinates\":[1,2]}"));
    ASSERT_EQ(std::remove(folder.pathOf("roads.cpg").c_str()), 0);
    TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(String(shp.c_str()))};
    options.encoding = 4;
    ShapeImpExp converter;
    EXPECT_FALSE(converter.importStore(options, store));
    EXPECT_NE(std::string(options.message.c_str()).find("read all the data fields in \"" + shp + "\""),
              std::string::npos)
        << options.message.c_str();
}

TEST(ShapeImportPlain, AMissingPathFailsWithItsNameLogged) {
    TempFolder folder;
    twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::readShapefiles"});
    TwxStore store;
    EXPECT_FALSE(importPath(folder.pathOf("nothing.shp"), store, cp1252()));
    EXPECT_NE(log.all().find("Failed to locate " + folder.pathOf("nothing.shp") + ". Cannot continue."),
              std::string::npos)
        << log.all();
    EXPECT_TRUE(store.isBlank());
}

// ---- Shapefiles of other tools, read as ogrinfo reads them ----------------------

std::string geometryOf(const char* type, const std::string& coordinates) {
    return std::string("{\"type\":\"") + type + "\",\"coordinates\":" + coordinates + "}";
}

const char* const kNullGeometry = "null";

// The markups the import makes of ogrinfo's features: a point, line or
// polygon of the first part (a polygon's outer ring), a point per point of
// a multipoint, and none of a feature without geometry.
struct ExpectedMarkup {
    twx::TwxGeometry::Kind kind;
    std::vector<std::vector<double>> vertices;
    const vantorel::testing::OgrInfoFeature* feature;
};

std::vector<ExpectedMarkup> markupsOf(const std::vector<vantorel::testing::OgrInfoFeature>& features) {
    std::vector<ExpectedMarkup> markups;
    for (const auto& feature : features) {
        if (feature.geometry.empty())
            continue;
        const vantorel::testing::WktShape shape = vantorel::testing::parseWkt(feature.geometry);
        const std::string& kind = shape.kind;
        if (kind == "POINT" || kind == "MULTIPOINT") {
            for (const auto& part : shape.parts)
                markups.push_back({twx::TwxGeometry::kPoint, part, &feature});
        } else if (kind == "LINESTRING" || kind == "MULTILINESTRING") {
            markups.push_back({twx::TwxGeometry::kPolyLine, shape.parts.at(0), &feature});
        } else if (kind == "POLYGON" || kind == "MULTIPOLYGON") {
            markups.push_back({twx::TwxGeometry::kPolygon, shape.parts.at(0), &feature});
        } else {
            ADD_FAILURE() << "a geometry the import does not read: " << feature.geometry;
        }
        // Z as ogrinfo gives it, 0 without; the measure left out.
        const bool hasZ = shape.dimensions.find('Z') != std::string::npos;
        for (ExpectedMarkup& markup : markups)
            if (markup.feature == &feature)
                for (std::vector<double>& vertex : markup.vertices)
                    vertex = {vertex[0], vertex[1], hasZ ? vertex[2] : 0.0};
    }
    return markups;
}

// Each field of the feature, as ogrinfo prints it, is the markup's value in
// the form: texts exactly, numbers by value.
void expectValuesAsOgrinfoReads(const Twixie& markup, const char* form,
                                const vantorel::testing::OgrInfoFeature& feature) {
    for (const auto& [name, value] : feature.fields) {
        if (feature.types.at(name) == "String")
            EXPECT_EQ(valueOf(markup, form, name.c_str()), value) << name;
        else
            EXPECT_DOUBLE_EQ(std::stod(valueOf(markup, form, name.c_str())), std::stod(value)) << name;
    }
}

// The store holds, in collection "" and in order, a markup for each point,
// line or polygon ogrinfo reads in the shapefile, its vertices to 1e-9 and
// every field's value in the form named after the file; and the null
// shapes ogrinfo reads as features without geometry were counted.
void expectReadAsOgrinfoReads(const std::string& shp, const TwxStore& store, const char* form,
                              const twx::TwxImportReport& report) {
    const std::vector<vantorel::testing::OgrInfoFeature> features = vantorel::testing::ogrInfoFeatures(shp);
    const std::vector<ExpectedMarkup> expected = markupsOf(features);
    const twx::TwixieCollection* markups = collectionNamed(store, "");
    ASSERT_NE(markups, nullptr);
    ASSERT_EQ(markups->count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("markup " + std::to_string(i) + " of " + expected[i].feature->geometry);
        const Twixie& markup = *markups->itemAt(uint32_t(i));
        ASSERT_EQ(markup.getGeometry().kind(), expected[i].kind);
        const auto& coords = markup.getGeometry().coordinates();
        ASSERT_EQ(coords.count(), expected[i].vertices.size());
        for (uint32_t v = 0; v < coords.count(); ++v) {
            EXPECT_NEAR(coords.at(v).x, expected[i].vertices[v][0], 1e-9) << "vertex " << v;
            EXPECT_NEAR(coords.at(v).y, expected[i].vertices[v][1], 1e-9) << "vertex " << v;
            EXPECT_NEAR(coords.at(v).z, expected[i].vertices[v][2], 1e-9) << "vertex " << v;
        }
        expectValuesAsOgrinfoReads(markup, form, *expected[i].feature);
    }
    int withoutGeometry = 0;
    for (const auto& feature : features)
        withoutGeometry += feature.geometry.empty() ? 1 : 0;
    std::vector<std::string> skipped;
    if (withoutGeometry > 0)
        skipped.push_back(std::to_string(withoutGeometry) +
                          (withoutGeometry == 1 ? " null shape skipped" : " null shapes skipped"));
    std::vector<std::string> lines;
    for (const String& line : report.lines())
        lines.push_back(line.c_str());
    EXPECT_EQ(lines, skipped);
}

int shapeTypeOf(const std::string& shp) {
    SHPHandle shapes = SHPOpen(shp.c_str(), "rb");
    if (!shapes)
        return -1;
    int type = -1;
    SHPGetInfo(shapes, nullptr, &type, nullptr, nullptr);
    SHPClose(shapes);
    return type;
}

// Every kind of shape ogr2ogr writes, with Z, with M (the measure dropped)
// and with neither, null shapes among them, is read as ogrinfo reads it;
// a multipoint gives a markup per point, each with the record's values.
TEST(ShapeImportFromOtherTools, EveryShapeTypeIsReadAsOgrinfoReadsIt) {
    const std::string line = geometryOf("LineString", "[[1.5,2.25,3],[4.000000001,5,6],[7.125,-8.5,9]]");
    const std::string parts = geometryOf("MultiLineString", "[[[10,20,1],[11,21,2]],[[30,40,3],[31,41,4]]]");
    const std::string ring = geometryOf("Polygon", "[[[0,0,5],[0,10.25,5],[10,10,6],[10,0,7],[0,0,5]]]");
    const std::string holed =
        geometryOf("Polygon", "[[[20,20,1],[20,30,1],[30,30,1],[20,20,1]],[[22,22,1],[24,22,1],[24,24,1],[22,22,1]]]");
    const std::string point = geometryOf("Point", "[6.123456789012,46.5,372.25]");
    const std::string many = geometryOf("MultiPoint", "[[1,2,3],[3.5,4.5,5],[-7.25,8,9]]");
    const std::string names[] = {"\"name\":\"Z\u00fcrich\",\"n\":1", "\"name\":\"C\u00f4te\",\"n\":2",
                                 "\"name\":\"Plain\",\"n\":3"};
    const auto three = [&](const std::string& a, const std::string& b, const std::string& c) {
        return feature(names[0], a) + "," + feature(names[1], b) + "," + feature(names[2], c);
    };
    struct Case {
        const char* name;
        std::string features;
        const char* options;
        int shapeType;
    };
    const Case cases[] = {
        {"PolyLineM", three(line, parts, kNullGeometry), "-dim XYM", SHPT_ARCM},
        {"PolygonM", three(ring, holed, ring), "-dim XYM", SHPT_POLYGONM},
        {"PointM", three(point, kNullGeometry, point), "-dim XYM", SHPT_POINTM},
        {"MultiPointM", three(many, point, kNullGeometry), "-nlt MULTIPOINT -dim XYM", SHPT_MULTIPOINTM},
        {"MultiPoint", three(many, kNullGeometry, point), "-nlt MULTIPOINT -dim XY", SHPT_MULTIPOINT},
        {"MultiPointZ", three(point, many, many), "-nlt MULTIPOINT -dim XYZ", SHPT_MULTIPOINTZ},
        {"PointZ", three(point, point, kNullGeometry), "-dim XYZ", SHPT_POINTZ},
        {"PolyLineZ", three(line, kNullGeometry, parts), "-dim XYZ", SHPT_ARCZ},
        {"PolygonZ", three(holed, ring, kNullGeometry), "-dim XYZ", SHPT_POLYGONZ},
        {"PolyLine", three(parts, kNullGeometry, kNullGeometry), "-dim XY", SHPT_ARC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string shp =
            writeShapefile(folder, "kinds", c.features, std::string("-lco ENCODING=CP1252 ") + c.options);
        ASSERT_EQ(shapeTypeOf(shp), c.shapeType);
        TwxStore store;
        twx::TwxImporter::Opts options{toolkit::Path(String(shp.c_str()))};
        options.encoding = 4;
        ShapeImpExp converter;
        ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
        expectReadAsOgrinfoReads(shp, store, "kinds", options.report);
    }
}

// With no codec chosen (UTF-8, the portable default, or the options' own
// ASCII), a table is read in the code page its ".cpg" names, in the forms
// other tools write it; a chosen codec is kept over the ".cpg". The oracle
// is ogrinfo on the set as ogr2ogr wrote it, before the ".cpg" is rewritten.
TEST(ShapeImportFromOtherTools, TheCpgNamesTheCodePageWhenNoCodecIsChosen) {
    const std::string features =
        feature("\"name\":\"Z\u00fcrich\",\"H\u00f6he\":408.5,\"note\":\"\u20ac 5, na\u00efve\"",
                geometryOf("Point", "[8.54,47.37]")) +
        "," + feature("\"name\":\"C\u00f4te\",\"H\u00f6he\":12,\"note\":\"plain\"", geometryOf("Point", "[4.8,47.2]"));
    struct Case {
        const char* written;
        const char* cpg; // null: as ogr2ogr wrote it
        int32_t chosen;
    };
    const Case cases[] = {
        {"CP1252", nullptr, 4},         {"CP1252", "1252", 4},   {"CP1252", "windows-1252", 4},
        {"CP1252", "ANSI 1252\r\n", 1}, {"CP1252", "cp1252", 0}, {"CP1252", "1251", cp1252()},
        {"UTF-8", nullptr, 4},          {"UTF-8", "UTF8", 1},    {"UTF-8", "utf-8\n", 4},
    };
    // One set per encoding written, its ".cpg" rewritten for each case.
    TempFolder folder;
    std::string written;
    std::string shp;
    std::string writtenCpg;
    std::vector<vantorel::testing::OgrInfoFeature> oracle;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " as " + (c.cpg ? c.cpg : "written") + ", codec " +
                     std::to_string(c.chosen));
        if (written != c.written) {
            written = c.written;
            shp = writeShapefile(folder, written, features, "-lco ENCODING=" + written);
            writtenCpg = vantorel::testing::readFile(folder.pathOf(written + ".cpg"));
            oracle = vantorel::testing::ogrInfoFeatures(shp);
            ASSERT_EQ(oracle.size(), 2u);
            ASSERT_EQ(oracle[0].fields.at("name"), "Z\u00fcrich");
        }
        folder.write(written + ".cpg", c.cpg ? c.cpg : writtenCpg);
        TwxStore store;
        twx::TwxImporter::Opts options{toolkit::Path(String(shp.c_str()))};
        options.encoding = c.chosen;
        ShapeImpExp converter;
        ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
        const twx::TwixieCollection* markups = collectionNamed(store, "");
        ASSERT_NE(markups, nullptr);
        ASSERT_EQ(markups->count(), oracle.size());
        for (size_t i = 0; i < oracle.size(); ++i)
            expectValuesAsOgrinfoReads(*markups->itemAt(uint32_t(i)), written.c_str(), oracle[i]);
    }
}

// ---- Sets with a manifest -------------------------------------------------------

// A dBASE table written with shapelib: column names, then rows of texts;
// its code page a ".cpg" text, or "LDID/n" for language-driver byte n.
void writeTable(const std::string& path, const std::vector<std::string>& columns,
                const std::vector<std::vector<std::string>>& rows, const char* codePage = "UTF-8") {
    DBFHandle table = DBFCreateEx(path.c_str(), codePage);
    ASSERT_NE(table, nullptr) << path;
    for (const std::string& column : columns)
        ASSERT_GE(DBFAddField(table, column.c_str(), FTString, 80, 0), 0) << column;
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t column = 0; column < rows[row].size(); ++column)
            DBFWriteStringAttribute(table, int(row), int(column), rows[row][column].c_str());
    DBFClose(table);
}

void writePoints(const std::string& path, const std::vector<std::pair<double, double>>& points) {
    SHPHandle shapes = SHPCreate(path.c_str(), SHPT_POINT);
    ASSERT_NE(shapes, nullptr) << path;
    for (const auto& [x, y] : points) {
        double xs[] = {x};
        double ys[] = {y};
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, xs, ys, nullptr);
        SHPWriteObject(shapes, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(shapes);
}

// One part of a multipatch: its type (SHPP_TRISTRIP...) and its vertices.
struct Patch {
    int type;
    std::vector<std::vector<double>> vertices; // x, y, z
};

// A multipatch set at base (".shp", ".shx", ".dbf"): a shape per entry
// (none: a null shape), and a column "n" numbering the records from 1.
void writeMultipatch(const std::string& base, const std::vector<std::vector<Patch>>& shapes) {
    SHPHandle file = SHPCreate((base + ".shp").c_str(), SHPT_MULTIPATCH);
    ASSERT_NE(file, nullptr) << base;
    for (const std::vector<Patch>& patches : shapes) {
        std::vector<int> starts;
        std::vector<int> types;
        std::vector<double> xs, ys, zs;
        for (const Patch& patch : patches) {
            starts.push_back(int(xs.size()));
            types.push_back(patch.type);
            for (const std::vector<double>& vertex : patch.vertices) {
                xs.push_back(vertex[0]);
                ys.push_back(vertex[1]);
                zs.push_back(vertex[2]);
            }
        }
        SHPObject* object = patches.empty() ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
                                            : SHPCreateObject(SHPT_MULTIPATCH, -1, int(starts.size()), starts.data(),
                                                              types.data(), int(xs.size()), xs.data(), ys.data(),
                                                              zs.data(), nullptr);
        SHPWriteObject(file, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(file);
    DBFHandle table = DBFCreateEx((base + ".dbf").c_str(), "UTF-8");
    ASSERT_NE(table, nullptr) << base;
    DBFAddField(table, "n", FTInteger, 5, 0);
    for (size_t record = 0; record < shapes.size(); ++record)
        DBFWriteIntegerAttribute(table, int(record), 0, int(record + 1));
    DBFClose(table);
}

// The markups the import makes of ogrinfo's features, a multipatch's
// members (polygons and triangles) each a polygon of its outer ring; and
// how many features hold no geometry.
std::vector<ExpectedMarkup> patchMarkupsOf(const std::vector<vantorel::testing::OgrInfoFeature>& features,
                                           size_t& withoutGeometry) {
    std::vector<ExpectedMarkup> markups;
    withoutGeometry = 0;
    for (const auto& feature : features) {
        if (feature.geometry.empty()) {
            ++withoutGeometry;
            continue;
        }
        for (const vantorel::testing::WktShape& member : vantorel::testing::wktMembers(feature.geometry)) {
            EXPECT_TRUE(member.kind == "POLYGON" || member.kind == "TRIANGLE") << feature.geometry;
            markups.push_back({twx::TwxGeometry::kPolygon, member.parts.at(0), &feature});
        }
    }
    return markups;
}

// Files other readers read that were refused: a table of null shapes only
// (ogrinfo reads its records as features without geometry) becomes a
// markup without geometry per record, which the "Features" window counts
// among the excluded; a multipatch gives a polygon markup per ring and per
// triangle of its strips and fans, as ogrinfo reads them, each with the
// record's values; a null shape among other shapes is still skipped.
TEST(ShapeImportFromOtherTools, NullShapeTablesAndMultipatchesReadAsOgrinfoReadsThem) {
    const std::string surface = geometryOf("Polygon", "[[[0,0,1],[0,1,1],[1,1,1],[0,0,1]]]");
    const std::string solid = geometryOf(
        "MultiPolygon", "[[[[0,0,1],[10,0,1],[10,10,1],[0,10,1],[0,0,1]],[[2,2,1],[2,4,1],[4,4,1],[2,2,1]]],"
                        "[[[20,20,5],[30,20,5],[30,30,5],[20,20,5]]]]");
    const std::vector<std::vector<double>> square = {{0, 0, 2}, {0, 5, 2}, {5, 5, 3}, {5, 0, 3}, {0, 0, 2}};
    const std::vector<std::vector<double>> hole = {{1, 1, 2}, {2, 1, 2}, {2, 2, 2}, {1, 1, 2}};
    const std::vector<std::vector<double>> strip = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {2, 0, 4}};
    const std::vector<std::vector<double>> fan = {{5, 5, 0}, {6, 5, 0}, {6, 6, 1}, {5, 6, 1}};
    struct Case {
        const char* name;
        // Features for ogr2ogr with its options, or else shapes for shapelib.
        std::string features;
        const char* options;
        std::vector<std::vector<Patch>> patches;
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"null shapes of a point file", feature("\"n\":1", kNullGeometry) + "," + feature("\"n\":2", kNullGeometry),
         "-nlt POINT", {}, {}},
        {"null shapes of a polygon file", feature("\"n\":1", kNullGeometry), "-nlt POLYGON", {}, {}},
        {"multipatch by ogr2ogr",
         feature("\"n\":1", solid) + "," + feature("\"n\":2", surface) + "," + feature("\"n\":3", kNullGeometry),
         "-lco SHPT=MULTIPATCH", {}, {"1 null shape skipped"}},
        {"strips, fans and rings",
         "",
         nullptr,
         {{{SHPP_TRISTRIP, strip}, {SHPP_OUTERRING, square}, {SHPP_INNERRING, hole}},
          {},
          {{SHPP_TRIFAN, fan}, {SHPP_FIRSTRING, square}, {SHPP_RING, hole}}},
         {"1 null shape skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string shp = folder.pathOf("odd.shp");
        if (c.options)
            shp = writeShapefile(folder, "odd", c.features, c.options);
        else
            writeMultipatch(folder.pathOf("odd"), c.patches);
        TwxStore store;
        twx::TwxImporter::Opts options{toolkit::Path(String(shp.c_str()))};
        ShapeImpExp converter;
        ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();

        const std::vector<vantorel::testing::OgrInfoFeature> features = vantorel::testing::ogrInfoFeatures(shp);
        size_t withoutGeometry = 0;
        const std::vector<ExpectedMarkup> expected = patchMarkupsOf(features, withoutGeometry);
        const bool table = expected.empty();
        const twx::TwixieCollection* markups = collectionNamed(store, "");
        ASSERT_NE(markups, nullptr);
        // The "Features" window's total: a markup per record of a table, a
        // markup per patch else.
        ASSERT_EQ(markups->count(), table ? features.size() : expected.size());
        for (uint32_t i = 0; i < markups->count(); ++i) {
            const Twixie& markup = *markups->itemAt(i);
            if (table) {
                EXPECT_EQ(markup.geometry(), nullptr) << i;
                expectValuesAsOgrinfoReads(markup, "odd", features[i]);
                continue;
            }
            SCOPED_TRACE("markup " + std::to_string(i) + " of " + expected[i].feature->geometry);
            ASSERT_NE(markup.geometry(), nullptr);
            ASSERT_EQ(markup.geometry()->kind(), expected[i].kind);
            const auto& coords = markup.geometry()->coordinates();
            ASSERT_EQ(coords.count(), expected[i].vertices.size());
            for (uint32_t v = 0; v < coords.count(); ++v) {
                EXPECT_NEAR(coords.at(v).x, expected[i].vertices[v][0], 1e-9) << "vertex " << v;
                EXPECT_NEAR(coords.at(v).y, expected[i].vertices[v][1], 1e-9) << "vertex " << v;
                EXPECT_NEAR(coords.at(v).z, expected[i].vertices[v][2], 1e-9) << "vertex " << v;
            }
            expectValuesAsOgrinfoReads(markup, "odd", *expected[i].feature);
        }
        if (!table) {
            EXPECT_EQ(withoutGeometry, c.skipped.size());
        }
        std::vector<std::string> lines;
        for (const String& line : options.report.lines())
            lines.push_back(line.c_str());
        EXPECT_EQ(lines, c.skipped);
    }
}

// A multipatch shape makes at most 1 000 polygons: a strip of 1 000
// triangles is read whole; of one more, the last is counted and left out.
TEST(ShapeImportFromOtherTools, PatchesPastTheBoundAreCounted) {
    for (const int triangles : {1000, 1001}) {
        SCOPED_TRACE(triangles);
        TempFolder folder;
        Patch strip{SHPP_TRISTRIP, {}};
        for (int vertex = 0; vertex < triangles + 2; ++vertex)
            strip.vertices.push_back({double(vertex / 2), double(vertex % 2), 0});
        writeMultipatch(folder.pathOf("strip"), {{strip}});
        TwxStore store;
        twx::TwxImporter::Opts options{toolkit::Path(String(folder.pathOf("strip.shp").c_str()))};
        ShapeImpExp converter;
        ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
        const twx::TwixieCollection* markups = collectionNamed(store, "");
        ASSERT_NE(markups, nullptr);
        EXPECT_EQ(markups->count(), 1000u);
        std::vector<std::string> lines;
        for (const String& line : options.report.lines())
            lines.push_back(line.c_str());
        EXPECT_EQ(lines, triangles == 1000 ? std::vector<std::string>()
                                           : std::vector<std::string>{"1 patch past the limits skipped"});
    }
}

// A multipoint set at base: a record per entry, of that many points, and
// text columns of those widths (the record is 1 byte more), the first
// holding the entry's text.
void writeMultipoints(const std::string& base, const std::vector<std::pair<int, std::string>>& records,
                      const std::vector<int>& widths = {254}) {
    SHPHandle file = SHPCreate((base + ".shp").c_str(), SHPT_MULTIPOINT);
    ASSERT_NE(file, nullptr) << base;
    for (const auto& [points, text] : records) {
        std::vector<double> xs(static_cast<size_t>(points)), ys(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i) {
            xs[size_t(i)] = 15 + i * 1e-6;
            ys[size_t(i)] = 48;
        }
        SHPObject* object = SHPCreateSimpleObject(SHPT_MULTIPOINT, points, xs.data(), ys.data(), nullptr);
        SHPWriteObject(file, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(file);
    DBFHandle table = DBFCreateEx((base + ".dbf").c_str(), "UTF-8");
    ASSERT_NE(table, nullptr) << base;
    for (size_t column = 0; column < widths.size(); ++column)
        ASSERT_GE(DBFAddField(table, ("c" + std::to_string(column)).c_str(), FTString, widths[column], 0), 0);
    for (size_t record = 0; record < records.size(); ++record)
        DBFWriteStringAttribute(table, int(record), 0, records[record].second.c_str());
    DBFClose(table);
}

// The points of one multipoint record are markups that hold the record's
// texts once, also after a column of 300 different values has made the
// column's pool of equal texts give up sharing.
TEST(ShapeImportPlain, TheMarkupsOfOneRecordShareItsTexts) {
    TempFolder folder;
    std::vector<std::pair<int, std::string>> records;
    for (int i = 0; i < 300; ++i)
        records.emplace_back(1, "site " + std::to_string(i));
    records.emplace_back(20, std::string(200, 'n'));
    writeMultipoints(folder.pathOf("sites"), records);
    TwxStore store;
    ASSERT_TRUE(importPath(folder.pathOf("sites.shp"), store, cp1252()));
    const twx::TwixieCollection* markups = collectionNamed(store, "");
    ASSERT_NE(markups, nullptr);
    ASSERT_EQ(markups->count(), 320u);
    const auto textOf = [&](uint32_t markup) {
        String out;
        markups->itemAt(markup)->getValue(out, String("sites"), String("c0"), String());
        return out;
    };
    ASSERT_EQ(textOf(300).toStdString(), std::string(200, 'n'));
    uint32_t sharing = 0;
    for (uint32_t markup = 300; markup < 320; ++markup)
        sharing += textOf(markup).c_str() == textOf(300).c_str();
    EXPECT_EQ(sharing, 20u) << "points holding the record's one text";
}

// A plain shapefile is held to what one import may make, judged from its
// index before a shape is read: a multipoint of as many points as the
// bound on markups imports, one more point is refused; so is one whose
// markups would hold a byte of texts past the bound (each holding the
// table's 1 024-byte record: 65 536 points at the bound, 65 537 past it).
// The refusal names the bound and leaves the store blank.
TEST(ShapeImportFromOtherTools, AMultipointSetIsHeldToWhatOneImportMayMake) {
    const std::vector<int> kilobyteRecord = {255, 255, 255, 255, 3};
    const struct {
        const char* label;
        int points;
        std::vector<int> widths;
        bool refused;
        std::string bound;
    } cases[] = {
        {"markups at the bound", int(twx::TwxImportBound::kMaxMarkups), {10}, false, ""},
        {"a markup past the bound", int(twx::TwxImportBound::kMaxMarkups) + 1, {10}, true,
         "one import may make at most " + std::to_string(twx::TwxImportBound::kMaxMarkups)},
        {"texts at the bound", 65536, kilobyteRecord, false, ""},
        {"texts past the bound", 65537, kilobyteRecord, true,
         "at most " + std::to_string(twx::TwxImportBound::kMaxTextBytes) + " bytes (64 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        writeMultipoints(folder.pathOf("many"), {{c.points, "many"}}, c.widths);
        TwxStore store;
        twx::TwxImporter::Opts options{toolkit::Path(String(folder.pathOf("many.shp").c_str()))};
        ShapeImpExp converter;
        const bool read = converter.importStore(options, store);
        EXPECT_EQ(read, !c.refused) << options.message.c_str();
        if (c.refused) {
            EXPECT_NE(options.message.toStdString().find(c.bound), std::string::npos) << options.message.c_str();
            EXPECT_NE(options.message.toStdString().find("many.shp"), std::string::npos) << options.message.c_str();
            EXPECT_TRUE(store.isBlank());
        } else {
            const twx::TwixieCollection* markups = collectionNamed(store, "");
            ASSERT_NE(markups, nullptr);
            EXPECT_EQ(markups->count(), uint32_t(c.points));
        }
    }
}

// A shapefile that holds shapes of which none can be read is no success:
// the import answers false, its message says how many shapes there were
// and what was skipped, and the report counts them.
TEST(ShapeImportFromOtherTools, AFileOfShapesNoneOfWhichCanBeReadFailsSayingWhatWasSkipped) {
    TempFolder folder;
    const std::string shp = folder.pathOf("odd.shp");
    writePoints(shp, {{1, 2}, {3, 4}});
    // Each record's shape type becomes one no reader knows.
    std::FILE* file = std::fopen(shp.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    for (const long record : {100L + 8, 100L + 28 + 8}) {
        const unsigned char unknown[4] = {99, 0, 0, 0};
        ASSERT_EQ(std::fseek(file, record, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(unknown, 1, 4, file), 4u);
    }
    std::fclose(file);
    writeTable(folder.pathOf("odd.dbf"), {"n"}, {{"1"}, {"2"}});
    TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(String(shp.c_str()))};
    ShapeImpExp converter;
    EXPECT_FALSE(converter.importStore(options, store));
    EXPECT_NE(std::string(options.message.c_str()).find("None of the 2 shapes in " + shp), std::string::npos)
        << options.message.c_str();
    ASSERT_FALSE(options.report.empty());
    for (const String& line : options.report.lines())
        EXPECT_NE(std::string(options.message.c_str()).find(line.c_str()), std::string::npos)
            << options.message.c_str();
    EXPECT_EQ(options.report.total(), 2);
    EXPECT_EQ(collectionNamed(store, ""), nullptr);
}

// Every value and column name is decoded in the chosen code page on its
// own: a value that does not decode there falls back to UTF-8, and the
// values after it, of one-byte and of multi-byte pages, decode as before it.
TEST(ShapeImportPlain, EachTextDecodesInTheCodePageWhateverTheTextsBeforeIt) {
    struct Case {
        const char* codePage;
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> values;
    };
    const std::vector<Case> cases = {
        {"1252",
         {"NAME", "H\xD6HE"},
         {{"caf\xE9", "\x80 5"}, {"\xC3\x81rvore", "x"}, {"na\xEFve", "\xE9t\xE9"}},
         {"NAME", "H\u00d6HE"},
         {{"caf\u00e9", "\u20ac 5"}, {"\u00c1rvore", "x"}, {"na\u00efve", "\u00e9t\u00e9"}}},
        {"932",
         {"\x96\xBC\x91\x4F", "ID"},
         {{"\x93\xFA\x96\x7B", "a"}, {"\xC3\x81", "b"}, {"\x82\xA0\x82\xA2", "c"}},
         {"\u540d\u524d", "ID"},
         {{"\u65e5\u672c", "a"}, {"\u00c1", "b"}, {"\u3042\u3044", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        TempFolder folder;
        writeTable(folder.pathOf("texts.dbf"), c.columns, c.rows);
        writePoints(folder.pathOf("texts.shp"), std::vector<std::pair<double, double>>(c.rows.size(), {1, 2}));
        TwxStore store;
        ASSERT_TRUE(importPath(folder.pathOf("texts.shp"), store, codecIdForCodePage(String(c.codePage))));

        std::unique_ptr<twx::TwxCollection<twx::TwxSchemaField>> fields(
            store.getSchema(String("texts"))->getAllFields(true));
        ASSERT_EQ(fields->count(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(fields->itemAt(uint32_t(i))->name.c_str(), c.names[i]);
        const twx::TwixieCollection* markups = collectionNamed(store, "");
        ASSERT_NE(markups, nullptr);
        ASSERT_EQ(markups->count(), c.values.size());
        for (size_t row = 0; row < c.values.size(); ++row)
            for (size_t column = 0; column < c.names.size(); ++column)
                EXPECT_EQ(valueOf(*markups->itemAt(uint32_t(row)), "texts", c.names[column].c_str()),
                          c.values[row][column])
                    << "row " << row << ", column " << column;
    }
}

// A column name that does not decode in the chosen encoding (UTF-8) is read
// in the table's own code page, named by its ".cpg" or its language-driver
// byte. Without a code page that decodes it, each ill-formed byte becomes
// U+FFFD and the column is logged once, however many records there are.
TEST(ShapeImportPlain, ColumnNamesFallBackToTheTablesCodePage) {
    const std::string latin1Name = "H\xF6he";
    const struct {
        const char* codePage;
        std::string name;
        bool logged;
    } cases[] = {
        {"ISO-8859-1", "H\u00f6he", false}, {"88591", "H\u00f6he", false}, {"1252", "H\u00f6he", false},
        {"LDID/3", "H\u00f6he", false},     {"LDID/0", "H\uFFFDhe", true},  {"LDID/87", "H\uFFFDhe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        TempFolder folder;
        writeTable(folder.pathOf("heights.dbf"), {latin1Name, "ID"}, {{"12", "a"}, {"15", "b"}}, c.codePage);
        writePoints(folder.pathOf("heights.shp"), {{1, 2}, {3, 4}});
        twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::readShapefiles"});
        TwxStore store;
        ASSERT_TRUE(importPath(folder.pathOf("heights.shp"), store, 4));

        std::unique_ptr<twx::TwxCollection<twx::TwxSchemaField>> fields(
            store.getSchema(String("heights"))->getAllFields(true));
        ASSERT_EQ(fields->count(), 2u);
        const std::string name = fields->itemAt(0)->name.c_str();
        EXPECT_TRUE(toolkit::utf8::isValid(name.data(), name.size()));
        EXPECT_EQ(name, c.name);
        const twx::TwixieCollection* markups = collectionNamed(store, "");
        ASSERT_NE(markups, nullptr);
        ASSERT_EQ(markups->count(), 2u);
        EXPECT_EQ(valueOf(*markups->itemAt(1), "heights", c.name.c_str()), "15");

        const std::string lines = log.all();
        const std::string logged = "The name of column 1 of " + folder.pathOf("heights.dbf") + " cannot be decoded";
        const size_t at = lines.find(logged);
        EXPECT_EQ(at != std::string::npos, c.logged) << lines;
        if (at != std::string::npos) {
            EXPECT_NE(lines.find("H\\xF6he", at), std::string::npos) << lines;
            EXPECT_EQ(lines.find(logged, at + 1), std::string::npos) << lines;
        }
    }
}

const std::vector<std::string> kBaseColumns = {
    "comment",    "type",     "subject",  "category", "export_dat", "file_name",
    "auth_name",  "auth_title", "auth_org", "auth_unit", "auth_email", "create_dat",
    "mod_dat",    "device",   "producer", "name",     "TUID",       "USER"};

std::vector<std::string> baseRow(const std::string& comment, const std::string& category, const std::string& name,
                                 const std::string& id, const std::string& user) {
    std::vector<std::string> row(kBaseColumns.size());
    row[0] = comment;
    row[2] = "snippet of " + name;
    row[3] = category;
    row[6] = "Ada";
    row[13] = "tablet";
    row[15] = name;
    row[16] = id;
    row[17] = user;
    return row;
}

const char* const kIdA = "TWXUUID-11111111-1111-1111-1111-111111111111";
const char* const kIdB = "TWXUUID-22222222-2222-2222-2222-222222222222";

// A set "site": two points whose base records are stored in the other order,
// a form table whose columns the lookup table names, a resource table.
void writeSiteSet(const TempFolder& folder, const std::string& shapeIdColumn = "TUID") {
    writeTable(folder.pathOf("site.dbf"), kBaseColumns,
               {baseRow("second", "", "B", kIdB, "bob"), baseRow("first", "Pipes", "A", kIdA, "ann")});
    writePoints(folder.pathOf("site-point.shp"), {{1, 2}, {3, 4}});
    writeTable(folder.pathOf("site-point.dbf"), {shapeIdColumn}, {{kIdA}, {kIdB}});
    writeTable(folder.pathOf("site-tab-Inspect.dbf"), {"Inspect_0", "My_long_0", "plain", "TUID"},
               {{"2024-05-01", "deep", "p1", kIdB}, {"2024-06-01", "shallow", "p2", kIdA}});
    writeTable(folder.pathOf("_FieldLookup.dbf"), {"name", "schema", "orig", "desc"},
               {{"Inspect_0", "Inspect", "Inspection date", "Date of inspection"},
                {"My_long_0", "Inspect", "My long field", "A long field"},
                {"Inspect_0", "Other", "Wrong form", "Wrong form"}});
    writeTable(folder.pathOf("site-resource.dbf"), {"RUID", "name", "type", "disp", "path", "TUID"},
               {{"TWXUUID-33333333-3333-3333-3333-333333333333", "note", "text/text", "inline", "hello", kIdA},
                {"", "", "", "link", "https://example.org/a", kIdB},
                {"TWXUUID-44444444-4444-4444-4444-444444444444", "Photo", "image/jpeg", "attach", "photo.jpg", kIdA},
                {"TWXUUID-55555555-5555-5555-5555-555555555555", "", "Sundrel", "attach", "pin.png", kIdB},
                // Outside the set's folder: skipped.
                {"", "secret", "image/jpeg", "attach", "../secret.jpg", kIdA},
                {"", "", "", "link", "https://example.org/x", "TWXUUID-99999999-9999-9999-9999-999999999999"}});
    // A per-kind form table, and a form group's table ("form$group").
    writeTable(folder.pathOf("site-point-Extra.dbf"), {"TUID", "depth"}, {{kIdB, "12"}});
    writeTable(folder.pathOf("site-tab-Pipe$Joint.dbf"), {"TUID", "seal"}, {{kIdA, "rubber"}});
    folder.write("photo.jpg", "JPEG bytes");
    folder.write("pin.png", "PNG bytes");
    folder.write("site.shm", "site.dbf\r\nsite-point.shp\r\nsite-point.dbf\r\nsite-tab-Inspect.dbf\r\n"
                             "_FieldLookup.dbf\r\nsite-resource.dbf\r\nphoto.jpg\r\npin.png\r\n"
                             "site-point-Extra.dbf\r\nsite-tab-Pipe$Joint.dbf\r\n");
}

const Twixie* markupWithName(const TwxStore& store, const char* name) {
    std::unique_ptr<twx::TwixieCollection> all(store.getAllTwixies());
    for (const Twixie* twixie : *all)
        if (twixie->getName() == name)
            return twixie;
    return nullptr;
}

void expectResourceBytes(const TwxStore& store, const char* name, const std::string& bytes) {
    const twx::TwxRef ref{String(name)};
    ASSERT_TRUE(store.hasResource(ref)) << name;
    const twx::TwxResource* resource = store.getResource(ref);
    ASSERT_EQ(resource->size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->data()), resource->size()), bytes);
}

TEST(ShapeImportManifest, MarkupsComeBackWithIdsTextsFormValuesAndResources) {
    TempFolder folder;
    writeSiteSet(folder);
    twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::loadResources"});
    TwxStore store;
    // A record naming no markup makes the result false; the others apply.
    EXPECT_FALSE(importPath(folder.pathOf("site.shm"), store, 4));
    EXPECT_NE(log.all().find("Cannot add resource (https://example.org/x) to unknown/missing twixie("),
              std::string::npos)
        << log.all();

    const Twixie* a = markupWithName(store, "A");
    const Twixie* b = markupWithName(store, "B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::string(a->getId().toText().c_str()), kIdA);
    EXPECT_EQ(std::string(b->getId().toText().c_str()), kIdB);
    EXPECT_EQ(verticesOf(*a), (std::vector<std::pair<double, double>>{{1, 2}}));
    EXPECT_EQ(std::string(a->getDescription().c_str()), "first");
    EXPECT_EQ(std::string(a->getSnippet().c_str()), "snippet of A");
    EXPECT_EQ(std::string(a->getUser().c_str()), "ann");
    EXPECT_EQ(std::string(a->getDevice().c_str()), "tablet");
    EXPECT_EQ(std::string(twx::getAuthorName(*a).c_str()), "Ada");
    ASSERT_NE(collectionNamed(store, "Pipes"), nullptr);
    EXPECT_EQ(collectionNamed(store, "Pipes")->itemAt(0), a);
    EXPECT_EQ(collectionNamed(store, "")->itemAt(0), b);

    // Every column the lookup table lists is resolved for its form, whatever
    // the place of its first "_"; a plain column keeps its name.
    EXPECT_EQ(valueOf(*a, "Inspect", "Inspection date"), "2024-06-01");
    EXPECT_EQ(valueOf(*b, "Inspect", "My long field"), "deep");
    EXPECT_EQ(valueOf(*b, "Inspect", "plain"), "p1");
    const twx::TwxSchema* form = store.getSchema(String("Inspect"));
    EXPECT_EQ(std::string(form->findField(String("Inspection date")).displayName.c_str()), "Date of inspection");
    EXPECT_FALSE(form->hasField(String("TUID")));

    EXPECT_EQ(valueOf(*b, "Extra", "depth"), "12");
    std::unique_ptr<twx::TwxCollection<twx::TwxSchemaData>> pipe(a->getSchemaDataFor(String("Pipe")));
    ASSERT_EQ(pipe->count(), 1u);
    String seal;
    pipe->itemAt(0)->getValueOr(String("Joint"), String("seal"), seal);
    EXPECT_EQ(std::string(seal.c_str()), "rubber");

    // The inline note and the photo; the file outside the folder is not read.
    ASSERT_EQ(a->attachments().count(), 2u);
    ASSERT_EQ(b->links().count(), 1u);
    EXPECT_EQ(std::string(b->links().itemAt(0)->c_str()), "https://example.org/a");
    EXPECT_EQ(b->getStyle()->getKind(), twx::TwxIconStyle::kKind);
    expectResourceBytes(store, "photo.jpg", "JPEG bytes");
}

TEST(ShapeImportManifest, AShapeTableWhoseIdColumnIsInLowerCaseStillGivesTheIds) {
    TempFolder folder;
    writeSiteSet(folder, "tuid");
    TwxStore store;
    importPath(folder.pathOf("site.shm"), store, 4);
    ASSERT_NE(markupWithName(store, "A"), nullptr);
    EXPECT_EQ(std::string(markupWithName(store, "A")->getId().toText().c_str()), kIdA);
}

TEST(ShapeImportManifest, AMissingPathIsReadThroughTheManifestBesideIt) {
    TempFolder folder;
    writeSiteSet(folder);
    TwxStore store;
    importPath(folder.pathOf("site.twx"), store, 4);
    EXPECT_NE(markupWithName(store, "A"), nullptr);
}

// A flat set: the shape table holds the base columns, so record j gives
// shape j its texts and every markup a fresh id.
TEST(ShapeImportManifest, AFlatShapeTableGivesEachShapeItsOwnRecordAndAFreshId) {
    TempFolder folder;
    writePoints(folder.pathOf("flat-point.shp"), {{1, 2}, {3, 4}});
    writeTable(folder.pathOf("flat-point.dbf"), kBaseColumns,
               {baseRow("one", "", "P1", kIdA, "ann"), baseRow("two", "", "P2", kIdB, "bob")});
    folder.write("flat.shm", "flat-point.shp\nflat-point.dbf\n");
    TwxStore store;
    ASSERT_TRUE(importPath(folder.pathOf("flat.shm"), store, 4));
    const Twixie* first = markupWithName(store, "P1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(verticesOf(*first), (std::vector<std::pair<double, double>>{{1, 2}}));
    EXPECT_EQ(std::string(first->getDescription().c_str()), "one");
    EXPECT_NE(std::string(first->getId().toText().c_str()), kIdA);
}

// An older layout: the shape table is the form table of a form named after
// the set, and a per-kind ".prj" gives the markups their coordinate system.
// A base record whose comment is no text of the set's encoding: the import
// answers false with a message naming the field, the record and the table,
// the bytes escaped rather than passed on raw.
TEST(ShapeImportManifest, AnUndecodableFieldFailsTheImportWithAReadableMessage) {
    TempFolder folder;
    writeSiteSet(folder);
    writeTable(folder.pathOf("site.dbf"), kBaseColumns,
               {baseRow("second", "", "B", kIdB, "bob"), baseRow("\xE9t\xE9", "Pipes", "A", kIdA, "ann")});
    TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(String(folder.pathOf("site.shm").c_str()))};
    options.encoding = 4;
    ShapeImpExp converter;
    EXPECT_FALSE(converter.importStore(options, store));
    const std::string message = options.message.c_str();
    EXPECT_NE(message.find("field \"comment\" in record 2 of " + folder.pathOf("site.dbf")), std::string::npos)
        << message;
    EXPECT_NE(message.find("\\xE9t\\xE9"), std::string::npos) << message;
    EXPECT_EQ(message.find('\xE9'), std::string::npos) << message;
}

// A collection that refuses every markup, as one that cannot grow does.
class RefusingCollection : public twx::TwixieCollection {
public:
    explicit RefusingCollection(TwxStore& store) : TwixieCollection(&store, true) {}
    bool insert(Twixie*, int32_t) override { return false; }
};

TEST(ShapeImportManifest, AMarkupTheStoreRefusesFailsTheImportWithAMessage) {
    TempFolder folder;
    writeSiteSet(folder);
    TwxStore store;
    store.provider().addCollection(new RefusingCollection(store));
    twx::TwxImporter::Opts options{toolkit::Path(String(folder.pathOf("site.shm").c_str()))};
    ShapeImpExp converter;
    EXPECT_FALSE(converter.importStore(options, store));
    EXPECT_NE(std::string(options.message.c_str()).find("could not be added to the folder \"\""), std::string::npos)
        << options.message.c_str();
    EXPECT_NE(std::string(options.message.c_str()).find(kIdB), std::string::npos) << options.message.c_str();
}

TEST(ShapeImportManifest, AnOldFormShapeTableBecomesTheSetsForm) {
    TempFolder folder;
    writePoints(folder.pathOf("old-point.shp"), {{1, 2}});
    writeTable(folder.pathOf("old-point.dbf"), {"comments", "kind"}, {{"looks fine", "valve"}});
    const std::string wgs84 = vantorel::testing::readFile(
        writeShapefile(folder, "wgs", feature("\"a\":1", "{\"type\":\"Point\",\"coordinates\":[0,0]}"))
            .replace(folder.pathOf("wgs.shp").size() - 3, 3, "prj"));
    folder.write("old-point.prj", wgs84);
    folder.write("old-polygon.prj", "not a coordinate system");
    folder.write("old.shm", "old-point.shp\nold-point.dbf\n");
    twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::addTwixiesToStore"});
    TwxStore store;
    ASSERT_TRUE(importPath(folder.pathOf("old.shm"), store, 4));
    EXPECT_NE(log.all().find("Unable to validate prj file. Cannot continue."), std::string::npos) << log.all();
    ASSERT_NE(collectionNamed(store, ""), nullptr);
    const Twixie& markup = *collectionNamed(store, "")->itemAt(0);
    EXPECT_EQ(valueOf(markup, "old", "comments"), "looks fine");
    EXPECT_EQ(valueOf(markup, "old", "kind"), "valve");
    EXPECT_NE(markup.getCoordSys().toSrsText().find("WGS"), -1) << markup.getCoordSys().toSrsText().c_str();
}

// A set's ".prj" names the coordinate system of every markup of the set:
// all refer to the store's entry of it, which the ".prj" made the store's.
TEST(ShapeImportManifest, TheMarkupsOfASetShareItsCoordinateSystem) {
    TempFolder folder;
    writeSiteSet(folder);
    const std::string wgs84 = vantorel::testing::readFile(
        writeShapefile(folder, "wgs", feature("\"a\":1", "{\"type\":\"Point\",\"coordinates\":[0,0]}"))
            .replace(folder.pathOf("wgs.shp").size() - 3, 3, "prj"));
    folder.write("site-point.prj", wgs84);
    TwxStore store;
    importPath(folder.pathOf("site.shm"), store, 4);
    const Twixie* a = markupWithName(store, "A");
    const Twixie* b = markupWithName(store, "B");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->coordSysRef().isEmpty());
    EXPECT_EQ(std::string(a->coordSysRef().c_str()), b->coordSysRef().c_str());
    EXPECT_EQ(std::string(a->coordSysRef().c_str()), ("#" + store.getCoordSys().getIdText()).c_str());
    EXPECT_NE(b->getCoordSys().toSrsText().find("WGS"), -1) << b->getCoordSys().toSrsText().c_str();
}

// ---- Zipped sets ----------------------------------------------------------------

TEST(ShapeImportZip, AnArchiveIsReadThroughItsManifestWhateverTheOrderElseThroughItsFirstShapefile) {
    TempFolder folder;
    writeSiteSet(folder);
    const std::string plain = writeShapefile(
        folder, "zz", feature("\"name\":\"Z\"", "{\"type\":\"Point\",\"coordinates\":[9,9]}"));
    std::string members;
    for (const char* name : {"zz.shp", "zz.shx", "zz.dbf", "site.dbf", "site-point.shp", "site-point.shx",
                             "site-point.dbf", "site-tab-Inspect.dbf", "_FieldLookup.dbf", "site-resource.dbf",
                             "site.shm", "photo.jpg", "pin.png", "site-point-Extra.dbf", "site-tab-Pipe$Joint.dbf"})
        members += "    z.write(" + shellQuoted(folder.pathOf(name)) + ", '" + name + "')\n";
    const std::string withManifest = folder.pathOf("set.zip");
    twx::testing::makeZip(withManifest, members);
    TwxStore store;
    importPath(withManifest, store, 4);
    EXPECT_NE(markupWithName(store, "A"), nullptr);
    // The extracted files are gone; the attached file's bytes stay readable.
    expectResourceBytes(store, "photo.jpg", "JPEG bytes");

    const std::string onlyShapes = folder.pathOf("plain.zip");
    twx::testing::makeZip(onlyShapes, "    for n in ('zz.shp', 'zz.shx', 'zz.dbf'):\n"
                                      "        z.write(" +
                                          shellQuoted(folder.path()) + " + '/' + n, n)\n");
    TwxStore plainStore;
    ASSERT_TRUE(importPath(onlyShapes, plainStore, cp1252()));
    ASSERT_NE(collectionNamed(plainStore, ""), nullptr);
    EXPECT_EQ(valueOf(*collectionNamed(plainStore, "")->itemAt(0), "zz", "name"), "Z");

    const std::string empty = folder.pathOf("empty.zip");
    twx::testing::makeZip(empty, "    z.writestr('readme.txt', 'no shapes')\n");
    TwxStore emptyStore;
    EXPECT_FALSE(importPath(empty, emptyStore, 4));

    // A member nested 40 folders deep refuses the archive before anything
    // is unpacked, and the message names the member and the bound.
    const std::string deep = folder.pathOf("deep.zip");
    twx::testing::makeZip(deep, "    z.write(" + shellQuoted(folder.pathOf("zz.shp")) + ", 'd/' * 40 + 'zz.shp')\n");
    twx::TwxImporter::Opts options{toolkit::Path(String(deep.c_str()))};
    ShapeImpExp converter;
    TwxStore deepStore;
    EXPECT_FALSE(converter.importStore(options, deepStore));
    const std::string message = options.message.c_str();
    EXPECT_NE(message.find("cannot be unpacked: entry 0 \"d/d/d/"), std::string::npos) << message;
    EXPECT_NE(message.find("its name has more than 32 levels"), std::string::npos) << message;
}

// A zipped set that lacks a member, or holds a damaged one, is refused with
// a message naming the archive and the member, never the folder it was
// unpacked into (gone by the time anyone reads the message).
TEST(ShapeImportZip, AMissingOrDamagedMemberIsNamedInTheArchive) {
    TempFolder folder;
    writeShapefile(folder, "zz", feature("\"name\":\"Z\"", "{\"type\":\"Point\",\"coordinates\":[9,9]}"));
    const auto add = [&](const std::string& name) {
        return "    z.write(" + shellQuoted(folder.pathOf(name)) + ", '" + name + "')\n";
    };
    // The CRC flipped in the member's local header and in the directory.
    const auto withWrongCrc = [&](const std::string& name) {
        return add(name) + "    i = z.getinfo('" + name + "'); i.CRC ^= 1\n" +
               "    z.fp.seek(i.header_offset + 14); z.fp.write(i.CRC.to_bytes(4, 'little')); z.fp.seek(0, 2)\n";
    };
    const auto cutTo = [&](const std::string& name, int bytes) {
        return "    z.writestr('" + name + "', open(" + shellQuoted(folder.pathOf(name)) + ", 'rb').read()[:" +
               std::to_string(bytes) + "])\n";
    };
    struct Case {
        const char* what;
        std::string members;
        std::vector<std::string> named;  // texts of the message; "@" stands for the archive's path
    };
    const std::vector<Case> cases = {
        {"no index", add("zz.shp") + add("zz.dbf"), {"Failed to locate @/zz.shx. Cannot continue."}},
        {"an index with a wrong CRC", add("zz.shp") + withWrongCrc("zz.shx") + add("zz.dbf"),
         {"cannot be unpacked: entry 1 \"zz.shx\" of \"@\" refused"}},
        {"a table with a wrong CRC", add("zz.shp") + add("zz.shx") + withWrongCrc("zz.dbf"),
         {"cannot be unpacked: entry 2 \"zz.dbf\" of \"@\" refused"}},
        {"a cut index", add("zz.shp") + cutTo("zz.shx", 60) + add("zz.dbf"),
         {"The shapefile @/zz.shp cannot be read: it or its index @/zz.shx is damaged."}},
        {"a cut table", add("zz.shp") + add("zz.shx") + cutTo("zz.dbf", 20), {"The table @/zz.dbf cannot be read."}},
    };
    const std::string unpacked = "/." + std::to_string(getpid()) + "-";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = folder.pathOf(std::string("set-") + std::to_string(&c - cases.data()) + ".zip");
        twx::testing::makeZip(archive, c.members);
        twx::testing::LogCapture log({"vantorel::shpkit::ShpConverter::readShapefiles"});
        twx::TwxImporter::Opts options{toolkit::Path(String(archive.c_str()))};
        ShapeImpExp converter;
        TwxStore store;
        EXPECT_FALSE(converter.importStore(options, store));
        const std::string message = options.message.c_str();
        for (std::string expected : c.named) {
            for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at))
                expected.replace(at, 1, archive);
            EXPECT_NE(message.find(expected), std::string::npos) << message;
        }
        EXPECT_EQ(message.find(unpacked), std::string::npos) << message;
        EXPECT_EQ(log.all().find(unpacked), std::string::npos) << log.all();
    }
}

TEST(ShapeImportIdentity, TheFormatNameAloneDecides) {
    ShapeImpExp converter;
    for (const auto& [format, taken] : std::vector<std::pair<const char*, bool>>{
             {"shp", true}, {"shm", true}, {"SHP", false}, {"zip", false}, {"", false}}) {
        twx::TwxImporter::Opts options{toolkit::Path(String("a.zip"))};
        options.formatName = String(format);
        EXPECT_EQ(converter.canImport(options), taken) << format;
        EXPECT_EQ(std::string(options.formatName.c_str()), format);
    }
}

} // namespace
} // namespace vantorel::shpkit
