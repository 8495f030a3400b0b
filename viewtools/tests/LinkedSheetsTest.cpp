// The linked-sheet search over two adjacent GDAL-made UTM sheets: which
// links lead to a sheet, the sheet, map frame and page point reported, the
// step chain, and the documents the search opens for nothing let go again.

#include "viewtools/LinkedSheets.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/LinkedSheetsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;
using vt::LinkedSheetSearch;

// The tests share one sheet B and one FIFO, but each writes its own copies of sheet A into the
// same folder, so the file names have to differ from test to test.
class LinkedSheetsTest : public viewtools_test::GeoToolTest {
protected:
    static void SetUpTestSuite() {
        GeoToolTest::SetUpTestSuite();
        // The assertions inside makeSheetB only leave that function. This wrapper is what ends the
        // suite's set-up when gdal_translate or mkfifo fails.
        ASSERT_NO_FATAL_FAILURE(viewtools_test::LinkedSheetFiles(folder()).makeSheetB());
    }

    // The link goes on a copy of the shared map, which itself stays unchanged. The copy lies
    // beside sheet-b.pdf, so a bare file name is enough as the link's relative target.
    std::string sheetA(const std::string& fileName, const viewtools_test::SheetLink& link) {
        return viewtools_test::LinkedSheetFiles(folder()).sheetA(mapPath(), fileName, link);
    }

    // Sheet A in view and tracked with its map frame; the page in view.
    host::PDPage showTracked(const std::string& path) {
        const host::AVDoc view = openMap(path);
        const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
        vantorel::geokit::GeoPage* geoPage = manager().geoPageFor(page);
        // A function that returns a value cannot use a fatal assertion, so a failure is only
        // recorded here and the null test below keeps the pointer from being followed.
        EXPECT_TRUE(geoPage && geoPage->mapframeCount() == 1);
        if (geoPage)
            vt::setTrackingMapframe(geoPage->mapframe(0));
        return page;
    }

    static vantorel::libacro::AVDocManager& manager() { return vantorel::libacro::AVDocManager::instance(); }

};

TEST_F(LinkedSheetsTest, OnlyVisibleGoToRLinksToAnExistingPageOfARegularFileReportSheetB) {
    // Page point (300, 200) of B is (900, 200) counted on A's page, which is 600 points wide. The
    // sheet in view therefore cannot be the hit, and a report has to come through the link.
    const yanal::Point onB = viewtools_test::checkedPosition(viewtools_test::wgs84OfSheetBPoint(300, 200));
    struct Case {
        const char* what;
        viewtools_test::SheetLink link;
        bool reports;
    };
    // Empty braces keep SheetLink's defaults: a GoToR link to page 0 of sheet-b.pdf. Link pages
    // count from 0, so for the one-page sheet B the number 1 is already past the end.
    const std::vector<Case> cases = {
        {"file as a string", {}, true},
        {"file as a Filespec dictionary", {"GoToR", "sheet-b.pdf", 0, true}, true},
        {"optional content on", {"GoToR", "sheet-b.pdf", 0, false, 1}, true},
        {"optional content off", {"GoToR", "sheet-b.pdf", 0, false, 0}, false},
        {"GoTo in the same file", {"GoTo"}, false},
        {"URI", {"URI"}, false},
        {"page number equal to the page count", {"GoToR", "sheet-b.pdf", 1}, false},
        {"negative page number", {"GoToR", "sheet-b.pdf", -1}, false},
        {"a sheet not under the position", {"GoToR", "map.pdf"}, false},
        {"missing file", {"GoToR", "absent.pdf"}, false},
        {"FIFO", {"GoToR", "fifo.pdf"}, false},
    };
    // The counter gives each case its own file, a-1.pdf to a-11.pdf, so no case writes over a file
    // that another one opened.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PDPage pageA = showTracked(sheetA("a-" + std::to_string(++round) + ".pdf", c.link));
        // Taken after sheet A is shown and tracked, so that a different count later can only come
        // from the search.
        const unsigned cachedBefore = manager().documents().count();
        {
            // The block bounds the search's life, because the cache may be compared only once its
            // destructor has run.
            LinkedSheetSearch search(pageA, onB.x, onB.y, 0);
            host::PDPage sheetPage;
            yanal::Point pagePoint;
            vantorel::geokit::Mapframe* mapframe = nullptr;
            ASSERT_EQ(search.next(sheetPage, pagePoint, mapframe), c.reports);
            if (c.reports) {
                const host::PDDoc docB = host::pdPageDoc(sheetPage);
                EXPECT_NE(docB, host::pdPageDoc(pageA));
                EXPECT_EQ(host::pdPageNumber(sheetPage), 0);
                const host::File file = host::pdDocFile(docB);
                host::Path path = host::fileAcquirePath(file);
                // The link gave only a bare name, so this full path shows that it was resolved
                // against the folder of sheet A.
                EXPECT_EQ(host::fileFileSys(file).displayText(path), folder().pathOf("sheet-b.pdf"));
                host::fileFileSys(file).releasePath(path);
                vantorel::geokit::GeoPage* geoPageB = manager().geoPageFor(sheetPage);
                ASSERT_TRUE(geoPageB);
                // Compared by address: the search must hand out the map frame held by the
                // manager's own page, not an equal copy.
                EXPECT_EQ(mapframe, &geoPageB->mapframe(0));
                // Half a point is 5 m on the ground, since 600 points span 6000 m.
                EXPECT_NEAR(pagePoint.x, 300, 0.5);
                EXPECT_NEAR(pagePoint.y, 200, 0.5);
                ASSERT_EQ(search.sheets().size(), 1u);
                EXPECT_EQ(search.sheets()[0].page, sheetPage);
                EXPECT_EQ(search.sheets()[0].mapframe, mapframe);
                // The search already stands past the step that reported, so a further call would
                // go on from here.
                EXPECT_EQ(search.step(), LinkedSheetSearch::kStep16);
            } else {
                // Without a hit, a single call runs through the whole chain.
                EXPECT_EQ(search.step(), LinkedSheetSearch::kFinished);
                EXPECT_TRUE(search.sheets().empty());
            }
        }
        // Whatever the search opened went again, geo documents included.
        EXPECT_EQ(manager().documents().count(), cachedBefore);
        // Closing the views keeps this case's sheet A out of the count that the next case takes.
        for (host::AVDoc view : host::avAppGetDocs())
            host::driver::close(view);
    }
}

TEST_F(LinkedSheetsTest, TheSheetInViewIsReportedFirstAndASecondCallGoesOnWithTheLinks) {
    // A links to its own file: a position on A is on the page in view and on
    // the linked copy.
    const yanal::Point onA = viewtools_test::checkedPosition(plugin_test::cs2csWgs84OfMapPoint(150, 100));
    // Tracking has to be set before the search is asked, as the first report is expected to carry
    // the tracked map frame.
    const host::PDPage pageA = showTracked(sheetA("a-self.pdf", {"GoToR", "a-self.pdf"}));
    LinkedSheetSearch search(pageA, onA.x, onA.y, 0);
    host::PDPage sheetPage;
    yanal::Point pagePoint;
    vantorel::geokit::Mapframe* mapframe = nullptr;

    ASSERT_TRUE(search.next(sheetPage, pagePoint, mapframe));
    EXPECT_EQ(sheetPage, pageA);
    EXPECT_EQ(mapframe, vt::gpsTrackingState().trackingMapframe.get());
    EXPECT_NEAR(pagePoint.x, 150, 0.5);
    EXPECT_NEAR(pagePoint.y, 100, 0.5);
    EXPECT_EQ(search.step(), LinkedSheetSearch::kStep2);

    // Steps 2 and 4 find nothing; step 8 reports the linked copy, and the
    // first sheet is still listed (no restart).
    ASSERT_TRUE(search.next(sheetPage, pagePoint, mapframe));
    // The linked document is the same file opened again, so the page point cannot tell the two
    // hits apart. Only the different PDDoc shows that this one came through the link.
    EXPECT_NE(host::pdPageDoc(sheetPage), host::pdPageDoc(pageA));
    EXPECT_NEAR(pagePoint.x, 150, 0.5);
    EXPECT_EQ(search.sheets().size(), 2u);
    EXPECT_EQ(search.step(), LinkedSheetSearch::kStep16);

    // The chain's end restarts it once with the list cleared: the sheet in
    // view again.
    ASSERT_TRUE(search.next(sheetPage, pagePoint, mapframe));
    EXPECT_EQ(sheetPage, pageA);
    EXPECT_EQ(search.sheets().size(), 1u);
}

TEST_F(LinkedSheetsTest, AMaskWithoutStepsReportsNothingAndIsFinishedAfterOneCall) {
    const yanal::Point onA = viewtools_test::checkedPosition(plugin_test::cs2csWgs84OfMapPoint(150, 100));
    const host::PDPage pageA = showTracked(sheetA("a-masked.pdf", {"GoToR", "a-masked.pdf"}));
    LinkedSheetSearch search(pageA, onA.x, onA.y, 0);
    // With its steps left on, the search would report the sheet in view at once for this position,
    // so the empty result comes from the mask alone.
    search.setStepMask(0);
    host::PDPage sheetPage;
    yanal::Point pagePoint;
    vantorel::geokit::Mapframe* mapframe = nullptr;
    EXPECT_FALSE(search.next(sheetPage, pagePoint, mapframe));
    EXPECT_EQ(search.step(), LinkedSheetSearch::kFinished);
    EXPECT_TRUE(search.sheets().empty());
}

TEST_F(LinkedSheetsTest, OpenSheetShowsAReportedSheetInANewViewThatOutlivesTheSearch) {
    const yanal::Point onB = viewtools_test::checkedPosition(viewtools_test::wgs84OfSheetBPoint(300, 200));
    const host::PDPage pageA = showTracked(sheetA("a-open.pdf", {}));
    host::AVDoc viewB;
    {
        LinkedSheetSearch search(pageA, onB.x, onB.y, 0);
        host::PDPage sheetPage;
        yanal::Point pagePoint;
        vantorel::geokit::Mapframe* mapframe = nullptr;
        ASSERT_TRUE(search.next(sheetPage, pagePoint, mapframe));
        // This position did not hit sheet A, so its page is not among the reported sheets and gets
        // no view.
        EXPECT_FALSE(search.openSheet(pageA));
        viewB = search.openSheet(sheetPage);
        ASSERT_TRUE(viewB);
        EXPECT_EQ(host::avDocGetPDDoc(viewB), host::pdPageDoc(sheetPage));
    }
    // Checked after the search is destroyed: the new view must keep the document open and cached
    // by itself.
    ASSERT_TRUE(host::avDocIsOpen(viewB));
    EXPECT_TRUE(manager().isCached(host::avDocGetPDDoc(viewB)));
    EXPECT_EQ(host::pdDocPageCount(host::avDocGetPDDoc(viewB)), 1);
}

} // namespace
