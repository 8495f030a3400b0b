// The simple "GeoRegister" dialog opened on a system text, on a (virtual)
// display: the projection, datum and units lists, the State Plane zone, the
// hemisphere and the rows it shows, over systems GDAL's tools write.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/tests/gui/SelectorWindow.h"
#include "testsupport/CatalogueOracle.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace vantorel;
using coordsel::SimpleCoordSelectorDlg;

namespace {

// What the dialog shows once it has read a text.
struct ReadDialogState {
    std::string projection;
    std::string datum;
    bool datumEnabled;
    std::string units;
    bool unitsEnabled;
    std::vector<std::string> rows; // the texts of the rows shown, or a list's selection
};

class SimpleDialogRead : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted()); }
    void TearDown() override { delete dialog; }

    SimpleCoordSelectorDlg& open(bool userMode) {
        dialog = new SimpleCoordSelectorDlg(nullptr);
        if (userMode)
            dialog->SetUserCoordinateSystemMode();
        return *dialog;
    }

    // The rows shown, top to bottom: a field's text, or the selection of
    // the list that stands in its cell.
    std::vector<std::string> shownRows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < coordsel::kSimpleRowCount; ++row) {
            if (!dialog->RowLabel[row]->IsShown())
                continue;
            const wxChoice* list = nullptr;
            for (const wxChoice* choice : {dialog->HemisphereChoice, dialog->ZoneChoice})
                if (choice->IsShown() && dialog->grid->GetItemPosition(const_cast<wxChoice*>(choice)).GetRow() == 3 + row)
                    list = choice;
            rows.push_back(list ? "list:" + list->GetStringSelection().utf8_string()
                                : dialog->RowText[row]->GetValue().utf8_string());
        }
        return rows;
    }

    ReadDialogState state() const {
        return {dialog->ProjectionChoice->GetStringSelection().utf8_string(),
                dialog->DatumChoice->GetStringSelection().utf8_string(),
                dialog->DatumChoice->IsEnabled(),
                dialog->UnitsChoice->GetStringSelection().utf8_string(),
                dialog->UnitsChoice->IsEnabled(),
                shownRows()};
    }

    SimpleCoordSelectorDlg* dialog = nullptr;
};

void expectState(const ReadDialogState& shown, const ReadDialogState& expected) {
    EXPECT_EQ(shown.projection, expected.projection);
    EXPECT_EQ(shown.datum, expected.datum);
    EXPECT_EQ(shown.datumEnabled, expected.datumEnabled);
    EXPECT_EQ(shown.units, expected.units);
    EXPECT_EQ(shown.unitsEnabled, expected.unitsEnabled);
    EXPECT_EQ(shown.rows, expected.rows);
}

std::string rowValue(double parameter) { return coordsel::formatParameterValue(parameter).utf8_string(); }

const char* const kReadWgs84Entry = "World Geodetic System of 1984 (WGS84)";

TEST_F(SimpleDialogRead, OpensOnTheChoicesOfTheText) {
    const std::string newYork = [] {
        const vantorel::testing::CatalogueAnswer zone =
            vantorel::testing::queryCatalogue("SELECT description FROM state_plane WHERE EPSG_Code = 32118;");
        EXPECT_TRUE(zone.ok() && zone.lines.size() == 1) << zone.failure;
        return zone.ok() && !zone.lines.empty() ? zone.lines[0] : std::string();
    }();
    std::string nearlyUps = vantorel::testing::gdalWkt1("EPSG:32761", true);
    nearlyUps.replace(nearlyUps.find("0.994]"), 6, "0.9940001]");
    const struct {
        bool userMode;
        std::string text;
        ReadDialogState expected;
    } cases[] = {
        {true, "PDF", {"PDF", kReadWgs84Entry, false, "Meters", false, {}}},
        {false, "EPSG:4326", {"None (Geographic)", kReadWgs84Entry, true, "Meters", false, {}}},
        {false,
         "EPSG:32718",
         {"Universal Transverse Mercator (UTM)", kReadWgs84Entry, true, "Meters", true, {"18", "list:South"}}},
        {false,
         "EPSG:32761",
         {"Universal Polar Stereographic (UPS)", kReadWgs84Entry, true, "Meters", true, {"list:South"}}},
        {false,
         nearlyUps,
         {"Polar Stereographic",
          kReadWgs84Entry,
          true,
          "Meters",
          true,
          {"0.0", "-90.0", "2000000.0", "2000000.0", rowValue(0.9940001)}}},
        {false,
         "EPSG:32118",
         {"State Plane Coordinate System of 1983", "North American Datum of 1983 (NAD83)", false, "Meters", true,
          {"list:" + newYork}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        open(c.userMode).SetFromWkt(wxString::FromUTF8(c.text));
        expectState(state(), c.expected);
        EXPECT_EQ(dialog->result(), wxString::FromUTF8(c.text));
        delete dialog;
        dialog = nullptr;
    }
}

// The units list keeps its entry for a geographic system; a text behind a
// prefix that names no grid keeps the projection entry.
TEST_F(SimpleDialogRead, WhatTheTextDoesNotSayStaysAsItWas) {
    SimpleCoordSelectorDlg& d = open(false);
    coordsel::guitest::pick(d.ProjectionChoice, "Transverse Mercator");
    d.UnitsChoice->SetSelection(coordsel::kUnitsFeet);
    d.SetFromWkt("EPSG:4326");
    EXPECT_EQ(d.UnitsChoice->GetStringSelection(), "Feet");

    const std::string utm = vantorel::testing::gdalWkt1("EPSG:32618", true);
    coordsel::guitest::pick(d.ProjectionChoice, "Transverse Mercator");
    d.SetFromWkt(wxString::FromUTF8("XY:" + utm));
    EXPECT_EQ(d.result(), wxString::FromUTF8(utm));
    expectState(state(), {"Transverse Mercator",
                          kReadWgs84Entry,
                          true,
                          "Meters",
                          true,
                          {"-75.0", "0.0", "500000.0", "0.0", "0.9996"}});
}

} // namespace
