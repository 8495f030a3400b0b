#pragma once
// The geo tool's state of one cached geo document, kept in the document's
// property map under kGeoToolInfoKey. The map viewing tools create it when
// the shell caches the document (attachGeoToolInfo) and delete it when the
// document leaves the cache (detachGeoToolInfo); the shell's page drawing
// and readouts read it. The shell and the tools share this one definition.
//
// A plain record: no lock (user-interface thread only); it owns nothing.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <cstdint>

namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}

namespace vantorel::plugin {

inline constexpr const char* kGeoToolInfoKey = "geotool_info";

struct GeoToolInfo {
    // The document view whose page view carries the marked location; null
    // when none.
    host::AVDoc avDoc;
    // Reserved; the page drawing compares it with the front page.
    host::PDPage page;
    // Page number of the marked location; -1 when none.
    int32_t pageNum = -1;
    // Page point of the marked location.
    host::Fixed pageX = 0;
    host::Fixed pageY = 0;
    // Map frame of the marked location (used for 3-D map frames); not owned.
    geokit::Mapframe* mapframe = nullptr;
    // Model position of the marked location in a 3-D map frame.
    double modelX = 0.0;
    double modelY = 0.0;
    double modelZ = 0.0;
    // Non-zero while a location mark is shown for this document.
    int16_t marked = 0;
    // 1: the coordinate displays follow the cursor; 0: they are frozen. The
    // unfreeze that follows attachment sets 1.
    uint8_t tracking = 0;
    // 1 while the geo tool is the active tool for the document.
    uint8_t active = 0;
};

// The document's record; null for a null document or one without a record
// (not cached).
GeoToolInfo* geoToolInfoOf(geokit::GeoDoc* document);

} // namespace vantorel::plugin
