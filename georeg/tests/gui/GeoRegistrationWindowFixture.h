#pragma once
// The georegistration window over the GDAL-made UTM map of MapViewTest (an
// ISO 32000 page of 600 x 400 points), its page view on a virtual display,
// shared by the window's tests and the tests of its OK: the polygon tool
// registered, the preference of the compatibility entry kept and restored,
// the window closed with the test. Controls are changed as a user changes
// them (the value set, then its event); the full coordinate-system
// selector is answered with a chosen system and OK.
#include "coordsel/CoordinateSelectorDialog.h"
#include "georeg/GeoRegistrationDialog.h"
#include "georeg/PolygonTool.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <map>
#include <string>
#include <vector>

namespace georeg_test {

// One-line WKT of a catalogue system, as gdalsrsinfo writes it. Each code
// is asked once a program: the cases ask for the same few systems again
// and again, and every start of the tool costs far more than the window
// work the case checks. A failed answer is not kept, so every case that
// needs it reports the failure.
inline std::string wktOf(const std::string& code) {
    namespace testing_ = vantorel::testing;
    static std::map<std::string, std::string> answered;
    const auto known = answered.find(code);
    if (known != answered.end())
        return known->second;
    const testing_::CommandResult result = testing_::runCommand("gdalsrsinfo --single-line -o wkt1 " + code);
    EXPECT_TRUE(result.ok()) << result.output << testing_::missingTool("gdalsrsinfo");
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (result.ok())
        answered.emplace(code, text);
    return text;
}

inline yanal::Polygon polygonOf(const std::vector<yanal::Point>& points) {
    yanal::Polygon polygon;
    for (const yanal::Point& point : points)
        polygon.add(point);
    return polygon;
}

class GeoRegistrationWindowTest : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        savedFormat_ = preferences().georegistrationFormat;
        vantorel::georeg::registerPolygonTool();
        vantorel::georeg::resetPolygonTool();
        doc_ = openMap();
    }
    void TearDown() override {
        if (dialog_)
            dialog_->closeWindow();
        host::windowsServeEvents();
        vantorel::georeg::resetPolygonTool();
        preferences().georegistrationFormat = savedFormat_;
        endOnScreen();
    }

    static vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }

    // A new window shown with the preference's compatibility entry.
    vantorel::georeg::GeoRegistrationDialog& open(int format) {
        preferences().georegistrationFormat = format;
        dialog_ = new vantorel::georeg::GeoRegistrationDialog(nullptr);
        dialog_->Show();
        return *dialog_;
    }

    static void choose(wxChoice* choice, int entry) {
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetInt(entry);
        event.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    // The next full selector answers with that system and OK.
    static void answerFullSelector(const std::string& system) {
        vantorel::testing::whenModalDialogShown([system](wxDialog& shown) {
            auto* selector = dynamic_cast<vantorel::coordsel::CoordinateSelectorDialog*>(&shown);
            ASSERT_NE(selector, nullptr) << "not the full selector";
            selector->SetCoordinateSystem(wxString(), wxString::FromUTF8(system));
            shown.EndModal(wxID_OK);
        });
    }

    vantorel::testing::ScopedEnv env_;
    host::AVDoc doc_;
    vantorel::georeg::GeoRegistrationDialog* dialog_ = nullptr;
    int savedFormat_ = 0;
};

} // namespace georeg_test
