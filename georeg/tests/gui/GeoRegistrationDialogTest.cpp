// The georegistration window over the GDAL-made UTM map of MapViewTest (an
// ISO 32000 page of 600 x 400 points), its page view on a virtual display.
// The coordinate-system selectors are answered by the test as a user would
// (the chosen system set, OK pressed), boxes by the scripted answerer; the
// registration points and neatline windows are ended through their own OK.
// System texts come from gdalsrsinfo, and their labels are checked against
// the names gdalsrsinfo prints.
#include "coordsel/CoordinateSelectorDialog.h"
#include "coordsel/SimpleCoordSelectorDlg.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "georeg/GeoRegistrationDialog.h"
#include "georeg/NeatlineDialog.h"
#include "georeg/PolygonTool.h"
#include "georeg/tests/gui/GeoRegistrationWindowFixture.h"
#include "guikit/LabelWrap.h"
#include "host/AVTools.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/yanal/Transform.h"
#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/MapframeSelect.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using georeg_test::polygonOf;
using georeg_test::wktOf;

namespace georeg = vantorel::georeg;
namespace testing_ = vantorel::testing;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::Uuid;

constexpr const char* kLocalWkt =
    "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

// The name of the outermost node of a WKT text.
std::string outerName(const std::string& wkt) {
    const size_t open = wkt.find("[\"");
    const size_t close = wkt.find('"', open + 2);
    return wkt.substr(open + 2, close - open - 2);
}

class GeoRegistrationDialogTest : public georeg_test::GeoRegistrationWindowTest {
protected:
    vantorel::geokit::Mapframe& mapFrame() const {
        return AVDocManager::instance().geoDocForAVDoc(doc_)->page(0)->mapframe(0);
    }

    // A user's change of a control: the value set, then its event.
    static void press(wxButton* button) {
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    static void toggle(wxCheckBox* box, bool value) {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(value);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    void chooseMapSystem(const std::string& system) {
        answerFullSelector(system);
        press(dialog_->mapCoordinatesButton());
    }
    // Registration points given to the points window and accepted there.
    void acceptPoints(const std::vector<yanal::Point>& page, const std::vector<yanal::Point>& world) {
        platform::RecordingAnswerer boxes;
        platform::ScopedAnswerer scoped(boxes);
        press(dialog_->registrationPointsButton());
        ASSERT_NE(dialog_->pointsWindow(), nullptr);
        dialog_->pointsWindow()->setPoints(polygonOf(page), polygonOf(world));
        wxCommandEvent event;
        dialog_->pointsWindow()->OnOkButtonClick(event);
    }
    // The neatline window opened and ended with OK, with that neatline (2-D)
    // or model (3-D); an empty neatline is the shown one cleared.
    void acceptNeatline(const std::vector<yanal::Point>& points, const Uuid& model = Uuid::null()) {
        press(dialog_->neatlineButton());
        georeg::NeatlineDialog* window = dialog_->neatlineWindow();
        ASSERT_NE(window, nullptr);
        if (!points.empty())
            window->setNeatline(polygonOf(points));
        else if (!window->neatline().isEmpty())
            press(window->clearButton());
        if (!(model == Uuid::null()))
            window->setModelId(model);
        window->enableOk();
        press(window->okButton());
        EXPECT_EQ(dialog_->neatlineWindow(), nullptr);
        host::windowsServeEvents();
    }

};

// A new window: its texts, what is disabled, and the choice on the
// preference's entry (OGC-only exactly for the first).
TEST_F(GeoRegistrationDialogTest, NewWindowStartsEmptyOnThePreferencesEntry) {
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        georeg::GeoRegistrationDialog& dialog = open(format);
        EXPECT_EQ(dialog.GetTitle(), "GeoRegistration");
        EXPECT_EQ(dialog.descriptionBox()->GetValue(), "My Map Frame");
        EXPECT_EQ(dialog.mapSystemLabel()->GetLabel(), "NOT SET");
        EXPECT_EQ(dialog.registrationPointsLabel()->GetLabel(), "NOT SET");
        EXPECT_EQ(dialog.userSystemLabel()->GetLabel(), "NOT SET");
        EXPECT_EQ(dialog.neatlineLabel()->GetLabel(), "PAGE BOUNDS");
        EXPECT_FALSE(dialog.registrationPointsButton()->IsEnabled());
        EXPECT_FALSE(dialog.sameAsMapBox()->IsEnabled());
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        EXPECT_TRUE(dialog.mapCoordinatesButton()->IsEnabled());
        EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), format);
        EXPECT_EQ(dialog.ogcOnly(), format == 0);
        EXPECT_EQ(dialog.result(), georeg::kResultOpen);
        EXPECT_EQ(dialog.FindWindow("ID_NeatlineButton"), dialog.neatlineButton());
        EXPECT_EQ(dialog.FindWindow("ID_CHOICE1"), dialog.compatibilityChoice());
        const std::vector<void*> modeless = host::avWinModelessWindows();
        EXPECT_EQ(std::count(modeless.begin(), modeless.end(), dialog.GetHandle()), 1);
        dialog.closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
}

// A local map system takes the user system away; a projected one gives the
// button back. Labels are the systems' names.
TEST_F(GeoRegistrationDialogTest, LocalMapSystemDisablesUserCoordinates) {
    const std::string utm = wktOf("EPSG:32633");
    georeg::GeoRegistrationDialog& dialog = open(1);
    chooseMapSystem(utm);
    EXPECT_EQ(dialog.mapSystemText(), wxString::FromUTF8(utm));
    EXPECT_EQ(dialog.mapSystemLabel()->GetLabel(), wxString::FromUTF8(outerName(utm)));
    EXPECT_EQ(dialog.systemKind(), "PROJECTED");
    EXPECT_TRUE(dialog.registrationPointsButton()->IsEnabled());
    EXPECT_TRUE(dialog.modified());
    ASSERT_TRUE(dialog.sameAsMapBox()->IsEnabled());
    toggle(dialog.sameAsMapBox(), true);
    EXPECT_EQ(dialog.userSystemText(), dialog.mapSystemText());

    chooseMapSystem(kLocalWkt);
    EXPECT_EQ(dialog.systemKind(), "LOCAL");
    EXPECT_FALSE(dialog.userCoordinatesButton()->IsEnabled());
    EXPECT_TRUE(dialog.userSystemText().empty());
    EXPECT_EQ(dialog.userSystemLabel()->GetLabel(), "");
    EXPECT_EQ(dialog.mapSystemLabel()->GetLabel(), "Site grid");

    chooseMapSystem(utm);
    EXPECT_TRUE(dialog.userCoordinatesButton()->IsEnabled());
    EXPECT_TRUE(dialog.IsShown());
}

// Which selector runs: the simple one in OGC-only mode for no system yet or
// one writable as HYX, the full one otherwise. A cancelled selector changes
// nothing and brings the window back.
TEST_F(GeoRegistrationDialogTest, SelectorFollowsModeAndSystem) {
    const std::string utm = wktOf("EPSG:32633");
    const std::string laea = wktOf("EPSG:3035");
    struct Case {
        const char* name;
        int format;
        std::string system;  // chosen first (full selector), then entry 0 kept
        bool simple;
    };
    const Case cases[] = {
        {"OGC-only, no system", 0, "", true},
        {"OGC preferred, no system", 1, "", false},
        {"OGC-only, HYX system", 1, utm, true},
        {"OGC-only, ISO-only system", 1, laea, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        georeg::GeoRegistrationDialog& dialog = open(row.format);
        if (!row.system.empty()) {
            chooseMapSystem(row.system);
            platform::RecordingAnswerer boxes;
            platform::ScopedAnswerer scoped(boxes);
            boxes.queueBoxAnswer(platform::BoxAnswer::No);
            choose(dialog.compatibilityChoice(), georeg::kCompatibleOgc);
            ASSERT_TRUE(dialog.ogcOnly());
        }
        const bool wasModified = dialog.modified();
        const wxString before = dialog.mapSystemText();
        bool simpleShown = false;
        testing_::whenModalDialogShown([&simpleShown](wxDialog& shown) {
            simpleShown = dynamic_cast<vantorel::coordsel::SimpleCoordSelectorDlg*>(&shown) != nullptr;
            shown.EndModal(wxID_CANCEL);
        });
        press(dialog.mapCoordinatesButton());
        EXPECT_EQ(simpleShown, row.simple);
        EXPECT_EQ(dialog.mapSystemText(), before);
        EXPECT_EQ(dialog.modified(), wasModified);
        EXPECT_TRUE(dialog.IsShown());
        dialog.closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
}

// When OK may be pressed, one case a row.
TEST_F(GeoRegistrationDialogTest, OkFollowsPointsModelAndMode) {
    const std::string utm = wktOf("EPSG:32633");
    const std::vector<yanal::Point> twoPages = {{100, 100}, {500, 300}};
    const std::vector<yanal::Point> twoWorlds = {{501000, 5001000}, {505000, 5003000}};
    struct Case {
        const char* name;
        bool threeD;
        size_t points;
        bool model;
        bool expected;
    };
    const Case cases[] = {
        {"2-D, two points", false, 2, false, true},
        {"2-D, one point", false, 1, false, false},
        {"3-D, one point and a model", true, 1, true, true},
        {"3-D, one point without a model", true, 1, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        georeg::GeoRegistrationDialog& dialog = open(1);
        if (row.threeD)
            toggle(dialog.threeDBox(), true);
        chooseMapSystem(utm);
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        acceptPoints({twoPages.begin(), twoPages.begin() + row.points},
                     {twoWorlds.begin(), twoWorlds.begin() + row.points});
        EXPECT_EQ(dialog.worldPoints().count(), row.points);
        EXPECT_EQ(dialog.registrationPointsLabel()->GetLabel(), "SET");
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_FALSE(dialog.pointsWindow()->IsShown());
        if (row.model)
            acceptNeatline({}, Uuid());
        EXPECT_EQ(dialog.okButton()->IsEnabled(), row.expected);
        EXPECT_EQ(dialog.canAccept(), row.expected);
        dialog.closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
}

// Modify mode of a map frame with fewer than two registration points
// accepts at once.
TEST_F(GeoRegistrationDialogTest, ModifyingAFrameWithOnePointMayBeAccepted) {
    std::unique_ptr<vantorel::geokit::Mapframe> frame(mapFrame().clone());
    frame->setPagePoints(polygonOf({{10, 10}}));
    frame->setWorldPoints(polygonOf({{500100, 5003900}}));
    georeg::GeoRegistrationDialog& dialog = open(0);
    dialog.setFromMapframe(*frame);
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
}

// The first entry with a map system it cannot write asks about the map
// system: Yes moves the choice to the second entry, No leaves it.
TEST_F(GeoRegistrationDialogTest, FirstEntryWithAnIncompatibleSystemAsks) {
    const std::string laea = wktOf("EPSG:3035");
    ASSERT_EQ(vantorel::geokit::Mapframe::getCompatibility(laea), vantorel::geokit::Mapframe::IsoOnly);
    for (platform::BoxAnswer answer : {platform::BoxAnswer::Yes, platform::BoxAnswer::No}) {
        SCOPED_TRACE(platform::boxAnswerName(answer));
        georeg::GeoRegistrationDialog& dialog = open(1);
        chooseMapSystem(laea);
        platform::RecordingAnswerer boxes;
        platform::ScopedAnswerer scoped(boxes);
        boxes.queueBoxAnswer(answer);
        choose(dialog.compatibilityChoice(), georeg::kCompatibleOgc);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].caption, "Continue?");
        EXPECT_EQ(boxes.boxes()[0].buttons, platform::BoxButtons::YesNo);
        EXPECT_NE(boxes.boxes()[0].text.find("The selected map coordinate system is incompatible"), std::string::npos);
        const bool yes = answer == platform::BoxAnswer::Yes;
        EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), yes ? 1 : 0);
        EXPECT_EQ(dialog.ogcOnly(), !yes);
        dialog.closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
}

// "3D" fixes the second entry; unchecked, a preference other than 0 gives
// the second entry too (2 included), 0 the first.
TEST_F(GeoRegistrationDialogTest, ThreeDBoxSetsTheChoice) {
    for (int format : {0, 2}) {
        SCOPED_TRACE(format);
        georeg::GeoRegistrationDialog& dialog = open(format);
        toggle(dialog.threeDBox(), true);
        EXPECT_TRUE(dialog.is3D());
        EXPECT_EQ(dialog.neatlineButton()->GetLabel(), "Model");
        EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), 1);
        EXPECT_FALSE(dialog.compatibilityChoice()->IsEnabled());
        EXPECT_FALSE(dialog.neatlineLabel()->IsShown());
        toggle(dialog.threeDBox(), false);
        EXPECT_FALSE(dialog.is3D());
        EXPECT_EQ(dialog.neatlineButton()->GetLabel(), "Neatline");
        EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), format == 0 ? 0 : 1);
        EXPECT_TRUE(dialog.compatibilityChoice()->IsEnabled());
        EXPECT_EQ(dialog.ogcOnly(), format == 0);
        EXPECT_TRUE(dialog.neatlineLabel()->IsShown());
        dialog.closeWindow();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }
}

// A neatline of three points or more is "SET"; one of one or two points is
// kept but leaves the label; an empty one is the crop box's corners.
TEST_F(GeoRegistrationDialogTest, AcceptedNeatlinesSetLabelAndPolygon) {
    georeg::GeoRegistrationDialog& dialog = open(0);
    acceptNeatline({{10, 10}, {10, 300}, {400, 300}, {400, 10}});
    EXPECT_EQ(dialog.neatlineLabel()->GetLabel(), "SET");
    EXPECT_EQ(dialog.neatline().count(), 4u);
    EXPECT_TRUE(dialog.modified());

    acceptNeatline({{20, 20}, {200, 200}});
    EXPECT_EQ(dialog.neatlineLabel()->GetLabel(), "SET");
    EXPECT_EQ(dialog.neatline().count(), 2u);

    acceptNeatline({});
    EXPECT_EQ(dialog.neatlineLabel()->GetLabel(), "PAGE BOUNDS");
    const std::vector<yanal::Point> corners = {{0, 0}, {0, kPageHeight}, {kPageWidth, kPageHeight}, {kPageWidth, 0}};
    ASSERT_EQ(dialog.neatline().count(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_DOUBLE_EQ(dialog.neatline()[i].x, corners[i].x) << i;
        EXPECT_DOUBLE_EQ(dialog.neatline()[i].y, corners[i].y) << i;
    }
    EXPECT_TRUE(dialog.IsShown());
}

// Modify mode of the map's ISO map frame: filled from it, the compatibility
// controls hidden and OGC-only mode off.
TEST_F(GeoRegistrationDialogTest, ModifyingAnIsoFrameHidesCompatibility) {
    vantorel::geokit::Mapframe& frame = mapFrame();
    georeg::GeoRegistrationDialog& dialog = open(0);
    ASSERT_TRUE(dialog.ogcOnly());
    dialog.setFromMapframe(frame);
    EXPECT_EQ(dialog.existingMapframe(), &frame);
    EXPECT_FALSE(dialog.ogcOnly());
    EXPECT_FALSE(dialog.compatibilityChoice()->IsShown());
    EXPECT_FALSE(dialog.compatibilityLabel()->IsShown());
    EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), 0);
    EXPECT_FALSE(dialog.threeDBox()->IsEnabled());
    EXPECT_EQ(dialog.systemKind(), "PROJECTED");
    EXPECT_EQ(dialog.mapSystemLabel()->GetLabel(), wxString::FromUTF8(outerName(wktOf("EPSG:32633"))));
    EXPECT_EQ(dialog.neatlineLabel()->GetLabel(), "SET");
    EXPECT_EQ(dialog.registrationPointsLabel()->GetLabel(), "SET");
    EXPECT_TRUE(dialog.registrationPointsButton()->IsEnabled());
    EXPECT_EQ(dialog.worldPoints().count(), frame.worldPoints().count());
    EXPECT_EQ(dialog.neatline().count(), frame.neatline().count());
    EXPECT_FALSE(dialog.modified());
}

// A 3-D map frame: scales and axis names read from its matrix, where model
// y feeds world z and model z feeds world y reversed.
TEST_F(GeoRegistrationDialogTest, ThreeDFrameGivesScalesAndAxes) {
    std::unique_ptr<vantorel::geokit::Mapframe> frame(mapFrame().clone());
    frame->setIs3D(true);
    yanal::Transform matrix;
    matrix.a = 2;
    matrix.d = 0;
    matrix.h = 3;
    matrix.j = -4;
    matrix.k = 0;
    frame->setPageToWorld(matrix);
    georeg::GeoRegistrationDialog& dialog = open(0);
    dialog.setFromMapframe(*frame);
    EXPECT_TRUE(dialog.is3D());
    EXPECT_TRUE(dialog.threeDBox()->IsChecked());
    EXPECT_FALSE(dialog.neatlineButton()->IsEnabled());
    EXPECT_EQ(dialog.neatlineButton()->GetLabel(), "Model");
    EXPECT_EQ(dialog.modelId(), frame->uuid());
    EXPECT_DOUBLE_EQ(dialog.scaleX(), 2);
    EXPECT_DOUBLE_EQ(dialog.scaleY(), 3);
    EXPECT_DOUBLE_EQ(dialog.scaleZ(), 4);
    EXPECT_EQ(dialog.axisY(), "-z");
    EXPECT_EQ(dialog.axisZ(), "y");
    EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), 1);
}

// The user system's "DynamicZoneUTM:" prefix comes back spelt out.
TEST_F(GeoRegistrationDialogTest, DynamicZonePrefixIsSpeltOut) {
    const std::string utm = wktOf("EPSG:32633");
    georeg::GeoRegistrationDialog& dialog = open(1);
    answerFullSelector("DynamicZoneUTM:" + utm);
    press(dialog.userCoordinatesButton());
    EXPECT_EQ(dialog.userSystemText(), wxString::FromUTF8("Dynamic Zone UTM:" + utm));
    EXPECT_EQ(dialog.userSystemLabel()->GetLabel(), wxString::FromUTF8("Dynamic Zone UTM / " + outerName(utm)));
}

// Cancel ends the window with its result; the installed factory makes
// this window.
TEST_F(GeoRegistrationDialogTest, CancelEndsAndFactoryMakesTheWindow) {
    georeg::GeoRegistrationDialog& dialog = open(0);
    press(dialog.cancelButton());
    EXPECT_EQ(dialog.result(), georeg::kResultCancel);
    EXPECT_EQ(dialog.resultCode(), wxID_CANCEL);

    georeg::installGeoRegistrationWindowFactory();
    vantorel::viewtools::IGeoRegistrationWindow* made = vantorel::viewtools::createGeoRegistrationWindow(nullptr);
    vantorel::viewtools::clearGeoRegistrationWindowFactory();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<georeg::GeoRegistrationDialog*>(made), nullptr);
    made->closeWindow();
}

// A parent that goes while the window and its registration points window
// (made under the same parent) are open takes both, in either order.
TEST_F(GeoRegistrationDialogTest, ParentGoingFirstTakesBothWindows) {
    preferences().georegistrationFormat = 1;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "selector");
    dialog_ = new georeg::GeoRegistrationDialog(parent);
    dialog_->Show();
    chooseMapSystem(wktOf("EPSG:32633"));
    press(dialog_->registrationPointsButton());
    wxWeakRef<wxFrame> points(dialog_->pointsWindow());
    wxWeakRef<wxFrame> window(dialog_);
    ASSERT_TRUE(points);
    dialog_ = nullptr;
    delete parent;
    host::windowsServeEvents();
    EXPECT_FALSE(points);
    EXPECT_FALSE(window);
}

// The georegistration window open now (the one a selector made); null when
// none is.
georeg::GeoRegistrationDialog* openRegistrationWindow() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<georeg::GeoRegistrationDialog*>(window))
            if (!dialog->IsBeingDeleted())
                return dialog;
    return nullptr;
}

// The map-frame selector's New and Modify open this window through the
// installed factory; its Cancel hands back to the selector, which closes it.
TEST_F(GeoRegistrationDialogTest, SelectorOpensAndClosesTheWindow) {
    namespace vt = vantorel::viewtools;
    georeg::installGeoRegistrationWindowFactory();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "frames");
    auto* panel = new vt::MapframeSelectBase(frame, vt::mapframe_select::kManageFrames);
    panel->buildControls();
    frame->Show();
    panel->TransferDataToWindow();

    press(panel->newButton());
    georeg::GeoRegistrationDialog* made = openRegistrationWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsShown());
    EXPECT_EQ(made->selectorLink(), panel);
    EXPECT_EQ(made->existingMapframe(), nullptr);
    wxWeakRef<wxFrame> newWindow(made);
    press(made->cancelButton());
    host::windowsServeEvents();
    EXPECT_FALSE(newWindow);

    ASSERT_GT(panel->listBox()->GetCount(), 0u);
    panel->listBox()->SetSelection(0);
    press(panel->modifyButton());
    made = openRegistrationWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->existingMapframe(), &mapFrame());
    EXPECT_FALSE(made->compatibilityChoice()->IsShown());
    wxWeakRef<wxFrame> modifyWindow(made);
    press(made->cancelButton());
    host::windowsServeEvents();
    EXPECT_FALSE(modifyWindow);

    vt::clearGeoRegistrationWindowFactory();
    frame->Destroy();
    host::windowsServeEvents();
}

} // namespace
