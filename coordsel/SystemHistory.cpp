/*
 * Turns the stored history string into a list and back, and judges single entries for display. The
 * string separates entries with semicolons and runs oldest first, while the list runs newest
 * first, so both directions reverse the order. The functions share no state; each judgement parses
 * its entry afresh, and an entry GDAL cannot read gives an empty row text and is not offered.
 */
#include "coordsel/SystemHistory.h"

#include "coordsel/PerspectiveSystem.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"

#include <ogr_spatialref.h>

#include <algorithm>

namespace vantorel::coordsel {

namespace {

wxString trimmed(wxString text) {
    return text.Trim(true).Trim(false);
}

// An entry read as a system; a grid prefix ("USNG:") before the WKT is not
// part of it.
bool readEntry(OGRSpatialReference& srs, const wxString& entry) {
    const geokit::QuietGdal quiet;
    return readSystemText(srs, systemTextOf(entry.utf8_string()));
}

wxString fromGdal(const char* text) {
    return text ? wxString::FromUTF8(text) : wxString();
}

bool isWgs84DatumName(const wxString& upperName) {
    return upperName == "WORLD_GEODETIC_SYSTEM_1984" || upperName == "WGS_1984" || upperName == "WGS_84";
}

// Takes the name by value because the lookup wants blanks: "North_American_Datum_1927" is looked
// up as "North American Datum 1927".
bool catalogueShiftsToWgs84(wxString datumName) {
    datumName.Replace("_", " ");
    return catalogueShiftOf(datumName.utf8_string()) == CatalogueShift::Available;
}

} // namespace

wxArrayString parseHistoryValue(const wxString& value) {
    wxArrayString history;
    if (value.length() < 2)
        return history;
    size_t start = 0;
    while (history.size() < kHistoryReadLimit) {
        const size_t semicolon = value.find(';', start);
        const size_t length = semicolon == wxString::npos ? wxString::npos : semicolon - start;
        // Inserting at the front reverses the order: "A;B;" becomes B, A.
        history.Insert(trimmed(value.substr(start, length)), 0);
        // A closing semicolon ends the list instead of adding an empty entry.
        if (semicolon == wxString::npos || semicolon + 1 == value.length())
            break;
        start = semicolon + 1;
    }
    return history;
}

// `accepted` is only compared, never added, so the caller must already hold it at position 0. With
// B accepted, the list B, A, B gives "A;B;". Entries within the write limit are trimmed in the
// caller's array too.
wxString composeHistoryValue(wxArrayString& history, const wxString& accepted) {
    // The accepted system's older copies are compared without the white
    // space around it: a system read from a file keeps its line end.
    const wxString acceptedEntry = trimmed(accepted);
    wxString value;
    if (history.empty())
        return value;
    const size_t oldest = std::min(history.size() - 1, kHistoryWriteLimit - 1);
    // The test precedes the decrement, so the unsigned index reaches 0 without wrapping inside the
    // body.
    for (size_t position = oldest + 1; position-- > 0;) {
        history[position] = trimmed(history[position]);
        const wxString& entry = history[position];
        if (position > 0 && entry == acceptedEntry)
            continue;
        value += entry;
        if (!entry.EndsWith(";"))
            value += ';';
    }
    return value;
}

wxString historyRowText(const wxString& entry) {
    OGRSpatialReference srs;
    if (!readEntry(srs, entry))
        return wxString();
    // GDAL holds a perspective system's nodes as WKT 2, without a PROJCS.
    PerspectiveSystem perspective;
    if (perspective.read(srs))
        return wxString::FromUTF8(perspective.name());
    return fromGdal(srs.GetAttrValue(srs.IsProjected() ? "PROJCS" : "GEOGCS"));
}

bool offeredInDisplayMode(const wxString& entry) {
    OGRSpatialReference srs;
    if (!readEntry(srs, entry) || srs.IsLocal())
        return false;
    OGRSpatialReference part;
    const char* datum = datumNodesOf(srs, part).GetAttrValue("DATUM");
    if (!datum)
        return false;
    const wxString datumName = wxString::FromUTF8(datum);
    return isWgs84DatumName(datumName.Upper()) || catalogueShiftsToWgs84(datumName);
}

} // namespace vantorel::coordsel
