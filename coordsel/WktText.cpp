#include "coordsel/WktText.h"

#include "coordsel/PerspectiveSystem.h"
#include "geokit/SystemTextReader.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

namespace vantorel::coordsel {

namespace {

// GDAL hands its WKT out in a buffer of its own allocator.
wxString takeGdalText(char* text) {
    wxString out = text ? wxString::FromUTF8(text) : wxString();
    CPLFree(text);
    return out;
}

// GDAL's WKT of the system, or where GDAL can write that only as WKT 2,
// the selector's own WKT 1 of a perspective system.
wxString selectorWkt(const OGRSpatialReference& srs, bool pretty) {
    char* wkt = nullptr;
    const OGRErr exported = pretty ? srs.exportToPrettyWkt(&wkt, FALSE) : srs.exportToWkt(&wkt);
    if (exported != OGRERR_NONE) {
        CPLFree(wkt);
        return wxString();
    }
    if (wkt && !isWkt1Text(wkt)) {
        PerspectiveSystem perspective;
        if (perspective.read(srs)) {
            CPLFree(wkt);
            return wxString::FromUTF8(perspective.wkt(pretty));
        }
    }
    return takeGdalText(wkt);
}

} // namespace

wxString toWkt(const OGRSpatialReference& srs) {
    return selectorWkt(srs, false);
}

wxString toPrettyWkt(const OGRSpatialReference& srs) {
    return selectorWkt(srs, true);
}

bool isWkt1Text(const std::string& text) {
    // WKT 1 keywords of systems end in "CS" (PROJCS, GEOGCS, LOCAL_CS,
    // COMPD_CS); WKT 2 ones in "CRS".
    const std::string::size_type start = text.find_first_not_of(" \t\r\n");
    const std::string::size_type bracket = text.find('[', start == std::string::npos ? 0 : start);
    if (start == std::string::npos || bracket == std::string::npos || bracket < start + 2)
        return false;
    const std::string keyword = text.substr(start, bracket - start);
    return keyword.compare(keyword.size() - 2, 2, "CS") == 0 &&
           (keyword.size() < 3 || keyword.compare(keyword.size() - 3, 3, "CRS") != 0);
}

bool readSystemText(OGRSpatialReference& srs, const std::string& text) {
    // By its form: a text GDAL would hand to PROJ as a PROJ string that is
    // none would make PROJ search its whole database by name, seconds of
    // CPU on the user-interface thread.
    return geokit::readSystemTextByForm(srs, text) == OGRERR_NONE;
}

} // namespace vantorel::coordsel
