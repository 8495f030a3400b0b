// A store written as shapefile sets and read back: markups keep their ids,
// texts, geometry and form values.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace vantorel::twx;
using vantorel::shpkit::ShapeImpExp;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// Builds a store of one point, one polygon and one polyline, exports it as shapefile sets into a
// temporary folder and imports those files into a second, empty store. Between the two,
// command-line tools dump the written files, so the output is also checked by something other than
// the importer. Imported markups are then looked up by the ids of the originals and compared with
// them. Both stores stay alive to the end, because the comparison reads the original markups
// through plain pointers.
Twixie* addDescribedMarkup(TwxStore& store, const char* name, TwxGeometry* geometry) {
    Twixie* twixie = Twixie::create(&store, true);
    twixie->setName(name);
    twixie->setDescription(String(name) + " — described");
    twixie->setGeometry(geometry);
    store.provider().getOrCreateCollection("layer")->append(twixie);
    return twixie;
}

// Returns the pointer it was given, so a geometry can be filled inside the call that hands it to a
// markup. An empty list leaves the geometry as its constructor made it, which is how the point
// keeps 7.5, 47.25, 3.
TwxGeometry* shape(TwxGeometry* geometry, std::initializer_list<TwxCoord> coords) {
    for (const TwxCoord& coord : coords)
        appendCoord(geometry->coordinates(), coord);
    return geometry;
}

const Twixie* findById(const TwxStore& store, const TwxUuid& id) {
    return store.provider().findTwixie(id);
}

class ShapeRoundTripTest : public ::testing::Test {
protected:
    // The store's own file goes through the registered converters.
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }
    TempFolder folder_;
    ShapeImpExp converter_;
};

TEST_F(ShapeRoundTripTest, MarkupsComeBackWithTheirTextsGeometryAndFormValues) {
    TwxStore store;
    TwxSchema* form = store.createSchema("survey", "", true);
    form->addField(new TwxSchemaField(TwxSchemaField::kString, "Condition"));
    // The ß puts a non-ASCII character in a field name as well as in a value, so both must survive
    // the trip.
    form->addField(new TwxSchemaField(TwxSchemaField::kString, "Straßenname"));
    Twixie* point = addDescribedMarkup(store, "gate", shape(new TwxPoint(7.5, 47.25, 3), {}));
    ASSERT_TRUE(point->setValue("#survey", "Condition", "good"));
    ASSERT_TRUE(point->setValue("#survey", "Straßenname", "Hauptstraße"));
    // Clockwise already, and closed: written as it is.
    Twixie* area = addDescribedMarkup(store, "field", shape(new TwxPolygon, {{0, 0, 1}, {0, 10, 1}, {10, 10, 1}, {0, 0, 1}}));
    // Z differs at each vertex (2, 4, 6), so a height that is lost or shared between vertices
    // fails the comparison.
    Twixie* path = addDescribedMarkup(store, "path", shape(new TwxPolyLine, {{1, 1, 2}, {3, 3, 4}, {5, 1, 6}}));

    TwxExporter::Opts out;
    out.folder = Path(String(folder_.path().c_str()));
    out.name = "doc";
    out.formatKey = "shp";
    ASSERT_TRUE(converter_.exportStore(out, store));

    TwxStore back;
    TwxImporter::Opts in{Path(String(folder_.pathOf("doc.shm").c_str())), String("shm")};
    // ShpReadingTest.cpp names this number kUtf8.
    in.encoding = 4;
    ASSERT_TRUE(converter_.importStore(in, back)) << in.message.c_str();

    // shapelib's own tools see the sets: Z shapes, and the base table's
    // texts.
    for (const char* set : {"doc-point.shp", "doc-polygon.shp", "doc-arc.shp"}) {
        // Error output is merged in, so a failed run shows its reason in the assertion message.
        const auto dump = runCommand("shpdump " + shellQuoted(folder_.pathOf(set)) + " 2>&1");
        ASSERT_TRUE(dump.ok()) << missingTool("shpdump") << dump.output;
        EXPECT_NE(dump.output.find("# of Shapes: 1"), std::string::npos) << set << dump.output;
    }
    EXPECT_NE(runCommand("shpdump " + shellQuoted(folder_.pathOf("doc-polygon.shp"))).output.find("PolygonZ"),
              std::string::npos);
    const auto table = runCommand("dbfdump " + shellQuoted(folder_.pathOf("doc.dbf")) + " 2>&1");
    ASSERT_TRUE(table.ok()) << missingTool("dbfdump") << table.output;
    EXPECT_NE(table.output.find("gate"), std::string::npos) << table.output;
    EXPECT_NE(table.output.find(point->getId().toText().c_str()), std::string::npos) << table.output;

    // Matching by id makes the order of the imported markups irrelevant.
    for (const Twixie* original : {point, area, path}) {
        SCOPED_TRACE(original->getName().c_str());
        const Twixie* read = findById(back, original->getId());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getName(), original->getName());
        EXPECT_EQ(read->getDescription(), original->getDescription());
        ASSERT_NE(read->geometry(), nullptr);
        EXPECT_TRUE(read->getGeometry().equals(original->getGeometry()));
    }
    // No null check is needed here: the loop's fatal assertion has already ended the test if this
    // id was not found.
    const Twixie* gate = findById(back, point->getId());
    String value;
    gate->getValue(value, "#survey", "Condition", String());
    EXPECT_EQ(value, "good");
    // The variable still holds "good", so a call that left it untouched would fail too.
    gate->getValue(value, "#survey", "Straßenname", String());
    EXPECT_EQ(value, "Hauptstraße");
}

} // namespace
