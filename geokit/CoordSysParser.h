#pragma once
// Reading a coordinate-system text into a definition: GDAL parses it, then
// fix-ups give the system the form transformations need (ESRI names, Web
// Mercator forms, authalic spheres, datum shifts, fixed Swiss definitions),
// and PROJ makes the coordinate system. Texts that name files are refused.

#include "geokit/CoordSys.h"

#include <ogr_core.h>

#include <string>

class OGRSpatialReference;

namespace vantorel::geokit {

// A new definition (count 0, in no cache) with its PROJ system made or
// projError set; or null with error set. esriRetry reads the text through
// ESRI's names. Never throws but for allocation; takes the PROJ lock.
CoordSys::Cs* parseDefinition(const String& text, bool esriRetry, String& error);

// What parsing an empty text reports: missing support files, else an invalid
// description.
String emptyTextError();

// Sets srs from a coordinate-system text without reading files or URLs,
// by its form (readSystemTextByForm): a text that begins with "+" or holds
// "+proj" or "+init" and is no well-formed PROJ string is refused with
// OGRERR_CORRUPT_DATA and a GDAL error showing the text, before GDAL or PROJ
// look it up; every refusal is remembered (bounded) and repeated without a
// reading. Deprecated EPSG codes keep their own definitions (EPSG:3785 stays
// the Popular Visualisation system), as codes did before GDAL replaced them.
// Thread-safe.
OGRErr setFromText(OGRSpatialReference& srs, const char* text);

} // namespace vantorel::geokit
