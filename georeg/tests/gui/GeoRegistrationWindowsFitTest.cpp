// Every window of georegistration fits its contents and the (virtual)
// screen when it shows, opened as a person opens it: the georegistration
// window, the selectors its "Map Coordinates" opens, the registration
// points, select-point and neatline windows, and the 3-D wizard.
#include "coordsel/CoordinateSelectorDialog.h"
#include "coordsel/SimpleCoordSelectorDlg.h"
#include "georeg/NeatlineDialog.h"
#include "georeg/RegWiz3dRegistration.h"
#include "georeg/RegistrationPointsDialog.h"
#include "georeg/SelectPointDialog.h"
#include "georeg/tests/gui/GeoRegistrationWindowFixture.h"
#include "plugin/tests/support/WindowFit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

namespace georeg = vantorel::georeg;
namespace testing_ = vantorel::testing;

class GeoRegistrationWindowsFit : public georeg_test::GeoRegistrationWindowTest {
protected:
    static void press(wxButton* button) {
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // The window with a map system chosen in the full selector, so that
    // the registration points may be given.
    georeg::GeoRegistrationDialog& openWithMapSystem() {
        georeg::GeoRegistrationDialog& dialog = open(1);
        answerFullSelector(georeg_test::wktOf("EPSG:32633"));
        press(dialog.mapCoordinatesButton());
        return dialog;
    }
    georeg::RegistrationPointsDialog* openPointsWindow() {
        georeg::GeoRegistrationDialog& dialog = openWithMapSystem();
        press(dialog.registrationPointsButton());
        return dialog.pointsWindow();
    }

    void closeAll() {
        if (dialog_)
            dialog_->closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
};

TEST_F(GeoRegistrationWindowsFit, EachWindowLiesOnTheScreenAtItsContentsSize) {
    const std::vector<testing_::WindowOpening> windows = {
        {"GeoRegistration", [this] { return &open(1); }, true},
        {"Registration Points", [this] { return openPointsWindow(); }, true},
        {"Select a point",
         [this]() -> wxTopLevelWindow* {
             georeg::RegistrationPointsDialog* points = openPointsWindow();
             press(points->addButton());
             return points->selectPointWindow();
         },
         true},
        {"Neatline",
         [this] {
             georeg::GeoRegistrationDialog& dialog = open(0);
             press(dialog.neatlineButton());
             return dialog.neatlineWindow();
         },
         true},
    };
    testing_::expectEachFitsScreen(windows, [this] { closeAll(); });
}

// The full selector as "Map Coordinates" opens it: its pages whole (no
// list cut off) and an empty preview until a system is chosen.
void expectWholeSelectorWithoutPreview(wxTopLevelWindow& window) {
    auto* selector = dynamic_cast<vantorel::coordsel::CoordinateSelectorDialog*>(&window);
    ASSERT_NE(selector, nullptr) << "not the full selector";
    const wxSize pages = selector->scrolledArea->GetVirtualSize();
    const wxSize shown = selector->scrolledArea->GetClientSize();
    EXPECT_LE(pages.GetHeight(), shown.GetHeight());
    EXPECT_LE(pages.GetWidth(), shown.GetWidth());
    EXPECT_EQ(selector->PreviewTextCtrl->GetValue().utf8_string(), "");
}

void expectSimpleSelector(wxTopLevelWindow& window) {
    EXPECT_NE(dynamic_cast<vantorel::coordsel::SimpleCoordSelectorDlg*>(&window), nullptr) << "not the simple one";
}

TEST_F(GeoRegistrationWindowsFit, EachModalDialogLiesOnTheScreenAtItsContentsSize) {
    const std::vector<testing_::ModalOpening> dialogs = {
        {"Coordinate System Selector (Map Coordinates)", [this] { press(open(1).mapCoordinatesButton()); },
         expectWholeSelectorWithoutPreview},
        {"GeoRegister (Map Coordinates, OGC only)", [this] { press(open(0).mapCoordinatesButton()); },
         expectSimpleSelector},
        {"3-D registration wizard", [] { georeg::runRegWiz3d(nullptr, [](const wxString&) {}); }},
    };
    testing_::expectEachModalFitsScreen(dialogs, [this] { closeAll(); });
}

} // namespace
