#pragma once
// Writes the georegistrations of an open document into its PDF before the
// host saves it. Map frames live in the geo document's pages; the document
// is dropped before a save and read again from the saved file, so what a
// georegistration made or changed must be in the PDF by then:
//   - a map frame made from options (no dictionary yet) is added to its
//     page in the encoding of its kind: an ISO 32000 viewport with a GEO
//     measure in the page's "VP" array (kind 2), a dictionary of the
//     page's "HYXDict" entry (kind 1; an ISO viewport instead when its
//     system has no HYX description, which is logged);
//   - a map frame read from the PDF and georegistered since has its
//     dictionary rewritten in place;
//   - the dictionaries of map frames the page dropped are taken out of
//     the page.
// Map frames read from the PDF and not georegistered since are left
// exactly as they are. 3-D map frames are not written here.
//
// Failure: a map frame that cannot be written is logged and skipped; the
// others are still written. Host errors pass to the caller.
// Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::acrokit {

class PdflGeoDoc;

// The pass over every page of the document; the number of map frames
// written or removed.
int writeGeoregisteredMapframes(PdflGeoDoc& document);

// Fills a viewport dictionary (of the document doc) with the map frame as
// an ISO 32000 viewport: "BBox" around the neatline, "Name", and a GEO
// "Measure" with "Bounds", "GPTS", "LPTS" and "GCS", plus the identifier
// record. Empty on success, otherwise the reason (dictionary untouched).
toolkit::String writeIsoViewport(host::CosDoc doc, host::CosObj viewport, const geokit::Mapframe& mapframe);

} // namespace vantorel::acrokit
