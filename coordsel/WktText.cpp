#include "coordsel/WktText.h"

#include "geokit/CoordSysParser.h"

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

} // namespace

wxString toWkt(const OGRSpatialReference& srs) {
    char* wkt = nullptr;
    if (srs.exportToWkt(&wkt) != OGRERR_NONE) {
        CPLFree(wkt);
        return wxString();
    }
    return takeGdalText(wkt);
}

wxString toPrettyWkt(const OGRSpatialReference& srs) {
    char* wkt = nullptr;
    if (srs.exportToPrettyWkt(&wkt, FALSE) != OGRERR_NONE) {
        CPLFree(wkt);
        return wxString();
    }
    return takeGdalText(wkt);
}

bool readSystemText(OGRSpatialReference& srs, const std::string& text) {
    // A "+" text that is no PROJ string would make PROJ search its whole
    // database by name, seconds of CPU on the user-interface thread.
    return geokit::readPastProjStringGate(text, [&srs, &text] {
               return srs.SetFromUserInput(text.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
           }) == OGRERR_NONE;
}

} // namespace vantorel::coordsel
