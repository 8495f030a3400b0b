// The simple "GeoRegister" dialog's OK in a modal run on a (virtual)
// display: a system that cannot be built keeps the dialog open behind the
// error box, naming every fault; a good one ends the dialog with wxID_OK
// and hands the built system back.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/tests/gui/SimpleWindow.h"
#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PointOracle.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <map>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::SimpleCoordSelectorDlg;
using coordsel::guitest::pick;
using coordsel::guitest::press;

namespace {

const char* const kErrorHead =
    "The spatial reference created is incomplete or incorrect.  Please check your parameters:\n";

class SimpleDialogOk : public coordsel::guitest::SimpleDialogWindow {
protected:
    // Runs the dialog modally and presses OK; a dialog OK leaves open is
    // then cancelled. Returns how the run ended; stillOpen says whether OK
    // left it open.
    int runAndPressOk(bool& stillOpen) {
        stillOpen = false;
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            press(dialog->OkButton);
            stillOpen = shown.IsModal();
            if (stillOpen)
                press(dialog->CancelButton);
        });
        return libacro::runModalDialog(dialog);
    }
};

// Rows that do not read and a zone the catalogue does not know: one box
// with the head line, the row messages, then the zone's; nothing handed back.
TEST_F(SimpleDialogOk, SystemThatCannotBeBuiltKeepsTheDialogOpen) {
    struct Case {
        const char* projection;
        void (*spoil)(SimpleCoordSelectorDlg&);
        std::string errors;
    };
    const Case cases[] = {
        {"Transverse Mercator", [](SimpleCoordSelectorDlg& d) { d.RowText[4]->ChangeValue("0"); },
         "Invalid Scale Factor.  Value must be greater than 0.\n"},
        {"State Plane Coordinate System of 1983",
         [](SimpleCoordSelectorDlg& d) { d.ZoneChoice->SetSelection(d.ZoneChoice->Append("ATLANTIS CENTRAL")); },
         "Invalid State Plane Zone \"ATLANTIS CENTRAL\".  It has no coordinate system definition.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        platform::RecordingAnswerer answerer;
        const platform::ScopedAnswerer answering(answerer);
        SimpleCoordSelectorDlg& d = open();
        ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionChoice, c.projection));
        c.spoil(d);

        bool stillOpen = false;
        EXPECT_EQ(runAndPressOk(stillOpen), wxID_CANCEL);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        const platform::MessageBoxRequest& box = answerer.boxes()[0];
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
        EXPECT_EQ(box.parent, nullptr);
        EXPECT_EQ(box.text, kErrorHead + c.errors);
        EXPECT_TRUE(d.result().empty());
    }
}

// Good rows: the dialog ends with wxID_OK, no box, and the result is the
// system the choices describe.
TEST_F(SimpleDialogOk, GoodRowsEndTheDialogWithTheSystem) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    SimpleCoordSelectorDlg& d = open();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionChoice, "Universal Transverse Mercator (UTM)"));
    d.RowText[0]->ChangeValue("18");
    d.HemisphereChoice->SetSelection(0);
    ASSERT_NO_FATAL_FAILURE(pick(d.DatumChoice, "North American Datum of 1983 (NAD83)"));

    bool stillOpen = true;
    EXPECT_EQ(runAndPressOk(stillOpen), wxID_OK);
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(answerer.boxes().empty());
    // The system as gdalsrsinfo reads it; its datum shift from the
    // catalogue is SimpleSystemBuild.UtmKeepsItsNameAndTakesTheDatumShift's.
    const std::string result = d.result().ToStdString();
    EXPECT_NE(result.find("UTM Zone 18, Northern Hemisphere"), std::string::npos) << result;
    const std::map<std::string, std::string> parameters = vantorel::testing::gdalProjParameters(result);
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"+proj", "utm"}, {"+zone", "18"}, {"+ellps", "GRS80"}, {"+units", "m"}}) {
        const auto found = parameters.find(name);
        EXPECT_TRUE(found != parameters.end() && found->second == value) << name << " in " << result;
    }
    EXPECT_EQ(parameters.count("+south"), 0u) << result;
}

// Polar stereographic systems that GDAL writes without a scale factor (a
// latitude of true scale instead), read as code or WKT: OK hands back a
// system that converts points as PROJ converts them through the original.
TEST_F(SimpleDialogOk, PolarSystemWithoutScaleFactorComesBackAsItself) {
    const struct {
        const char* code;
        std::vector<vantorel::testing::OraclePoint> lonLat;
    } cases[] = {
        {"EPSG:3031", {{0, -71, 0}, {45, -80, 0}, {-120.5, -65.25, 0}, {170, -89.5, 0}}},
        {"EPSG:3413", {{-45, 70, 0}, {0, 80, 0}, {100.5, 62.75, 0}, {-170, 89.5, 0}}},
    };
    for (const auto& c : cases) {
        const vantorel::testing::OraclePoints oracle =
            vantorel::testing::projTransform("+proj=longlat +datum=WGS84", c.code, c.lonLat);
        ASSERT_TRUE(oracle.ok()) << oracle.failure;
        for (const std::string& text : {std::string(c.code), vantorel::testing::gdalWkt1(c.code, true)}) {
            SCOPED_TRACE(text);
            platform::RecordingAnswerer answerer;
            const platform::ScopedAnswerer answering(answerer);
            SimpleCoordSelectorDlg& d = open();
            d.SetFromWkt(wxString::FromUTF8(text));
            bool stillOpen = true;
            EXPECT_EQ(runAndPressOk(stillOpen), wxID_OK);
            EXPECT_FALSE(stillOpen);
            for (const platform::MessageBoxRequest& box : answerer.boxes())
                ADD_FAILURE() << box.text;

            const geokit::CoordSys result(geokit::String(d.result().utf8_string()));
            ASSERT_EQ(result.error(), nullptr) << d.result();
            const geokit::CtEngine engine(geokit::CoordSys::wgs84(), result);
            for (size_t i = 0; i < c.lonLat.size(); ++i) {
                yanal::Point projected;
                ASSERT_TRUE(geokit::CtEngine::transformPoint(engine, yanal::Point(c.lonLat[i].x, c.lonLat[i].y),
                                                             projected));
                EXPECT_NEAR(projected.x, oracle.points[i].x, 0.001) << i;
                EXPECT_NEAR(projected.y, oracle.points[i].y, 0.001) << i;
            }
        }
    }
}

} // namespace
