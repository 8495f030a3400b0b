// Identified features as a page view's selection on the six-page map: the
// outlines (made from world geometries through the map frame, as a region
// query makes them) drawn in red on the selection's page only, the
// location mark of a point, the repaint and the page release when the
// selection goes, and showing the selection.

#include "viewtools/FeatureSelection.h"

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Error.h"
#include "host/tests/RaisedErrors.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "viewtools/tests/SixPageMapFixture.h"

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;
using host::AVDevPoint;
using host::AVDevRect;
using host::DrawKind;

const host::AVColor kRed{host::FixedOne, 0, 0};

// What the selection drew: the colour set, inverted polygons, marks.
struct FeatureDrawing {
    std::vector<host::AVColor> colors;
    std::vector<std::vector<AVDevPoint>> polygons;
    std::vector<AVDevRect> marks;
    std::vector<AVDevRect> invalidated;
};

class FeatureSelectionTest : public viewtools_test::SixPageMapTest {
protected:
    void SetUp() override {
        SixPageMapTest::SetUp();
        vt::registerFeatureAnnotHandler();
        view_ = openMap(sixPagePath());
        pageView_ = host::avDocGetPageView(view_);
        document_ = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
        ASSERT_NE(document_, nullptr);
        showPage(kFirstMapPage);
    }

    // Shows a page at zoom 1 from its top-left corner, so that device
    // (x, y) is map page (x, 400 - y); the log emptied.
    void showPage(int page) {
        host::avPageViewGoTo(pageView_, page);
        const AVDevPoint scroll = host::avPageViewGetScroll(pageView_);
        host::avPageViewScrollTo(pageView_, -scroll.x, -scroll.y);
        host::avPageViewDrawNow(pageView_);
        host::avPageViewClearDrawLog(pageView_);
    }

    // A record on a page of the map, its page acquired, one group per
    // geometry given as WKT in the map's UTM coordinates: the page outlines
    // through the first map page's frame.
    vt::FeatureSelectionRecord* recordOn(int page, const std::vector<const char*>& wkts) const {
        auto* record = vt::newFeatureSelectionRecord();
        record->page = host::pdDocAcquirePage(host::avDocGetPDDoc(view_), page);
        const vantorel::geokit::Mapframe& mapframe = document_->page(kFirstMapPage)->mapframe(0);
        for (const char* wkt : wkts) {
            OGRGeometry* geometry = nullptr;
            EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry), OGRERR_NONE) << wkt;
            std::unique_ptr<OGRGeometry> owned(geometry);
            vantorel::acrokit::IdentifyResultGroup group;
            if (owned)
                group.outlines = vantorel::acrokit::ogrGeometryToRings(*owned, mapframe, mapframe.coordSys());
            record->groups.push_back(group);
        }
        return record;
    }

    // The view repainted whole; what the selection drew meanwhile.
    FeatureDrawing repaint() {
        host::avPageViewInvalidateAll(pageView_);
        host::avPageViewDrawNow(pageView_);
        return takeDrawing();
    }

    FeatureDrawing takeDrawing() {
        FeatureDrawing drawn;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView_)) {
            if (record.kind == DrawKind::SetColor)
                drawn.colors.push_back(record.color);
            if (record.kind == DrawKind::Polygon) {
                EXPECT_TRUE(record.inverted);
                drawn.polygons.push_back(record.points);
            }
            if (record.kind == DrawKind::DrawForm)
                drawn.marks.push_back(record.rect);
            if (record.kind == DrawKind::Invalidate)
                drawn.invalidated.push_back(record.rect);
        }
        host::avPageViewClearDrawLog(pageView_);
        return drawn;
    }

    // How many holders the page has: the host keeps no count that a test
    // could read, so release until it refuses, then acquire as often again.
    int holdersOf(int pageNumber) const {
        const host::PDDoc doc = host::avDocGetPDDoc(view_);
        const host::PDPage page = host::pdDocAcquirePage(doc, pageNumber);
        int released = 0;
        while (hosttest::raisedCode([&] { host::pdPageRelease(page); }) == 0)
            ++released;
        for (int i = 1; i < released; ++i)
            host::pdDocAcquirePage(doc, pageNumber);
        return released - 1;
    }

    host::AVDoc view_;
    host::AVPageView pageView_;
    vantorel::acrokit::PdflGeoDoc* document_ = nullptr;
};

// UTM (500000 + 10 x, 5000000 + 10 y) is map page (x, y).
const char* const kSquare = "POLYGON ((501000 5001500,502500 5001500,502500 5003000,501000 5003000,501000 5001500))";
const char* const kFarLine = "LINESTRING (505000 5000500,505500 5000900)";
const char* const kPoint = "POINT (503000 5002000)";

TEST_F(FeatureSelectionTest, DrawsTheFirstGroupInRedOnItsPageOnly) {
    EXPECT_EQ(host::atomToString(vt::featureSelectionType()), "pxrw:Feature");
    vt::FeatureSelectionRecord* record = recordOn(kFirstMapPage, {kSquare, kFarLine});
    vt::selectFeatures(pageView_, record);
    ASSERT_EQ(host::avViewSelectionData(pageView_), record);

    // The square 100..250 x 150..300 with 4 points of margin.
    const host::FixedRect rect = record->pageRect;
    EXPECT_EQ(host::fixedToInt(rect.left), 96);
    EXPECT_EQ(host::fixedToInt(rect.top), 304);
    EXPECT_EQ(host::fixedToInt(rect.right), 254);
    EXPECT_EQ(host::fixedToInt(rect.bottom), 146);

    // Drawn as soon as it is selected: its rectangle is painted again.
    const std::vector<AVDevPoint> square{{100, 250}, {250, 250}, {250, 100}, {100, 100}, {100, 250}};
    const FeatureDrawing selected = takeDrawing();
    EXPECT_EQ(selected.invalidated, (std::vector<AVDevRect>{{96, 96, 254, 254}}));
    EXPECT_EQ(selected.polygons, (std::vector<std::vector<AVDevPoint>>{square}));

    FeatureDrawing drawn = repaint();
    ASSERT_EQ(drawn.colors.size(), 1u);
    EXPECT_EQ(drawn.colors.front(), kRed);
    ASSERT_EQ(drawn.polygons.size(), 1u) << "the second group is not drawn";
    EXPECT_EQ(drawn.polygons.front(), square);
    EXPECT_TRUE(drawn.marks.empty());

    // The other map page, and a blank one, show nothing of it.
    for (int page : {kSecondMapPage, 0}) {
        showPage(page);
        drawn = repaint();
        EXPECT_TRUE(drawn.polygons.empty()) << "page " << page;
        EXPECT_TRUE(drawn.colors.empty()) << "page " << page;
    }

    // Back on its page it draws again; cleared, it repaints its rectangle
    // and draws no more.
    showPage(kFirstMapPage);
    EXPECT_EQ(repaint().polygons.size(), 1u);
    vt::clearFeatureSelection(pageView_);
    drawn = takeDrawing();
    EXPECT_EQ(drawn.invalidated, (std::vector<AVDevRect>{{96, 96, 254, 254}}));
    EXPECT_TRUE(drawn.polygons.empty());
    EXPECT_TRUE(repaint().polygons.empty());
    EXPECT_FALSE(host::avViewSelectionType(pageView_));
}

TEST_F(FeatureSelectionTest, OnePointShowsTheLocationMarkAndItsRepaintCoversTheMark) {
    vt::FeatureSelectionRecord* record = recordOn(kFirstMapPage, {"MULTIPOINT ((503000 5002000))", kSquare});
    vt::selectFeatures(pageView_, record);
    // Page (300, 200): the mark from 9 pixels before to 10 after, drawn at
    // once and on every repaint.
    const AVDevRect mark{291, 191, 310, 210};
    EXPECT_EQ(takeDrawing().marks, (std::vector<AVDevRect>{mark}));
    const FeatureDrawing drawn = repaint();
    EXPECT_TRUE(drawn.polygons.empty());
    EXPECT_EQ(drawn.marks, (std::vector<AVDevRect>{mark}));

    vt::clearFeatureSelection(pageView_);
    const FeatureDrawing cleared = takeDrawing();
    ASSERT_EQ(cleared.invalidated.size(), 1u);
    const AVDevRect repainted = cleared.invalidated.front();
    EXPECT_TRUE(repainted.left <= mark.left && repainted.top <= mark.top && repainted.right >= mark.right &&
                repainted.bottom >= mark.bottom)
        << repainted.left << " " << repainted.top << " " << repainted.right << " " << repainted.bottom;
}

TEST_F(FeatureSelectionTest, LosingItAwayFromItsPageInvalidatesNothingButReleasesThePage) {
    showPage(kSecondMapPage);
    const int firstPageHolders = holdersOf(kFirstMapPage);
    vt::selectFeatures(pageView_, recordOn(kFirstMapPage, {kSquare}));
    EXPECT_EQ(holdersOf(kFirstMapPage), firstPageHolders + 1);

    // A new selection replaces it: the first record goes, unseen; only the
    // second, on the page shown, is painted.
    takeDrawing();
    vt::FeatureSelectionRecord* second = recordOn(kSecondMapPage, {kPoint});
    vt::selectFeatures(pageView_, second);
    EXPECT_EQ(takeDrawing().invalidated.size(), 1u);
    EXPECT_EQ(holdersOf(kFirstMapPage), firstPageHolders);
    EXPECT_EQ(host::avViewSelectionData(pageView_), second);
    // Its drawing procedure went with it (a repaint would read freed data).
    showPage(kFirstMapPage);

    // The document closing clears the second one without highlighting.
    host::driver::close(view_);
    EXPECT_FALSE(host::avViewSelectionType(pageView_));
}

TEST_F(FeatureSelectionTest, ARecordThatCannotBecomeTheSelectionIsFreed) {
    const int holders = holdersOf(kFirstMapPage);
    vt::FeatureSelectionRecord* record = recordOn(kFirstMapPage, {kSquare});
    hosttest::expectBadParameter([&] { vt::selectFeatures(host::AVPageView(), record); });
    EXPECT_EQ(holdersOf(kFirstMapPage), holders);
    hosttest::expectBadParameter([&] { vt::selectFeatures(pageView_, nullptr); });

    // An outline without points gives no rectangle and draws nothing.
    vt::FeatureSelectionRecord* empty = recordOn(kFirstMapPage, {"LINESTRING EMPTY"});
    ASSERT_EQ(empty->groups.front().outlines.size(), 1u);
    vt::selectFeatures(pageView_, empty);
    EXPECT_EQ(empty->pageRect.left, 0);
    EXPECT_EQ(empty->pageRect.top, 0);
    EXPECT_EQ(empty->pageRect.right, 0);
    EXPECT_EQ(empty->pageRect.bottom, 0);
    const FeatureDrawing drawn = repaint();
    EXPECT_TRUE(drawn.polygons.empty() && drawn.marks.empty());
}

TEST_F(FeatureSelectionTest, ShowingItGoesToItsPageAndScrollsItsRectangleIntoView) {
    // Page 300..500 x 20..120: right of and below the aperture at page 1's
    // top-left.
    vt::selectFeatures(pageView_, recordOn(kFirstMapPage, {"POLYGON ((503000 5000200,505000 5000200,"
                                                           "505000 5001200,503000 5001200,503000 5000200))"}));
    showPage(kSecondMapPage);
    host::avViewShowSelection(pageView_);
    EXPECT_EQ(host::avPageViewGetPageNum(pageView_), kFirstMapPage);
    EXPECT_EQ(host::avPageViewOperationDepth(pageView_), 0);
    // The rectangle 296..504 x 16..124 ends 5 pixels inside the aperture's
    // right and bottom edges.
    const host::FixedRect pageRect = static_cast<vt::FeatureSelectionRecord*>(
                                         host::avViewSelectionData(pageView_))->pageRect;
    EXPECT_EQ(host::avPageViewRectToDevice(pageView_, pageRect), (AVDevRect{187, 187, 395, 295}));
    EXPECT_EQ(repaint().polygons.size(), 1u);
}

} // namespace
