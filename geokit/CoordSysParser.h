#pragma once
// Reading a coordinate-system text into a definition: GDAL parses it, then
// fix-ups give the system the form transformations need (ESRI names, Web
// Mercator forms, authalic spheres, datum shifts, fixed Swiss definitions),
// and PROJ makes the coordinate system. Texts that name files are refused.

#include "geokit/CoordSys.h"

#include <ogr_core.h>

#include <cstdint>
#include <functional>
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

// Sets srs from a coordinate-system text without reading files or URLs.
// Deprecated EPSG codes keep their own definitions (EPSG:3785 stays the
// Popular Visualisation system), as codes did before GDAL replaced them.
// A text beginning with "+" must be a well-formed PROJ string
// (isWellFormedProjString): any other is refused with OGRERR_CORRUPT_DATA
// and a GDAL error showing the text, before GDAL or PROJ look it up. Each
// refused "+" text, also one GDAL refused, is remembered (bounded) and
// refused again without a look-up. Thread-safe.
OGRErr setFromText(OGRSpatialReference& srs, const char* text);

// The refusal setFromText makes of "+" texts, for readers that hand a
// system text to GDAL themselves: `read` runs unless the text, white space
// around it aside, begins with "+" and is no well-formed PROJ string
// (isWellFormedProjString) or was refused before; such a text is refused
// with OGRERR_CORRUPT_DATA and a GDAL error showing it, without a look-up.
// A "+" text that `read` fails is remembered with GDAL's message. Any other
// text goes to `read` untouched. Returns what `read` returned. Thread-safe
// as far as `read` is.
OGRErr readPastProjStringGate(const std::string& text, const std::function<OGRErr()>& read);

// How many texts beginning with "+" the gate above (setFromText's too) has
// let through to GDAL in this process: each may cost PROJ a database
// search, which tests count.
uint64_t projStringsHandedToGdal();

} // namespace vantorel::geokit
