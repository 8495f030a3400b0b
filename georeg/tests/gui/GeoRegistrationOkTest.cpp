// OK of the georegistration window over the GDAL-made UTM map of MapViewTest
// (an ISO 32000 page of 600 x 400 points), its page view on a virtual
// display: nothing changed, a modified ISO map frame, and the compatibility
// question answered No and Yes. The coordinate-system selector is answered
// as a user would; boxes by the scripted answerer.
#include "coordsel/CoordinateSelectorDialog.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "georeg/GeoRegistrationDialog.h"
#include "georeg/MapframeCreation.h"
#include "georeg/PolygonTool.h"
#include "host/AVTools.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <string>

namespace {

namespace georeg = vantorel::georeg;
namespace testing_ = vantorel::testing;
using vantorel::libacro::AVDocManager;

std::string systemWkt(const std::string& code) {
    const testing_::CommandResult result = testing_::runCommand("gdalsrsinfo --single-line -o wkt1 " + code);
    EXPECT_TRUE(result.ok()) << result.output << testing_::missingTool("gdalsrsinfo");
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class GeoRegistrationOkTest : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        savedFormat_ = preferences().georegistrationFormat;
        georeg::registerPolygonTool();
        georeg::resetPolygonTool();
        doc_ = openMap();
    }
    void TearDown() override {
        if (dialog_)
            dialog_->closeWindow();
        host::windowsServeEvents();
        georeg::resetPolygonTool();
        preferences().georegistrationFormat = savedFormat_;
        endOnScreen();
    }

    static vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }

    georeg::GeoRegistrationDialog& open(int format) {
        preferences().georegistrationFormat = format;
        dialog_ = new georeg::GeoRegistrationDialog(nullptr);
        dialog_->Show();
        return *dialog_;
    }
    vantorel::geokit::GeoPage& page() const { return *AVDocManager::instance().geoDocForAVDoc(doc_)->page(0); }

    // OK as the button's click delivers it (also while the button is
    // disabled, as the host's default button would).
    void pressOk() {
        wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
        dialog_->OnOkButtonClick(event);
    }
    static void choose(wxChoice* choice, int entry) {
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetInt(entry);
        event.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    void chooseMapSystem(const std::string& system) {
        testing_::whenModalDialogShown([system](wxDialog& shown) {
            auto* selector = dynamic_cast<vantorel::coordsel::CoordinateSelectorDialog*>(&shown);
            ASSERT_NE(selector, nullptr) << "not the full selector";
            selector->SetCoordinateSystem(wxString(), wxString::FromUTF8(system));
            shown.EndModal(wxID_OK);
        });
        wxCommandEvent event(wxEVT_BUTTON, dialog_->mapCoordinatesButton()->GetId());
        dialog_->mapCoordinatesButton()->GetEventHandler()->ProcessEvent(event);
    }

    host::AVDoc doc_;
    georeg::GeoRegistrationDialog* dialog_ = nullptr;
    testing_::ScopedEnv env_;
    int savedFormat_ = 0;
};

TEST_F(GeoRegistrationOkTest, OkWithoutChangeCreatesNothingAndEnds) {
    georeg::GeoRegistrationDialog& dialog = open(0);
    const uint32_t before = page().mapframeCount();
    pressOk();
    EXPECT_EQ(dialog.result(), georeg::kResultOk);
    EXPECT_EQ(page().mapframeCount(), before);
    EXPECT_FALSE(host::avSysWaitCursorOn());
}

TEST_F(GeoRegistrationOkTest, ModifiedIsoFrameIsGeoregisteredInPlace) {
    georeg::GeoRegistrationDialog& dialog = open(0);
    vantorel::geokit::Mapframe& frame = page().mapframe(0);
    const vantorel::toolkit::Uuid id = frame.uuid();
    dialog.setFromMapframe(frame);
    dialog.descriptionBox()->SetValue("Quarry sheet");
    ASSERT_TRUE(dialog.modified());
    pressOk();
    EXPECT_EQ(dialog.result(), georeg::kResultOk);
    ASSERT_EQ(page().mapframeCount(), 1u);
    vantorel::geokit::Mapframe& after = page().mapframe(0);
    EXPECT_EQ(after.uuid(), id);
    EXPECT_EQ(after.name(), "Quarry sheet");
    EXPECT_EQ(after.errorText(), nullptr) << after.errorText();
    EXPECT_TRUE(after.modified());
    EXPECT_FALSE(host::avSysWaitCursorOn());
}

// The first entry with a system that needs ISO: No keeps the window open
// and unchanged, Yes moves to the second entry, which creates an ISO map
// frame for such a system.
TEST_F(GeoRegistrationOkTest, IncompatibleMapSystemAsksOnOk) {
    const std::string worldMercator = systemWkt("EPSG:3395");
    ASSERT_EQ(vantorel::geokit::Mapframe::getCompatibility(worldMercator), vantorel::geokit::Mapframe::IsoOnly);
    georeg::GeoRegistrationDialog& dialog = open(1);
    chooseMapSystem(worldMercator);
    platform::RecordingAnswerer boxes;
    platform::ScopedAnswerer scoped(boxes);
    boxes.queueBoxAnswer(platform::BoxAnswer::No);
    choose(dialog.compatibilityChoice(), georeg::kCompatibleOgc);
    ASSERT_TRUE(dialog.ogcOnly());
    const uint32_t before = page().mapframeCount();

    boxes.clear();
    boxes.queueBoxAnswer(platform::BoxAnswer::No);
    pressOk();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("map coordinate system"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(dialog.result(), georeg::kResultOpen);
    EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), georeg::kCompatibleOgc);
    EXPECT_EQ(page().mapframeCount(), before);
    EXPECT_FALSE(host::avSysWaitCursorOn());

    boxes.clear();
    boxes.queueBoxAnswer(platform::BoxAnswer::Yes);
    pressOk();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(dialog.compatibilityChoice()->GetSelection(), georeg::kCompatibleOgcPreferred);
    EXPECT_FALSE(dialog.ogcOnly());
    EXPECT_EQ(dialog.result(), georeg::kResultOk);
    ASSERT_EQ(page().mapframeCount(), before + 1);
    bool isoAdded = false;
    for (uint32_t i = 0; i < page().mapframeCount(); ++i)
        isoAdded |= page().mapframe(i).coordSys().name() == "WGS 84 / World Mercator" &&
                    dynamic_cast<vantorel::acrokit::IsoMapframe*>(&page().mapframe(i)) != nullptr;
    EXPECT_TRUE(isoAdded);
}

// A HYX map frame changed to a system that needs ISO, with a registration
// point that does not convert: the map frame stays as it was, the user is
// told, and the window ends as after a failed georegistration.
TEST_F(GeoRegistrationOkTest, UnconvertiblePointKeepsTheHyxFrame) {
    auto& geoPage = static_cast<vantorel::acrokit::PdflGeoPage&>(page());
    georeg::MapframeRequest hyx;
    hyx.mapCoordSysText = vantorel::toolkit::String(systemWkt("EPSG:32633").c_str());
    const double points[4][4] = {{0, 0, 500000, 5000000}, {600, 0, 506000, 5000000},
                                 {600, 400, 506000, 5004000}, {0, 400, 1e30, 1e30}};
    for (const auto& p : points) {
        hyx.pagePoints.add(p[0], p[1]);
        hyx.worldPoints.add(p[2], p[3]);
    }
    vantorel::geokit::Mapframe* frame = georeg::applyMapframeRequest(geoPage, hyx).mapframe;
    ASSERT_NE(dynamic_cast<vantorel::acrokit::HyxMapframe*>(frame), nullptr);
    const vantorel::toolkit::Uuid id = frame->uuid();
    const uint32_t before = page().mapframeCount();

    georeg::GeoRegistrationDialog& dialog = open(1);
    dialog.setFromMapframe(*frame);
    chooseMapSystem(systemWkt("EPSG:3395"));
    ASSERT_TRUE(dialog.modified());
    platform::RecordingAnswerer boxes;
    platform::ScopedAnswerer scoped(boxes);
    pressOk();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "The application was unable to process the registration points.");
    EXPECT_EQ(dialog.result(), georeg::kResultOk);
    EXPECT_EQ(page().mapframeCount(), before);
    EXPECT_EQ(page().mapframeById(id), frame);
    EXPECT_EQ(frame->coordSys().name(), "WGS 84 / UTM zone 33N");
}

} // namespace
