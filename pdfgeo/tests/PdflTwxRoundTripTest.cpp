// Markups written onto a georeferenced page and read back: the same
// identifiers and geometry within the precision of the host's fixed-point
// page numbers, one annotation-changed notification per written
// annotation; and the registration of every markup importer.
#include "pdfgeo/PdflTwxConverter.h"

#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/Notify.h"
#include "pdfgeo/RegisterConverters.h"
#include "pdfgeo/tests/PdfMarkupFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pdfgeo_test::allMarkups;
using pdfgeo_test::MarkupPdf;
using vantorel::acrokit::PdflTwxConverter;
using vantorel::toolkit::String;
using vantorel::twx::Twixie;
using vantorel::twx::TwxCoord;
using vantorel::twx::TwxGeometry;
using vantorel::twx::TwxStore;

// These two values are the lower-left corner of the test map's extent, so an offset is metres east
// and north of that corner. Offsets from 0 to 400 stay on the map: 399.9, 398.8 becomes 500399.9,
// 5000398.8.
constexpr double kEast = 500000;
constexpr double kNorth = 5000000;

std::string roundTripStr(const String& text) { return text.c_str(); }

// Counts for as long as it lives. The host is given the address of its own member, so the object
// must stay where it was built until the destructor has run.
struct AnnotChanges {
    static void count(const host::Notification& note, void* data) {
        // Changes reported under other keys are ignored, so an annotation that changes several
        // entries still adds one for its Rect.
        if (note.key == host::atomFromString("Rect"))
            ++*static_cast<int*>(data);
    }
    // The member initializer sets rects to zero before this body runs, so a notification can't
    // arrive ahead of it.
    AnnotChanges() { host::notifyRegister(host::notify::AnnotChanged, host::ExtensionId(), &count, &rects); }
    // The arguments repeat those of the registration, including the data pointer, so that this
    // very registration is the one ended.
    ~AnnotChanges() { host::notifyUnregister(host::notify::AnnotChanged, host::ExtensionId(), &count, &rects); }
    int rects = 0;
};

Twixie* newMarkup(TwxStore& store, const vantorel::geokit::Mapframe& mapframe, TwxGeometry* geometry,
                  const std::vector<std::pair<double, double>>& offsets) {
    Twixie* markup = Twixie::create(&store, true);
    // The geometry may arrive with coordinates of its own, as a point built from 0, 0 does;
    // clearing leaves just the offsets given.
    geometry->coordinates().clear();
    for (const auto& [east, north] : offsets)
        vantorel::twx::appendCoord(geometry->coordinates(), TwxCoord(kEast + east, kNorth + north));
    markup->setGeometry(geometry);
    markup->setCoordSysText(mapframe.coordSys().toWkt());
    markup->setSnippet("round trip");
    // An ASSERT macro returns without a value and so can't be used in a function that returns a
    // pointer; a failed append is recorded and the test goes on.
    EXPECT_TRUE(store.provider().getOrCreateCollection("written")->append(markup));
    return markup;
}

TEST(PdflTwxRoundTripTest, writtenMarkupsReadBackWithTheirIdentifiersAndGeometry) {
    for (const char* tool : {"gdal_create", "gdal_translate"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
    vantorel::testing::TempFolder folder{"markup-round-trip"};
    const std::string file = folder.pathOf("map.pdf");
    // 400 pixels at 72 DPI make a page 400 points wide, and the extent spans 400 metres, which
    // gives one metre to a point.
    const auto made = vantorel::testing::makeGeoPdf(
        file, "-outsize 400 400 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5000400 500400 5000000", "-co DPI=72");
    ASSERT_TRUE(made.ok()) << made.output;
    MarkupPdf pdf(file);
    vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();
    ASSERT_EQ(geo.page(0)->mapframeCount(), 1u);
    const vantorel::geokit::Mapframe& mapframe = geo.page(0)->mapframe(0);

    TwxStore written;
    // One markup for each kind of geometry. The polygon repeats its first coordinate to close the
    // ring. Offsets such as 10.125 are exact in 16.16 fixed point, while 1.1 or 333.3 have to be
    // rounded.
    std::vector<Twixie*> markups = {
        newMarkup(written, mapframe, new vantorel::twx::TwxPolygon(),
                  {{10.125, 20.5}, {300.25, 20.5}, {250.75, 333.3}, {10.125, 20.5}}),
        newMarkup(written, mapframe, new vantorel::twx::TwxPolyLine(), {{1.1, 2.2}, {399.9, 398.8}, {200, 100}}),
        newMarkup(written, mapframe, new vantorel::twx::TwxPoint(0, 0), {{123.456, 234.567}}),
    };
    // Each markup written twice: the second replaces the first.
    AnnotChanges changes;
    for (int round = 0; round < 2; ++round)
        for (Twixie* markup : markups)
            ASSERT_TRUE(PdflTwxConverter::exportToPage(geo, &written, mapframe, *markup));
    // Two rounds of three markups give six, so a replacement must report one Rect change, just as
    // a first write does.
    EXPECT_EQ(changes.rects, 6);

    // Reading into a second store means that whatever is found there came from the page and not
    // from the markups still in memory.
    TwxStore read;
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&geo);
    ASSERT_TRUE(converter.import(opts, read));
    // Three are expected although six writes were made; a second write that added an annotation
    // would show here.
    ASSERT_EQ(allMarkups(read).size(), markups.size());
    // A 16.16 page number is within 2^-17 points of the written value, and a
    // point is a metre on this map.
    const double tolerance = 1e-4;
    // 2^-17 is about 0.0000076, so the tolerance is some thirteen times the rounding of one
    // number. Markups are matched by identifier, whatever order they were read in.
    for (const Twixie* original : markups) {
        const Twixie* back = read.provider().findTwixie(original->getId());
        ASSERT_NE(back, nullptr) << original->getId().toText().c_str();
        ASSERT_NE(back->geometry(), nullptr);
        EXPECT_EQ(back->geometry()->kind(), original->geometry()->kind());
        EXPECT_EQ(roundTripStr(back->getSnippet()), "round trip");
        const auto& want = original->geometry()->coordinates();
        const auto& got = back->geometry()->coordinates();
        // Stops the test before the loop could index past the end of a shorter list.
        ASSERT_EQ(got.count(), want.count());
        for (uint32_t i = 0; i < want.count(); ++i) {
            EXPECT_NEAR(got.at(i).x, want.at(i).x, tolerance) << i;
            EXPECT_NEAR(got.at(i).y, want.at(i).y, tolerance) << i;
        }
    }
}

TEST(PdflTwxRoundTripTest, registerConvertersFillsTheImporterRegistryInOrder) {
    using namespace vantorel;
    // The registries outlive a single test, so both are emptied first; otherwise the counts would
    // depend on what ran before.
    twx::clearImporterRegistry();
    twx::clearExporterRegistry();
    twx::registerConverters();
    const auto& importers = twx::registeredImporters();
    ASSERT_EQ(importers.count(), 6u);
    EXPECT_NE(dynamic_cast<twx::TwxXmlConverter*>(importers.itemAt(0)), nullptr);
    // A cast to a base class also succeeds for a derived object, so a KML converter in this slot
    // would pass the check above.
    EXPECT_EQ(dynamic_cast<twx::TwxKmlConverter*>(importers.itemAt(0)), nullptr) << "KML derives the XML converter";
    EXPECT_NE(dynamic_cast<twx::TwxKmlConverter*>(importers.itemAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<twx::TwxTwzConverter*>(importers.itemAt(2)), nullptr);
    EXPECT_NE(dynamic_cast<shpkit::ShapeImpExp*>(importers.itemAt(3)), nullptr);
    EXPECT_NE(dynamic_cast<acrokit::PdflTwxConverter*>(importers.itemAt(4)), nullptr);
    EXPECT_NE(dynamic_cast<twx::GpxTwxConverter*>(importers.itemAt(5)), nullptr);
    EXPECT_EQ(twx::registeredExporters().count(), 0u) << "importers only";
    // Compares addresses: the lookup must return the registered object itself, not another
    // converter of the same type.
    EXPECT_EQ(twx::findImporterByName("pdf"), importers.itemAt(4));
    twx::clearImporterRegistry();
}

// Every import, export and share registers through these two: a second
// call must add nothing, and a call after a clear must fill the registry
// afresh.
TEST(PdflTwxRoundTripTest, registeringConvertersAgainAddsNothingUntilCleared) {
    using namespace vantorel;
    twx::clearImporterRegistry();
    twx::clearExporterRegistry();
    // Copies the pointers out, so the list kept from the first registration doesn't change with
    // the registry.
    const auto importerObjects = [] {
        std::vector<const twx::TwxImporter*> objects;
        for (const twx::TwxImporter* importer : twx::registeredImporters())
            objects.push_back(importer);
        return objects;
    };
    twx::registerConverters();
    const std::vector<const twx::TwxImporter*> first = importerObjects();
    twx::registerConverters();
    // Equal vectors mean the same objects in the same order, which a check of the count alone
    // would not show.
    EXPECT_EQ(importerObjects(), first);
    twx::clearImporterRegistry();
    twx::registerConverters();
    EXPECT_EQ(twx::registeredImporters().count(), 6u);

    twx::registerConverterExporters(twx::ShapefileExport::Left);
    // The reference is kept across the next registration, so the later checks see the grown
    // registry without asking again.
    const auto& exporters = twx::registeredExporters();
    ASSERT_EQ(exporters.count(), 4u);
    EXPECT_NE(dynamic_cast<acrokit::PdflTwxConverter*>(exporters.itemAt(3)), nullptr);
    EXPECT_EQ(twx::findExporterByName("shp"), nullptr);
    // Without an argument the shapefile exporter is included. The four already present stay single
    // and it lands behind them, in slot 4.
    twx::registerConverterExporters();
    ASSERT_EQ(exporters.count(), 5u) << "only the shapefile exporter is added";
    EXPECT_NE(dynamic_cast<shpkit::ShapeImpExp*>(exporters.itemAt(4)), nullptr);
    EXPECT_EQ(twx::registeredImporters().count(), 6u) << "exporters only";
    twx::clearExporterRegistry();
    twx::clearImporterRegistry();
}

} // namespace
