#pragma once
// Coordinate systems as HYX "Projection" dictionaries: the inverse of
// projectionToWkt (HyxProjection.h). A description is handed out only when
// projectionToWkt turns it back into the same system (same datum, shift,
// projection, parameters and unit), so that a written dictionary never
// reads back as another system or as "INVALID".
//
// A system is described by its two-letter projection code (UTM zones as
// "UT" with "Zone" and "Hemisphere", the universal polar stereographic
// systems as "UP", one-parallel Lambert and Mercator forms as their
// two-parallel equivalents), its datum by the datum code the inference
// finds or, failing that, by a datum dictionary with the ellipsoid and a
// three-parameter WGS 84 shift, and its linear unit by "M", "FT" or "USSF".
// "PDF" and local systems have forms of their own.
//
// Failure: the null object and the reason. Host errors of the Cos calls
// pass to the caller. Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class CoordSys;
}

namespace vantorel::acrokit {

// A new direct dictionary of the document describing the system; the
// caller puts it where it belongs.
host::CosObj describeHyxSystem(host::CosDoc doc, const geokit::CoordSys& system, toolkit::String& reason);

// A new direct dictionary describing a grid display system: the grid
// ("MGRS", "GEOREF", "BNG" or "USNG") over the datum of the geographic
// system.
host::CosObj describeHyxGrid(host::CosDoc doc, const toolkit::String& gridName, const geokit::CoordSys& system,
                             toolkit::String& reason);

} // namespace vantorel::acrokit
