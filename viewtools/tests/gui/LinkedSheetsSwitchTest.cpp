// GPS tracking crossing from sheet A to the sheet B that A's GoToR link
// opens: tracking started with the GPS button over the mock source, the
// track updated with positions on B or on no sheet.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "libacro/HostLookups.h"
#include "plugin/TrackDock.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/tests/LinkedSheetsFixture.h"
#include "viewtools/tests/gui/GpsTrackingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace vt = vantorel::viewtools;

class LinkedSheetsSwitchTest : public viewtools_gui_test::GpsTrackingTest {
protected:
    static void SetUpTestSuite() {
        GpsTrackingTest::SetUpTestSuite();
        ASSERT_NO_FATAL_FAILURE(viewtools_test::LinkedSheetFiles(folder()).makeSheetB());
    }

    // A copy of sheet A linking to B, shown and tracked with the GPS button;
    // the mock source gives the position.
    host::AVDoc startOnSheetA(const std::string& fileName, const yanal::Point& mockPosition) {
        const std::string path =
            viewtools_test::LinkedSheetFiles(folder()).sheetA(mapPath(), fileName, viewtools_test::SheetLink{});
        writeMock(viewtools_gui_test::mockLine(mockPosition.x, mockPosition.y));
        const host::AVDoc view = startTracking(path);
        EXPECT_EQ(state().trackedDocument, view);
        return view;
    }

    // The page point under the centre of the last flag drawn in the view
    // (the flag reaches 10 pixels before and 11 after its point).
    static yanal::Point lastFlagPoint(host::AVPageView pageView) {
        const auto& log = host::avPageViewDrawLog(pageView);
        for (auto record = log.rbegin(); record != log.rend(); ++record)
            if (record->kind == host::DrawKind::DrawForm) {
                const host::FixedPoint point =
                    host::avPageViewDevicePointToPage(pageView, {record->rect.left + 10, record->rect.top + 10});
                return yanal::Point(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
            }
        return yanal::Point(NAN, NAN);
    }

};

TEST_F(LinkedSheetsSwitchTest, APositionOnTheLinkedSheetMovesTrackingToItAndClosesAUnchangedSheetA) {
    const yanal::Point onB = viewtools_test::checkedPosition(viewtools_test::wgs84OfSheetBPoint(300, 200));
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "sheet A with unsaved changes" : "sheet A unchanged");
        const host::AVDoc viewA = startOnSheetA(unsaved ? "a-changed.pdf" : "a-unchanged.pdf", onB);
        if (unsaved)
            host::pdDocSetFlags(host::avDocGetPDDoc(viewA), host::DocNeedsSave);
        vantorel::plugin::TrackDock* dockA = dockOf(viewA);
        ASSERT_TRUE(dockA);

        vt::updateGpsTrack(host::avDocGetPageView(viewA), onB.y, onB.x, 0);

        const host::AVDoc viewB = host::avAppGetActiveDoc();
        ASSERT_TRUE(viewB);
        ASSERT_NE(viewB, viewA);
        EXPECT_EQ(host::atomToString(vantorel::libacro::docFilePath(viewB)), folder().pathOf("sheet-b.pdf"));
        EXPECT_EQ(host::avDocIsOpen(viewA), unsaved);
        if (unsaved) {
            // The flag is not redrawn on the sheet left behind.
            EXPECT_FALSE(dockA->avDoc);
            EXPECT_FALSE(dockA->page);
        }
        const vt::GpsTrackingState& tracking = state();
        EXPECT_TRUE(tracking.tracking);
        EXPECT_EQ(tracking.trackedDocument, viewB);
        EXPECT_EQ(tracking.missCounter, 0);

        const host::AVPageView pageViewB = host::avDocGetPageView(viewB);
        vantorel::plugin::TrackDock* dockB = dockOf(viewB);
        ASSERT_TRUE(dockB);
        EXPECT_EQ(dockB->avDoc, viewB);
        EXPECT_EQ(dockB->pageView, pageViewB);
        EXPECT_EQ(dockB->page, host::avPageViewGetPage(pageViewB));
        EXPECT_NEAR(host::fixedToDouble(dockB->pageX), 300, 0.5);
        EXPECT_NEAR(host::fixedToDouble(dockB->pageY), 200, 0.5);
        const yanal::Point flag = lastFlagPoint(pageViewB);
        EXPECT_NEAR(flag.x, 300, 1);
        EXPECT_NEAR(flag.y, 200, 1);
        const host::AVDevRect aperture = host::avPageViewGetAperture(pageViewB);
        const host::AVDevPoint centre = host::avPageViewPointToDevice(pageViewB, {dockB->pageX, dockB->pageY});
        EXPECT_NEAR(centre.x, (aperture.left + aperture.right) / 2, 1);
        EXPECT_NEAR(centre.y, (aperture.top + aperture.bottom) / 2, 1);

        // The next tick follows the mock position on B.
        host::avPageViewClearDrawLog(pageViewB);
        tick();
        EXPECT_TRUE(tracking.tracking);
        EXPECT_EQ(tracking.trackedDocument, viewB);
        EXPECT_NEAR(lastFlagPoint(pageViewB).x, 300, 1);
        EXPECT_TRUE(boxTexts().empty());

        vt::stopGpsTracking();
        for (host::AVDoc view : host::avAppGetDocs())
            host::driver::close(view);
    }
}

TEST_F(LinkedSheetsSwitchTest, SixPositionsInARowOnNoSheetStopTrackingWithoutAMessage) {
    // West of sheet A, where its link to B does not help either.
    const yanal::Point offSheets = viewtools_test::checkedPosition(plugin_test::cs2csWgs84OfMapPoint(-1000, 200));
    const host::AVDoc viewA = startOnSheetA("a-misses.pdf", offSheets);
    const host::AVPageView pageViewA = host::avDocGetPageView(viewA);
    const vantorel::toolkit::Uuid frameA = state().trackingMapframe->uuid();
    for (int miss = 1; miss <= 6; ++miss) {
        SCOPED_TRACE("miss " + std::to_string(miss));
        vt::updateGpsTrack(pageViewA, offSheets.y, offSheets.x, 0);
        EXPECT_EQ(state().tracking, miss < 6);
        EXPECT_EQ(state().missCounter, miss);
        // Tracking falls back to the first map frame of the page in view.
        EXPECT_EQ(state().trackingMapframe->uuid(), frameA);
    }
    EXPECT_EQ(host::avAppGetDocs().size(), 1u);
    EXPECT_TRUE(boxTexts().empty());
}

} // namespace
