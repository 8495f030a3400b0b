// The stored history: which entries a registry value gives back (order,
// limits, white space) and the value an accepted system leaves, and the
// rows and display-mode offers of entries GDAL's tools wrote.

#include "coordsel/SystemHistory.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

using vantorel::testing::gdalWkt1;

std::vector<std::string> entriesOf(const wxArrayString& history) {
    std::vector<std::string> entries;
    for (const wxString& entry : history)
        entries.push_back(entry.utf8_string());
    return entries;
}

wxArrayString arrayOf(const std::vector<std::string>& entries) {
    wxArrayString array;
    for (const std::string& entry : entries)
        array.Add(wxString::FromUTF8(entry));
    return array;
}

// "E1;E2;...;En;", oldest (E1) first.
std::string numberedValue(int count) {
    std::string value;
    for (int n = 1; n <= count; ++n)
        value += "E" + std::to_string(n) + ";";
    return value;
}

// En, ..., E1 for n = last down to first.
std::vector<std::string> numberedNewestFirst(int last, int first = 1) {
    std::vector<std::string> entries;
    for (int n = last; n >= first; --n)
        entries.push_back("E" + std::to_string(n));
    return entries;
}

TEST(SystemHistory, StoredValuesGiveTheirEntriesNewestFirst) {
    const struct {
        std::string value;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"A", {}},
        {";", {}},
        {"A;B;C;", {"C", "B", "A"}},
        // The last entry needs no ";".
        {"A;B;C", {"C", "B", "A"}},
        {"AB", {"AB"}},
        {" A \n;\r\n\tB\r\n;", {"B", "A"}},
        // An empty entry keeps its place.
        {"A;;B;", {"B", "", "A"}},
        {numberedValue(15), numberedNewestFirst(15)},
        // Only the first 16 in storage order are read.
        {numberedValue(20), numberedNewestFirst(16)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entriesOf(parseHistoryValue(wxString::FromUTF8(c.value))), c.entries) << c.value;
}

TEST(SystemHistory, AcceptedSystemIsStoredOnceAsTheNewestOfAtMostFifteen) {
    const struct {
        std::vector<std::string> history; // newest first, the accepted one at 0
        std::string value;
    } cases[] = {
        {{"N"}, "N;"},
        {{"N", "B", "A"}, "A;B;N;"},
        // The oldest of 16 is dropped.
        {[] {
             std::vector<std::string> history = numberedNewestFirst(15);
             history.insert(history.begin(), "N");
             return history;
         }(),
         numberedValue(15).substr(std::string("E1;").size()) + "N;"},
        // An older copy of the accepted system leaves the value.
        {{"B", "C", "B", "A"}, "A;C;B;"},
        // Compared without the white space around it: a system read from a
        // file keeps its line end.
        {{"B\r\n", "C", " B ", "A"}, "A;C;B;"},
        // Case matters.
        {{"b", "B"}, "B;b;"},
        {{"N;", "A;"}, "A;N;"},
    };
    for (const auto& c : cases) {
        wxArrayString history = arrayOf(c.history);
        EXPECT_EQ(composeHistoryValue(history, history[0]).utf8_string(), c.value) << c.history.size();
    }
}

TEST(SystemHistory, ComposedValueReadsBackAsTheTrimmedHistory) {
    wxArrayString history = arrayOf({"  N\n", "C", "\tB", "A  "});
    const wxString value = composeHistoryValue(history, history[0]);
    EXPECT_EQ(entriesOf(history), (std::vector<std::string>{"N", "C", "B", "A"}));
    EXPECT_EQ(entriesOf(parseHistoryValue(value)), entriesOf(history));
}

TEST(SystemHistory, RowIsTheProjectedOrGeographicSystemsName) {
    const struct {
        std::string entry;
        std::string row;
    } cases[] = {
        {gdalWkt1("EPSG:32633", true), "WGS 84 / UTM zone 33N"},
        {gdalWkt1("EPSG:4230"), "ED50"},
        {"USNG:" + gdalWkt1("EPSG:4326", true), "WGS 84"},
        {"PDF", ""},
        {"PROJCS[\"broken\"", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(historyRowText(wxString::FromUTF8(c.entry)).utf8_string(), c.row) << c.entry;
}

// GDAL's WKT of a system on a catalogue datum without a shift to WGS 84.
std::string wktOnDatumWithoutShift() {
    const testing::CatalogueAnswer answer = testing::geographicSystemWithoutWgs84Shift();
    EXPECT_TRUE(answer.ok()) << answer.failure;
    EXPECT_EQ(answer.lines.size(), 1u);
    return answer.lines.size() == 1 ? gdalWkt1("EPSG:" + answer.lines[0], true) : std::string("unknown");
}

TEST(SystemHistory, DisplayModeOffersSystemsOnWgs84OrWithACatalogueShift) {
    const struct {
        std::string entry;
        bool offered;
    } cases[] = {
        {gdalWkt1("EPSG:4326", true), true},
        {gdalWkt1("EPSG:32618"), true},
        {"USNG:" + gdalWkt1("EPSG:4326", true), true},
        // ED50 has operations to WGS 84 in the catalogue.
        {gdalWkt1("EPSG:23031", true), true},
        {gdalWkt1("EPSG:4230", true), true},
        {wktOnDatumWithoutShift(), false},
        {"GEOGCS[\"Mine\",DATUM[\"No_Such_Datum\",SPHEROID[\"GRS 1980\",6378137,298.257222101]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
         false},
        {"LOCAL_CS[\"Site\",LOCAL_DATUM[\"Site datum\",0],UNIT[\"metre\",1],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]",
         false},
        {"PDF", false},
        {"GEOGCS[", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offeredInDisplayMode(wxString::FromUTF8(c.entry)), c.offered) << c.entry;
}

} // namespace
} // namespace vantorel::coordsel
