#pragma once
// Writes a 3-D map frame as an entry of the page's "PXRW:GEO" array: the
// inverse of PdflGeoMapframe's reader, so that a page saved with the entry
// reads back into an equal map frame: the same system, page-to-world
// matrix, registration points, display system, name, identifier, world
// unit and model extents, linked to the same 3-D annotation.
//
// World values are written as the reader expects them: the matrix mapping
// to metres (or degrees), the registration points in metres (or degrees)
// for systems in feet, US survey feet, grads or radians. A registration
// point without a height is written at height 0 (the entry holds six
// numbers for each point). The "Elevation Units" of a geographic system
// are written only for a world unit that has a unit code; the reader takes
// metres without them.
//
// The entry names its 3-D annotation ("PXRW:Info" / "Annot"); the
// annotation's own "MF" and "NM" are left as they are.
// Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"
#include "toolkit/Uuid.h"

namespace vantorel::acrokit {

class PdflGeoMapframe;

// Fills the entry dictionary (of the document doc) with the 3-D map frame:
// "Version" 1, "Type" "3D GEO", "WKT", "CTM" (12 numbers), "Registration",
// "Description", "Display", "Elevation Units", "Extents", and the info
// record with "UUID" and "Annot" (the annotation given). Keys of those
// names already there are replaced, and taken out when the map frame has
// nothing for them (no registration points, no display system, not
// geographic, no extents); other keys, and other entries of the info
// record, stay.
// Failure: a map frame that is not valid, whose matrix or
// registration is not finite in the entry's units, or an annotation that
// is no dictionary, is not written: the entry is left as it was and the
// reason is returned (empty on success). Host errors of the Cos calls
// pass to the caller.
toolkit::String writeOwnGeoEntry(host::CosDoc doc, host::CosObj entry, const PdflGeoMapframe& mapframe,
                                 host::CosObj annotation);

// The first 3-D annotation of the page dictionary's "Annots" whose info
// record's "MF" names the identifier (dashed or not); the null object when
// none does. The 3-D georegistration takes a map frame's identifier from
// the model annotation the user chose, which names itself this way.
host::CosObj threeDAnnotationNaming(host::CosObj pageDict, const toolkit::Uuid& mapframeId);

} // namespace vantorel::acrokit
