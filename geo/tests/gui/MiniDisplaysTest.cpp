// The mini coordinate displays driven through the viewer on the GDAL-made
// map: the shell's notifications are registered, so that opening, cursor
// moves, window moves and closing reach the displays' factory the way the
// host sends them.

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/CursorLocation.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/Events.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/lifecycle/PluginLifecycle.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/tests/gui/ChildScenario.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ScreenPicture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace vantorel;
using orvanta::MiniDisplays::MCDlgController;
using orvanta::MiniDisplays::MCDlgControllerFactory;
using orvanta::MiniDisplays::miniDlg;
using orvanta::MiniDisplays::ReadoutText;

namespace {

const host::ExtensionId kOwner{reinterpret_cast<void*>(0x3d15)};

std::string utf8(const toolkit::String& text) { return text.toStdString(); }
std::string utf8(const wxString& text) { return text.utf8_str().data(); }

// What a display shows, row by row ("label value"; rows it lacks are empty).
std::vector<std::string> shownRows(const miniDlg& window) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 3; ++row) {
        const ReadoutText* label = window.labelControl(row);
        const ReadoutText* value = window.valueControl(row);
        rows.push_back(label && value ? utf8(label->GetLabel()) + " " + utf8(value->GetLabel()) : "");
    }
    return rows;
}

// The readout's lines in the order a longitude-first display shows them.
std::vector<std::string> readoutRows(const plugin::CoordinateReadout& readout, bool gridLayout, bool elevation) {
    std::vector<std::string> rows;
    for (int line = 1; line <= 3; ++line) {
        const bool present = line == 1 || (line == 2 && !gridLayout) || (line == 3 && elevation);
        rows.push_back(present ? utf8(readout.label(line)) + " " + utf8(readout.valueLine(line)) : "");
    }
    return rows;
}

// What a move makes GTK and wx do to one display: the texts it paints
// (0 to 5: label 1, value 1, label 2 ...; GTK paints a text's control
// only where its window was asked to paint again), the layouts GTK gives
// the frame and the size events wx sends it (a relayout that resizes it).
class DisplayActivity {
public:
    explicit DisplayActivity(miniDlg& window) : window_(window), sizes_(std::make_shared<int>(0)) {
        for (int row = 1; row <= 3; ++row) {
            watch(window.labelControl(row), 2 * (row - 1));
            watch(window.valueControl(row), 2 * (row - 1) + 1);
        }
        layoutHandler_ = g_signal_connect_swapped(window.GetHandle(), "check-resize", G_CALLBACK(+[](int* count) {
                                                      ++*count;
                                                  }),
                                                  &layouts_);
        // The frame may outlive this record: the count is shared with it.
        window.Bind(wxEVT_SIZE, [sizes = sizes_](wxSizeEvent& event) {
            ++*sizes;
            event.Skip();
        });
    }
    ~DisplayActivity() {
        for (const Watch& watch : watches_)
            g_signal_handler_disconnect(watch.widget, watch.handler);
        g_signal_handler_disconnect(window_.GetHandle(), layoutHandler_);
    }
    DisplayActivity(const DisplayActivity&) = delete;
    DisplayActivity& operator=(const DisplayActivity&) = delete;

    void reset() {
        painted_.fill(0);
        layouts_ = 0;
        *sizes_ = 0;
    }
    // Whether each text was painted since the last reset (1) or not (0).
    std::array<int, 6> textsPainted() const {
        std::array<int, 6> painted{};
        for (std::size_t i = 0; i < painted.size(); ++i)
            painted[i] = painted_[i] > 0 ? 1 : 0;
        return painted;
    }
    int layouts() const { return layouts_; }
    int sizeEvents() const { return *sizes_; }

private:
    struct Watch {
        GtkWidget* widget;
        gulong handler;
    };
    void watch(ReadoutText* control, int slot) {
        if (!control)
            return;
        GtkWidget* widget = control->GetHandle();
        const gulong handler = g_signal_connect_swapped(widget, "draw", G_CALLBACK(+[](int* count) {
                                                            ++*count;
                                                            return FALSE;
                                                        }),
                                                        &painted_[slot]);
        watches_.push_back({widget, handler});
    }

    miniDlg& window_;
    std::array<int, 6> painted_{};
    int layouts_ = 0;
    std::shared_ptr<int> sizes_;
    gulong layoutHandler_ = 0;
    std::vector<Watch> watches_;
};

// Serves the events a move left and waits until every window has laid out
// and painted what it queued.
void settleWindows() {
    host::windowsServeEvents();
    host::windowsWaitForPaints();
    host::windowsServeEvents();
}

class MiniDisplays : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        // Wide enough for both displays side by side.
        ASSERT_NO_FATAL_FAILURE(startOnScreen(800, 400));
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder().pathOf("data"));
        plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
        saved_ = {preferences.displayMultiCoord, preferences.mini1ProjectionWkt, preferences.mini2ProjectionWkt,
                  plugin::UserPreferences::geographicDisplayOrderXY().value()};
        // The preferences are the process's own and other suites leave
        // theirs behind (a record keeps what was last set until the process
        // ends): each test starts with longitude first, the default.
        preferences.setRegistryBool(plugin::UserPreferences::geographicDisplayOrderXY(),
                                    plugin::UserPreferences::geographicDisplayOrderXY().defaultValue());
        plotwise::notification::registerPluginNotifications(kOwner);
    }
    void TearDown() override {
        closeViewsAndShell();
        plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
        preferences.displayMultiCoord = saved_.multiCoord;
        preferences.mini1ProjectionWkt = saved_.mini1;
        preferences.mini2ProjectionWkt = saved_.mini2;
        preferences.setRegistryBool(plugin::UserPreferences::geographicDisplayOrderXY(), saved_.orderXY);
        endOnScreen();
    }

    static MCDlgControllerFactory& factory() { return MCDlgControllerFactory::instance(); }
    static MCDlgController& controllerOf(host::AVDoc view) {
        MCDlgController* controller = factory().controllerFor(host::avDocGetPDDoc(view));
        EXPECT_NE(controller, nullptr);
        return *controller;
    }
    static miniDlg& display(host::AVDoc view, int entry) { return *controllerOf(view).entries().at(entry).holder->window; }

    // The page view's rectangle on screen as the host gives it.
    static wxRect pageViewOnScreen(host::AVDoc view) {
        const host::AVPageView pageView = host::avDocGetPageView(view);
        int x = 0;
        int y = 0;
        EXPECT_TRUE(host::avPageViewGetScreenOrigin(pageView, x, y));
        const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
        return wxRect(x, y, aperture.right - aperture.left, aperture.bottom - aperture.top);
    }

    // Entry 0 in the bottom-right corner, entry 1 four pixels to its left,
    // the inbox indicator four pixels left of both; a row wider than what
    // lies left of the corner on the screen starts at the screen's left edge.
    static void expectAnchored(host::AVDoc view) {
        const wxRect page = pageViewOnScreen(view);
        const miniDlg& second = display(view, 0);
        const miniDlg& first = display(view, 1);
        const wxRect secondRect(second.GetPosition(), second.GetSize());
        const wxRect firstRect(first.GetPosition(), first.GetSize());
        const plugin::MiniEMailFrame* inbox = controllerOf(view).inboxIndicator();
        ASSERT_NE(inbox, nullptr);
        const int row = secondRect.width + firstRect.width + inbox->GetSize().x + 3 * 4;
        const int right = std::max(page.x + page.width, wxDisplay(0u).GetClientArea().x + row);
        EXPECT_EQ(secondRect.x, right - secondRect.width - 4);
        EXPECT_EQ(secondRect.y, page.y + page.height - secondRect.height - 4);
        EXPECT_EQ(firstRect.x + firstRect.width, secondRect.x - 4);
        EXPECT_EQ(firstRect.y, page.y + page.height - firstRect.height - 4);
        const wxRect inboxRect(inbox->GetPosition(), inbox->GetSize());
        EXPECT_EQ(inboxRect.x + inboxRect.width, firstRect.x - 4);
        EXPECT_EQ(inboxRect.y, page.y + page.height - inboxRect.height - 4);
    }

    // Each display shows its readout's lines, every text whole in its control.
    static void expectTextsOfReadouts(host::AVDoc view) {
        for (auto& entry : controllerOf(view).entries()) {
            const miniDlg& window = *entry.holder->window;
            EXPECT_EQ(shownRows(window), readoutRows(*entry.readout, window.gridLayout(), window.elevationRow()));
            expectTextsWhole(window);
        }
    }
    static void expectTextsWhole(const miniDlg& window) {
        for (int row = 1; row <= 3; ++row)
            for (const ReadoutText* text : {window.labelControl(row), window.valueControl(row)}) {
                if (text) {
                    EXPECT_GE(text->GetSize().x, text->textWidth()) << utf8(text->GetLabel());
                }
            }
    }

    // The host's listing of foreign windows (what hostrun's "show windows"
    // prints) holds each display at its place on screen with its texts
    // (another document's displays may share the place).
    static void expectListedByTheHost(host::AVDoc view) {
        host::windowsServeEvents();
        const std::vector<host::WindowInfo> windows = host::inspectForeignWindows();
        for (int entry : {0, 1}) {
            const miniDlg& window = display(view, entry);
            std::vector<std::string> expected;
            for (const std::string& row : shownRows(window))
                if (!row.empty())
                    expected.push_back(row);
            bool found = false;
            for (const host::WindowInfo& info : windows) {
                if (wxPoint(info.x, info.y) != window.GetPosition())
                    continue;
                std::vector<std::string> labels;
                for (const host::WidgetInfo& widget : info.widgets)
                    labels.push_back(widget.text);
                std::vector<std::string> rows;
                for (size_t i = 0; i + 1 < labels.size(); i += 2)
                    rows.push_back(labels[i] + " " + labels[i + 1]);
                found = found || rows == expected;
            }
            EXPECT_TRUE(found) << "display " << entry << " not listed:\n" << host::renderWindows(windows);
        }
    }

    static void savePreferences() { plugin::UserPreferences::instance().save(); }

    std::string plainPdf() {
        return folder().write("plain.pdf", vantorel::testing::pdfText(
                                               {"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >>",
                                                "<< /Type /Page /Parent 2 0 R >>"},
                                               "/Root 1 0 R"));
    }

private:
    struct Saved {
        bool multiCoord;
        toolkit::String mini1;
        toolkit::String mini2;
        bool orderXY;
    };
    Saved saved_{};
    vantorel::testing::ScopedEnv env_;
};

TEST_F(MiniDisplays, OneControllerPerDocumentShowingItsReadoutsAtTheCorner) {
    const std::size_t before = factory().controllerCount();
    const host::AVDoc first = openMap();
    const host::AVDoc second = openMap();
    ASSERT_EQ(factory().controllerCount(), before + 2);
    ASSERT_NE(&controllerOf(first), &controllerOf(second));

    for (auto [x, y] : {std::pair{100, 100}, std::pair{300, 250}}) {
        host::driver::moveCursor(second, x, y);
        expectTextsOfReadouts(second);
        EXPECT_NE(utf8(controllerOf(second).entries()[1].readout->valueLine(1)), "-- --");
    }
    // The first display: WGS 84 longitude and latitude; the second MGRS in zone 33.
    EXPECT_EQ(utf8(display(second, 1).labelControl(1)->GetLabel()), "Lon:");
    EXPECT_EQ(utf8(display(second, 0).valueControl(1)->GetLabel()).substr(0, 3), "33T");
    EXPECT_TRUE(display(second, 0).IsShown());
    EXPECT_TRUE(display(second, 1).IsShown());
    expectAnchored(second);
    expectListedByTheHost(second);
    // Kept above the document's own toplevel, not tied to the hidden wrapper.
    auto* toplevel = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(second)));
    for (int entry : {0, 1})
        EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(display(second, entry).GetHandle()))), toplevel);

    // They follow the host window when it moves and when it is resized.
    host::driver::moveWindow(second, 150, 120);
    host::windowsServeEvents();
    expectAnchored(second);
    host::driver::resize(second, 350, 260);
    host::windowsServeEvents();
    expectAnchored(second);

    host::driver::close(second);
    EXPECT_EQ(factory().controllerCount(), before + 1);
    EXPECT_EQ(factory().controllerFor(host::avDocGetPDDoc(first)), &controllerOf(first));
}

// What the two displays show with the cursor off the map: their labels
// beside "-- --" (longitude first, the second display MGRS).
void expectLabelsWithoutValues(MCDlgController& controller) {
    const auto& entries = controller.entries();
    EXPECT_EQ(shownRows(*entries[1].holder->window), (std::vector<std::string>{"Lon: -- --", "Lat: -- --", ""}));
    EXPECT_EQ(shownRows(*entries[0].holder->window), (std::vector<std::string>{"MGRS: -- --", "", ""}));
}

// The displays have their labels before the first move, also when the map
// is opened again after the cursor was over it.
TEST_F(MiniDisplays, LabelsShowBeforeTheFirstMoveAndOnceTheMapIsOpenedAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const host::AVDoc view = openMap();
        expectLabelsWithoutValues(*factory().controllerFor(host::avDocGetPDDoc(view)));
        expectTextsOfReadouts(view);
        expectListedByTheHost(view);
        host::driver::moveCursor(view, 100, 100);
        ASSERT_NE(shownRows(display(view, 1))[0], "Lon: -- --");
        host::driver::close(view);
    }
}

// The pointer leaving the page view leaves its displays without a reading,
// as over the margin; the displays of another document keep theirs.
TEST_F(MiniDisplays, LeavingThePageViewShowsNoValue) {
    const host::AVDoc view = openMap();
    const host::AVDoc other = openMap();
    host::driver::moveCursor(other, 120, 120);
    host::driver::moveCursor(view, 100, 100);
    const std::vector<std::string> otherRows = shownRows(display(other, 1));
    ASSERT_NE(otherRows[0], "Lon: -- --");
    ASSERT_NE(shownRows(display(view, 0))[0], "MGRS: -- --");

    host::driver::leave(view);
    expectLabelsWithoutValues(*factory().controllerFor(host::avDocGetPDDoc(view)));
    expectTextsOfReadouts(view);
    expectListedByTheHost(view);
    EXPECT_FALSE(libacro::sharedCursorLocation().inMapframe);
    EXPECT_EQ(shownRows(display(other, 1)), otherRows);

    host::driver::moveCursor(view, 100, 100);  // back over the map
    EXPECT_NE(shownRows(display(view, 1))[0], "Lon: -- --");
}

TEST_F(MiniDisplays, ALayoutChangeGivesANewWindowInTheSamePlace) {
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    struct Case {
        int entry;
        toolkit::String system;
        bool grid;
    };
    const Case cases[] = {{0, "EPSG:4326", false},
                          {1, plugin::UserPreferences::defaultMini2ProjectionWkt(), true},
                          {1, "EPSG:4326", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.system));
        MCDlgController::Entry& entry = controllerOf(view).entries().at(c.entry);
        const miniDlg* old = entry.holder->window;
        const wxPoint place = old->GetPosition();
        entry.readout->setCoordSysText(c.system);
        entry.readout->update(libacro::sharedCursorLocation());
        EXPECT_TRUE(entry.readout->refreshDisplay(*entry.holder));
        const miniDlg& made = *entry.holder->window;
        EXPECT_NE(&made, old);
        EXPECT_EQ(made.gridLayout(), c.grid);
        EXPECT_EQ(made.GetPosition(), place);
        EXPECT_TRUE(made.IsShown());
        EXPECT_EQ(made.GetId(), entry.holder->windowId.GetValue());
        EXPECT_FALSE(entry.readout->refreshDisplay(*entry.holder));  // the layout fits now
    }
    // The preferences' notice takes the same texts again and anchors the new sizes.
    plugin::UserPreferences::instance().mini2ProjectionWkt = plugin::UserPreferences::defaultMini2ProjectionWkt();
    savePreferences();
    EXPECT_TRUE(display(view, 0).gridLayout());
    expectTextsOfReadouts(view);
    expectAnchored(view);
}

// What both displays show over a sequence of moves across the map, off it,
// out of the page view and back, in both orders of longitude and latitude:
// the texts written when the displays were first made, so that a change to
// how the displays take their texts keeps every shown text as it was.
TEST_F(MiniDisplays, ShowTheSameTextsOverASequenceOfMoves) {
    struct Step {
        int x;  // -1: the cursor leaves the page view; -2: latitude first from here; -3: longitude first
        int y;
        const char* second;  // entry 0's rows, joined by "|"
        const char* first;   // entry 1's rows, joined by "|"
    };
    const Step steps[] = {
        {-3, 0, "", ""},
        {100, 100, "MGRS: 33T WL 01000 03000||", "Lon: 15 00.764 E|Lat: 45 10.829 N|"},
        {101, 100, "MGRS: 33T WL 01010 03000||", "Lon: 15 00.771 E|Lat: 45 10.829 N|"},
        {101, 101, "MGRS: 33T WL 01010 02990||", "Lon: 15 00.771 E|Lat: 45 10.823 N|"},
        {300, 250, "MGRS: 33T WL 03000 01500||", "Lon: 15 02.290 E|Lat: 45 10.018 N|"},
        {5, 5, "MGRS: 33T WL 00050 03950||", "Lon: 15 00.038 E|Lat: 45 11.342 N|"},
        {599, 399, "MGRS: 33T WL 05990 00010||", "Lon: 15 04.572 E|Lat: 45 09.213 N|"},
        {0, 0, "MGRS: -- --||", "Lon: -- --|Lat: -- --|"},
        {450, 30, "MGRS: 33T WL 04500 03700||", "Lon: 15 03.437 E|Lat: 45 11.206 N|"},
        {450, 31, "MGRS: 33T WL 04500 03690||", "Lon: 15 03.437 E|Lat: 45 11.201 N|"},
        {700, 50, "MGRS: -- --||", "Lon: -- --|Lat: -- --|"},
        {200, 390, "MGRS: 33T WL 02000 00100||", "Lon: 15 01.527 E|Lat: 45 09.262 N|"},
        {-1, 0, "MGRS: -- --||", "Lon: -- --|Lat: -- --|"},
        {250, 200, "MGRS: 33T WL 02500 02000||", "Lon: 15 01.909 E|Lat: 45 10.289 N|"},
        {-2, 0, "", ""},
        {250, 200, "MGRS: 33T WL 02500 02000||", "Lat: 45 10.289 N|Lon: 15 01.909 E|"},
        {10, 380, "MGRS: 33T WL 00100 00200||", "Lat: 45 09.317 N|Lon: 15 00.076 E|"},
        {580, 12, "MGRS: 33T WL 05800 03880||", "Lat: 45 11.303 N|Lon: 15 04.430 E|"},
        {-1, 0, "MGRS: -- --||", "Lat: -- --|Lon: -- --|"},
        {333, 111, "MGRS: 33T WL 03330 02890||", "Lat: 45 10.769 N|Lon: 15 02.543 E|"},
        {-3, 0, "", ""},
        {333, 111, "MGRS: 33T WL 03330 02890||", "Lon: 15 02.543 E|Lat: 45 10.769 N|"},
        {123, 321, "MGRS: 33T WL 01230 00790||", "Lon: 15 00.939 E|Lat: 45 09.635 N|"},
        {600, 400, "MGRS: -- --||", "Lon: -- --|Lat: -- --|"},
    };
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    const host::AVDoc view = openMap();
    auto joined = [](const std::vector<std::string>& rows) {
        std::string text;
        for (std::size_t i = 0; i < rows.size(); ++i)
            text += (i ? "|" : "") + rows[i];
        return text;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.x << " " << step.y);
        if (step.x == -1)
            host::driver::leave(view);
        else if (step.x <= -2)
            preferences.setRegistryBool(plugin::UserPreferences::geographicDisplayOrderXY(), step.x == -3);
        else
            host::driver::moveCursor(view, step.x, step.y);
        if (step.x <= -2)
            continue;
        EXPECT_EQ(joined(shownRows(display(view, 0))), step.second);
        EXPECT_EQ(joined(shownRows(display(view, 1))), step.first);
        for (int entry : {0, 1})
            expectTextsWhole(display(view, entry));
    }
}

// A text wider than its control widens the control and the window (and
// says so once), whether it has more characters than the texts before it
// or the same number of wider ones; a narrower text leaves both as they are.
TEST_F(MiniDisplays, AWiderTextWidensTheDisplayAndANarrowerOneKeepsItsWidth) {
    auto* window = new miniDlg(0, nullptr, wxID_ANY, wxDefaultPosition);
    const std::string narrow(20, 'i');
    const std::string wide(20, 'W');
    const std::string wider(26, 'W');
    const std::string values[] = {"-- --", narrow, wide, narrow, wide, "-- --", wider, wide, wider};
    for (int row : {1, 2}) {
        for (const std::string& value : values) {
            SCOPED_TRACE(::testing::Message() << "row " << row << ": " << value);
            const int before = window->GetSize().x;
            const wxString shown = wxString::FromUTF8(value);
            const wxString other = "-- --";
            window->setCoordinateTexts("Lon:", row == 1 ? shown : other, "Lat:", row == 2 ? shown : other, "", "");
            ReadoutText* control = window->valueControl(row);
            EXPECT_EQ(utf8(control->GetLabel()), value);
            EXPECT_GE(control->GetMinSize().x, control->textWidth());
            EXPECT_GE(window->GetSize().x, before);
            EXPECT_EQ(window->takeGrown(), window->GetSize().x > before);
        }
    }
    window->Destroy();
}

// A move whose texts are all as before paints nothing; a move that changes
// one text of a display paints that text only. Neither lays a display out
// or resizes it.
TEST_F(MiniDisplays, AMovePaintsOnlyTheTextsThatChangeAndLaysOutNoDisplay) {
    struct Case {
        int x;
        int y;
        std::array<int, 6> second;  // texts painted on entry 0 (its MGRS value changes)
        std::array<int, 6> first;   // on entry 1 (its longitude changes)
    };
    const Case cases[] = {
        {100, 100, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {101, 100, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {101, 100, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    ASSERT_EQ(shownRows(display(view, 0))[0], "MGRS: 33T WL 01000 03000");
    ASSERT_EQ(shownRows(display(view, 1))[0], "Lon: 15 00.764 E");
    settleWindows();
    DisplayActivity second(display(view, 0));
    DisplayActivity first(display(view, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
        ASSERT_TRUE(display(view, 0).IsShown() && display(view, 1).IsShown());
        const wxSize sizes[] = {display(view, 0).GetSize(), display(view, 1).GetSize()};
        second.reset();
        first.reset();
        host::driver::moveCursor(view, c.x, c.y);
        settleWindows();
        EXPECT_EQ(second.textsPainted(), c.second);
        EXPECT_EQ(first.textsPainted(), c.first);
        EXPECT_EQ(second.layouts(), 0);
        EXPECT_EQ(first.layouts(), 0);
        EXPECT_EQ(second.sizeEvents(), 0);
        EXPECT_EQ(first.sizeEvents(), 0);
        EXPECT_EQ(display(view, 0).GetSize(), sizes[0]);
        EXPECT_EQ(display(view, 1).GetSize(), sizes[1]);
    }
    EXPECT_EQ(shownRows(display(view, 0))[0], "MGRS: 33T WL 01010 03000");
    EXPECT_EQ(shownRows(display(view, 1))[0], "Lon: 15 00.771 E");
}

// A move paints the texts it changes in the move itself, once, and leaves
// nothing for the displays' next frames to paint: the screen shows the new
// texts before the event loop turns again, pixel for pixel as GTK's own
// paint of the whole windows then shows them.
TEST_F(MiniDisplays, AMovePaintsItsTextsAtOnceAsTheWindowsOwnFrameWould) {
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    settleWindows();
    std::array<int, 2> paints{};
    std::vector<std::pair<GtkWidget*, gulong>> watched;
    for (int entry : {0, 1}) {
        GtkWidget* value = display(view, entry).valueControl(1)->GetHandle();
        watched.emplace_back(value, g_signal_connect_swapped(value, "draw", G_CALLBACK(+[](int* count) {
                                                                 ++*count;
                                                                 return FALSE;
                                                             }),
                                                             &paints[entry]));
    }
    auto picture = [&](int entry) {
        const miniDlg& window = display(view, entry);
        return vantorel::testing::captureScreen(window.GetPosition().x, window.GetPosition().y, window.GetSize().x,
                                                window.GetSize().y);
    };
    const vantorel::testing::ScreenPicture before[] = {picture(0), picture(1)};
    host::driver::moveCursor(view, 101, 100);  // the MGRS value and the longitude change
    EXPECT_EQ(paints, (std::array<int, 2>{1, 1}));
    // What the loop's next turn does first: the requests made reach the server.
    gdk_display_flush(gdk_display_get_default());
    const vantorel::testing::ScreenPicture moved[] = {picture(0), picture(1)};
    settleWindows();
    EXPECT_EQ(paints, (std::array<int, 2>{1, 1}));
    for (const auto& [widget, handler] : watched)
        g_signal_handler_disconnect(widget, handler);
    for (int entry : {0, 1})
        gtk_widget_queue_draw(display(view, entry).GetHandle());
    settleWindows();
    for (int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        const vantorel::testing::ScreenPicture painted = picture(entry);
        ASSERT_TRUE(before[entry].ok() && moved[entry].ok() && painted.ok()) << painted.error;
        EXPECT_GT(moved[entry].differingPixels(before[entry]), 0u);
        EXPECT_EQ(moved[entry].differingPixels(painted), 0u);
    }
}

// A display on screen that a wider text widens is as wide on screen as wx
// made it: the size the frame holds follows it.
TEST_F(MiniDisplays, AWiderTextWidensTheDisplayOnScreen) {
    auto* window = new miniDlg(0, nullptr, wxID_ANY, wxPoint(20, 20));
    ASSERT_TRUE(window->IsShown());
    settleWindows();
    GtkWidget* frame = window->GetHandle();
    const int before = gtk_widget_get_allocated_width(frame);
    EXPECT_EQ(before, window->GetSize().x);
    window->setCoordinateTexts("Lon:", wxString(30, 'W'), "Lat:", "-- --", "", "");
    ASSERT_TRUE(window->takeGrown());
    settleWindows();
    EXPECT_GT(gtk_widget_get_allocated_width(frame), before);
    EXPECT_EQ(gtk_widget_get_allocated_width(frame), window->GetSize().x);
    EXPECT_EQ(gdk_window_get_width(gtk_widget_get_window(frame)), window->GetSize().x);
    EXPECT_EQ(gtk_widget_get_allocated_height(frame), window->GetSize().y);
    expectTextsWhole(*window);
    window->Destroy();
}

// A display shown texts of different lengths one after another, as moves
// show them, keeps its window's size and lays nothing out; each value looks
// on screen exactly as GTK's own label shows that text in a frame of the
// display's colours: whole, in the same place, font and colour, without
// what the text before it left.
TEST_F(MiniDisplays, TextsOfDifferentLengthsShowWholeAsALabelShowsThemInAWindowOfOneSize) {
    struct Case {
        int layout;
        std::vector<std::string> values;  // shown in the first row, one after another, the widest first
    };
    const Case cases[] = {
        {0, {"15 00.764 E", "-- --", "179 59.999 W", "0 00.000 E"}},
        {2, {"60X WW 99999 99999", "-- --", "33T WL 01000 03000"}},
    };
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout);
        auto* window = new miniDlg(c.layout, nullptr, wxID_ANY, wxPoint(20, 20));
        window->refreshColours();
        window->setCoordinateTexts(c.layout == 0 ? "Lon:" : "MGRS:", wxString::FromUTF8(c.values[0]), "Lat:",
                                   "45 10.829 N", "", "");
        settleWindows();
        ReadoutText& value = *window->valueControl(1);
        const wxSize frameSize = window->GetSize();
        GdkWindow* native = gtk_widget_get_window(window->GetHandle());
        ASSERT_EQ(gdk_window_get_width(native), frameSize.x);
        auto activity = std::make_unique<DisplayActivity>(*window);

        // The reference: a label as the display once had, its frame of the
        // display's background.
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString(), wxPoint(20, 200), wxDefaultSize, wxFRAME_NO_TASKBAR);
        auto* label = new wxStaticText(frame, wxID_ANY, "", wxPoint(0, 0), value.GetSize(),
                                       wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        gtk_label_set_line_wrap(GTK_LABEL(label->GetHandle()), FALSE);
        frame->SetClientSize(value.GetSize());
        frame->SetBackgroundColour(background);
        label->SetForegroundColour(text);
        frame->Show();

        for (const std::string& shown : c.values) {
            SCOPED_TRACE(shown);
            window->setCoordinateTexts(c.layout == 0 ? "Lon:" : "MGRS:", wxString::FromUTF8(shown), "Lat:",
                                       "45 10.829 N", "", "");
            label->SetLabel(wxString::FromUTF8(shown));
            settleWindows();
            EXPECT_EQ(window->GetSize(), frameSize);
            EXPECT_EQ(gdk_window_get_width(native), frameSize.x);
            EXPECT_EQ(gdk_window_get_height(native), frameSize.y);
            EXPECT_GE(value.GetSize().x, value.textWidth());
            // One picture holds both: the display above the reference.
            const wxPoint at = window->GetPosition() + value.GetPosition();
            const wxPoint reference = frame->GetPosition();
            const wxRect both = wxRect(at, value.GetSize()).Union(wxRect(reference, value.GetSize()));
            const vantorel::testing::ScreenPicture screen =
                vantorel::testing::captureScreen(both.x, both.y, both.width, both.height);
            ASSERT_TRUE(screen.ok()) << screen.error;
            const vantorel::testing::ScreenPicture drawn =
                screen.part(at.x - both.x, at.y - both.y, value.GetSize().x, value.GetSize().y);
            const vantorel::testing::ScreenPicture expected =
                screen.part(reference.x - both.x, reference.y - both.y, value.GetSize().x, value.GetSize().y);
            EXPECT_EQ(drawn.differingPixels(expected), 0u);
            // The text is there: some pixels are not the background.
            EXPECT_TRUE(std::any_of(drawn.rgb.begin(), drawn.rgb.end(),
                                    [&](std::uint32_t pixel) { return pixel != drawn.at(0, 0); }));
        }
        EXPECT_EQ(activity->layouts(), 0);
        EXPECT_EQ(activity->sizeEvents(), 0);
        activity.reset();
        frame->Destroy();
        window->Destroy();
        settleWindows();
    }
}

TEST_F(MiniDisplays, LatitudeFirstStaysForAProjectedSystem) {
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    preferences.setRegistryBool(plugin::UserPreferences::geographicDisplayOrderXY(), false);
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    const plugin::CoordinateReadout& readout = *controllerOf(view).entries()[1].readout;
    EXPECT_EQ(utf8(display(view, 1).labelControl(1)->GetLabel()), "Lat:");
    EXPECT_EQ(utf8(display(view, 1).valueControl(1)->GetLabel()), utf8(readout.valueLine(2)));
    EXPECT_EQ(utf8(display(view, 1).labelControl(2)->GetLabel()), "Lon:");

    preferences.mini1ProjectionWkt = "EPSG:32633";
    savePreferences();
    EXPECT_EQ(utf8(display(view, 1).labelControl(1)->GetLabel()), "N:");
    EXPECT_EQ(utf8(display(view, 1).valueControl(1)->GetLabel()), utf8(readout.valueLine(2)));
    EXPECT_EQ(utf8(display(view, 1).labelControl(2)->GetLabel()), "E:");
}

TEST_F(MiniDisplays, HiddenWithoutTheSettingOrMapFramesAndShownAgainEverywhere) {
    const host::AVDoc map = openMap();
    const host::AVDoc other = openMap();
    plugin::UserPreferences::instance().displayMultiCoord = false;
    savePreferences();
    for (host::AVDoc view : {map, other}) {
        for (int entry : {0, 1})
            EXPECT_FALSE(display(view, entry).IsShown());
        EXPECT_FALSE(controllerOf(view).inboxIndicator()->IsShown());
    }
    factory().showDoc(true);
    for (host::AVDoc view : {map, other}) {
        for (int entry : {0, 1})
            EXPECT_TRUE(display(view, entry).IsShown());
        EXPECT_TRUE(controllerOf(view).inboxIndicator()->IsShown());
    }

    plugin::UserPreferences::instance().displayMultiCoord = true;
    const std::size_t before = factory().controllerCount();
    const host::AVDoc plain = host::driver::open(plainPdf());
    ASSERT_EQ(factory().controllerCount(), before + 1);
    for (int entry : {0, 1})
        EXPECT_FALSE(display(plain, entry).IsShown());
    EXPECT_FALSE(controllerOf(plain).inboxIndicator()->IsShown());
    // A document without map frames is not cached; its displays still go with it.
    host::driver::close(plain);
    EXPECT_EQ(factory().controllerCount(), before);
}

TEST_F(MiniDisplays, OnlyThePageViewsSizeNoticeMovesThem) {
    const host::AVDoc view = openMap();
    miniDlg& second = display(view, 0);
    const wxPoint anchored = second.GetPosition();
    second.Move(10, 10);
    int other = 0;
    orvanta::Events::WindowSizeEvent elsewhere(&other);
    orvanta::Events::GUIEventDispatcher::instance().notifyAll(&elsewhere);
    EXPECT_EQ(second.GetPosition(), wxPoint(10, 10));
    orvanta::Events::WindowSizeEvent own(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    orvanta::Events::GUIEventDispatcher::instance().notifyAll(&own);
    EXPECT_EQ(second.GetPosition(), anchored);
}

TEST_F(MiniDisplays, AClickOpensTheLocatorFrozenAndASecondClickClosesIt) {
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    acrokit::PdflGeoDoc* document = libacro::AVDocManager::instance().geoDocForAVDoc(view);
    ASSERT_NE(document, nullptr);
    const toolkit::String key(libacro::kGeoLocatorDialogKey);
    plugin::CoordinateReadout* shown = nullptr;
    int opened = 0;
    auto& services = plugin::ShellServices::instance();
    services.openGeoLocator = [&] {
        ++opened;
        document->properties().put(key, new wxFrame(nullptr, wxID_ANY, "locator"));
    };
    services.geoLocatorReadout = [&](void*) { return shown; };
    services.geoLocatorUseReadout = [&](void*, plugin::CoordinateReadout* readout) { shown = readout; };
    auto click = [](wxWindow* target) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(up);
    };
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    auto& entries = controllerOf(view).entries();

    click(display(view, 1).valueControl(1));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, entries[1].readout.get());
    EXPECT_TRUE(entries[1].holder->frozen);
    EXPECT_EQ(display(view, 1).GetBackgroundColour(), highlight);

    click(&display(view, 0));  // the other display takes the locator and the highlight
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, entries[0].readout.get());
    EXPECT_FALSE(entries[1].holder->frozen);
    EXPECT_NE(display(view, 1).GetBackgroundColour(), highlight);
    EXPECT_EQ(display(view, 0).GetBackgroundColour(), highlight);

    click(display(view, 0).labelControl(1));  // the same display again closes it
    EXPECT_EQ(document->properties().find(key), nullptr);
    host::windowsServeEvents();
}

TEST_F(MiniDisplays, RedWithoutAWayToWgs84AndStillWhileFrozen) {
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    auto& entries = controllerOf(view).entries();
    EXPECT_NE(display(view, 1).GetBackgroundColour(), *wxRED);

    // A transverse Mercator grid on a datum with no shift to WGS 84.
    geokit::Mapframe& frame = libacro::AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    frame.setCoordSys(
        "PROJCS[\"Island grid\",GEOGCS[\"Island\",DATUM[\"Island_datum\",SPHEROID[\"Bessel 1841\",6377397.155,"
        "299.1528128]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
        "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
        "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]");
    ASSERT_TRUE(frame.isValid()) << frame.errorText();
    ASSERT_FALSE(frame.coordSys().hasWgs84Shift());
    host::driver::moveCursor(view, 120, 120);
    for (int entry : {0, 1})
        EXPECT_EQ(display(view, entry).GetBackgroundColour(), *wxRED) << entry;
    EXPECT_EQ(utf8(display(view, 1).labelControl(1)->GetLabel()), "X:");
    expectTextsOfReadouts(view);

    const host::PDDoc doc = host::avDocGetPDDoc(view);
    factory().setFrozen(doc, false);
    const std::vector<std::string> held = shownRows(display(view, 1));
    host::driver::moveCursor(view, 300, 250);
    EXPECT_EQ(shownRows(display(view, 1)), held);
    EXPECT_FALSE(entries[1].readout->updating());
    factory().setFrozen(doc, true);
    host::driver::moveCursor(view, 300, 250);
    EXPECT_NE(shownRows(display(view, 1)), held);
}

TEST_F(MiniDisplays, ASecondOpenEventReplacesTheController) {
    const host::AVDoc view = openMap();
    const MCDlgController* earlier = &controllerOf(view);
    const auto hubObservers = orvanta::Events::GUIEventDispatcher::instance().observerCount();
    const auto preferenceObservers = plugin::UserPreferences::instance().observerCount();
    orvanta::Events::DocOpenEvent again(host::avDocGetPDDoc(view));
    orvanta::Events::GUIEventDispatcher::instance().notifyAll(&again);
    EXPECT_NE(&controllerOf(view), earlier);
    EXPECT_EQ(orvanta::Events::GUIEventDispatcher::instance().observerCount(), hubObservers);
    EXPECT_EQ(plugin::UserPreferences::instance().observerCount(), preferenceObservers);
    host::windowsServeEvents();
    expectAnchored(view);
}

TEST_F(MiniDisplays, AThreeDFrameGivesElevationRowsAndTheBearingDisplay) {
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    geokit::Mapframe& frame = libacro::AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    frame.setIs3D(true);
    wxWindow* bearing = nullptr;
    struct Told {
        const geokit::Mapframe* mapframe = nullptr;
        double modelX = 0;
        double secondX = 0;
        bool found = false;
    } told;
    auto& services = plugin::ShellServices::instance();
    services.makeBearingDisplay = [&](wxWindow* parent) {
        bearing = new wxFrame(parent, wxID_ANY, "bearing", wxDefaultPosition, wxSize(120, 20), wxFRAME_NO_TASKBAR);
        return bearing;
    };
    services.updateBearingDisplay = [&](wxWindow*, const geokit::Mapframe* mapframe, const yanal::Point& model,
                                        const yanal::Point& second, bool found) {
        told = Told{mapframe, model.x, second.x, found};
    };
    const miniDlg* before[2] = {&display(view, 0), &display(view, 1)};

    libacro::updateCursorLocation3D(host::avDocGetPageView(view), 100, 100, frame.uuid().text(), 100, 300, 12);
    orvanta::Events::MouseMove3DEvent move(view, 0, frame.uuid().text());
    move.modelX = 100;
    move.secondX = 250;
    orvanta::Events::GUIEventDispatcher::instance().notifyAll(&move);

    for (int entry : {0, 1}) {
        EXPECT_NE(&display(view, entry), before[entry]);
        EXPECT_TRUE(display(view, entry).elevationRow());
        EXPECT_TRUE(display(view, entry).IsShown());
    }
    expectTextsOfReadouts(view);
    expectAnchored(view);
    ASSERT_EQ(controllerOf(view).bearingDisplay(), bearing);
    ASSERT_NE(bearing, nullptr);
    const wxRect page = pageViewOnScreen(view);
    EXPECT_EQ(bearing->GetPosition(), wxPoint(page.x + page.width - bearing->GetSize().x - 4,
                                              page.y + page.height - bearing->GetSize().y - 34));
    EXPECT_EQ(told.mapframe, &frame);
    EXPECT_EQ(told.modelX, 100);
    EXPECT_EQ(told.secondX, 250);
    EXPECT_TRUE(told.found);

    host::driver::moveCursor(view, 200, 200);  // over the page again: the bearing display goes
    EXPECT_EQ(controllerOf(view).bearingDisplay(), nullptr);
    host::windowsServeEvents();
}

// Unloading with a document still open: its controller goes while the
// document is still known, so that a locate-coordinate dialog showing one of
// its readouts gets its own back instead of keeping a freed one; then the
// dialog itself goes, so that no window of the plug-in outlives it.
// Unloading cleans wx up, so it runs in a child process.
TEST_F(MiniDisplays, UnloadWithADocumentOpenGivesTheLocatorItsOwnReadoutBack) {
    child_scenario::inChild([](child_scenario::Problems& problems) {
        const host::AVDoc view = openMap();
        acrokit::PdflGeoDoc* document = libacro::AVDocManager::instance().geoDocForAVDoc(view);
        problems.check("map cached", document != nullptr);
        if (!document)
            return;
        auto* locator = new wxFrame(nullptr, wxID_ANY, "locator");
        bool destroyed = false;
        locator->Bind(wxEVT_DESTROY, [&destroyed](wxWindowDestroyEvent& event) {
            destroyed = true;
            event.Skip();
        });
        document->properties().put(toolkit::String(libacro::kGeoLocatorDialogKey), locator);
        plugin::CoordinateReadout* shown = controllerOf(view).entries()[1].readout.get();
        auto& services = plugin::ShellServices::instance();
        services.geoLocatorReadout = [&](void*) { return shown; };
        services.geoLocatorUseReadout = [&](void*, plugin::CoordinateReadout* readout) { shown = readout; };

        plugin::pluginActive = true;
        plugin::pluginUnload();
        problems.check("the locator shows its own readout again", shown == nullptr);
        problems.equal("controllers left", factory().controllerCount(), std::size_t(0));
        // The test's own wx is not the plug-in's: its deletions wait for idle.
        problems.check("the locator destroyed", destroyed || wxTheApp->IsScheduledForDestruction(locator));
    });
}

} // namespace
