#pragma once
// Completes a coordinate system given as bare well-known text (names
// without EPSG codes, ESRI spellings, no datum shift) with the help of the
// EPSG catalogue and of where the map lies: the EPSG geographic system by
// its names or by its ellipsoid and area, the WGS 84 transformation whose
// area of use best fits the map, the EPSG projected system with the same
// projection parameters. Also derives the datum code of a system as the
// gt_datums table spells it. Made on the stack for one call; engines may
// run on several threads at once.
//
// resolve remembers its completions for the process (a bounded table): a
// text comes back completed without a new inference when it was completed
// before for the same choice of the map's location, which for a system
// found by its names is the area of use of its WGS 84 transformation that
// the extent selects.

#include "toolkit/String.h"

struct sqlite3;

namespace yanal {
class Polygon;
}

namespace vantorel::geokit {

using toolkit::String;

class InferenceEngine {
public:
    InferenceEngine();
    virtual ~InferenceEngine();
    InferenceEngine(const InferenceEngine&) = delete;
    InferenceEngine& operator=(const InferenceEngine&) = delete;

    // The completed system's WKT. geographicPoints are the map's points as
    // longitude (x) and latitude (y) in degrees; their bounds are the map's
    // extent. A text that does not parse, or any text when the coordinate
    // support files are missing, comes back unchanged. A TOWGS84 clause of
    // the text always survives.
    String resolve(const String& text, const yanal::Polygon& geographicPoints);

    // The datum code of the system ("WGE", "NAR-H", "OGB-A", ...); empty
    // when none is found, for spheres and for Web Mercator (EPSG:3857).
    String datumCode(const String& text);

private:
    sqlite3* database_;
};

} // namespace vantorel::geokit
