/*
 * Decides whether a selector text is acceptable by ever more specific tests. checkWgs84Shift lets
 * the pseudo-system texts pass, cuts off the grid prefix, parses the rest and looks for a
 * geographic part; in display mode it then accepts an embedded TOWGS84 or the name "WGS 84" before
 * it asks the catalogue. The catalogue is asked with the GEOGCS name, not the DATUM name. The one
 * piece of state is the caller's warningShown flag.
 */
#include "coordsel/Wgs84ShiftCheck.h"

#include "coordsel/PerspectiveSystem.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CtEngine.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"

#include <ogr_spatialref.h>
#include <wx/intl.h>

namespace vantorel::coordsel {

namespace {

// Whether the catalogue has a shift to WGS 84 for the geographic system
// named like a catalogue datum (or one of its aliases). Unknown names
// answer false without a warning: the user can do nothing about them here.
bool catalogueHasShift(const char* datumName, bool& warningShown, const std::function<void()>& warnUser) {
    const CatalogueShift shift = catalogueShiftOf(datumName ? datumName : "");
    if (shift != CatalogueShift::None)
        return shift == CatalogueShift::Available;
    if (!warningShown) {
        if (warnUser)
            warnUser();
        // Set even when no sink was passed, so a missing warnUser also uses up the one warning.
        warningShown = true;
    }
    return false;
}

} // namespace

CatalogueShift catalogueShiftOf(const std::string& datumName) {
    const int code = geokit::CtEngine::crsCodesForDatum(toolkit::String(datumName));
    if (code == geokit::CtEngine::kUnknownDatum)
        return CatalogueShift::UnknownDatum;
    return geokit::CtEngine::wgs84TransformationNames(code).count() > 0 ? CatalogueShift::Available
                                                                        : CatalogueShift::None;
}

std::string gridPrefixOf(const std::string& selectorText) {
    // The first colon counts: "BNG:EPSG:4277" gives "BNG:" and leaves "EPSG:4277" as the system,
    // while in GEOGCS["Survey: 2020" the bracket before the colon rules a prefix out.
    const std::string::size_type colon = selectorText.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::string head = selectorText.substr(0, colon + 1);
    return head.find('[') == std::string::npos ? head : std::string();
}

std::string systemTextOf(const std::string& selectorText) {
    return selectorText.substr(gridPrefixOf(selectorText).size());
}

bool checkWgs84Shift(const std::string& selectorText, bool displayMode, bool& warningShown,
                     const std::function<void()>& warnUser) {
    if (selectorText == kPdfSystemText || selectorText == kModelSystemText || selectorText == kStoredModelSystemText)
        return true;
    OGRSpatialReference read;
    OGRSpatialReference part;
    {
        const geokit::QuietGdal quiet;
        if (!readSystemText(read, systemTextOf(selectorText)))
            return false;
    }
    // GDAL holds a perspective system's GEOGCS only in its geographic part.
    const OGRSpatialReference& srs = datumNodesOf(read, part);
    if (srs.IsLocal())
        return true;
    if (!srs.GetAttrNode("GEOGCS"))
        return false;
    // Comes after the GEOGCS test, because normal mode needs a geographic part too.
    if (!displayMode)
        return true;
    // A shift written in the system itself settles the matter, even for a name the catalogue does
    // not know.
    if (srs.GetAttrNode("TOWGS84"))
        return true;
    const char* geogcsName = srs.GetAttrValue("GEOGCS");
    // Case is ignored but the blank is not: "wgs 84" passes here, "WGS_84" goes on to the
    // catalogue.
    if (geogcsName && toolkit::String(geogcsName).toUpper() == "WGS 84")
        return true;
    return catalogueHasShift(geogcsName, warningShown, warnUser);
}

void showMissingShiftBox() {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Error").utf8_string();
    request.text = wxGetTranslation("The specified coordinate system does not have a defined shift to WGS84.  "
                                    "You must define one to proceed.")
                       .utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Warning;
    request.parent = nullptr;
    libacro::runModalMessageBox(request);
}

} // namespace vantorel::coordsel
