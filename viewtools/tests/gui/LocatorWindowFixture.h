#pragma once
// The locate window over the GDAL-made map of MapViewTest, on a (virtual)
// display: a fresh host with windows per test, wx started, the shell's
// notifications and page-view procedures registered (so cursor moves,
// saves and closes reach the window as the host sends them), the geo
// module's service slots wired and the geo tool registered. The locate
// preferences the tests change are put back; views are closed and wx's
// deferred deletions run before the host goes.
//
// Controls are driven as a user drives them: SetValue on a field raises its
// text event; buttons and menu items get the command event a click sends.

#include "guikit/LabelWrap.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoLocatorDialog.h"
#include "viewtools/GeoTool.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>

namespace viewtools_gui_test {

using vantorel::viewtools::GeoLocatorDialog;

inline std::string utf8(const wxString& text) { return text.utf8_string(); }
inline std::string utf8(const vantorel::toolkit::String& text) { return text.toStdString(); }

// A click on the button, as wx delivers it.
inline void press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Choosing a menu item: a check item is toggled first, as the menu does
// before it sends the command.
inline void choose(GeoLocatorDialog& window, int item) {
    wxMenuItem* entry = window.menu()->FindItem(item);
    ASSERT_NE(entry, nullptr) << item;
    if (entry->IsCheckable())
        entry->Check(!entry->IsChecked());
    wxCommandEvent event(wxEVT_MENU, item);
    event.SetEventObject(window.menu());
    event.SetInt(entry->IsCheckable() && entry->IsChecked());
    window.GetEventHandler()->ProcessEvent(event);
}

// Enter in a field.
inline void pressEnter(wxTextCtrl* field) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

class LocatorWindowTest : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env.set("XDG_DATA_HOME", folder().pathOf("user"));
        env.set("CARTELLE_DATA", std::nullopt);
        vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
        saved_ = {preferences.llDisplayLeft, preferences.llDisplayTop, preferences.geoToolAwareness,
                  preferences.mini1ProjectionWkt, preferences.mini2ProjectionWkt};
        preferences.llDisplayLeft = 0;
        preferences.llDisplayTop = 0;
        viewtools_test::startGeoToolShell(kOwner);
    }
    void TearDown() override {
        viewtools_test::endGeoToolShell();
        vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
        preferences.llDisplayLeft = saved_.left;
        preferences.llDisplayTop = saved_.top;
        preferences.geoToolAwareness = saved_.awareness;
        preferences.mini1ProjectionWkt = saved_.mini1;
        preferences.mini2ProjectionWkt = saved_.mini2;
        endOnScreen();
    }

    static vantorel::acrokit::PdflGeoDoc* documentOf(host::AVDoc view) {
        return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    }
    static vantorel::plugin::GeoToolInfo* toolOf(host::AVDoc view) {
        return vantorel::plugin::geoToolInfoOf(documentOf(view));
    }
    // The document's locate window as its property map holds it; null when none.
    static GeoLocatorDialog* locatorOf(host::AVDoc view) {
        auto* window = static_cast<wxWindow*>(documentOf(view)->properties().find(
            vantorel::libacro::kGeoLocatorDialogKey));
        return dynamic_cast<GeoLocatorDialog*>(window);
    }
    // The map opened in front and its locate window opened.
    static GeoLocatorDialog& openLocator(host::AVDoc view) {
        vantorel::viewtools::openGeoLocator(documentOf(view));
        GeoLocatorDialog* window = locatorOf(view);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The top-left of the view's page view on screen, below the window's
    // menu bar and toolbars.
    static wxPoint pageViewCorner(host::AVDoc view) {
        host::AVDevRect frame{};
        EXPECT_TRUE(vantorel::libacro::hostFrameOfView(view, frame));
        return wxPoint(frame.left, frame.top);
    }
    // The fields' texts, Lon, Lat and Ele, parted by '|'.
    static std::string fieldTexts(const GeoLocatorDialog& window) {
        return utf8(window.lonField()->GetValue()) + "|" + utf8(window.latField()->GetValue()) + "|" +
               utf8(window.eleField()->GetValue());
    }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x10c8)};
    vantorel::testing::ScopedEnv env;

private:
    struct Saved {
        int left = 0;
        int top = 0;
        bool awareness = true;
        // A mini display's readout keeps a system chosen for it here.
        vantorel::toolkit::String mini1;
        vantorel::toolkit::String mini2;
    };
    Saved saved_;
};

} // namespace viewtools_gui_test
