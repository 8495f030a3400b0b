// The locate window as the host and the shell see it: opened, listed and
// registered as a modeless window, placed at its remembered offset, its
// menu button, the coordinate-system selector run from its menu over the
// disabled host window, and a mini display lending it its readout.
#include "coordsel/tests/gui/SelectorWindow.h"
#include "host/AVTools.h"
#include "host/WindowInspect.h"
#include "libacro/CursorLocation.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/notification/PluginNotifications.h"
#include "viewtools/tests/gui/LocatorWindowFixture.h"

#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace viewtools_gui_test;
using vantorel::coordsel::CoordinateSelectorDialog;
using vantorel::orvanta::MiniDisplays::MCDlgControllerFactory;
using vantorel::plugin::UserPreferences;

bool isModeless(void* handle) {
    const std::vector<void*> windows = host::avWinModelessWindows();
    return std::find(windows.begin(), windows.end(), handle) != windows.end();
}

// The host's listing of the window titled so; none when it is not listed.
std::optional<host::WindowInfo> listedWindow(const std::string& title) {
    host::windowsServeEvents();
    for (const host::WindowInfo& window : host::inspectForeignWindows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

std::vector<std::string> listedButtons(const host::WindowInfo& window) {
    std::vector<std::string> buttons;
    for (const host::WidgetInfo& widget : window.widgets)
        if (widget.kind == host::WidgetInfo::Kind::Button)
            buttons.push_back(widget.text);
    return buttons;
}

class LocatorPlaces : public LocatorWindowTest {};

TEST_F(LocatorPlaces, OpenedListedAndRegisteredOnceForItsDocument) {
    const host::AVDoc view = openMap();
    EXPECT_FALSE(vantorel::viewtools::geoLocatorButtonIsMarked());
    // The locate button runs the shell's slot, which opens the front document's window.
    vantorel::plugin::ShellServices::instance().openGeoLocator();
    GeoLocatorDialog* first = locatorOf(view);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(isModeless(first->GetHandle()));
    EXPECT_TRUE(vantorel::viewtools::geoLocatorButtonIsMarked());
    EXPECT_EQ(first->readout()->kind(), 2);
    // Kept above the document's own toplevel, not tied to the hidden container.
    auto* toplevel = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(first->GetHandle()))), toplevel);
    EXPECT_EQ(vantorel::libacro::resolveGeoDoc(vantorel::libacro::AVDocManager::instance(), first),
              documentOf(view));

    const std::optional<host::WindowInfo> listed = listedWindow("Locate map.pdf");
    ASSERT_TRUE(listed) << host::renderWindows(host::inspectForeignWindows());
    EXPECT_EQ(listedButtons(*listed), (std::vector<std::string>{"Clear", "GO", "Menu"}));
    std::vector<std::string> texts;
    for (const host::WidgetInfo& widget : listed->widgets)
        if (widget.kind != host::WidgetInfo::Kind::Button)
            texts.push_back(widget.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Place pointer on Map", "Lon:", "-- --", "Lat:", "-- --"}))
        << host::renderWindows({*listed});

    // Opening again replaces the window.
    const wxWeakRef<GeoLocatorDialog> earlier(first);
    void* earlierHandle = first->GetHandle();
    GeoLocatorDialog& second = openLocator(view);
    EXPECT_NE(&second, first);
    EXPECT_FALSE(isModeless(earlierHandle));
    host::windowsServeEvents();
    EXPECT_FALSE(earlier);

    // The close box: the window leaves the document and the host's table.
    void* handle = second.GetHandle();
    second.Close();
    EXPECT_EQ(locatorOf(view), nullptr);
    EXPECT_FALSE(isModeless(handle));
    EXPECT_FALSE(vantorel::viewtools::geoLocatorButtonIsMarked());
}

// The offset from the page view's corner (below the window's bars, which
// the window thus never covers) is remembered when the window closes; with
// none (the preferences' default), or one off the screen, the window comes
// up beside the viewer window, level with the page view's top; a save of
// the preferences places the window again.
TEST_F(LocatorPlaces, PlacedAtTheRememberedOffset) {
    const host::AVDoc view = openMap();
    host::driver::moveWindow(view, 150, 120);
    host::windowsServeEvents();
    const wxPoint corner = pageViewCorner(view);
    EXPECT_GT(corner.y, host::avWindowGetFrame(host::avDocGetWindow(view)).top);
    const int viewerRight = host::avWindowGetFrame(host::avDocGetWindow(view)).right;
    const wxPoint beside(viewerRight + 8, corner.y);
    UserPreferences& preferences = UserPreferences::instance();
    struct Case {
        int left;
        int top;
        bool remembered;
    };
    for (const Case& c : {Case{30, 40, true}, Case{0, 0, false}, Case{100000, 40, false}, Case{30, 100000, false},
                          Case{-5000, 40, false}}) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top);
        preferences.llDisplayLeft = c.left;
        preferences.llDisplayTop = c.top;
        EXPECT_EQ(openLocator(view).GetPosition(), c.remembered ? corner + wxPoint(c.left, c.top) : beside);
    }

    GeoLocatorDialog& window = openLocator(view);
    window.Move(corner + wxPoint(55, 66));
    window.Close();
    EXPECT_EQ(preferences.llDisplayLeft, 55);
    EXPECT_EQ(preferences.llDisplayTop, 66);
    GeoLocatorDialog& again = openLocator(view);
    EXPECT_EQ(again.GetPosition(), corner + wxPoint(55, 66));

    preferences.llDisplayLeft = 20;
    preferences.llDisplayTop = 10;
    preferences.save();
    EXPECT_EQ(again.GetPosition(), corner + wxPoint(20, 10));
}

// A small ICO written by wx into resource.zip in a folder of the test's.
std::string writeIconArchive(vantorel::testing::TempFolder& folder, const std::string& name, bool withIcon) {
    const std::string path = folder.pathOf(name);
    wxFFileOutputStream file(wxString::FromUTF8(path + "/resource.zip"));
    wxZipOutputStream zip(file);
    zip.PutNextEntry("other.bmp");
    zip.Write("x", 1);
    if (withIcon) {
        wxImage image(16, 16);
        image.SetRGB(wxRect(0, 0, 16, 16), 200, 40, 40);
        wxMemoryOutputStream icon;
        EXPECT_TRUE(image.SaveFile(icon, wxBITMAP_TYPE_ICO));
        std::vector<char> bytes(icon.GetSize());
        icon.CopyTo(bytes.data(), bytes.size());
        zip.PutNextEntry("icon2.ico");
        zip.Write(bytes.data(), bytes.size());
    }
    EXPECT_TRUE(zip.Close());
    return path;
}

TEST_F(LocatorPlaces, TheMenuButtonShowsTheArchivesIconElseReadsMenu) {
    const host::AVDoc view = openMap();
    struct Case {
        const char* folder;  // null: CARTELLE_DATA unset
        bool withIcon;
        bool picture;
    };
    for (const Case& c : {Case{nullptr, false, false}, Case{"no-icon", false, false}, Case{"icon", true, true}}) {
        SCOPED_TRACE(c.folder ? c.folder : "unset");
        std::optional<std::string> data;
        if (c.folder) {
            std::filesystem::create_directories(folder().pathOf(c.folder));
            data = writeIconArchive(folder(), c.folder, c.withIcon);
        }
        env.set("CARTELLE_DATA", data);
        GeoLocatorDialog& window = openLocator(view);
        auto* picture = dynamic_cast<wxBitmapButton*>(window.menuButton());
        EXPECT_EQ(picture != nullptr, c.picture);
        if (picture)
            EXPECT_TRUE(picture->GetBitmapLabel().IsOk());
        else
            EXPECT_EQ(utf8(window.menuButton()->GetLabel()), "Menu");
    }
}

// "Set Projection Parameters" runs the selector in display mode over the
// disabled host window, with the screen's height as its limit; OK
// hands the chosen system to the readout, Cancel changes nothing.
TEST_F(LocatorPlaces, TheSelectorSetsTheReadoutsSystemOnOkOnly) {
    const host::AVDoc view = openMap();
    GeoLocatorDialog& window = openLocator(view);
    ASSERT_NE(window.menu()->FindItem(GeoLocatorDialog::kProjectionItem), nullptr);
    auto* hostWidget = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    // The selector's height limit comes from the screen's work area.
    const int limit = static_cast<int>(wxDisplay().GetClientArea().GetHeight() * 0.95);

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const std::string before = utf8(window.readout()->coordSysLabel());
        struct Seen {
            bool shown = false;
            bool displayMode = false;
            bool hostDisabled = false;
            int maximumHeight = 0;
            std::string startSystem;
        } seen;
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            auto* selector = dynamic_cast<CoordinateSelectorDialog*>(&shown);
            if (!selector) {
                shown.EndModal(wxID_CANCEL);  // not ours: the expectations below fail
                return;
            }
            seen = Seen{true, selector->inDisplayMode(), !gtk_widget_get_sensitive(hostWidget),
                        selector->GetMaxSize().y, utf8(selector->GetCoordinateSystem())};
            if (!ok) {
                vantorel::coordsel::guitest::press(selector->CancelButton);
                return;
            }
            vantorel::coordsel::guitest::pick(selector->DisplayProjectionSelectChoice, "MGRS");
            vantorel::coordsel::guitest::press(selector->OkButton);
        });
        choose(window, GeoLocatorDialog::kProjectionItem);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.displayMode);
        EXPECT_TRUE(seen.hostDisabled);
        EXPECT_EQ(seen.maximumHeight, limit);
        // The readout's system, as the selector reads it in.
        EXPECT_EQ(seen.startSystem.rfind("GEOGCS[\"WGS 84\"", 0), 0u) << seen.startSystem;
        EXPECT_TRUE(gtk_widget_get_sensitive(hostWidget));
        if (ok) {
            EXPECT_EQ(utf8(window.readout()->gridName()), "MGRS");
            EXPECT_EQ(utf8(window.readout()->coordSysLabel()).substr(0, 5), "MGRS:");
        } else {
            EXPECT_EQ(utf8(window.readout()->coordSysLabel()), before);
        }
    }
    // The window now reads MGRS over the map.
    host::driver::moveCursor(view, 101, 101);
    EXPECT_EQ(utf8(window.boxLabel()), "MGRS");
    EXPECT_EQ(utf8(window.lonField()->GetValue()).substr(0, 3), "33T");
}

// How a user chooses WGS 84 in the selector the window runs: the display
// list's "None" (no projection) over the map's datum, or the row "WGS 84"
// that the Predefined page's search lists.
void chooseGeographicOnCustomPage(CoordinateSelectorDialog& selector) {
    vantorel::coordsel::guitest::pick(selector.DisplayProjectionSelectChoice, "None");
}
void chooseWgs84OnPredefinedPage(CoordinateSelectorDialog& selector) {
    selector.CoordSysTabCtrl->SetSelection(0);
    vantorel::coordsel::guitest::typeInto(selector.CoordSysSearchTextBox, "WGS 84");
    vantorel::coordsel::guitest::select(selector.CoordSysSearchDisplayListBox, "WGS 84");
}

// What a readout of the system shows for the shared cursor location: Lon
// and Lat parted by '|'.
std::string readoutOf(host::AVDoc view, const wxString& systemText) {
    vantorel::plugin::CoordinateReadout oracle(2, host::avDocGetPDDoc(view));
    oracle.setCoordSysText(utf8(systemText));
    oracle.setUpdating(true);
    oracle.update(vantorel::libacro::sharedCursorLocation());
    return utf8(oracle.valueLine(1)) + "|" + utf8(oracle.valueLine(2));
}

// A system chosen over the map's own switches the window at once, without
// waiting for the pointer to come back over the map: following the cursor,
// at the last place read; frozen on a pinned point (after GO or a GeoTool
// click), at that point. Later moves read in the chosen system too.
TEST_F(LocatorPlaces, AChosenSystemShowsAtOnceWhetherFollowingOrFrozen) {
    struct Case {
        const char* name;
        void (*choose)(CoordinateSelectorDialog&);
        bool frozen;
    } cases[] = {
        {"custom page, following", chooseGeographicOnCustomPage, false},
        {"predefined page, following", chooseWgs84OnPredefinedPage, false},
        {"custom page, frozen", chooseGeographicOnCustomPage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::AVDoc view = openMap();
        GeoLocatorDialog& window = openLocator(view);
        host::driver::moveCursor(view, 101, 101);
        ASSERT_EQ(utf8(window.boxLabel()), "WGS 84 / UTM zone 33N");
        ASSERT_EQ(utf8(window.lonLabel()->GetLabel()), "E:");
        if (c.frozen)
            choose(window, GeoLocatorDialog::kTrackCursorItem);
        // The pointer goes off to the window's menu.
        host::driver::moveCursor(view, 0, 0);

        wxString chosen;
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            auto* selector = dynamic_cast<CoordinateSelectorDialog*>(&shown);
            if (!selector) {
                shown.EndModal(wxID_CANCEL);
                return;
            }
            c.choose(*selector);
            chosen = selector->GetCoordinateSystem();
            vantorel::coordsel::guitest::press(selector->OkButton);
        });
        choose(window, GeoLocatorDialog::kProjectionItem);
        ASSERT_EQ(utf8(chosen).rfind("GEOGCS[\"WGS 84\"", 0), 0u) << utf8(chosen);
        EXPECT_EQ(utf8(window.lonLabel()->GetLabel()), "Lon:");
        EXPECT_EQ(utf8(window.latLabel()->GetLabel()), "Lat:");
        if (c.frozen) {
            // The pinned point, 101 pixels into the map, in degrees.
            host::driver::moveCursor(view, 101, 101);
            const std::string pinned = readoutOf(view, chosen);
            host::driver::moveCursor(view, 0, 0);
            EXPECT_EQ(utf8(window.boxLabel()), "WGS 84");
            EXPECT_EQ(utf8(window.lonField()->GetValue()) + "|" + utf8(window.latField()->GetValue()), pinned);
            choose(window, GeoLocatorDialog::kTrackCursorItem);
        } else {
            // Off the map: no reading, but the chosen system's labels.
            EXPECT_EQ(fieldTexts(window), "-- --|-- --|-- --");
        }
        host::driver::moveCursor(view, 300, 250);
        EXPECT_EQ(utf8(window.boxLabel()), "WGS 84");
        EXPECT_EQ(utf8(window.lonField()->GetValue()) + "|" + utf8(window.latField()->GetValue()),
                  readoutOf(view, chosen));
        EXPECT_NE(utf8(window.lonField()->GetValue()).find(" E"), std::string::npos);
        host::driver::close(view);
    }
}

// A click on a mini display opens the window on that display's readout;
// the display going gives the window its own back, and the window going
// takes the display's highlight.
TEST_F(LocatorPlaces, AMiniDisplayLendsItsReadoutUntilEitherGoes) {
    const host::AVDoc view = openMap();
    MCDlgControllerFactory& factory = MCDlgControllerFactory::instance();
    const host::PDDoc document = host::avDocGetPDDoc(view);
    ASSERT_NE(factory.controllerFor(document), nullptr);
    auto clickDisplay = [&](int entry) {
        auto& held = factory.controllerFor(document)->entries().at(entry);
        factory.displayClicked(held.holder->windowId.GetValue());
        return &held;
    };

    auto* display = clickDisplay(0);  // the second display: MGRS
    GeoLocatorDialog* window = locatorOf(view);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->readout(), display->readout.get());
    EXPECT_TRUE(display->holder->frozen);
    host::driver::moveCursor(view, 101, 101);
    EXPECT_EQ(utf8(window->boxLabel()), "MGRS");

    // The window going leaves the display unfrozen.
    window->Close();
    host::windowsServeEvents();
    EXPECT_FALSE(display->holder->frozen);

    // The first display's readout (kind 0): a system chosen in the window
    // reaches the markup editor as a change of the preferences; the second
    // display's does not.
    std::vector<void*> told;
    vantorel::plugin::ShellServices::instance().markupEditorPreferencesChanged = [&](void* editor) {
        told.push_back(editor);
    };
    int editor = 0;
    documentOf(view)->properties().put(plotwise::notification::kEditorKey, &editor);
    for (const int entry : {0, 1}) {
        clickDisplay(entry);
        window = locatorOf(view);
        ASSERT_NE(window, nullptr);
        window->applyDisplaySystem("EPSG:4326");
    }
    EXPECT_EQ(told, std::vector<void*>{&editor});
    EXPECT_EQ(utf8(UserPreferences::instance().mini1ProjectionWkt), "EPSG:4326");
    documentOf(view)->properties().remove(plotwise::notification::kEditorKey);

    const vantorel::plugin::CoordinateReadout* lent = window->readout();
    EXPECT_EQ(lent->kind(), 0);
    factory.dropController(document);
    EXPECT_EQ(window->readout()->kind(), 2);
    host::driver::moveCursor(view, 101, 101);
    EXPECT_EQ(utf8(window->boxLabel()), "WGS 84 / UTM zone 33N");
}

} // namespace
