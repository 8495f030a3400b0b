// The simple "GeoRegister" dialog opened on a system text, on a (virtual)
// display: the projection, datum and units lists, the State Plane zone, the
// hemisphere and the rows it shows, over systems GDAL's tools write.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/SimpleSystemBuild.h"
#include "coordsel/SimpleSystemRead.h"
#include "coordsel/tests/gui/SelectorWindow.h"
#include "geokit/CoordText.h"
#include "testsupport/CatalogueOracle.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/textctrl.h>

#include <cmath>
#include <memory>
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
                if (choice->IsShown() &&
                    dialog->grid->GetItemPosition(const_cast<wxChoice*>(choice)).GetRow() == 3 + row)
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

std::string rowValue(double parameter) {
    return coordsel::formatParameterValue(parameter).utf8_string();
}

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
         {"State Plane Coordinate System of 1983",
          "North American Datum of 1983 (NAD83)",
          false,
          "Meters",
          true,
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
    expectState(
        state(),
        {"Transverse Mercator", kReadWgs84Entry, true, "Meters", true, {"-75.0", "0.0", "500000.0", "0.0", "0.9996"}});

    // OK builds the entry's system from what was read, without the prefix.
    wxCommandEvent click(wxEVT_BUTTON, d.OkButton->GetId());
    click.SetEventObject(d.OkButton);
    d.OkButton->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(d.result().StartsWith("PROJCS[")) << d.result();
    const vantorel::testing::CommandResult built = vantorel::testing::gdalSrsInfo("proj4", d.result().utf8_string());
    ASSERT_TRUE(built.ok()) << built.output;
    EXPECT_EQ(built.output, vantorel::testing::gdalSrsInfo("proj4", "EPSG:32618").output);
}

// Values of their own for a panel's text rows, so that a value read into
// another row shows; the zone of the UTM panel. The other panels' lists
// keep what the panel selected.
coordsel::SimpleRowTexts typedRows(coordsel::SimplePanel panel) {
    switch (panel) {
    case coordsel::SimplePanel::Meridian:
        return {"-75.5", "500000", "-1000", "", "", ""};
    case coordsel::SimplePanel::Origin:
        return {"-75.5", "35.25", "500000", "-1000", "", ""};
    case coordsel::SimplePanel::ScaleFactor:
        return {"-75.5", "35.25", "500000", "-1000", "0.9996", ""};
    case coordsel::SimplePanel::TwoParallel:
        return {"-75.5", "35.25", "500000", "-1000", "33", "45"};
    case coordsel::SimplePanel::Utm:
        return {"18", "", "", "", "", ""};
    default:
        return {};
    }
}

// A row's value whichever way it is written: a number, or a latitude
// ("33 0 0.0N") or longitude ("0 0 0.0E") in degrees, minutes and seconds.
double rowNumber(const wxString& text) {
    const std::string row = text.utf8_string();
    double value = 0;
    double other = 0;
    if (geokit::parseNumber(row.c_str(), value) || geokit::parseAngle("0.0", row.c_str(), other, value, false))
        return value;
    EXPECT_TRUE(geokit::parseAngle(row.c_str(), "0.0", value, other, false)) << row;
    return value;
}

struct RoundTrip {
    coordsel::SimpleKind kind;
    bool userMode;
    const char* datum = nullptr; // the datum entry chosen; null keeps the panel's
    const char* units = nullptr; // the units entry chosen; null keeps the panel's
    bool typeRows = true;        // false keeps the panel's defaults
};

// GDAL reads the system and writes it as WKT 1 again, as gdalsrsinfo does
// (SimpleSystemBuild's tests run the tool itself on every kind; in the
// process here, as each tool run costs a third of a second and each trip
// here already makes two windows).
bool gdalReadsAndWrites(const std::string& system) {
    OGRSpatialReference srs;
    if (srs.importFromWkt(system.c_str()) != OGRERR_NONE)
        return false;
    char* written = nullptr;
    const bool ok = srs.exportToWkt(&written) == OGRERR_NONE && written && *written;
    CPLFree(written);
    return ok;
}

// Builds a system from a dialog set as the trip says and reads it into a
// fresh one: the same choices come back, and they build the same system
// again.
void roundTrip(const RoundTrip& trip) {
    using K = coordsel::SimpleKind;
    const coordsel::SimpleKindEntry& entry = coordsel::simpleKindEntry(trip.kind);
    SCOPED_TRACE(std::string(entry.name) + (trip.userMode ? " (user mode)" : "") + " " +
                 (trip.datum ? trip.datum : "") + " " + (trip.units ? trip.units : ""));
    std::unique_ptr<SimpleCoordSelectorDlg> chosen(new SimpleCoordSelectorDlg(nullptr));
    if (trip.userMode)
        chosen->SetUserCoordinateSystemMode();
    coordsel::guitest::pick(chosen->ProjectionChoice, wxGetTranslation(entry.name));
    if (trip.datum)
        chosen->DatumChoice->SetStringSelection(trip.datum);
    if (trip.units)
        chosen->UnitsChoice->SetStringSelection(trip.units);
    const coordsel::SimpleRowTexts typed = typedRows(entry.panel);
    for (int row = 0; trip.typeRows && row < coordsel::kSimpleRowCount; ++row)
        if (!typed[row].empty())
            chosen->RowText[row]->ChangeValue(typed[row]);
    chosen->HemisphereChoice->SetStringSelection("South");
    ASSERT_TRUE(chosen->Validate().empty()) << chosen->Validate();
    const coordsel::SimpleChoices choices = chosen->choices();
    const bool chosenDatumEnabled = chosen->DatumChoice->IsEnabled();
    chosen.reset();

    const coordsel::SimpleBuildResult built = coordsel::buildSimpleSystem(choices);
    ASSERT_TRUE(built.ok()) << built.error;
    const std::string system = coordsel::splitSimpleGridPrefix(built.text).system.utf8_string();
    if (trip.kind != K::Pdf) {
        EXPECT_TRUE(gdalReadsAndWrites(system)) << built.text;
    }

    std::unique_ptr<SimpleCoordSelectorDlg> fresh(new SimpleCoordSelectorDlg(nullptr));
    if (trip.userMode)
        fresh->SetUserCoordinateSystemMode();
    fresh->SetFromWkt(built.text);
    const coordsel::SimpleChoices read = fresh->choices();
    EXPECT_EQ(read.kind, choices.kind) << built.text;
    EXPECT_EQ(read.unitsPosition, choices.unitsPosition) << built.text;
    if (entry.panel == coordsel::SimplePanel::Ups || entry.panel == coordsel::SimplePanel::Utm) {
        EXPECT_EQ(read.north, choices.north);
    }
    if (entry.panel == coordsel::SimplePanel::StatePlane) {
        EXPECT_EQ(read.zoneDescription, choices.zoneDescription);
    }
    for (int row = 0; row < coordsel::kSimpleRowCount; ++row) {
        ASSERT_EQ(read.rows[row].empty(), choices.rows[row].empty()) << "row " << row + 3 << ": " << read.rows[row];
        if (!choices.rows[row].empty()) {
            EXPECT_NEAR(rowNumber(read.rows[row]), rowNumber(choices.rows[row]), 1e-9) << "row " << row + 3;
        }
    }
    // A kind that fixes the datum shows its own; another datum read back
    // may be the catalogue's entry of the same shift rather than the
    // fixed entry chosen: it builds the same.
    EXPECT_EQ(fresh->DatumChoice->IsEnabled(), chosenDatumEnabled);
    if (entry.datum == coordsel::SimpleDatumState::Fixed) {
        EXPECT_EQ(read.datumPosition, entry.fixedDatum);
    }
    EXPECT_EQ(coordsel::buildSimpleSystem(read).text, built.text);
}

// Every entry of one of the lists, on its panel's own datum and units.
void everyEntryOfTheList(bool userMode) {
    for (std::size_t i = 0; i < coordsel::kSimpleKindCount; ++i) {
        if (userMode ? coordsel::kSimpleKinds[i].inUserList : coordsel::kSimpleKinds[i].inMapList) {
            ASSERT_NO_FATAL_FAILURE(roundTrip({coordsel::kSimpleKinds[i].kind, userMode}));
        }
    }
}

// Every entry of the map list, built from a dialog and read into a fresh
// one, comes back as the same choices, and those build the same system
// again (the user list below: each list is a long run of windows).
TEST_F(SimpleDialogRead, EveryMapListEntryReadsBackWhatItBuilt) {
    everyEntryOfTheList(false);
}

// A few datums and units, and panels left on their defaults, alike.
TEST_F(SimpleDialogRead, ChosenDatumsAndUnitsReadBackAsChosen) {
    using K = coordsel::SimpleKind;
    const RoundTrip trips[] = {
        {K::Utm, false, "North American Datum of 1983 (NAD83)"},
        {K::Utm, false, nullptr, "Feet"},
        {K::Ups, true, nullptr, "Survey Feet"},
        {K::Geographic, false, "European 1950"},
        {K::Mgrs, true, "Tokyo (Japan and Korea)"},
        {K::TransverseMercator, false, "Arc of the 30th Meridian 1950 (Sub Saharan Africa)", "Survey Feet"},
        {K::LambertConformalConic, false, "Pulkovo 1942 (Russia)", "Feet", false},
        {K::StatePlane1983, false, nullptr, "Feet"},
        {K::LocalCartesian, false, nullptr, "Survey Feet"},
        {K::Bonne, false, nullptr, nullptr, false},
    };
    for (const RoundTrip& trip : trips)
        ASSERT_NO_FATAL_FAILURE(roundTrip(trip));
}

// Every entry of the user list alike.
TEST_F(SimpleDialogRead, EveryUserListEntryReadsBackWhatItBuilt) {
    everyEntryOfTheList(true);
}

} // namespace
