#pragma once
// Reading a coordinate-system text into a GDAL spatial reference through the
// one reader its form calls for (SystemTextForm), never through a reader
// that would make PROJ search its database by name: WKT through GDAL's WKT
// reader, a well-formed PROJ string through its PROJ-string reader, codes
// and the like through its user-input reader without files or URLs. Every
// refusal is remembered, so that a text read again costs nothing.

#include "geokit/SystemTextReadings.h"

#include <ogr_core.h>

#include <string>

class OGRSpatialReference;

namespace vantorel::geokit {

// Reads a system text, white space around it aside, into srs by its form:
// - WKT (also after "ESRI::", whose names are then turned into OGC's) with
//   GDAL's WKT reader;
// - a text that begins with "+" or holds "+proj" or "+init" anywhere only
//   when it is a well-formed PROJ string, with GDAL's PROJ-string reader;
//   any other such text is refused with OGRERR_CORRUPT_DATA and a GDAL
//   error showing the text, before GDAL or PROJ sees it;
// - any other text with GDAL's user-input reader, which then reads no
//   file or URL.
// Each refusal, of any form and by this function or by GDAL, is
// remembered (bounded) with its GDAL error and code, and a text refused
// before is refused again the same way without a reading. Returns GDAL's
// result; srs is then as GDAL left it. Thread-safe.
OGRErr readSystemTextByForm(OGRSpatialReference& srs, const std::string& text);

} // namespace vantorel::geokit
