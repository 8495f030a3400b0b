/*
 * Composes one georeferenced map, gives each opened document its own copy of it, and fills that
 * copy with a known arrangement of markups, popups and a link. The sample is built with the
 * annotation helpers of the base class. The two query methods then look at the result from both
 * sides, the store and the page, since a command may change one without the other.
 */
#include "markuptools/tests/support/GeoMarkupsFixture.h"

#include "host/Atom.h"
#include "testsupport/GdalFixtures.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace markuptools_test {

namespace {

// One georeferenced page: the map's UTM extent over the whole page.
const char* const kGeoPage = R"(<Page>
    <DPI>72</DPI><Width>600</Width><Height>400</Height>
    <Georeferencing id="utm">
      <SRS>EPSG:32633</SRS>
      <BoundingBox x1="0" y1="0" x2="600" y2="400"/>
      <BoundingPolygon>POLYGON((0 0,0 400,600 400,600 0,0 0))</BoundingPolygon>
      <ControlPoint x="0" y="0" GeoX="500000" GeoY="5000000"/>
      <ControlPoint x="600" y="0" GeoX="506000" GeoY="5000000"/>
      <ControlPoint x="0" y="400" GeoX="500000" GeoY="5004000"/>
      <ControlPoint x="600" y="400" GeoX="506000" GeoY="5004000"/>
    </Georeferencing>
    <Content/>
  </Page>)";

} // namespace

std::string GeoMarkupsTest::originalMap() {
    const std::string original = folder().pathOf("geo-markups-original.pdf");
    // The file itself is the cache: an empty read means that no map has been made yet, and later
    // calls skip gdal_create.
    if (!vantorel::testing::readFile(original).empty())
        return original;
    std::string composition = "<PDFComposition>";
    for (int page = 0; page < kGeoPages; ++page)
        composition += kGeoPage;
    composition += "</PDFComposition>";
    const vantorel::testing::CommandResult made = vantorel::testing::makeComposedGeoPdf(original, composition);
    // gtest's fatal assertions need a void function, and this one returns a path, so failure
    // leaves by exception.
    if (!made.ok())
        throw std::runtime_error("gdal_create could not compose the markups map: " + made.output);
    return original;
}

std::string GeoMarkupsTest::documentToOpen() {
    // The counter outlives the fixture object, so names do not repeat within a run
    // (geo-markups-1.pdf, then geo-markups-2.pdf), and edits saved to one copy reach neither the
    // original nor another test.
    static int copies = 0;
    const std::string bytes = vantorel::testing::readFile(originalMap());
    documentPath_ = folder().write("geo-markups-" + std::to_string(++copies) + ".pdf", bytes);
    return documentPath_;
}

// The order of the calls is the layout. Page 0 gets the first markup, its popup, the second
// markup, the link, the second popup and the shared markup; page 1 gets the shared markup and its
// own. Moving addLink would make the distant popup adjacent.
GeoMarkupsTest::Sample GeoMarkupsTest::addSampleMarkups(const std::string& author) {
    // All four markups share this author and stamp, so tests can tell them apart only by id.
    const FixtureMarkup markup{author, "2024-01-10T10:00:00", {}};
    Sample sample;
    sample.adjacentPopupId = addStoreMarkup(markup);
    const host::PDAnnot adjacent = addMarkupAnnotation(0, sample.adjacentPopupId);
    addPopup(0, adjacent);
    sample.distantPopupId = addStoreMarkup(markup);
    const host::PDAnnot distant = addMarkupAnnotation(0, sample.distantPopupId);
    addLink(0);
    addPopup(0, distant);
    sample.twoPagesId = addStoreMarkup(markup);
    addMarkupAnnotation(0, sample.twoPagesId);
    addMarkupAnnotation(1, sample.twoPagesId);
    sample.secondPageId = addStoreMarkup(markup);
    addMarkupAnnotation(1, sample.secondPageId);
    return sample;
}

bool GeoMarkupsTest::storeHolds(const std::string& id) const {
    // Asks the store alone: a markup can be held with no annotation showing it, and an annotation
    // can name an id that is not held.
    return store().provider().findTwixie(vantorel::twx::TwxUuid::fromText(vantorel::toolkit::String(id))) != nullptr;
}

std::vector<std::string> GeoMarkupsTest::pageEntries(int page) const {
    const host::PDPage pdPage = host::pdDocAcquirePage(document(), page);
    std::vector<std::string> entries;
    for (int i = 0; i < host::pdPageAnnotCount(pdPage); ++i) {
        const host::PDAnnot annot = host::pdPageAnnot(pdPage, i);
        const std::string id = markupIdOf(host::pdAnnotCosObj(annot));
        entries.push_back(id.empty() ? host::atomToString(host::pdAnnotSubtype(annot)) : id);
    }
    // Pairs with the acquire above; the entries are plain strings, so they stay usable once the
    // page is released.
    host::pdPageRelease(pdPage);
    return entries;
}

} // namespace markuptools_test
