#pragma once
// Writes a flat map frame as a HYX dictionary: the inverse of the HYX
// reader (HyxMapframe::readDictionary), so that a page saved with the
// dictionary reads back into an equal map frame: the same system, the
// same registration points, neatline and page-to-world matrix, the same
// display system and name, the same identifier.
//
// The system goes into "Projection" as HyxProjectionWriter.h describes it
// (written only when the reader turns it back into the same system). World
// values are written as the reader expects them: registration points in
// metres (or degrees) and the matrix mapping to metres (or degrees); a
// projected system's registration points held as longitude and latitude
// are projected first. A display system the encoding cannot hold (a grid
// other than MGRS, GEOREF, BNG and USNG, or a system without a HYX
// description) is left out, which is logged; the map frame is written
// without it.
//
// Failure: a map frame that is not valid or is 3-D, or whose own system
// has no HYX description (no two-letter projection code, a unit other than
// metre, foot and US survey foot (degree for geographic systems), a prime
// meridian other than Greenwich, or a datum without a HYX code and without
// a WGS 84 shift of translations only), or whose registration is not
// finite, is not written; the dictionary is left as it was and the reason
// is returned. Host errors of the Cos calls pass to the caller.
// Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::acrokit {

// Fills the dictionary (of the document doc) with the HYX keys of the map
// frame: "Projection", "Registration", "Neatline", "CTM", "Description",
// "Display" when a display system is set, and the identifier record
// ("PXRW:Info" / "UUID", with "PDU" when a distance unit is set). Keys of
// those names already there are replaced, and taken out when the map frame
// has nothing for them (no display system, no neatline, no distance unit),
// so that nothing of an earlier writing outlives this one; other keys, and
// other entries of the record, stay. Empty on success, otherwise the
// reason (and the dictionary is untouched).
toolkit::String writeHyxDictionary(host::CosDoc doc, host::CosObj dictionary, const geokit::Mapframe& mapframe);

} // namespace vantorel::acrokit
