#pragma once
// A georeferenced map with markups for the markup commands' tests: two
// 600 x 400 point pages written by GDAL's PDF driver (ISO 32000 encoding),
// each georeferenced as MapViewTest's map, UTM zone 33 N with page point
// (x, y) at easting 500000 + 10 x and northing 5000000 + 10 y, so that the
// map's GeoTIFF (geoTiffPath) maps the pixel (x, 400 - y) to the same
// place. Each test opens its own copy, cached with a markup store over the
// shell's notifications; the annotation helpers of FilterDocumentTest add
// markups (one page or several), popups, links and annotations with only
// "PXRW:RovUder".

#include "markuptools/tests/support/FilterFixture.h"

#include <string>
#include <vector>

namespace markuptools_test {

class GeoMarkupsTest : public FilterDocumentTest {
protected:
    static constexpr int kGeoPages = 2;

    std::string documentToOpen() override;

    // The path of this test's copy of the map.
    const std::string& documentPath() const { return documentPath_; }
    // The GeoTIFF the pages' georeferencing equals (for gdaltransform).
    static std::string geoTiffPath() { return mapPath() + ".tif"; }

    // Three markups of the store on the first page: one with its popup
    // right after it, one whose popup stands after a link, one shown on the
    // second page too; the second page also has a markup of its own.
    struct Sample {
        std::string adjacentPopupId, distantPopupId, twoPagesId, secondPageId;
    };
    Sample addSampleMarkups(const std::string& author = "alice");
    // Whether the document's store holds a markup of that id.
    bool storeHolds(const std::string& id) const;
    // The markup ids (or, for annotations without one, the subtypes) of a
    // page's annotations in "Annots" order.
    std::vector<std::string> pageEntries(int page) const;

private:
    // The map made once per test suite (the suite's folder goes with it).
    static std::string originalMap();

    std::string documentPath_;
};

} // namespace markuptools_test
