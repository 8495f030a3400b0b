// The vertical near-side perspective on the Custom page (virtual display):
// choosing it in either list lays out its rows and composes WKT 1 that
// GDAL reads as the "+proj=nsper" system of the rows; typing a row and
// choosing another datum rewrite it and keep the projection; and a PROJ
// string of it reads in as the entry with its rows, unit and shift.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/WktText.h"
#include "coordsel/tests/gui/SelectorWindow.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <map>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace {

constexpr const char* kPerspectiveListEntry = "Vertical Near Side Perspective";

std::vector<wxString> translatedRowLabels(std::initializer_list<const char*> texts) {
    std::vector<wxString> translated;
    for (const char* text : texts)
        translated.push_back(wxGetTranslation(text));
    return translated;
}

// gdalsrsinfo's PROJ parameters of the dialog's system, which must be the
// selector's WKT 1 of the projection.
std::map<std::string, std::string> perspectiveParametersOf(const CoordinateSelectorDialog& d) {
    const std::string text = d.GetCoordinateSystem().utf8_string();
    EXPECT_TRUE(coordsel::isWkt1Text(text)) << text;
    EXPECT_NE(text.find("PROJECTION[\"Vertical_Near_Side_Perspective\"]"), std::string::npos) << text;
    return vantorel::testing::gdalProjParameters(text);
}

class PerspectivePage : public CoordinateSelector {};

TEST_F(PerspectivePage, ChosenTypedAndMovedToAnotherDatum) {
    for (const bool displayMode : {false, true}) {
        SCOPED_TRACE(displayMode ? "display mode" : "normal mode");
        CoordinateSelectorDialog& d = openOnWgs84(displayMode);
        wxChoice* list = displayMode ? d.DisplayProjectionSelectChoice : d.ProjectionSelectChoice;
        ASSERT_NO_FATAL_FAILURE(pick(list, wxGetTranslation(kPerspectiveListEntry)));
        EXPECT_EQ(rowLabels(d), translatedRowLabels({"Latitude of Center", "Longitude of Center", "Height",
                                                      "False Easting", "False Northing"}));
        EXPECT_EQ(rowValues(d), (std::vector<wxString>{"0.0", "0.0", "1.0", "0.0", "0.0"}));
        EXPECT_EQ(perspectiveParametersOf(d),
                  vantorel::testing::gdalProjParameters(
                      "+proj=nsper +lat_0=0 +lon_0=0 +h=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs"));
        EXPECT_TRUE(d.OkButton->IsEnabled());
        EXPECT_FALSE(isRed(d.PreviewTextCtrl->GetForegroundColour()));

        const char* const typed[] = {"10.5", "20.25", "35785831", "1000", "-2000"};
        for (int row = 0; row < 5; ++row)
            typeInto(d.ParameterTextCtrl[row], typed[row]);
        const std::string onWgs84 = "+proj=nsper +lat_0=10.5 +lon_0=20.25 +h=35785831 +x_0=1000 +y_0=-2000";
        EXPECT_EQ(perspectiveParametersOf(d),
                  vantorel::testing::gdalProjParameters(onWgs84 + " +datum=WGS84 +units=m +no_defs"));

        // The datum and its first operation's shift go into the
        // geographic part; projection, rows and name follow.
        ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, "European Datum 1950"));
        std::map<std::string, std::string> moved = perspectiveParametersOf(d);
        EXPECT_EQ(moved.count("+towgs84"), 1u) << d.GetCoordinateSystem();
        moved.erase("+towgs84");
        EXPECT_EQ(moved, vantorel::testing::gdalProjParameters(onWgs84 + " +ellps=intl +units=m +no_defs"));
        EXPECT_EQ(d.GetCoordinateSystem().Find("PROJCS[\"Vertical_Near_Side_Perspective / European_Datum_1950\""), 0)
            << d.GetCoordinateSystem();
        EXPECT_EQ(list->GetStringSelection(), wxGetTranslation(kPerspectiveListEntry));
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }
}

// PROJ's lengths are metres: 3048 metres are 10000 feet. The shift, which
// no catalogue operation has, is shown as typed values and kept.
TEST_F(PerspectivePage, ProjStringReadsInAsTheEntryWithRowsUnitAndShift) {
    const std::string definition =
        "+proj=nsper +lat_0=-12.5 +lon_0=130 +h=3048 +x_0=304.8 +y_0=-609.6 +ellps=intl "
        "+towgs84=-87.5,-98.25,-121,0,0,0,0 +units=ft +no_defs";
    CoordinateSelectorDialog& d = open();
    d.SetCoordinateSystem("", wxString::FromUTF8(definition));
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), wxGetTranslation(kPerspectiveListEntry));
    EXPECT_EQ(rowValues(d), (std::vector<wxString>{"-12.5", "130.0", "10000.0", "1000.0", "-2000.0"}));
    EXPECT_EQ(d.UnitChoice->GetStringSelection(), wxGetTranslation("Feet"));
    EXPECT_EQ(d.TransformationChoice->GetStringSelection(), wxGetTranslation("Custom Shift"));
    EXPECT_EQ(d.XTranslationTextCtrl->GetValue(), "-87.50000000");
    EXPECT_EQ(perspectiveParametersOf(d), vantorel::testing::gdalProjParameters(definition));
    EXPECT_EQ(d.PreviewTextCtrl->GetValue().Find("PROJCS["), 0) << d.PreviewTextCtrl->GetValue();

    // Editing a row of the system read in rewrites it in feet.
    typeInto(d.ParameterTextCtrl[3], "10");
    EXPECT_EQ(perspectiveParametersOf(d).at("+x_0"), "3.048");
}

} // namespace
