// The selector's History and Import pages and "Save to file" on a (virtual)
// display: the history kept in the test's own registry from one dialog to
// the next, systems read from files GDAL's tools write, and the lines a
// save appends. File dialogs and boxes are answered by a script.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/SystemHistory.h"
#include "coordsel/tests/gui/SelectorWindow.h"
#include "geokit/SystemTextReader.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/Command.h"
#include "toolkit/RegistrySettings.h"

#include <cpl_error.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace historyimport {
namespace {

using vantorel::testing::gdalSrsInfo;
using vantorel::testing::withoutWhiteSpace;

// Both the Browse and the Save request are compared with this text character by character, so the
// spacing counts too, such as the blank before the first bar of the PRJ entry.
constexpr const char* kWildcard =
    "WKT files(*.wkt)|*.wkt|PRJ files (*.prj) |*.prj|All Supported Files(*.prj, *.wkt)|*.prj;*.wkt";

// GDAL's one-line WKT of a UTM zone (1N to 20N) on WGS 84 (gdalWkt1 asks
// the tool once a zone; a case asks only for the zones it uses).
std::string utmZone(int zone) {
    // The zone is added to the code's base, so zone 18 asks for EPSG:32618. The second argument
    // selects the one-line form; without it the tests get the indented text they expect in the
    // preview.
    return gdalWkt1("EPSG:" + std::to_string(32600 + zone), true);
}

// A history row shows the system's name, so this text has to equal the name GDAL writes for the
// same zone.
std::string zoneRow(int zone) {
    return "WGS 84 / UTM zone " + std::to_string(zone) + "N";
}

// The stored value of zones first..last, oldest first.
std::string zonesValue(int first, int last, bool trailingSemicolon = true) {
    // Each system is followed by a semicolon and only the one after the last zone is optional:
    // zones 1 to 3 with false give "1;2;3", each number standing for that zone's WKT.
    std::string value;
    for (int zone = first; zone <= last; ++zone)
        value += utmZone(zone) + (zone < last || trailingSemicolon ? ";" : "");
    return value;
}

// The arguments run the other way round from zonesValue: the value zonesValue(1, 15) is matched by
// zoneRowsNewestFirst(15, 1), because storage is oldest first and the list newest first.
std::vector<std::string> zoneRowsNewestFirst(int last, int first) {
    std::vector<std::string> rows;
    for (int zone = last; zone >= first; --zone)
        rows.push_back(zoneRow(zone));
    return rows;
}

std::vector<std::string> rowsOf(const wxListBox* list) {
    std::vector<std::string> rows;
    for (unsigned row = 0; row < list->GetCount(); ++row)
        rows.push_back(list->GetString(row).utf8_string());
    return rows;
}

// This is the counterpart of isRed: a system that passes the check has its preview in the
// platform's button text colour, which is asked for at run time because it depends on the theme.
bool previewInButtonText(const CoordinateSelectorDialog& d) {
    return d.PreviewTextCtrl->GetForegroundColour() == wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
}

platform::FileDialogAnswer chose(const std::string& path) {
    platform::FileDialogAnswer answer;
    answer.accepted = true;
    answer.paths = {path};
    return answer;
}

// Splits at "\n" only, so a "\r" stays in its line. A final line end opens no further line, while
// an empty line in between is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Text after the last line end still counts as a line, so a save that left out its final line
    // end would not go unnoticed in the count.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

class HistoryImport : public CoordinateSelector {
protected:
    // ASSERT_TRUE leaves only this helper when it fails; the calling test records the failure and
    // runs on.
    void storeHistory(const std::string& value) {
        ASSERT_TRUE(
            toolkit::writeRegistryString(value, coordsel::kHistoryRegistryKey, coordsel::kHistoryRegistryValue));
    }
    // A helper that returns a value cannot use ASSERT, so a missing registry value is reported
    // through EXPECT and the text read so far is returned.
    std::string storedHistory() {
        toolkit::String value;
        EXPECT_TRUE(toolkit::readRegistryString(coordsel::kHistoryRegistryKey, coordsel::kHistoryRegistryValue, value));
        return value.c_str();
    }
    // OK as wx runs it: the data transfer after the validators.
    void accept(CoordinateSelectorDialog& d) { EXPECT_TRUE(d.TransferDataFromWindow()); }

    // Browse, answering the file dialog with the path.
    void browse(CoordinateSelectorDialog& d, const std::string& path) {
        // The answer has to be queued before the press, since the click itself opens the file
        // dialog that takes it.
        answerer.queueFileAnswer(chose(path));
        press(d.FileSelectBrowseButton);
    }

    // The order of these two members matters: scoped is built from answerer, and members are
    // destroyed in reverse order, so answerer outlives it.
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped{answerer};
};

TEST_F(HistoryImport, StoredValueLoadsAtMostSixteenNewestFirst) {
    const struct {
        std::string value;
        std::vector<std::string> rows;
    } cases[] = {
        {zonesValue(1, 15), zoneRowsNewestFirst(15, 1)},
        // Only the first 16 in storage order.
        {zonesValue(1, 20), zoneRowsNewestFirst(16, 1)},
        {zonesValue(1, 3, false), zoneRowsNewestFirst(3, 1)},
    };
    for (const auto& c : cases) {
        // The value is written before open(), because each new dialog fills its list from the
        // registry. With 20 stored zones the rows are 16 down to 1: zones 17 to 20 are left out
        // although they are the newest.
        storeHistory(c.value);
        EXPECT_EQ(rowsOf(open().HistoryListBox), c.rows) << c.rows.size();
    }
}

// Loading accepts 16 entries but storing keeps 15. With zones 1 to 15 stored, zone 16 goes to the
// end and zone 1, the oldest, drops out, which leaves zones 2 to 16.
TEST_F(HistoryImport, OkStoresTheNewSystemNewestAndKeepsFifteen) {
    storeHistory(zonesValue(1, 15));
    CoordinateSelectorDialog& d = open();
    d.SetCoordinateSystem("", wxString::FromUTF8(utmZone(16)));
    accept(d);
    EXPECT_EQ(storedHistory(), zonesValue(2, 16));
    EXPECT_EQ(rowsOf(open().HistoryListBox), zoneRowsNewestFirst(16, 2));
}

// A system already in the history is moved, not added twice: from 1;2;3 the choice of zone 1 gives
// 2;3;1, which the next dialog lists as 1, 3, 2.
TEST_F(HistoryImport, SystemChosenFromTheHistoryMovesToTheFront) {
    storeHistory(zonesValue(1, 3));
    CoordinateSelectorDialog& d = open();
    select(d.HistoryListBox, zoneRow(1));
    accept(d);
    EXPECT_EQ(storedHistory(), utmZone(2) + ";" + utmZone(3) + ";" + utmZone(1) + ";");
    EXPECT_EQ(rowsOf(open().HistoryListBox), (std::vector<std::string>{zoneRow(1), zoneRow(3), zoneRow(2)}));
}

// Before its first OK there is no history: nothing to choose from, and no
// error in the preview before a system is chosen.
TEST_F(HistoryImport, FirstOkCreatesTheMissingValueThatLeftThePreviewEmpty) {
    // Nothing is stored before this dialog opens, so it meets a registry without the value.
    CoordinateSelectorDialog& d = open();
    EXPECT_EQ(d.PreviewTextCtrl->GetValue(), wxString());
    EXPECT_EQ(d.HistoryListBox->GetCount(), 0u);
    d.SetCoordinateSystem("", wxString::FromUTF8(utmZone(1)));
    accept(d);
    EXPECT_EQ(storedHistory(), utmZone(1) + ";");
}

TEST_F(HistoryImport, HistorySelectionBecomesTheCurrentSystem) {
    const std::string broken = "PROJCS[\"broken\"";
    storeHistory(broken + ";" + utmZone(1) + ";");
    CoordinateSelectorDialog& d = open();
    // The broken entry was stored first and so comes last. No name can be read from it, which
    // leaves its row empty.
    ASSERT_EQ(rowsOf(d.HistoryListBox), (std::vector<std::string>{zoneRow(1), ""}));

    select(d.HistoryListBox, zoneRow(1));
    // The current system keeps the stored one-line text, while the preview shows the same system
    // in GDAL's indented form.
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), utmZone(1));
    EXPECT_EQ(d.PreviewTextCtrl->GetValue().utf8_string(), gdalWkt1("EPSG:32601"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(previewInButtonText(d));

    // An entry that does not parse keeps its place and fails the check.
    select(d.HistoryListBox, "");
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), broken);
    EXPECT_FALSE(d.OkButton->IsEnabled());
    EXPECT_TRUE(isRed(d.PreviewTextCtrl->GetForegroundColour()));
}

// A "+" text that is no PROJ string, as a history entry (its row, its
// preview) and as the one line of a file, never reaches GDAL or PROJ: the
// refusal names it, and it fails the check. A PROJ string still reads.
TEST_F(HistoryImport, PlusTextsThatAreNoProjStringsAreRefusedUnread) {
    const std::string hostile = "+init32633";
    const std::string proj = "+proj=utm +zone=33 +datum=WGS84";
    // An unchanged counter shows that no text went to GDAL as a PROJ string since handedBefore was
    // taken. The error text must hold the refused string in quotes, and the preview must be red.
    auto refusedUnread = [&](std::uint64_t handedBefore) {
        EXPECT_EQ(geokit::projStringsHandedToGdal(), handedBefore);
        EXPECT_NE(std::string(CPLGetLastErrorMsg()).find("\"" + hostile + "\""), std::string::npos)
            << CPLGetLastErrorMsg();
        EXPECT_TRUE(isRed(dialog->PreviewTextCtrl->GetForegroundColour()));
    };

    storeHistory(hostile + ";" + proj + ";");
    // The counter only serves as a difference, so it is read again before each step; otherwise the
    // PROJ string read in one step would count against the next.
    std::uint64_t handed = geokit::projStringsHandedToGdal();
    CoordinateSelectorDialog& d = open();
    ASSERT_EQ(d.HistoryListBox->GetCount(), 2u);
    // The PROJ string was stored last and takes row 0; the refused text is in row 1 with no name.
    EXPECT_EQ(d.HistoryListBox->GetString(1), "");
    EXPECT_GT(geokit::projStringsHandedToGdal(), handed); // the PROJ string's row was read

    handed = geokit::projStringsHandedToGdal();
    select(d.HistoryListBox, "");
    EXPECT_EQ(d.PreviewTextCtrl->GetValue().utf8_string(), hostile);
    EXPECT_FALSE(d.OkButton->IsEnabled());
    refusedUnread(handed);

    handed = geokit::projStringsHandedToGdal();
    select(d.HistoryListBox, d.HistoryListBox->GetString(0));
    EXPECT_TRUE(d.PreviewTextCtrl->GetValue().StartsWith("PROJCS[")) << d.PreviewTextCtrl->GetValue();
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_GT(geokit::projStringsHandedToGdal(), handed);

    handed = geokit::projStringsHandedToGdal();
    browse(d, folder.write("one.prj", hostile + "\n"));
    // The text of a one-line file is taken over with its line end, yet the refusal checked next
    // quotes it without one.
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), hostile + "\n");
    refusedUnread(handed);

    browse(d, folder.write("one.prj", proj + "\n"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

TEST_F(HistoryImport, DisplayModeOffersSystemsWithAShiftToWgs84AndRecordsNothing) {
    const std::string ed50 = gdalWkt1("EPSG:4230", true);
    const std::string unknownDatum =
        "GEOGCS[\"Mine\",DATUM[\"No_Such_Datum\",SPHEROID[\"GRS 1980\",6378137,298.257222101]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const std::string local = "LOCAL_CS[\"Site\",LOCAL_DATUM[\"Site datum\",0],UNIT[\"metre\",1]]";
    const std::string value = ed50 + ";" + unknownDatum + ";" + local + ";" + utmZone(1) + ";";
    storeHistory(value);
    CoordinateSelectorDialog& d = open();
    d.ShowCustomPage();
    // Two of the four entries are offered: neither the unknown datum nor the local system gives a
    // shift to WGS 84. Newest first the history is zone 1, local, unknown datum, ED50, so ED50 is
    // row 1 here but entry 3 there.
    EXPECT_EQ(rowsOf(d.HistoryListBox), (std::vector<std::string>{zoneRow(1), "ED50"}));

    // The row's position names the offered entry, not the history's.
    select(d.HistoryListBox, "ED50");
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), ed50);
    EXPECT_TRUE(d.OkButton->IsEnabled());
    accept(d);
    // OK in display mode leaves the stored value as it was, including the entries that were not
    // offered, and does not move ED50 to the newest place.
    EXPECT_EQ(storedHistory(), value);

    // Shown again, the page lists the same rows once.
    d.ShowCustomPage();
    EXPECT_EQ(rowsOf(d.HistoryListBox), (std::vector<std::string>{zoneRow(1), "ED50"}));
}

// The ".prj" that GDAL's shapefile writer makes, and that text with a line
// end as another system writes it.
std::string shapefileProjection(const vantorel::testing::TempFolder& folder) {
    const std::string points = folder.write(
        "points.geojson", "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
                          "{\"id\":1},\"geometry\":{\"type\":\"Point\",\"coordinates\":[500000,0]}}]}");
    const std::string shapefile = folder.pathOf("points.shp");
    // The target comes before the source on ogr2ogr's command line. The option -a_srs assigns the
    // system without converting, so the point's coordinates are taken as they stand, and 2>&1
    // brings error messages into the output shown on failure.
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
        "ogr2ogr -f \"ESRI Shapefile\" -a_srs EPSG:32618 " + vantorel::testing::shellQuoted(shapefile) + " " +
        vantorel::testing::shellQuoted(points) + " 2>&1");
    EXPECT_TRUE(run.ok()) << run.output;
    return vantorel::testing::readFile(folder.pathOf("points.prj"));
}

TEST_F(HistoryImport, FileOfOneSystemBecomesTheCurrentSystemUnchanged) {
    const std::string projection = shapefileProjection(folder);
    // This makes sure the sample is Esri's form of the WKT, with its own spelling of the name; the
    // test is about keeping such a text unchanged rather than rewriting it.
    ASSERT_NE(projection.find("PROJCS[\"WGS_1984_UTM_Zone_18N\""), std::string::npos) << projection;
    for (const std::string& text : {projection, projection + "\r\n"}) {
        const std::string path = folder.write("one.prj", text);
        CoordinateSelectorDialog& d = open();
        browse(d, path);
        EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), text);
        EXPECT_EQ(d.FileSelectTextCtrl->GetValue().utf8_string(), path);
        // A single system goes straight to the current system, so there is nothing to choose from
        // in the list.
        EXPECT_EQ(d.FileSelectResultsListBox->GetCount(), 0u);
        EXPECT_TRUE(d.OkButton->IsEnabled());
        EXPECT_TRUE(previewInButtonText(d));
    }
    ASSERT_FALSE(answerer.fileDialogs().empty());
    // Two dialogs were opened in the loop, and the parent is compared with the one open now, so
    // the last request is the one to look at.
    const platform::FileDialogRequest& asked = answerer.fileDialogs().back();
    EXPECT_EQ(asked.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(asked.title, "Select file");
    EXPECT_EQ(asked.folder, "");
    EXPECT_EQ(asked.fileName, "");
    EXPECT_EQ(asked.filter, kWildcard);
    EXPECT_EQ(asked.parent, static_cast<void*>(dialog));
}

TEST_F(HistoryImport, FileOfSeveralSystemsListsThemAndAChosenOneIsOgcWkt) {
    std::string esri[2];
    const char* codes[2] = {"EPSG:32618", "EPSG:4230"};
    for (int n = 0; n < 2; ++n) {
        const vantorel::testing::CommandResult run = gdalSrsInfo("wkt_esri", codes[n], true);
        ASSERT_TRUE(run.ok()) << run.output;
        esri[n] = run.output;
    }
    // The byte order mark and the "#" line give no rows, and the "\r" is taken off the second
    // system. The empty line at the end does give a row, so three are expected.
    const std::string path =
        folder.write("two.wkt", "\xEF\xBB\xBF# two systems\n" + esri[0] + "\n" + esri[1] + "\r\n\n");
    CoordinateSelectorDialog& d = open();
    // A system is set beforehand to show that reading several systems fills the list and leaves
    // the current one alone until a row is chosen.
    d.SetCoordinateSystem("", wxString::FromUTF8(utmZone(1)));
    browse(d, path);
    EXPECT_EQ(rowsOf(d.FileSelectResultsListBox), (std::vector<std::string>{esri[0], esri[1], ""}));
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), utmZone(1));

    for (int n = 0; n < 2; ++n) {
        select(d.FileSelectResultsListBox, wxString::FromUTF8(esri[n]));
        // The row keeps the Esri text of the file, but choosing it yields the OGC form. The
        // expected value comes from GDAL reading the same Esri text, not from the EPSG code, which
        // could carry more detail.
        EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), gdalWkt1(esri[n], true)) << codes[n];
        EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()), withoutWhiteSpace(gdalWkt1(esri[n])));
        EXPECT_TRUE(d.OkButton->IsEnabled());
        EXPECT_TRUE(previewInButtonText(d));
    }
    // The empty row is no system.
    select(d.FileSelectResultsListBox, "");
    EXPECT_FALSE(d.OkButton->IsEnabled());
    EXPECT_TRUE(isRed(d.PreviewTextCtrl->GetForegroundColour()));
}

TEST_F(HistoryImport, FilesThatAreNoSystemFilesListNothing) {
    // The bytes 0 to 255 repeated four times, so the file holds zero bytes and sequences that are
    // not valid UTF-8.
    std::string binary;
    for (int n = 0; n < 1024; ++n)
        binary += static_cast<char>(n % 256);
    const std::string large = folder.write("large.wkt", utmZone(1) + "\n");
    // Truncating to a greater length extends the file with zero bytes, here to 52,428,800 bytes.
    // Its first line is still a readable system, so an empty list shows that the file was turned
    // down as a whole.
    ASSERT_EQ(truncate(large.c_str(), 50L * 1024 * 1024), 0);
    for (const std::string& path : {folder.write("binary.wkt", binary), large}) {
        CoordinateSelectorDialog& d = open();
        d.SetCoordinateSystem("", wxString::FromUTF8(utmZone(1)));
        browse(d, path);
        EXPECT_EQ(d.FileSelectResultsListBox->GetCount(), 0u) << path;
        EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), utmZone(1)) << path;
    }
}

TEST_F(HistoryImport, SavingAppendsEachSystemAsOneLine) {
    const std::string path = folder.pathOf("systems.wkt");
    CoordinateSelectorDialog& d = open();
    // An indented system, as a caller may hand it in.
    d.SetCoordinateSystem("", wxString::FromUTF8(gdalWkt1("EPSG:4326")));
    answerer.queueFileAnswer(chose(path));
    press(d.CoordSysSaveButton);
    // A shift typed in leaves the system indented as well.
    d.XTranslationTextCtrl->SetValue("12.5");
    // Without a line break in the current system the second save would not show that an indented
    // text is joined into one line.
    ASSERT_NE(d.GetCoordinateSystem().Find("\n"), wxNOT_FOUND) << d.GetCoordinateSystem();
    answerer.queueFileAnswer(chose(path));
    press(d.CoordSysSaveButton);

    const std::vector<std::string> lines = linesOf(vantorel::testing::readFile(path));
    // Both saves went to the same path, so two lines mean that the second was appended and neither
    // was spread over several.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], gdalWkt1("EPSG:4326", true));
    // The saved line and the indented current system differ in white space only, so it is removed
    // from both before comparing.
    EXPECT_EQ(withoutWhiteSpace(lines[1]), withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()));
    for (const std::string& line : lines) {
        // Each line is handed to GDAL's tool alone, which shows that it is a complete system
        // without its neighbour.
        const vantorel::testing::CommandResult run = gdalSrsInfo("wkt1", line);
        EXPECT_TRUE(run.ok()) << line << ": " << run.output;
    }
    EXPECT_NE(lines[1].find("TOWGS84[12.5,"), std::string::npos) << lines[1];
    EXPECT_TRUE(answerer.boxes().empty());

    ASSERT_EQ(answerer.fileDialogs().size(), 2u);
    const platform::FileDialogRequest& asked = answerer.fileDialogs().front();
    EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
    // Saving appends and so keeps what the file holds; a question about overwriting would be
    // misleading.
    EXPECT_FALSE(asked.confirmOverwrite);
    EXPECT_EQ(asked.title, "Save file");
    EXPECT_EQ(asked.folder, wxGetHomeDir().utf8_string());
    EXPECT_EQ(asked.fileName, "save.wkt");
    EXPECT_EQ(asked.filter, kWildcard);
    EXPECT_EQ(asked.parent, static_cast<void*>(dialog));
}

TEST_F(HistoryImport, FailedSaveShowsTheErrorAndChangesNothing) {
    const std::string file = folder.write("plain", "kept\n");
    // The path treats a regular file as a folder, so opening it fails whatever the user's
    // permissions are, even for root.
    const std::string path = file + "/save.wkt";
    CoordinateSelectorDialog& d = open();
    d.SetCoordinateSystem("", wxString::FromUTF8(utmZone(1)));
    answerer.queueFileAnswer(chose(path));
    press(d.CoordSysSaveButton);

    ASSERT_EQ(answerer.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answerer.boxes().front();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.parent, static_cast<void*>(dialog));
    // The file standing in the way keeps its content, and the current system is still the one set
    // before the save.
    EXPECT_EQ(vantorel::testing::readFile(file), "kept\n");
    EXPECT_EQ(d.GetCoordinateSystem().utf8_string(), utmZone(1));
}

} // namespace
} // namespace historyimport
