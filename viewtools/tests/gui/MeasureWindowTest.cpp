// The measure window over the GDAL-made map on a (virtual) display: its
// rows, the texts the measure mode puts into it, the totals moved into
// Previous Totals, its place beside the document window and what closing
// it does.
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"
#include "libacro/AVDocManager.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ChoiceTable.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "viewtools/MeasureGeometry.h"
#include "viewtools/MeasureMode.h"
#include "viewtools/MeasureWindow.h"

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

using vantorel::plugin::UserPreferences;
using vantorel::viewtools::geoMeasureDlg;
using vantorel::viewtools::MeasureField;
namespace vt = vantorel::viewtools;

std::string measureText(const wxTextCtrl* field) { return field->GetValue().utf8_string(); }

// The texts of the listed window so titled, in the listing's order.
std::vector<std::string> listedTexts(const std::string& title) {
    host::windowsServeEvents();
    for (const host::WindowInfo& window : host::inspectForeignWindows()) {
        if (window.title != title)
            continue;
        std::vector<std::string> texts;
        for (const host::WidgetInfo& widget : window.widgets)
            texts.push_back(widget.text);
        return texts;
    }
    return {};
}

class MeasureWindowTest : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        UserPreferences& preferences = UserPreferences::instance();
        saved_ = {preferences.mtDisplayLeft, preferences.mtDisplayTop, preferences.displayType};
        preferences.mtDisplayLeft = 0;
        preferences.mtDisplayTop = 0;
        preferences.displayType = vantorel::toolkit::String("DEGS");
        view_ = openMap();
    }
    void TearDown() override {
        vt::MeasureState& state = vt::measureState();
        state.measureAVDoc = host::AVDoc();
        if (view_)
            vt::closeGeoMeasureDialog(windowOf(view_), document());
        host::windowsServeEvents();
        state.count = 0;
        UserPreferences& preferences = UserPreferences::instance();
        preferences.mtDisplayLeft = saved_.left;
        preferences.mtDisplayTop = saved_.top;
        preferences.displayType = saved_.displayType;
        endOnScreen();
    }

    vantorel::acrokit::PdflGeoDoc* document() const {
        return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
    }
    static geoMeasureDlg* windowOf(host::AVDoc view) {
        auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
        return static_cast<geoMeasureDlg*>(
            document->properties().find(vantorel::toolkit::String(plotwise::notification::kMeasureDialogKey)));
    }
    // A new window for the map, shown, with the units metres and square metres.
    geoMeasureDlg& openWindow(bool area, wxWindow* parent = nullptr) {
        auto* window = new geoMeasureDlg(parent, document(), area);
        window->setUnitLabels("m", "m2");
        window->Show();
        host::windowsServeEvents();
        return *window;
    }
    // The page view's corner on screen, below the window's bars.
    wxPoint frameCorner() const {
        host::AVDevRect frame{};
        EXPECT_TRUE(vantorel::libacro::hostFrameOfView(view_, frame));
        return wxPoint(frame.left, frame.top);
    }

    host::AVDoc view_;

private:
    struct Saved {
        int left = 0;
        int top = 0;
        vantorel::toolkit::String displayType;
    };
    Saved saved_;
};

// A length window shows neither perimeter row, an area window both; the
// rows nothing fills are hidden in both.
TEST_F(MeasureWindowTest, RowsShownByKind) {
    for (const bool area : {false, true}) {
        SCOPED_TRACE(area ? "area" : "length");
        geoMeasureDlg& window = openWindow(area);
        EXPECT_EQ(window.GetTitle(), area ? "Measure Area" : "Measure Length");
        EXPECT_EQ(windowOf(view_), &window);
        for (const MeasureField which : {MeasureField::Perimeter, MeasureField::PreviousPerimeter}) {
            EXPECT_EQ(window.field(which)->IsShown(), area) << window.field(which)->GetName();
            wxWindow* label = wxWindow::FindWindowByName(window.field(which)->GetName() + "Label", &window);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->IsShown(), area);
        }
        for (const MeasureField which :
             {MeasureField::ElevationChange, MeasureField::CurrentRise, MeasureField::CurrentRun,
              MeasureField::CurrentElevationAngle, MeasureField::PreviousRise, MeasureField::PreviousRun,
              MeasureField::PreviousElevationAngle, MeasureField::PreviousElevationChange})
            EXPECT_FALSE(window.field(which)->IsShown()) << window.field(which)->GetName();
        EXPECT_TRUE(window.field(MeasureField::Total)->IsShown());
        const wxWindow* totalLabel = wxWindow::FindWindowByName("measureTotalLabel", &window);
        ASSERT_NE(totalLabel, nullptr);
        EXPECT_EQ(totalLabel->GetLabel(), area ? "Area" : "Length");
        ASSERT_NE(window.convertLink(), nullptr);
        EXPECT_FALSE(window.convertLink()->IsEnabled());
        // The host's window listing (what the viewer program's scripts read)
        // shows the total after its label and none of the hidden rows.
        window.setTotal(12.5);
        const std::vector<std::string> texts = listedTexts(area ? "Measure Area" : "Measure Length");
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], area ? "Area" : "Length");
        EXPECT_EQ(texts[1], area ? "12.50 m2" : "12.50 m");
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Perimeter"), area ? 2 : 0);
        for (const char* hidden : {"Rise", "Run", "Angle of Elevation", "Change in Elevation"})
            EXPECT_EQ(std::count(texts.begin(), texts.end(), hidden), 0) << hidden;
        vt::closeGeoMeasureDialog(&window, document());
        EXPECT_EQ(windowOf(view_), nullptr);
    }
}

// Before the mode writes them the values read zero in their format, the
// previous totals as the totals; every value keeps a margin from its box's
// frame, and every box from the window's edges.
TEST_F(MeasureWindowTest, ValuesStartAtZeroInTheirFormatWithinMargins) {
    constexpr int kMargin = 5;
    const UserPreferences& preferences = UserPreferences::instance();
    const std::string length = "0.00 " + vt::measureLengthUnit().abbreviation().toStdString();
    const std::string area = "0.00 " + preferences.getAreaUnit().abbreviation().toStdString();
    const std::string direction = vantorel::plugin::formatAzimuth(preferences, 0).utf8_string();
    for (const bool measuresArea : {false, true}) {
        SCOPED_TRACE(measuresArea ? "area" : "length");
        auto* window = new geoMeasureDlg(nullptr, document(), measuresArea);
        window->Show();
        host::windowsServeEvents();
        for (const MeasureField which : {MeasureField::Total, MeasureField::PreviousTotal})
            EXPECT_EQ(measureText(window->field(which)), measuresArea ? area : length);
        for (const MeasureField which : {MeasureField::Perimeter, MeasureField::PreviousPerimeter,
                                         MeasureField::CurrentLength, MeasureField::PreviousLength})
            EXPECT_EQ(measureText(window->field(which)), length);
        for (const MeasureField which : {MeasureField::CurrentAzimuth, MeasureField::PreviousMagneticBearing})
            EXPECT_EQ(measureText(window->field(which)), direction);

        const wxRect client(window->GetClientAreaOrigin(), window->GetClientSize());
        for (int index = 0; index <= int(MeasureField::PreviousElevationChange); ++index) {
            const wxTextCtrl* field = window->field(MeasureField(index));
            if (!field->IsShown())
                continue;
            const wxWindow* box = field->GetParent();
            EXPECT_LE(field->GetRect().GetRight(), box->GetSize().GetWidth() - 1 - kMargin) << field->GetName();
            const wxRect boxRect = box->GetRect();
            EXPECT_GE(boxRect.GetLeft(), kMargin) << field->GetName();
            EXPECT_LE(boxRect.GetRight(), client.GetWidth() - 1 - kMargin) << field->GetName();
            EXPECT_LE(boxRect.GetBottom(), client.GetHeight() - 1 - kMargin) << field->GetName();
        }
        vt::closeGeoMeasureDialog(window, document());
        host::windowsServeEvents();
    }
}

// Totals with two decimals and the window's unit; a total that cannot be
// computed reads "Unknown" rather than leaving an earlier total standing.
TEST_F(MeasureWindowTest, TotalTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        bool area;
        double value;
        const char* text;
    };
    for (const Case& c : {Case{false, 12345.678, "12345.68 m"}, Case{true, 12345.678, "12345.68 m2"},
                          Case{false, 0, "0.00 m"}, Case{false, nan, "Unknown"}, Case{false, -1, "Unknown"},
                          Case{true, infinity, "Unknown"}}) {
        SCOPED_TRACE(::testing::Message() << c.area << " " << c.value);
        geoMeasureDlg& window = openWindow(c.area);
        window.setTotal(7);
        window.setTotal(c.value);
        EXPECT_EQ(measureText(window.field(MeasureField::Total)), c.text);
        vt::closeGeoMeasureDialog(&window, document());
    }
}

// Lengths reach a field only when finite and positive; the current length
// shows "Unknown" instead. Azimuths and bearings are shown by the
// preferences' format, a negative one brought into 0..360.
TEST_F(MeasureWindowTest, SegmentTexts) {
    geoMeasureDlg& window = openWindow(false);
    wxTextCtrl* previous = window.field(MeasureField::PreviousLength);
    EXPECT_TRUE(window.setPreviousLength(0.004));
    EXPECT_EQ(measureText(previous), "0.00 m");
    EXPECT_TRUE(window.setPreviousLength(1234567.891));
    EXPECT_EQ(measureText(previous), "1234567.89 m");
    for (const double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(window.setPreviousLength(bad));
        EXPECT_EQ(measureText(previous), "1234567.89 m");
        window.setCurrentLength(5);
        window.setCurrentLength(bad);
        EXPECT_EQ(measureText(window.field(MeasureField::CurrentLength)), "Unknown");
    }

    const UserPreferences& preferences = UserPreferences::instance();
    window.setCurrentMagneticBearing(-10);
    window.setPreviousAzimuth(370);
    EXPECT_FALSE(window.field(MeasureField::CurrentMagneticBearing)->GetValue().empty());
    EXPECT_EQ(window.field(MeasureField::CurrentMagneticBearing)->GetValue(),
              vantorel::plugin::formatAzimuth(preferences, 350));
    EXPECT_EQ(window.field(MeasureField::PreviousAzimuth)->GetValue(),
              vantorel::plugin::formatAzimuth(preferences, 10));
    window.setPreviousMagneticBearing(20);
    window.clearMagneticBearings();
    EXPECT_EQ(measureText(window.field(MeasureField::CurrentMagneticBearing)), "");
    EXPECT_EQ(measureText(window.field(MeasureField::PreviousMagneticBearing)), "");
    EXPECT_FALSE(window.field(MeasureField::PreviousAzimuth)->GetValue().empty());
}

// A total wider than its field widens the field to the left, its right
// border kept, and the window grows to hold it.
TEST_F(MeasureWindowTest, WideTotalGrowsLeftwards) {
    geoMeasureDlg& window = openWindow(false);
    wxTextCtrl* total = window.field(MeasureField::Total);
    const wxRect before = total->GetRect();
    const wxSize windowBefore = window.GetSize();
    const wxString wide = "123456789012345678901234567890.00 m";
    ASSERT_GT(total->GetTextExtent(wide).x, before.width);

    vt::setFieldTextGrowing(total, wide);
    const wxRect grown = total->GetRect();
    EXPECT_EQ(grown.width, total->GetTextExtent(wide).x + 20);
    EXPECT_EQ(grown.GetRight(), before.GetRight());
    EXPECT_EQ(total->GetValue(), wide);

    window.setTotal(123456789012345678901234567890.0);
    EXPECT_GT(window.GetSize().x, windowBefore.x);
    EXPECT_GE(total->GetSize().x, grown.width);

    // A text that fits leaves the width alone.
    const int width = total->GetSize().x;
    vt::setFieldTextGrowing(total, "1");
    EXPECT_EQ(total->GetSize().x, width);
}

// A new measurement moves the totals into Previous Totals, but only when a
// total had text; segments are cleared and the link disabled.
TEST_F(MeasureWindowTest, ResetMovesTotalsToPrevious) {
    geoMeasureDlg& window = openWindow(true);
    window.setTotal(250);
    window.setPerimeter(70);
    window.setCurrentLength(3);
    window.setPreviousLength(4);
    window.setCurrentAzimuth(45);
    window.enableConvertLink();
    EXPECT_TRUE(window.convertLink()->IsEnabled());

    window.resetDisplay();
    EXPECT_EQ(measureText(window.field(MeasureField::PreviousTotal)), "250.00 m2");
    EXPECT_EQ(measureText(window.field(MeasureField::PreviousPerimeter)), "70.00 m");
    for (const MeasureField which : {MeasureField::Total, MeasureField::Perimeter, MeasureField::CurrentLength,
                                     MeasureField::CurrentAzimuth, MeasureField::PreviousLength})
        EXPECT_EQ(measureText(window.field(which)), "") << window.field(which)->GetName();
    EXPECT_FALSE(window.convertLink()->IsEnabled());

    // Empty totals leave the previous ones as they are.
    window.resetDisplay();
    EXPECT_EQ(measureText(window.field(MeasureField::PreviousTotal)), "250.00 m2");
    EXPECT_EQ(measureText(window.field(MeasureField::PreviousPerimeter)), "70.00 m");
}

// The window opens at the remembered offset from the page view's
// corner, or beside the viewer window, level with the page view's top,
// when the offset does not fit on the screen; closing remembers the offset
// only for a window shown on screen at a place that fits.
TEST_F(MeasureWindowTest, PlacedAtTheRememberedOffset) {
    host::driver::moveWindow(view_, 150, 120);
    host::windowsServeEvents();
    const wxPoint corner = frameCorner();
    const wxPoint beside(host::avWindowGetFrame(host::avDocGetWindow(view_)).right + 8, corner.y);
    UserPreferences& preferences = UserPreferences::instance();
    struct Place {
        int left;
        int top;
        bool remembered;
    };
    for (const Place& p : {Place{30, 40, true}, Place{100000, 40, false}, Place{30, 100000, false}}) {
        SCOPED_TRACE(::testing::Message() << p.left << "," << p.top);
        preferences.mtDisplayLeft = p.left;
        preferences.mtDisplayTop = p.top;
        geoMeasureDlg& window = openWindow(false);
        EXPECT_EQ(window.GetPosition(), p.remembered ? corner + wxPoint(p.left, p.top) : beside);
        window.Hide();
        vt::closeGeoMeasureDialog(&window, document());
        EXPECT_EQ(preferences.mtDisplayLeft, p.left) << "hidden: not remembered";
        EXPECT_EQ(preferences.mtDisplayTop, p.top);
    }

    geoMeasureDlg& offScreen = openWindow(false);
    offScreen.Move(100000, 100000);
    vt::closeGeoMeasureDialog(&offScreen, document());
    EXPECT_EQ(preferences.mtDisplayLeft, 30);
    EXPECT_EQ(preferences.mtDisplayTop, 100000);

    geoMeasureDlg& moved = openWindow(false);
    moved.Move(corner + wxPoint(55, 66));
    wxWeakRef<geoMeasureDlg> gone(&moved);
    vt::closeGeoMeasureDialog(&moved, document());
    EXPECT_EQ(preferences.mtDisplayLeft, 55);
    EXPECT_EQ(preferences.mtDisplayTop, 66);
    EXPECT_EQ(windowOf(view_), nullptr);
    host::windowsServeEvents();
    EXPECT_FALSE(gone);
    EXPECT_EQ(openWindow(false).GetPosition(), corner + wxPoint(55, 66));
}

// Closing without a measured document tells "Lost doc!" once and keeps the
// window; with one, the window closes, leaves the host's modeless windows,
// takes its parent container with it, and the mode forgets the document.
TEST_F(MeasureWindowTest, CloseEndsTheMeasurement) {
    wxWindow* container = vantorel::libacro::createAcrobatParentWindow(host::avDocGetPageView(view_));
    ASSERT_NE(container, nullptr);
    wxWeakRef<wxWindow> containerGone(container);
    geoMeasureDlg& window = openWindow(false, container);
    host::avWinRegisterModeless(window.GetHandle());
    vt::MeasureState& state = vt::measureState();
    state.count = 3;
    {
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        window.Close();
        host::windowsServeEvents();
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, "Lost doc!");
    }
    EXPECT_EQ(state.count, 0);
    EXPECT_EQ(windowOf(view_), &window);
    EXPECT_TRUE(window.IsShown());

    state.measureAVDoc = view_;
    state.count = 2;
    void* handle = window.GetHandle();
    wxWeakRef<geoMeasureDlg> gone(&window);
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    window.Close();
    host::windowsServeEvents();
    EXPECT_TRUE(answerer.boxes().empty());
    EXPECT_FALSE(gone);
    EXPECT_FALSE(containerGone);
    EXPECT_EQ(windowOf(view_), nullptr);
    EXPECT_EQ(state.count, 0);
    EXPECT_FALSE(state.measureAVDoc);
    const std::vector<void*> modeless = host::avWinModelessWindows();
    EXPECT_EQ(std::find(modeless.begin(), modeless.end(), handle), modeless.end());
}

} // namespace
