// GPS tracking driven by the mock source: the flag placed and the view
// centred where cs2cs puts the positions, the stops with their messages,
// the progress display, the poll periods, the button while tracking, the
// map-frame selector, the closing of the tracked document, the flag items
// and the 3-D view interface's entries.
#include "viewtools/tests/gui/GpsTrackingFixture.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/Driver.h"
#include "host/HFT.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/HostTables.h"
#include "plugin/menus/ProductMenus.h"
#include "plugin/menus/ToolbarNames.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/WxTestSession.h"
#include "toolkit/yanal/Polygon.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/MapframeSelect.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>

#include <optional>

namespace {

using viewtools_gui_test::GpsTrackingTest;
using viewtools_gui_test::mapPositionOfUtm;
using viewtools_gui_test::MapPosition;
using viewtools_gui_test::mockLine;
using viewtools_gui_test::click;
using viewtools_gui_test::pick;
namespace vt = vantorel::viewtools;

// The log is in drawing order, so the last match wins. An empty result means that no form was
// drawn since the log was last cleared, which the test of the hidden flag relies on.
std::optional<host::AVDevRect> lastFormDrawn(host::AVPageView view) {
    std::optional<host::AVDevRect> last;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(view))
        if (record.kind == host::DrawKind::DrawForm)
            last = record.rect;
    return last;
}

host::FixedPoint fixedPoint(double x, double y) { return {host::fixedFromDouble(x), host::fixedFromDouble(y)}; }

// Each tick takes the next line of the mock file, so the loop over the positions runs in step with
// the ticks. The page points are about (250, 200), (351.2, 163.3) and (207.1, 238.8).
TEST_F(GpsTrackingTest, TheFlagFollowsPositionsOnTheMapAndTheViewCentresOnItKeepingTheZoom) {
    // Inside the map, far enough from its edges for the view to centre.
    const std::vector<MapPosition> positions = {mapPositionOfUtm(502500, 5002000), mapPositionOfUtm(503512, 5001633),
                                                mapPositionOfUtm(502071, 5002388)};
    std::string mock;
    for (const MapPosition& p : positions)
        mock += mockLine(p.longitude, p.latitude, 120);
    ASSERT_NO_FATAL_FAILURE(writeMock(mock));
    const host::AVDoc view = startTracking();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // Read before the first tick, so that a zoom changed by the first centring would show as well.
    const host::Fixed zoom = host::avPageViewGetZoom(pageView);
    for (const MapPosition& p : positions) {
        SCOPED_TRACE(mockLine(p.longitude, p.latitude));
        ASSERT_NO_FATAL_FAILURE(tick());
        ASSERT_TRUE(state().tracking) << ::testing::PrintToString(boxTexts());
        const vantorel::plugin::TrackDock* dock = dockOf(view);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->avDoc, view);
        EXPECT_NEAR(host::fixedToDouble(dock->pageX), p.pageX, 0.5);
        EXPECT_NEAR(host::fixedToDouble(dock->pageY), p.pageY, 0.5);
        // Converted after the tick, when the view has already scrolled: the position must now fall
        // on the middle of the aperture, within one device unit for rounding.
        const host::AVDevPoint at = host::avPageViewPointToDevice(pageView, fixedPoint(p.pageX, p.pageY));
        const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
        EXPECT_NEAR(at.x, (aperture.left + aperture.right) / 2, 1);
        EXPECT_NEAR(at.y, (aperture.top + aperture.bottom) / 2, 1);
        EXPECT_EQ(host::avPageViewGetZoom(pageView), zoom);
        const std::optional<host::AVDevRect> flag = lastFormDrawn(pageView);
        ASSERT_TRUE(flag.has_value());
        // The flag's rectangle starts 10 device units left of the position and 10 above it.
        EXPECT_NEAR(flag->left + 10, at.x, 1);
        EXPECT_NEAR(flag->top + 10, at.y, 1);
    }
    EXPECT_TRUE(boxTexts().empty());
}

// A position is judged in two stages: first as a latitude and longitude, then against the map's
// neatline. The point 0,0 is refused at the first stage although both numbers are in range, while
// longitude 200 passes it and fails at the second. The last case moves 0.2 degrees east, nearly 16
// km at this latitude, which is well off a map 6 km wide.
TEST_F(GpsTrackingTest, BadPositionsStopTrackingWithTheirMessageAndCloseTheSource) {
    const MapPosition onMap = mapPositionOfUtm(502500, 5002000);
    const struct {
        std::string line;
        const char* message;
    } cases[] = {
        {"0,0,0\n", kInvalid},
        {"10,95,0\n", kInvalid},
        {"-361,45,0\n", kInvalid},
        {"750,750,0\n", kInvalid},
        // Valid for the range test, but on no sheet of this map.
        {"200,50,0\n", kOutside},
        {mockLine(onMap.longitude + 0.2, onMap.latitude), kOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NO_FATAL_FAILURE(writeMock(c.line));
        const host::AVDoc view = startTracking();
        ASSERT_NO_FATAL_FAILURE(tick());
        EXPECT_FALSE(state().tracking);
        EXPECT_EQ(state().timer, nullptr);
        EXPECT_FALSE(state().trackedDocument);
        EXPECT_TRUE(sourceClosed());
        // The recorded boxes pile up over the cases, so only the newest belongs to this one. The
        // check for an empty list must stop the test before back() is called.
        ASSERT_FALSE(boxTexts().empty());
        EXPECT_EQ(boxTexts().back(), c.message);
        host::driver::close(view);
    }
}

// The mock values 500 and 1000 stand for two states of the receiver, not for places: 500 is a
// receiver without a fix, 1000 one that is still connecting. The first may last for any number of
// ticks, the second ends tracking.
TEST_F(GpsTrackingTest, TheProgressDisplayCountsNoFixForeverAndConnectingUntilTheSixthTick) {
    ASSERT_NO_FATAL_FAILURE(writeMock("500,500,500\n"));
    const host::AVDoc view = startTracking();
    std::vector<int> values;
    for (int i = 0; i < 13; ++i) {
        ASSERT_NO_FATAL_FAILURE(tick());
        values.push_back(host::avProgressRecord().value);
    }
    // The count starts at 0, but after 10 it goes on with 1, so the twelfth tick shows 1 and the
    // thirteenth 2.
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_TRUE(state().tracking);
    EXPECT_EQ(host::avProgressRecord().text, "Searching for Satellites ...");
    EXPECT_EQ(host::avProgressRecord().duration, 10);
    vt::stopGpsTracking();
    EXPECT_FALSE(host::avProgressRecord().running);
    host::driver::close(view);

    ASSERT_NO_FATAL_FAILURE(writeMock("1000,1000,0\n"));
    startTracking();
    values.clear();
    for (int i = 0; i < 6; ++i) {
        // Checked before each tick, so that the stop is pinned to the sixth tick and not to an
        // earlier one.
        ASSERT_TRUE(state().tracking) << "stopped before tick " << i + 1;
        ASSERT_NO_FATAL_FAILURE(tick());
        values.push_back(host::avProgressRecord().value);
    }
    // Connecting advances by two a tick and reaches 10 on the sixth, the tick that also stops
    // tracking. The record keeps its last value and text after the display has ended, which is why
    // both can still be read here.
    EXPECT_EQ(values, (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(host::avProgressRecord().text, "Connecting to GPS...");
    EXPECT_FALSE(state().tracking);
    EXPECT_FALSE(host::avProgressRecord().running);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kNoConnection}));
}

TEST_F(GpsTrackingTest, PollPeriodsAtStartHaveTheTwoSecondFloorAndAfterAPreferenceChangeOneSecond) {
    ASSERT_NO_FATAL_FAILURE(writeMock("500,500,500\n"));
    // The period and the preference are limited separately. A gps_poll of 0 or -4 is written back
    // as 1, yet the timer starts at 2000 ms; a poll of 1 stays 1 and also gets 2000 ms; from 2
    // seconds up the period is the poll times 1000.
    const struct {
        int32_t poll;
        int startMs;
        int32_t pollAfterStart;
    } starts[] = {{1, 2000, 1}, {3, 3000, 3}, {0, 2000, 1}, {-4, 2000, 1}, {20, 20000, 20}};
    for (const auto& c : starts) {
        SCOPED_TRACE("gps_poll " + std::to_string(c.poll));
        preferences().gpsPoll = c.poll;
        const host::AVDoc view = startTracking();
        ASSERT_NE(state().timer, nullptr);
        EXPECT_EQ(state().timer->GetInterval(), c.startMs);
        EXPECT_TRUE(state().timer->IsRunning());
        EXPECT_EQ(preferences().gpsPoll, c.pollAfterStart);
        vt::stopGpsTracking();
        host::driver::close(view);
    }

    startTracking();
    // A change during tracking has a floor of one second instead of two, so the same poll of 1
    // that started at 2000 ms now gives 1000 ms.
    const struct {
        int32_t poll;
        int periodMs;
    } changes[] = {{1, 1000}, {0, 1000}, {-7, 1000}, {4, 4000}};
    for (const auto& c : changes) {
        SCOPED_TRACE("changed to " + std::to_string(c.poll));
        preferences().gpsPoll = c.poll;
        // The running timer observes the preferences, and this call is what passes the new poll on
        // to it.
        preferences().notify(0);
        ASSERT_NE(state().timer, nullptr);
        EXPECT_EQ(state().timer->GetInterval(), c.periodMs);
        EXPECT_TRUE(state().timer->IsRunning());
    }
    // Stopped, the timer no longer hears the preferences.
    const uint32_t observers = preferences().observerCount();
    vt::stopGpsTracking();
    // Compared with the count just before the stop, because other observers may be registered;
    // exactly one, the timer's, has to go.
    EXPECT_EQ(preferences().observerCount(), observers - 1);
}

TEST_F(GpsTrackingTest, TheButtonWhileTrackingStopsAndLeavesARecordWithoutView) {
    const MapPosition p = mapPositionOfUtm(502500, 5002000);
    ASSERT_NO_FATAL_FAILURE(writeMock(mockLine(p.longitude, p.latitude)));
    const host::AVDoc view = startTracking();
    EXPECT_TRUE(vt::gpsTrackButtonIsMarked());
    ASSERT_NO_FATAL_FAILURE(tick());
    ASSERT_NE(dockOf(view), nullptr);
    ASSERT_EQ(dockOf(view)->avDoc, view);

    // The same button that started tracking now stops it. The record outlives the stop: its
    // document is cleared but its page view stays, so code that reads a record must not take its
    // existence as a sign that tracking is on.
    vt::gpsTrackButtonExecute();
    EXPECT_FALSE(state().tracking);
    EXPECT_FALSE(vt::gpsTrackButtonIsMarked());
    EXPECT_EQ(state().timer, nullptr);
    EXPECT_TRUE(sourceClosed());
    const vantorel::plugin::TrackDock* dock = dockOf(view);
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->avDoc);
    EXPECT_EQ(dock->pageView, host::avDocGetPageView(view));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GpsTrackingTest, WithoutASourceTheButtonShowsTheConnectionMessageAndStaysOff) {
    // No mock file: the mock source cannot open.
    const host::AVDoc view = openMap();
    // TearDown removes the mock file after each test, so none is left over from an earlier one.
    // The failed start must leave the tracked document empty too, since a document held there
    // would disable the button for the others.
    vt::gpsTrackButtonExecute();
    EXPECT_FALSE(state().tracking);
    EXPECT_EQ(state().timer, nullptr);
    EXPECT_FALSE(state().trackedDocument);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kNoConnection}));
    // Another document's button is not held back by a failed start.
    EXPECT_TRUE(vt::gpsTrackButtonIsEnabled());
    host::driver::close(view);
}

// The selector over the three-frame page: "Start" picks the frame, cancel
// leaves tracking off and the document without a record.
TEST_F(GpsTrackingTest, APageWithSeveralFramesAsksForTheFrameWithAStartButton) {
    // The source must open for the start to succeed, so a file is needed although no tick is made
    // here.
    ASSERT_NO_FATAL_FAILURE(writeMock("500,500,500\n"));
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "Start" : "Cancel");
        const host::AVDoc view = openMap(threeFramePath());
        auto* page = vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
        ASSERT_NE(page, nullptr);
        std::string okLabel;
        // This has to be arranged before the button is pressed: the selector is modal, and the
        // button's handler does not return until the dialog has ended.
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            auto* dialog = dynamic_cast<vt::MapframeSelectDialog*>(&shown);
            if (!dialog) {
                shown.EndModal(wxID_CANCEL);  // not ours: the expectations below fail
                return;
            }
            // Copied while the dialog exists, because the label is compared only after it has
            // closed.
            okLabel = dialog->panel()->okButton()->GetLabel().utf8_string();
            if (start) {
                pick(dialog->panel()->listBox(), kMercatorFrame);
                click(dialog->panel()->okButton());
            } else {
                click(dialog->panel()->cancelButton());
            }
        });
        vt::gpsTrackButtonExecute();
        EXPECT_EQ(okLabel, "Start");
        EXPECT_EQ(state().tracking, start);
        if (start) {
            ASSERT_NE(state().trackingMapframe, nullptr);
            // The same identifier at a different address: tracking holds its own copy of the
            // chosen frame, so later changes to the page's frame do not reach it.
            EXPECT_EQ(state().trackingMapframe->uuid(), page->mapframe(kMercatorFrame).uuid());
            EXPECT_NE(state().trackingMapframe.get(), &page->mapframe(kMercatorFrame));
            // The record is there as soon as tracking starts, before any tick; after a cancel
            // there is none.
            ASSERT_NE(dockOf(view), nullptr);
            EXPECT_EQ(dockOf(view)->page, page->hostPage());
            vt::gpsTrackButtonExecute();
        } else {
            EXPECT_EQ(dockOf(view), nullptr);
            EXPECT_EQ(state().timer, nullptr);
            EXPECT_FALSE(state().trackedDocument);
        }
        EXPECT_FALSE(state().tracking);
        host::driver::close(view);
    }
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GpsTrackingTest, ClosingTheTrackedDocumentStopsTrackingAndClosesTheSource) {
    ASSERT_NO_FATAL_FAILURE(writeMock("500,500,500\n"));
    const host::AVDoc tracked = startTracking();
    // Another document opening and closing leaves tracking on; its button
    // is disabled while the map is tracked.
    const host::AVDoc other = openMap(threeFramePath());
    // The button answers for the document in front, which is now the other one.
    EXPECT_FALSE(vt::gpsTrackButtonIsEnabled());
    host::driver::close(other);
    EXPECT_TRUE(state().tracking);
    // This check makes a real read from the source. The mock file's single line is served again
    // and again, so the extra read takes nothing from the next tick.
    EXPECT_FALSE(sourceClosed());
    ASSERT_NO_FATAL_FAILURE(tick());

    // Closing the tracked document must have the full effect of a stop, without a message box.
    host::driver::close(tracked);
    EXPECT_FALSE(state().tracking);
    EXPECT_EQ(state().timer, nullptr);
    EXPECT_FALSE(state().trackedDocument);
    EXPECT_TRUE(sourceClosed());
    // The registration went with the stop: a later close finds nothing.
    const host::AVDoc again = openMap();
    host::driver::close(again);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GpsTrackingTest, TheFlagItemsToggleTheirTitlesTheRecordAndThePreference) {
    // The menus are built for a shown flag, in agreement with the preference that SetUp sets, so
    // the first toggle below hides it.
    vantorel::libacro::HostMenuOptions options;
    options.drawTrackFlag = true;
    vantorel::libacro::installHostMenus(options);
    const host::AVDoc view = openMap();
    // Reads the title from both places that offer the command, the product menu and the second
    // entry of the GPS button's flyout, since one toggle has to change both. A missing item gives
    // "(none)" and so a failed comparison; the items found were acquired and must be released.
    auto titles = [] {
        std::vector<std::string> out;
        const host::AVMenuItem product =
            host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), "PXRW:KRLQHideGPSFlag");
        namespace names = vantorel::libacro::names;
        const host::AVToolButton button = host::avToolBarGetButtonByName(
            host::avAppGetToolBarByName(names::kToolBar), host::atomFromString(names::kGpsButton));
        const host::AVMenuItem flyout = host::avMenuAcquireMenuItemByIndex(host::avToolButtonGetMenu(button), 1);
        for (const host::AVMenuItem item : {product, flyout}) {
            out.push_back(item ? host::avMenuItemGetTitle(item) : "(none)");
            if (item)
                host::avMenuItemRelease(item);
        }
        return out;
    };
    const struct {
        bool flag;
        const char* title;
    } steps[] = {{false, "Show Flag"}, {true, "Hide Flag"}, {false, "Show Flag"}};
    for (const auto& step : steps) {
        vt::toggleGpsFlag();
        EXPECT_EQ(preferences().drawTrackFlag, step.flag);
        // Tracking was never started here, so the toggle itself has to provide the document's
        // record.
        ASSERT_NE(dockOf(view), nullptr);
        EXPECT_EQ(dockOf(view)->flagShown != 0, step.flag);
        EXPECT_EQ(titles(), (std::vector<std::string>{step.title, step.title}));
    }
}

TEST_F(GpsTrackingTest, HidingTheFlagWhileTrackingErasesItAtTheNextTick) {
    const MapPosition p = mapPositionOfUtm(502500, 5002000);
    ASSERT_NO_FATAL_FAILURE(writeMock(mockLine(p.longitude, p.latitude)));
    const host::AVDoc view = startTracking();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    ASSERT_NO_FATAL_FAILURE(tick());
    ASSERT_TRUE(lastFormDrawn(pageView).has_value());
    vt::toggleGpsFlag();
    // Clears the forms drawn by the first tick and by the toggle, so that whatever is found below
    // can only come from the second tick.
    host::avPageViewClearDrawLog(pageView);
    ASSERT_NO_FATAL_FAILURE(tick());
    EXPECT_TRUE(state().tracking);
    EXPECT_FALSE(lastFormDrawn(pageView).has_value());
}

TEST_F(GpsTrackingTest, AThreeDFrameGetsTheFlagThroughEntriesFiveSixAndTwo) {
    plugin_test::resetTableFakes();
    plugin_test::publishAcroInterfaceFake();
    namespace plugin = vantorel::plugin;
    // The fake table must be published before it can be acquired, and tracking reaches the 3-D
    // view through this global handle.
    plugin::acroInterfaceTable =
        host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
    ASSERT_TRUE(plugin::acroInterfaceTable);

    const MapPosition p = mapPositionOfUtm(502500, 5002000);
    ASSERT_NO_FATAL_FAILURE(writeMock(mockLine(p.longitude, p.latitude, 250)));
    const host::AVDoc view = openMap();
    auto* page = vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
    ASSERT_NE(page, nullptr);
    // A 3-D frame's neatline lies in its world (here the map's UTM extent).
    vantorel::geokit::Mapframe& frame = page->mapframe(0);
    // The frame has to be made three-dimensional and given its neatline before the button is
    // pressed, because tracking then works on a copy of it.
    frame.setIs3D(true);
    yanal::Polygon world;
    // A rectangle of 6000 by 4000 m that holds the position (502500, 5002000), so the neatline
    // test passes.
    for (const auto& [x, y] : {std::pair{500000, 5000000}, {506000, 5000000}, {506000, 5004000}, {500000, 5004000}})
        world.add(x, y);
    world.close();
    frame.setNeatline(world);
    vt::gpsTrackButtonExecute();
    ASSERT_TRUE(state().tracking);
    ASSERT_NO_FATAL_FAILURE(tick());

    const std::string id = vt::mapframeIdText(frame);
    const auto& calls = plugin_test::acroInterfaceCalls();
    // One tick makes exactly three calls, in this order. The list is held by reference, so calls
    // made later show up in it as well.
    ASSERT_EQ(calls.size(), 3u);
    const uint32_t entries[] = {5, 6, 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].entry, entries[i]);
        EXPECT_EQ(calls[i].mapframeId, id);
    }
    // Entry 6 carries the flag's visibility: 1 here, and 0 after the toggle below.
    EXPECT_EQ(calls[1].value, 1);
    // Entries 5 and 2 carry the position, and in page points, about (250, 200), although the
    // neatline is in UTM metres.
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_NEAR(calls[i].x, p.pageX, 0.5);
        EXPECT_NEAR(calls[i].y, p.pageY, 0.5);
    }
    const vantorel::plugin::TrackDock* dock = dockOf(view);
    ASSERT_NE(dock, nullptr);
    // Exact equality is meant: the record keeps the very numbers that were passed to entry 5.
    EXPECT_EQ(dock->modelX, calls[0].x);
    EXPECT_EQ(dock->modelY, calls[0].y);

    // Hidden at once in a 3-D frame.
    vt::toggleGpsFlag();
    // The fourth call comes from the toggle alone, with no tick between; on a flat map the flag
    // goes only at the next tick.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].entry, 6u);
    EXPECT_EQ(calls[3].value, 0);

    // The order matters: tracking stops while the table can still be called, then the global
    // handle is dropped, and only then are the fakes behind it reset.
    vt::stopGpsTracking();
    plugin::acroInterfaceTable = host::HFT();
    plugin_test::resetTableFakes();
}

} // namespace
