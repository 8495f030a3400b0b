// The locate window following the cursor over the GDAL-made map, the text
// rules of its fields, "Clear", "Track Cursor", and its going with the
// document. The oracle of what the fields show is a readout of the same
// kind fed the same cursor location.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVTools.h"
#include "host/GtkWidgetTree.h"
#include "host/GtkWindows.h"
#include "libacro/CursorLocate.h"
#include "libacro/CursorLocation.h"
#include "libacro/ViewNavigation.h"
#include "plugin/Events.h"
#include "viewtools/LocateCoordinate.h"
#include "viewtools/tests/gui/LocatorWindowFixture.h"

#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using namespace viewtools_gui_test;
using vantorel::plugin::CoordinateReadout;

class LocatorFollowing : public LocatorWindowTest {
protected:
    // Moves the cursor and answers what a window readout of the document
    // shows for the new location: Lon, Lat and Ele parted by '|'.
    static std::string moveAndRead(host::AVDoc view, int x, int y, const char* systemText = nullptr) {
        host::driver::moveCursor(view, x, y);
        CoordinateReadout oracle(2, host::avDocGetPDDoc(view));
        if (systemText)
            oracle.setCoordSysText(systemText);
        oracle.update(vantorel::libacro::sharedCursorLocation());
        return utf8(oracle.valueLine(1)) + "|" + utf8(oracle.valueLine(2)) + "|" + utf8(oracle.valueLine(3));
    }
};

TEST_F(LocatorFollowing, LiveValuesFollowTheCursorOnlyWhileTracking) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    EXPECT_EQ(fieldTexts(window), "-- --|-- --|-- --");
    EXPECT_EQ(utf8(window.boxLabel()), "Place pointer on Map");
    EXPECT_TRUE(window.menu()->IsChecked(GeoLocatorDialog::kTrackCursorItem));
    EXPECT_FALSE(window.menu()->IsChecked(GeoLocatorDialog::kKeepZoomItem));
    EXPECT_FALSE(window.goButton()->IsEnabled());
    EXPECT_FALSE(window.clearButton()->IsEnabled());
    EXPECT_FALSE(window.eleRowShown());

    const std::string first = moveAndRead(view, 101, 101);
    EXPECT_EQ(fieldTexts(window), first);
    // Without a system of its own the readout reads in the map frame's:
    // 101 pixels of 10 m east of 500000 m.
    EXPECT_EQ(first.substr(0, first.find('|')), "501010.00 m");
    EXPECT_EQ(utf8(window.lonLabel()->GetLabel()), "E:");
    EXPECT_EQ(utf8(window.latLabel()->GetLabel()), "N:");
    EXPECT_EQ(utf8(window.boxLabel()), "WGS 84 / UTM zone 33N");
    EXPECT_TRUE(window.goButton()->IsEnabled());
    EXPECT_TRUE(window.latField()->IsEnabled());
    EXPECT_FALSE(window.eleRowShown());

    // Unticking "Track Cursor" freezes the document as a geo tool click does.
    choose(window, GeoLocatorDialog::kTrackCursorItem);
    EXPECT_EQ(toolOf(view)->tracking, 0);
    EXPECT_EQ(toolOf(view)->marked, 1);
    EXPECT_FALSE(window.readout()->updating());
    EXPECT_TRUE(window.clearButton()->IsEnabled());
    moveAndRead(view, 300, 250);
    EXPECT_EQ(fieldTexts(window), first);

    choose(window, GeoLocatorDialog::kTrackCursorItem);
    EXPECT_EQ(toolOf(view)->tracking, 1);
    EXPECT_FALSE(window.clearButton()->IsEnabled());
    const std::string later = moveAndRead(view, 300, 250);
    EXPECT_NE(later, first);
    EXPECT_EQ(fieldTexts(window), later);
}

// Opened while a geo tool click holds the displays, the window shows the
// pinned place, frozen, wherever the cursor went since.
TEST_F(LocatorFollowing, OpenedOverFrozenDisplaysItShowsThePinnedPlace) {
    const host::AVDoc view = openMap();
    vantorel::plugin::UserPreferences::instance().geoToolAwareness = false;
    vantorel::viewtools::geoToolButtonExecute();
    const std::string pinned = moveAndRead(view, 101, 101);
    host::driver::click(view, 101, 101);
    ASSERT_EQ(toolOf(view)->tracking, 0);
    moveAndRead(view, 0, 0);

    GeoLocatorDialog& window = openLocator(view);
    EXPECT_EQ(fieldTexts(window), pinned);
    EXPECT_EQ(window.currentMapframe(), &documentOf(view)->page(0)->mapframe(0));
    EXPECT_FALSE(window.menu()->IsChecked(GeoLocatorDialog::kTrackCursorItem));
    EXPECT_FALSE(window.readout()->updating());
    EXPECT_TRUE(window.clearButton()->IsEnabled());
    moveAndRead(view, 300, 250);
    EXPECT_EQ(fieldTexts(window), pinned);
}

TEST_F(LocatorFollowing, OffEveryMapframeTheFieldsShowNoValueAndGoIsOff) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    moveAndRead(view, 120, 80);
    ASSERT_TRUE(window.goButton()->IsEnabled());
    ASSERT_NE(utf8(window.boxLabel()), "Place pointer on Map");

    moveAndRead(view, 0, 0);
    EXPECT_EQ(fieldTexts(window), "-- --|-- --|-- --");
    EXPECT_EQ(utf8(window.boxLabel()), "Place pointer on Map");
    EXPECT_FALSE(window.goButton()->IsEnabled());
    EXPECT_EQ(window.currentMapframe(), nullptr);
}

// The label widget GTK shows in the window's box (its first frame).
GtkWidget* boxLabelWidget(GeoLocatorDialog& window) {
    std::vector<GtkWidget*> pending{window.GetHandle()};
    while (!pending.empty()) {
        GtkWidget* widget = pending.back();
        pending.pop_back();
        if (GTK_IS_FRAME(widget))
            return gtk_frame_get_label_widget(GTK_FRAME(widget));
        const std::vector<GtkWidget*> children = host::childrenOf(widget);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return nullptr;
}

// Serves the events a move left and waits until every window has laid out
// and painted what it queued.
void settleWindows() {
    host::windowsServeEvents();
    host::windowsWaitForPaints();
    host::windowsServeEvents();
}

// A move to where the cursor was sets no text in the window and lays out
// none of its controls again, off the map frames as over them: a text set
// on a GTK label, an equal one too, has GTK lay the label out again, and so
// does a wx layout that places the controls where they are.
TEST_F(LocatorFollowing, AMoveThatKeepsTheTextsLaysOutNothingAgain) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    std::vector<std::pair<GtkWidget*, gulong>> handlers;
    int allocations = 0;
    for (wxWindow* control : std::initializer_list<wxWindow*>{window.lonField(), window.latField(), window.lonLabel(),
                                                               window.latLabel(), window.goButton()}) {
        GtkWidget* widget = control->GetHandle();
        handlers.emplace_back(widget, g_signal_connect_swapped(widget, "size-allocate",
                                                               G_CALLBACK(+[](int* count) { ++*count; }),
                                                               &allocations));
    }
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{120, 80}}) {
        SCOPED_TRACE(::testing::Message() << x << " " << y);
        const std::string texts = moveAndRead(view, x, y);
        // What the first move started ends first: a reshaped window's
        // resize comes back from the window system, and a button made
        // sensitive changes its look over several frames.
        allocations = 1;
        for (int frame = 0; frame < 100 && allocations > 0; ++frame) {
            allocations = 0;
            settleWindows();
        }
        ASSERT_EQ(allocations, 0);
        // The box's label widget is held while watched: GTK may replace it.
        GtkWidget* box = GTK_WIDGET(g_object_ref(boxLabelWidget(window)));
        const gulong boxHandler =
            g_signal_connect_swapped(box, "size-allocate", G_CALLBACK(+[](int* count) { ++*count; }), &allocations);
        allocations = 0;
        EXPECT_EQ(moveAndRead(view, x, y), texts);
        settleWindows();
        EXPECT_EQ(fieldTexts(window), texts);
        EXPECT_EQ(allocations, 0);
        g_signal_handler_disconnect(box, boxHandler);
        g_object_unref(box);
    }
    for (const auto& [widget, handler] : handlers)
        g_signal_handler_disconnect(widget, handler);
}

TEST_F(LocatorFollowing, AThreeDMoveShowsTheEleRowAndAPageMoveHidesIt) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    vantorel::geokit::Mapframe& frame = documentOf(view)->page(0)->mapframe(0);
    frame.setIs3D(true);
    vantorel::libacro::updateCursorLocation3D(host::avDocGetPageView(view), 100, 100, frame.uuid().text(), 100, 300,
                                              12);
    vantorel::orvanta::Events::MouseMove3DEvent move(view, 0, frame.uuid().text());
    vantorel::orvanta::Events::GUIEventDispatcher::instance().notifyAll(&move);
    EXPECT_TRUE(window.eleRowShown());
    EXPECT_EQ(window.currentMapframe(), &frame);
    EXPECT_NE(utf8(window.eleField()->GetValue()), "");
    EXPECT_EQ(utf8(window.eleLabel()->GetLabel()), "Ele:");

    frame.setIs3D(false);
    moveAndRead(view, 100, 100);
    EXPECT_FALSE(window.eleRowShown());
}

// A grid system reads the reference in the Lon field alone: Lat is off and
// GO needs Lon only; any other system needs both.
TEST_F(LocatorFollowing, GoNeedsTheFieldsTheDisplaySystemReads) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    const char* mgrs = vantorel::plugin::UserPreferences::defaultMini2ProjectionWkt();
    window.applyDisplaySystem(wxString::FromUTF8(mgrs));
    const std::string shown = moveAndRead(view, 101, 101, mgrs);
    EXPECT_EQ(fieldTexts(window), shown);
    EXPECT_EQ(shown.substr(0, 3), "33T");
    EXPECT_EQ(utf8(window.boxLabel()), "MGRS");
    EXPECT_FALSE(window.latField()->IsEnabled());

    struct Case {
        const char* system;
        const char* lon;
        const char* lat;
        bool go;
    };
    const Case cases[] = {
        {mgrs, "33TWL0101002990", "", true},
        {mgrs, "", "", false},
        {mgrs, "\xEF\xBC\x93\xEF\xBC\x93TWL", "", true},  // full-width digits count
        {"EPSG:4326", "15.1", "", false},
        {"EPSG:4326", "15.1", "45.2", true},
        {"EPSG:4326", "", "45.2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.system << " [" << c.lon << "] [" << c.lat << "]");
        window.applyDisplaySystem(wxString::FromUTF8(c.system));
        window.latField()->SetValue(wxString::FromUTF8(c.lat));
        window.lonField()->SetValue(wxString::FromUTF8(c.lon));
        EXPECT_EQ(window.goButton()->IsEnabled(), c.go);
        EXPECT_TRUE(window.clearButton()->IsEnabled());
        EXPECT_FALSE(window.showsLiveValues());
    }
}

// Typed text stays over cursor moves until "Clear", which also lets the
// frozen displays follow the cursor again.
TEST_F(LocatorFollowing, TypingStopsTheLiveValuesUntilClearWhichUnfreezes) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    moveAndRead(view, 101, 101);
    window.lonField()->SetValue("15 01.000 E");
    window.latField()->SetValue("45 10.000 N");
    EXPECT_FALSE(window.showsLiveValues());
    moveAndRead(view, 300, 250);
    EXPECT_EQ(fieldTexts(window), "15 01.000 E|45 10.000 N|");
    choose(window, GeoLocatorDialog::kTrackCursorItem);
    ASSERT_EQ(toolOf(view)->tracking, 0);

    press(window.clearButton());
    EXPECT_TRUE(window.showsLiveValues());
    EXPECT_EQ(fieldTexts(window), "||");
    EXPECT_EQ(toolOf(view)->tracking, 1);
    EXPECT_EQ(toolOf(view)->marked, 0);
    EXPECT_TRUE(window.menu()->IsChecked(GeoLocatorDialog::kTrackCursorItem));
    EXPECT_TRUE(window.readout()->updating());
    EXPECT_FALSE(window.clearButton()->IsEnabled());
    EXPECT_FALSE(window.goButton()->IsEnabled());
    EXPECT_EQ(fieldTexts(window), "||");  // no text event made them typed text
    const std::string live = moveAndRead(view, 200, 150);
    EXPECT_EQ(fieldTexts(window), live);
}

TEST_F(LocatorFollowing, MaintainZoomLevelFollowsItsTick) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    choose(window, GeoLocatorDialog::kKeepZoomItem);
    EXPECT_TRUE(window.keepZoom());
    choose(window, GeoLocatorDialog::kKeepZoomItem);
    EXPECT_FALSE(window.keepZoom());
}

// Saving or closing the document closes its window at once; wx deletes it
// when idle, after the document left the cache.
TEST_F(LocatorFollowing, SavingOrClosingTheDocumentClosesTheWindow) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "close");
        const std::string path = folder().pathOf(save ? "saved.pdf" : "closed.pdf");
        std::filesystem::copy_file(mapPath(), path, std::filesystem::copy_options::overwrite_existing);
        const host::AVDoc view = openMap(path);
        GeoLocatorDialog& window = openLocator(view);
        moveAndRead(view, 101, 101);
        const wxWeakRef<GeoLocatorDialog> kept(&window);
        void* handle = window.GetHandle();

        if (save)
            host::driver::save(view);
        else
            host::driver::close(view);
        ASSERT_TRUE(kept);  // deleted later, not inside the host's notification
        EXPECT_FALSE(kept->IsShown());
        const std::vector<void*> modeless = host::avWinModelessWindows();
        EXPECT_EQ(std::count(modeless.begin(), modeless.end(), handle), 0);
        if (save) {
            EXPECT_EQ(locatorOf(view), nullptr);
        }
        host::windowsServeEvents();
        EXPECT_FALSE(kept);
        if (save)
            host::driver::close(view);
    }
}

// GO and Enter search the fields' texts (full-width digits folded) in the
// window's document with the window's zoom choice: the view centres on the
// place, 503000 E 5002000 N lying at page (300, 200) on the map's 10 m
// grid; "Clear" and every way the window goes forget the search.
TEST_F(LocatorFollowing, GoAndEnterFindTheTypedPlaceWithTheWindowsZoomChoice) {
    // The location mark's appearance lives in the product's install folder.
    env.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
    // How the search is left afterwards: the close box, "Clear", or the
    // shell taking the window out of the property map and destroying it.
    enum class Leave { CloseBox, Clear, Shell };
    struct Case {
        const char* lon;
        bool keepZoom;
        bool enter;
        Leave leave;
    };
    const Case cases[] = {
        {"503000 m", false, false, Leave::CloseBox},
        {"\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90 m", false, true,
         Leave::Clear},
        {"503000 m", true, true, Leave::Shell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lon << (c.keepZoom ? " keep zoom" : "") << (c.enter ? " Enter" : " GO"));
        const host::AVDoc view = openMap();
        const host::AVPageView pageView = host::avDocGetPageView(view);
        GeoLocatorDialog& window = openLocator(view);
        moveAndRead(view, 101, 101);  // the readout takes up the map frame's UTM system
        if (c.keepZoom)
            choose(window, GeoLocatorDialog::kKeepZoomItem);
        const host::Fixed zoomBefore = host::avPageViewGetZoom(pageView);
        window.lonField()->SetValue(wxString::FromUTF8(c.lon));
        window.latField()->SetValue("5002000 m");
        ASSERT_TRUE(window.goButton()->IsEnabled());
        if (c.enter)
            pressEnter(window.latField());
        else
            press(window.goButton());

        EXPECT_EQ(host::avPageViewGetZoom(pageView), c.keepZoom ? zoomBefore : vantorel::libacro::kCenterZoom);
        const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
        const host::FixedPoint middle = host::avPageViewDevicePointToPage(
            pageView, host::AVDevPoint{(aperture.left + aperture.right) / 2, (aperture.top + aperture.bottom) / 2});
        EXPECT_NEAR(host::fixedToDouble(middle.h), 300, 1);
        EXPECT_NEAR(host::fixedToDouble(middle.v), 200, 1);
        EXPECT_EQ(toolOf(view)->tracking, 0);
        EXPECT_TRUE(window.clearButton()->IsEnabled());
        EXPECT_FALSE(window.menu()->IsChecked(GeoLocatorDialog::kTrackCursorItem));
        EXPECT_TRUE(documentOf(view)->properties().contains(vantorel::viewtools::kLocateSearchXKey));

        if (c.leave == Leave::Clear) {
            press(window.clearButton());
        } else if (c.leave == Leave::CloseBox) {
            window.Close();
        } else {
            documentOf(view)->properties().remove(vantorel::libacro::kGeoLocatorDialogKey);
            static_cast<wxWindow&>(window).Destroy();
        }
        EXPECT_FALSE(documentOf(view)->properties().contains(vantorel::viewtools::kLocateSearchXKey));
        EXPECT_FALSE(documentOf(view)->properties().contains(vantorel::viewtools::kLocateResultsKey));
        host::driver::close(view);
        host::windowsServeEvents();
    }
}

} // namespace
