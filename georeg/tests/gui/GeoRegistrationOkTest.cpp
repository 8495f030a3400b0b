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
#include "georeg/tests/gui/GeoRegistrationWindowFixture.h"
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

class GeoRegistrationOkTest : public georeg_test::GeoRegistrationWindowTest {
protected:
    vantorel::geokit::GeoPage& page() const { return *AVDocManager::instance().geoDocForAVDoc(doc_)->page(0); }

    // OK as the button's click delivers it (also while the button is
    // disabled, as the host's default button would).
    void pressOk() {
        wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
        dialog_->OnOkButtonClick(event);
    }
    void chooseMapSystem(const std::string& system) {
        answerFullSelector(system);
        wxCommandEvent event(wxEVT_BUTTON, dialog_->mapCoordinatesButton()->GetId());
        dialog_->mapCoordinatesButton()->GetEventHandler()->ProcessEvent(event);
    }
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
    const std::string worldMercator = georeg_test::wktOf("EPSG:3395");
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
    hyx.mapCoordSysText = vantorel::toolkit::String(georeg_test::wktOf("EPSG:32633").c_str());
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
    chooseMapSystem(georeg_test::wktOf("EPSG:3395"));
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
