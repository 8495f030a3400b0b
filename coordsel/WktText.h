#pragma once
// The selector's texts of a spatial reference: one-line WKT (how systems are
// stored and handed back) and indented WKT (the preview), both as wx
// strings from GDAL's UTF-8. And reading a system text the safe way.

#include <wx/string.h>

#include <string>

class OGRSpatialReference;

namespace vantorel::coordsel {

// GDAL's one-line WKT 1 of the system; empty when it cannot be written.
// A vertical near-side perspective system, which GDAL writes only as WKT 2,
// comes in the selector's own WKT 1 (coordsel/PerspectiveSystem.h).
wxString toWkt(const OGRSpatialReference& srs);
// GDAL's indented WKT 1 of the system, not simplified, likewise; empty
// when it cannot be written.
wxString toPrettyWkt(const OGRSpatialReference& srs);

// Whether a system text starts as WKT 1 (PROJCS, GEOGCS, LOCAL_CS, ...)
// rather than WKT 2 (PROJCRS, BOUNDCRS, ...), white space aside.
bool isWkt1Text(const std::string& text);

// Reads a system text (WKT, "EPSG:n" and other codes, PROJ strings) into
// srs by its form, never reading a file or a URL
// (geokit::readSystemTextByForm): a text that begins with "+" or holds
// "+proj" or "+init", yet is neither WKT nor a well-formed PROJ string, is
// refused before GDAL or PROJ look it up. False when it does not parse or is
// refused; srs is then in whatever state GDAL left it.
bool readSystemText(OGRSpatialReference& srs, const std::string& text);

} // namespace vantorel::coordsel
