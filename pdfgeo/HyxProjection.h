#pragma once
// Coordinate systems of the HYX encoding: a "Projection" (or "Display")
// dictionary of a two-letter projection code, a datum code or datum
// dictionary, a unit and named parameters, turned into OGC WKT through
// GDAL's spatial-reference setters.
//
// Numbers are read with C-locale parsing; the process locale is never
// touched. Host errors of the Cos calls pass through; bad content gives the
// failure texts below, never an exception. Host user-interface thread only;
// projectionToWkt remembers its results for the process in a bounded table
// that any thread may reach, keyed by the dictionary's content.

#include "host/Cos.h"
#include "toolkit/String.h"
#include "toolkit/Unit.h"

namespace vantorel::acrokit {

using toolkit::String;

// The texts the conversions answer for content they cannot use.
inline constexpr const char* kInvalidProjection = "INVALID";
inline constexpr const char* kInvalidDatum = "INVALID DATUM";

// The unit sizes the encoding's unit codes stand for: metres per US survey
// foot and per international foot, radians per degree. Reader and writer
// share them so that a written unit reads back as the same one.
inline constexpr double kHyxUsSurveyFoot = 0.3048006096012192;
inline constexpr double kHyxFoot = 0.3048;
inline constexpr double kHyxDegree = 0.0174532925199433;

// What projectionToWkt made of a "Projection" dictionary.
struct HyxProjection {
    // The WKT, "PDF", a grid text ("MGRS:", "GEOREF:", "BNG:" or "USNG:"
    // followed by the datum's geographic WKT), or "INVALID".
    String text;
    // The linear unit "Units" selected for a projected or local system (the
    // map frame's world unit); none when it selected nothing.
    toolkit::Unit worldUnit = toolkit::Unit::none();
};

// The projection name of a "ProjectionType": the name of the row its first
// two letters select (the grid rows only for exactly those two letters),
// else the type text itself.
String hyxProjectionName(const String& projectionType);

// The system the dictionary describes. A dictionary whose content equals
// one converted before (however it is stored: a copy, another document)
// gets that result again without a conversion.
HyxProjection projectionToWkt(host::CosObj projection);

// The geographic WKT of the dictionary's "Datum" (a code of "datums.csv" in
// the common data folder, or a datum dictionary), or "INVALID DATUM".
String datumToWkt(host::CosObj projection);

} // namespace vantorel::acrokit
