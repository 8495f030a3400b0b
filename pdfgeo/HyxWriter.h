#pragma once
// Writes a flat map frame as a HYX dictionary: the inverse of the HYX
// reader (HyxMapframe::readDictionary), so that a page saved with the
// dictionary reads back into an equal map frame: the same system, the
// same registration points, neatline and page-to-world matrix, the same
// display system and name.
//
// Failure: a map frame whose own system has no HYX description (no
// two-letter projection code, or a datum without a HYX code and without a
// WGS 84 shift) is not written; the dictionary is left as it was and the
// reason is returned. Host errors of the Cos calls pass to the caller.
// Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::acrokit {

// Fills the dictionary (of the document doc) with the HYX keys of the map
// frame: "Projection", "Registration", "Neatline", "CTM", "Description",
// "Display" when a display system is set, and the identifier record. Keys
// of those names already there are replaced; other keys stay. Empty on
// success, otherwise the reason (and the dictionary is untouched).
toolkit::String writeHyxDictionary(host::CosDoc doc, host::CosObj dictionary, const geokit::Mapframe& mapframe);

} // namespace vantorel::acrokit
