// The bearing-and-distance display on a (virtual) display: the frame and its
// controls, the texts update shows for map frames of each kind of system
// (distances checked against GeographicLib's GeodSolve), and the display as
// the viewing tools' wiring makes it for the mini displays of a document on a
// 3-D cursor move.
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "libacro/AVDocManager.h"
#include "libacro/WindowHelpers.h"
#include "plugin/ShellServices.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/minidisplay/MiniDisplayWindow.h"
#include "plugin/notification/Mouse3D.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "testsupport/OutputText.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/BearingAndDistanceDialog.h"
#include "viewtools/ServiceWiring.h"
#include "viewtools/tests/GeodesicOracle.h"
#include "viewtools/tests/SystemMapframe.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using vantorel::viewtools::BearingAndDistanceDialog;

namespace {

const host::ExtensionId kBearingOwner{reinterpret_cast<void*>(0xbea7)};

std::string shownUtf8(const wxString& text) { return text.utf8_string(); }

class BearingDisplay : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnScreen(600, 400)); }
    void TearDown() override {
        if (dialog_)
            dialog_->Destroy();
        if (wired_)
            closeViewsAndShell();
        endOnScreen();
    }

    // The shell with the viewing tools' slots wired as the geo module wires
    // them, undone by TearDown.
    void wireShell() {
        vantorel::viewtools::wireShellServices(vantorel::plugin::ShellServices::instance());
        plotwise::notification::registerPluginNotifications(kBearingOwner);
        wired_ = true;
    }

    BearingAndDistanceDialog& dialog() {
        if (!dialog_)
            dialog_ = new BearingAndDistanceDialog(nullptr);
        return *dialog_;
    }
    std::string bearingShown() { return shownUtf8(dialog().bearingValue()->GetLabel()); }
    std::string distanceShown() { return shownUtf8(dialog().distanceValue()->GetLabel()); }

private:
    BearingAndDistanceDialog* dialog_ = nullptr;
    bool wired_ = false;
};

// The number a distance text begins with.
double leadingValue(const std::string& text) {
    const std::vector<double> numbers = vantorel::testing::numbersOf(text);
    return numbers.empty() ? NAN : numbers.front();
}

TEST_F(BearingDisplay, IsACaptionlessFloatingFrameWithScaledValues) {
    BearingAndDistanceDialog& frame = dialog();
    EXPECT_FALSE(frame.HasFlag(wxCAPTION));
    EXPECT_TRUE(frame.HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_TRUE(frame.HasFlag(wxFRAME_NO_TASKBAR));
    EXPECT_EQ(frame.GetTitle(), "");
    EXPECT_EQ(frame.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    const wxSize scaled(static_cast<int>(97 * vantorel::libacro::screenScaleX()), static_cast<int>(12 * vantorel::libacro::screenScaleY()));
    for (const wxStaticText* value : {frame.bearingValue(), frame.distanceValue()}) {
        EXPECT_EQ(value->GetMinSize(), scaled);
        EXPECT_EQ(value->GetLabel(), "");
    }
    EXPECT_TRUE(frame.distanceValue()->HasFlag(wxALIGN_RIGHT));
    // Labels, values and the line between them, in one row.
    std::vector<std::string> labels;
    for (const wxWindow* child : frame.GetChildren())
        if (auto* text = dynamic_cast<const wxStaticText*>(child); text && !text->GetLabel().empty())
            labels.push_back(shownUtf8(text->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{"Bearing: ", "Distance: "}));
    EXPECT_EQ(frame.GetChildren().size(), 5u);
    EXPECT_GE(frame.GetMinSize().x, 2 * scaled.x);
}

// Nothing to measure: no map frame, a broken one, points less than 0.0001
// apart in x and y, or the cursor outside every map frame.
TEST_F(BearingDisplay, ShowsPlaceholdersWithNothingToMeasure) {
    const auto valid = viewtools_test::mapframeInSystem("EPSG:4326");
    const auto broken = viewtools_test::mapframeInSystem("EPSG:4326");
    broken->setErrorText("The map frame's registration is broken.");
    const yanal::Point from(10, 45, 0);
    const yanal::Point to(10.01, 45.01, 0);
    struct Case {
        const char* what;
        const vantorel::geokit::Mapframe* mapframe;
        yanal::Point to;
        bool inMapframe;
    };
    const Case cases[] = {
        {"no map frame", nullptr, to, true},
        {"a map frame with an error", broken.get(), to, true},
        {"points 0.00008 apart", valid.get(), yanal::Point(10.00008, 44.99992, 0), true},
        {"outside the map frame", valid.get(), to, false},
    };
    for (const Case& c : cases) {
        dialog().update(valid.get(), to, from, true);  // values shown before
        ASSERT_NE(bearingShown(), "-- --");
        dialog().update(c.mapframe, c.to, from, c.inMapframe);
        EXPECT_EQ(bearingShown(), "-- --") << c.what;
        EXPECT_EQ(distanceShown(), "--- --") << c.what;
    }
}

TEST_F(BearingDisplay, GeographicMapsShowDegreesAndMetres) {
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    const yanal::Point from(10, 45, 0);
    const yanal::Point to = viewtools_test::sphereDirect(10, 45, 45, 2500);
    dialog().update(frame.get(), to, from, true);
    EXPECT_EQ(bearingShown(), "45.00\u00b0");
    const std::string distance = distanceShown();
    EXPECT_EQ(distance.substr(distance.size() - 2), " m") << distance;
    const double geodesic = viewtools_test::ellipsoidDistance(from, to);
    EXPECT_NEAR(leadingValue(distance), geodesic, geodesic * 0.005) << distance;
    EXPECT_EQ(distance.find(','), std::string::npos) << distance;
}

// Projected maps show the distance with the name of their linear unit (as
// the system's units table names it); local maps only the distance, with
// the local unit's name.
TEST_F(BearingDisplay, ProjectedAndLocalMapsShowTheirUnit) {
    struct Case {
        const char* system;
        yanal::Point from, to;
        const char* bearing;
        const char* distance;
    };
    const Case cases[] = {
        {"EPSG:32633", {500000, 5000000, 0}, {500300, 5000400, 0}, nullptr, "500.00 Meter"},
        {"EPSG:2263", {1000000, 200000, 0}, {1000300, 200400, 1200}, nullptr, "1300.00 US Survey Foot"},
        {"LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"Foot\",0.3048]]", {10, 20, 0}, {13, 24, 0}, "-- --",
         "5.00 Foot"},
    };
    for (const Case& c : cases) {
        const auto frame = viewtools_test::mapframeInSystem(c.system);
        dialog().update(frame.get(), c.to, c.from, true);
        EXPECT_EQ(distanceShown(), c.distance) << c.system;
        if (c.bearing)
            EXPECT_EQ(bearingShown(), c.bearing) << c.system;
        else
            EXPECT_EQ(bearingShown().substr(bearingShown().size() - 2), "\u00b0") << c.system << " " << bearingShown();
    }
}

// The geo module's slots, driven by the mini displays' controller: the first
// 3-D move over the map makes the display under the mini displays' parent
// and feeds it the model point (measured to) and the second point (measured
// from); the next page-view move destroys it.
TEST_F(BearingDisplay, WiredSlotsFollowThreeDMovesOverTheMap) {
    wireShell();
    const host::AVDoc view = openMap();
    host::driver::moveCursor(view, 100, 100);
    auto* controller = vantorel::orvanta::MiniDisplays::MCDlgControllerFactory::instance().controllerFor(
        host::avDocGetPDDoc(view));
    ASSERT_NE(controller, nullptr);
    ASSERT_FALSE(controller->entries().empty());
    vantorel::geokit::Mapframe& frame = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    const vantorel::toolkit::String id(vantorel::viewtools::mapframeIdText(frame));

    // Page points 10 m apart per point on the UTM map: 300 m east and 400 m
    // north of the second point, and 12 m above it.
    plotwise::notification::onMouseMove3D(view, 0, id, 100, 100, 0, 130, 140, 12, 100, 100, 0);
    auto* display = dynamic_cast<BearingAndDistanceDialog*>(controller->bearingDisplay());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetParent(), controller->entries().front().holder->window->GetParent());
    // Kept above the document's own toplevel, not tied to the hidden parent.
    auto* toplevel = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(display->GetHandle()))), toplevel);
    EXPECT_EQ(shownUtf8(display->distanceValue()->GetLabel()), "500.14 Meter");
    // The initial bearing on the sphere between the two points' WGS 84
    // positions, as cs2cs and GeodSolve give them.
    const yanal::Point to = frame.pageToMapframe(130, 140, 12);
    const yanal::Point from = frame.pageToMapframe(100, 100, 0);
    const yanal::Point geographicTo = viewtools_test::cs2csPoint("EPSG:32633", "EPSG:4326", to.x, to.y);
    const yanal::Point geographicFrom = viewtools_test::cs2csPoint("EPSG:32633", "EPSG:4326", from.x, from.y);
    const double sphereBearing = viewtools_test::sphereBearing(yanal::Point(geographicFrom.y, geographicFrom.x),
                                                               yanal::Point(geographicTo.y, geographicTo.x));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f\u00b0", sphereBearing);
    EXPECT_EQ(shownUtf8(display->bearingValue()->GetLabel()), expected);
    bool destroyed = false;
    display->Bind(wxEVT_DESTROY, [&destroyed](wxWindowDestroyEvent& event) {
        destroyed = true;
        event.Skip();
    });

    host::driver::moveCursor(view, 200, 200);
    EXPECT_EQ(controller->bearingDisplay(), nullptr);
    host::windowsServeEvents();
    EXPECT_TRUE(destroyed);
}

} // namespace
