// Finding a typed coordinate in the six-page map (the map on pages 2 and 5)
// as the locate window's "GO" does: which page each press shows, where the
// places lie by GDAL's and GeographicLib's tools, the boxes that refuse or
// miss a text, the zoom, the frozen displays and drawn mark every success
// leaves, and the 3-D view's calls (read back from the fake 3-D table) for
// map frames flagged 3-D.
#include "geokit/CoordSys.h"
#include "geokit/GeoDoc.h"
#include "geokit/GeoDocCoordinate.h"
#include "geokit/GeoPage.h"
#include "host/Atom.h"
#include "host/Fixed.h"
#include "libacro/CursorLocation.h"
#include "libacro/ViewNavigation.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/HostTables.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/MapHalves.h"
#include "testsupport/OutputText.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/LocateCoordinate.h"
#include "viewtools/tests/SixPageMapFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;
using host::AVDevRect;
using host::DrawKind;
using vantorel::geokit::GeoDocCoordinateList;
using vantorel::libacro::AVDocManager;
using vt::LocateOutcome;

// The boxes are compared with these texts as a whole, so a changed word in a message has to be
// changed here too.
const char* const kRefusedBox = "The application cannot initialize the coordinate.";
const char* const kNotFoundBox = "The requested zoom coordinate was not found.";

// Appended to a prefix such as "MGRS:" to form the coordinate system text that the readout takes.
std::string wgs84Wkt() { return vantorel::geokit::CoordSys::wgs84().toWkt().c_str(); }

// Where gdaltransform puts a UTM 33 N point on the map's page: the
// GeoTIFF's pixel and line, one point each at 72 dpi, y counted upwards.
std::optional<yanal::Point> gdalPagePoint(const std::string& raster, double easting, double northing) {
    // With -i the tool goes from map coordinates to pixel and line. For 500500 E the pixel is
    // (500500 - 500000) / 10 = 50, and for 5003000 N the line is (5004000 - 5003000) / 10 = 100.
    const vantorel::testing::CommandResult result =
        vantorel::testing::runCommand("gdaltransform -i " + vantorel::testing::shellQuoted(raster),
                                      std::to_string(easting) + " " + std::to_string(northing) + "\n");
    const std::vector<double> numbers = vantorel::testing::numbersOf(result.output);
    // An empty result leaves the failure to the caller, which can then name the missing tool.
    if (!result.ok() || numbers.size() < 2)
        return std::nullopt;
    return yanal::Point(numbers[0], 400 - numbers[1]);
}

// SetUp ties one request to the open six-page map, go() presses the button with new texts, and the
// helpers read back the view, the document's properties and the draw log. The state of a search
// stays on the document between presses, so a test that wants a fresh search within its run calls
// forgetLocateState first.
class LocateCoordinateTest : public viewtools_test::SixPageMapTest {
protected:
    void SetUp() override {
        SixPageMapTest::SetUp();
        view_ = openMap(sixPagePath());
        pageView_ = host::avDocGetPageView(view_);
        document_ = AVDocManager::instance().geoDocForAVDoc(view_);
        // Fatal, because the helpers below follow this pointer without a check.
        ASSERT_NE(document_, nullptr);
        readout_ = std::make_unique<vantorel::plugin::CoordinateReadout>(2, host::avDocGetPDDoc(view_));
        readout_->setCoordSysText("EPSG:32633");
        request_.document = document_;
        // The request only borrows the readout; readout_ owns it and has to live as long as go()
        // is called.
        request_.readout = readout_.get();
    }
    void TearDown() override {
        // The window forgets the state when it goes; the document goes next.
        vt::forgetLocateState(document_);
        // The cursor record and the table are shared by the whole process, so values left here
        // would reach the next test.
        vantorel::libacro::sharedCursorLocation() = vantorel::libacro::CursorLocation();
        vantorel::plugin::acroInterfaceTable = host::HFT();
        plugin_test::resetTableFakes();
        SixPageMapTest::TearDown();
    }

    // Only the three texts are replaced. The map frame and the zoom choice stay as the test set
    // them, so repeated calls act like repeated presses in one window, and an omitted text is
    // cleared rather than kept.
    LocateOutcome go(const char* lon, const char* lat = "", const char* ele = "") {
        request_.lonText = lon;
        request_.latText = lat;
        request_.eleText = ele;
        return vt::locateTypedCoordinate(request_);
    }

    // Counts from 0: the map's pages 2 and 5 are 1 and 4 here.
    int shownPage() const { return host::avPageViewGetPageNum(pageView_); }
    vantorel::geokit::Mapframe* mapframeOnPage(int page) const { return &document_->page(page)->mapframe(0); }
    bool hasState(const char* key) const { return document_->properties().contains(key); }
    // Call this only after a GO that returned Shown, since the stored list is used without
    // checking that it is there.
    const GeoDocCoordinateList& places() const {
        return *static_cast<GeoDocCoordinateList*>(document_->properties().find(vt::kLocateResultsKey));
    }

    // The location mark's device rectangle around the page point, as the
    // view shows the page now.
    AVDevRect markAround(double x, double y) const {
        const host::AVDevPoint at =
            host::avPageViewPointToDevice(pageView_, host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
        // The rectangle is 19 device units on a side: nine before the point, the point's own, and
        // nine after it.
        return {at.x - 9, at.y - 9, at.x + 10, at.y + 10};
    }
    // Goes through the whole log so that the latest mark wins; an empty result means that no mark
    // was drawn.
    std::optional<AVDevRect> lastMarkDrawn() const {
        std::optional<AVDevRect> last;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView_))
            if (record.kind == DrawKind::DrawForm)
                last = record.rect;
        return last;
    }
    bool logged(DrawKind kind) const {
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView_))
            if (record.kind == kind)
                return true;
        return false;
    }

    // A successful "GO" leaves the displays frozen at the place, marked.
    void expectFrozenAndMarkedAt(double x, double y) {
        vantorel::plugin::GeoToolInfo* info = toolOf(view_);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->tracking, 0);
        EXPECT_EQ(info->marked, 1);
        // The recorded page must be the one shown, since the mark's point is a point of that page.
        EXPECT_EQ(info->pageNum, shownPage());
        // An empty optional never equals a rectangle, so a GO that drew no mark fails here as
        // well.
        EXPECT_EQ(lastMarkDrawn(), markAround(x, y));
    }

    host::AVDoc view_;
    host::AVPageView pageView_;
    vantorel::geokit::GeoDoc* document_ = nullptr;
    std::unique_ptr<vantorel::plugin::CoordinateReadout> readout_;
    vt::LocateRequest request_;
    platform::RecordingAnswerer answerer_;
    // Declared after answerer_ because it is built from it: members are made in this order and
    // destroyed in reverse, so the answerer outlives its use.
    platform::ScopedAnswerer scopedAnswerer_{answerer_};
};

// 500500 E, 5003000 N: page (50, 300) on pages 2 and 5.
TEST_F(LocateCoordinateTest, EachGoShowsTheNextPlaceFromTheShownPageOnward) {
    struct Case {
        const char* what;
        int startPage;
        std::vector<int> pagesShown;
    };
    // From page index 2 the next place is on 4, then the cycle wraps to 1 and comes back to 4.
    // From index 5 no place follows, so it wraps to 1 at once.
    const std::vector<Case> cases{
        {"page 3 shown", 2, {4, 1, 4}},
        {"page 6 shown: every place lies before it", 5, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second case would continue the cycle of the first instead of searching
        // from its own start page.
        vt::forgetLocateState(document_);
        host::driver::goToPage(view_, c.startPage);
        for (int expected : c.pagesShown) {
            // Cleared before each press so that the operation records and the mark found below
            // belong to this press.
            host::avPageViewClearDrawLog(pageView_);
            ASSERT_EQ(go("500500 m", "5003000 m"), LocateOutcome::Shown);
            EXPECT_EQ(shownPage(), expected);
            EXPECT_TRUE(logged(DrawKind::BeginOperation) && logged(DrawKind::EndOperation))
                << "the page is turned inside one page-view operation";
            // The log shows only that an operation began and one ended; a depth of zero shows that
            // they were balanced.
            EXPECT_EQ(host::avPageViewOperationDepth(pageView_), 0);
            expectFrozenAndMarkedAt(50, 300);
        }
    }
    EXPECT_TRUE(answerer_.boxes().empty());
    // These five entries stay on the document between presses, which is how a repeated GO can
    // continue the cycle instead of starting over.
    for (const char* key : {vt::kLocateResultsKey, vt::kLocateIndexKey, vt::kLocateSearchXKey, vt::kLocateSearchYKey,
                            vt::kLocateSearchZKey})
        EXPECT_TRUE(hasState(key)) << key;
    vt::forgetLocateState(document_);
    for (const char* key : {vt::kLocateResultsKey, vt::kLocateIndexKey, vt::kLocateSearchXKey, vt::kLocateSearchYKey,
                            vt::kLocateSearchZKey})
        EXPECT_FALSE(hasState(key)) << key;
}

TEST_F(LocateCoordinateTest, AChangedEleTextSearchesAgainFromTheShownPage) {
    host::driver::goToPage(view_, 2);
    ASSERT_EQ(go("500500 m", "5003000 m"), LocateOutcome::Shown);
    EXPECT_EQ(shownPage(), kSecondMapPage);
    // Continuing the cycle would show page 2; a new search starts on page 5.
    ASSERT_EQ(go("500500 m", "5003000 m", "100"), LocateOutcome::Shown);
    EXPECT_EQ(shownPage(), kSecondMapPage);
    // The same Ele text is no longer a change, so this press continues the cycle from page 5 round
    // to page 2.
    ASSERT_EQ(go("500500 m", "5003000 m", "100"), LocateOutcome::Shown);
    EXPECT_EQ(shownPage(), kFirstMapPage);
}

TEST_F(LocateCoordinateTest, PlacesFoundLieWhereGdalPutsTheTypedCoordinate) {
    const std::optional<yanal::Point> gdal = gdalPagePoint(mapRasterPath(), 500500, 5003000);
    ASSERT_TRUE(gdal) << vantorel::testing::missingTool("gdaltransform");
    // At precision 0 the tool writes the MGRS reference to the metre, which is the text typed in
    // the third case.
    const vantorel::testing::CommandResult mgrs =
        vantorel::testing::runCommand("GeoConvert -m -p 0", "33n 500500 5003000\n");
    ASSERT_TRUE(mgrs.ok()) << mgrs.output << vantorel::testing::missingTool("GeoConvert");
    // The reference ends at the first blank or line end; the tool's newline must not become part
    // of the typed text.
    const std::string reference = mgrs.output.substr(0, mgrs.output.find_first_of(" \n"));

    struct Case {
        const char* what;
        std::string system;
        std::string lon, lat;
        bool withMapframe;
        yanal::Point expected;
        double tolerance;  // points; one point is 10 m
    };
    // The blanks around the second case's texts must not matter. A reference to the metre names a
    // square a tenth of a point wide, so that case is allowed 0.1 where the other two map systems
    // get 0.01.
    const std::vector<Case> cases{
        {"an easting and a northing followed by their unit", "EPSG:32633", "500500 m", "5003000 m", false, *gdal,
         0.01},
        {"the same in the UTM zone of the cursor's position", "Dynamic Zone UTM:" + wgs84Wkt(), " 500500 m",
         "5003000 m ", true, *gdal, 0.01},
        {"an MGRS reference to the metre", "MGRS:" + wgs84Wkt(), reference, "", false, *gdal, 0.1},
        {"page coordinates", "PDF", "50", "300", false, yanal::Point(50, 300), 1e-9},
    };
    // The cursor last moved over the map (page 2's frame).
    vantorel::libacro::sharedCursorLocation().pageX = 100;
    // Page point (100, 200) is 501000 E, 5002000 N, well inside zone 33, so the dynamic zone is
    // the same zone as in the first case.
    vantorel::libacro::sharedCursorLocation().pageY = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::forgetLocateState(document_);
        // The shown page itself counts as the first candidate, so a start on page 2 has to show
        // page 2.
        host::driver::goToPage(view_, kFirstMapPage);
        readout_->setCoordSysText(c.system);
        // Only the dynamic zone gets the window's map frame. The other systems are given none,
        // which shows that they do without it.
        request_.currentMapframe = c.withMapframe ? mapframeOnPage(kFirstMapPage) : nullptr;
        ASSERT_EQ(go(c.lon.c_str(), c.lat.c_str()), LocateOutcome::Shown);
        EXPECT_EQ(shownPage(), kFirstMapPage);
        // One GO finds the places on both map pages, although it shows just the first.
        ASSERT_EQ(places().count(), 2u);
        for (const vantorel::geokit::GeoDocCoordinate* place : places()) {
            EXPECT_NEAR(place->x, c.expected.x, c.tolerance);
            EXPECT_NEAR(place->y, c.expected.y, c.tolerance);
        }
        EXPECT_EQ(places()[1]->mapframe, mapframeOnPage(kSecondMapPage));
        expectFrozenAndMarkedAt(places()[0]->x, places()[0]->y);
    }
    EXPECT_TRUE(answerer_.boxes().empty());
}

TEST_F(LocateCoordinateTest, RefusedAndMissedTextsAreToldAndSearchedAgainNextTime) {
    const std::string mgrs = "MGRS:" + wgs84Wkt();
    struct Case {
        const char* what;
        std::string system;
        std::string lon, lat, ele;
        LocateOutcome outcome;
        const char* box;
    };
    // The limit lies between 35 and 36 characters, in the Ele box as in the first one. A text of
    // 36 is refused before any search, while 35 ones are searched for and merely not found.
    const std::vector<Case> cases{
        {"a 36-character grid reference", mgrs, std::string(36, '1'), "", "", LocateOutcome::Refused, kRefusedBox},
        {"a 36-character Ele text", "EPSG:32633", "500500", "5003000", std::string(36, '1'), LocateOutcome::Refused,
         kRefusedBox},
        {"35 characters are searched", mgrs, std::string(35, '1'), "", "", LocateOutcome::NotFound, kNotFoundBox},
        {"a coordinate off the map", "EPSG:32633", "400000 m", "5003000 m", "", LocateOutcome::NotFound,
         kNotFoundBox},
        // The window had no map frame: the cursor is off the map.
        {"the dynamic zone without a map frame", "Dynamic Zone UTM:" + wgs84Wkt(), "500500 m", "5003000 m", "",
         LocateOutcome::Refused, kRefusedBox},
        {"the model position without a map frame", "3D Model", "1", "2", "3", LocateOutcome::Refused, kRefusedBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answerer_.clear();
        readout_->setCoordSysText(c.system);
        // Pressed twice because a failed GO must leave nothing behind that would let the second
        // one skip its search. Each press adds one box, hence the two expected below.
        for (int press = 0; press < 2; ++press) {
            EXPECT_EQ(go(c.lon.c_str(), c.lat.c_str(), c.ele.c_str()), c.outcome);
            EXPECT_FALSE(hasState(vt::kLocateSearchXKey)) << "the next GO searches again";
        }
        ASSERT_EQ(answerer_.boxes().size(), 2u);
        EXPECT_EQ(answerer_.boxes()[1].text, c.box);
        // A failed GO must not leave a mark in the view either.
        EXPECT_EQ(toolOf(view_)->marked, 0);
    }
}

TEST_F(LocateCoordinateTest, TheViewZoomsUnlessMaintainZoomLevelIsTicked) {
    const host::Fixed before = host::avPageViewGetZoom(pageView_);
    // The ticked round has to come first: it expects the zoom read before any GO, which the
    // unticked round changes.
    for (bool keepZoom : {true, false}) {
        SCOPED_TRACE(keepZoom ? "ticked" : "unticked");
        vt::forgetLocateState(document_);
        request_.keepZoom = keepZoom;
        ASSERT_EQ(go("500500 m", "5003000 m"), LocateOutcome::Shown);
        EXPECT_EQ(host::avPageViewGetZoom(pageView_), keepZoom ? before : vantorel::libacro::kCenterZoom);
    }
    // Pins the constant itself, since the comparison above would hold for whatever value it had.
    EXPECT_EQ(vantorel::libacro::kCenterZoom, 106039);
}

TEST_F(LocateCoordinateTest, TheWindowsDocumentIsSearchedAndShownWhateverIsInFront) {
    // Moved before the second map is opened, so that the search must start from this page although
    // another document is active by then.
    host::driver::goToPage(view_, 2);
    const host::AVDoc front = openMap();
    const host::AVPageView frontPageView = host::avDocGetPageView(front);
    ASSERT_EQ(host::avAppGetActiveDoc(), front);
    const host::Fixed frontZoom = host::avPageViewGetZoom(frontPageView);
    // Drops what opening the document drew, so that an empty log afterwards means that the GO did
    // not touch this view.
    host::avPageViewClearDrawLog(frontPageView);

    ASSERT_EQ(go("500500 m", "5003000 m"), LocateOutcome::Shown);
    EXPECT_EQ(shownPage(), kSecondMapPage);
    EXPECT_EQ(host::avPageViewGetPageNum(frontPageView), 0);
    EXPECT_EQ(host::avPageViewGetZoom(frontPageView), frontZoom);
    EXPECT_TRUE(host::avPageViewDrawLog(frontPageView).empty());
    EXPECT_EQ(toolOf(front)->marked, 0);
}

// The model position under the cursor (taken as a page point of the
// window's map frame) is searched; each place is shown by the 3-D view of
// its map frame: the earlier place's marker hidden, the view centred on the
// place, the marker placed there and shown.
TEST_F(LocateCoordinateTest, TheModelPositionIsShownThroughTheThreeDViewOfEachPlace) {
    plugin_test::publishAcroInterfaceFake();
    // The fake must be published before this call, which looks the table up by its name and
    // version.
    vantorel::plugin::acroInterfaceTable = host::hftAcquire(
        host::atomFromString(vantorel::plugin::kAcroInterfaceTableName), vantorel::plugin::kAcroInterfaceTableVersion);
    ASSERT_TRUE(vantorel::plugin::acroInterfaceTable);
    // Flagged 3-D as the 3-D annotations' own map frames are, whose
    // neatline is in their world coordinates.
    for (int page : {kFirstMapPage, kSecondMapPage}) {
        mapframeOnPage(page)->setIs3D(true);
        mapframeOnPage(page)->setNeatline(plugin_test::pageRectangle(500000, 5000000, 506000, 5004000));
    }
    // The fake records a map frame by its id text, so the expected calls are built from the same
    // texts.
    const std::string first = vt::mapframeIdText(*mapframeOnPage(kFirstMapPage));
    const std::string second = vt::mapframeIdText(*mapframeOnPage(kSecondMapPage));
    readout_->setCoordSysText("3D Model");
    request_.currentMapframe = mapframeOnPage(kFirstMapPage);
    // In the "3D Model" system this point is what gets searched for, so it is set once and serves
    // both presses.
    vantorel::libacro::sharedCursorLocation().modelPoint = yanal::Point(50, 300, 7);
    host::driver::goToPage(view_, 2);

    struct Press {
        int page;
        std::vector<std::string> calls;  // entry (and 0 or 1 for entry 4), map frame
    };
    // The first GO, from page index 2, goes to page 5 and hides, centres, places and shows the
    // marker there. The second hides page 5's marker first, which the earlier press left on, and
    // then makes the same four calls for page 2.
    const std::vector<Press> presses{
        {kSecondMapPage, {"4 0 " + second, "2 " + second, "3 " + second, "4 1 " + second}},
        {kFirstMapPage, {"4 0 " + second, "4 0 " + first, "2 " + first, "3 " + first, "4 1 " + first}},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.page);
        // Empties the list of recorded calls, so that each press is compared alone.
        plugin_test::resetTableFakes();
        // The typed texts do not enter this search.
        ASSERT_EQ(go("1", "2", "3"), LocateOutcome::Shown);
        EXPECT_EQ(shownPage(), press.page);
        std::vector<std::string> calls;
        for (const plugin_test::AcroInterfaceCall& call : plugin_test::acroInterfaceCalls()) {
            // Only entry 4 has its value written out, because it alone is called twice for a
            // place, with 0 to hide and 1 to show.
            calls.push_back(std::to_string(call.entry) + (call.entry == 4 ? " " + std::to_string(call.value) : "") +
                            " " + call.mapframeId);
            // Centring and placing the marker must both use the model point's own x and y.
            if (call.entry == 2 || call.entry == 3) {
                EXPECT_NEAR(call.x, 50, 1e-6);
                EXPECT_NEAR(call.y, 300, 1e-6);
            }
        }
        EXPECT_EQ(calls, press.calls);
        vantorel::plugin::GeoToolInfo* info = toolOf(view_);
        EXPECT_EQ(info->mapframe, mapframeOnPage(press.page));
        EXPECT_EQ(info->marked, 1);
        EXPECT_EQ(info->tracking, 0);
    }
}

} // namespace
