#pragma once
// Writes the georegistrations of an open document into its PDF before the
// host saves it. Map frames live in the geo document's pages; the document
// is dropped before a save and read again from the saved file, so what a
// georegistration made or changed must be in the PDF by then:
//   - a map frame made from options (no dictionary yet) is added to its
//     page in the encoding of its kind: an ISO 32000 viewport with a GEO
//     measure appended to the page's "VP" array (kind 2), a dictionary of
//     the page's "HYXDict" entry (kind 1; an ISO viewport instead when its
//     system has no HYX description, which is logged), an entry appended
//     to the page's "PXRW:GEO" array (kind 3, linked to the page's 3-D
//     annotation whose info record names the map frame; without one the
//     map frame is not written, which is logged). A page that stores its
//     display order gets the new identifier appended to it;
//   - a map frame read from the PDF and georegistered since has its
//     dictionary rewritten in place; one read from a form XObject's measure
//     gets a viewport instead and the form loses its "Measure" (the form
//     stays drawn); a HYX one whose new system has no HYX description moves
//     to a viewport the same way; a 3-D entry is linked to the annotation
//     that names the map frame now, else keeps its annotation;
//   - the dictionaries of valid map frames the page dropped are taken out
//     of the page ("VP", "HYXDict" or "PXRW:GEO" entry, or a form's
//     "Measure"; an array left empty goes with its key). A map
//     frame dropped because its georegistration failed keeps its
//     dictionary: the PDF keeps its last good state.
// Each written map frame remembers its dictionary and loses its
// georegistered flag, so a second pass writes nothing again. Map frames
// read from the PDF and not georegistered since are left exactly as they
// are. Invalid map frames are not written here.
//
// Failure: a map frame that cannot be written, or whose host calls raise a
// host error, is logged and skipped; the others are still written. The
// changes mark the host document as needing a save (through the host's own
// objects); the pass never clears a save flag.
// Host user-interface thread only.

#include "host/Cos.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::acrokit {

class PdflGeoDoc;

// The pass over every page of the document that has a host page; the
// number of map frames written or removed. A document without a host
// document gives 0.
int writeGeoregisteredMapframes(PdflGeoDoc& document);

// Fills a viewport dictionary (of the document doc) with the map frame as
// an ISO 32000 viewport: "BBox" the neatline's bounding box in page space,
// "Name", and a new GEO "Measure" with "Bounds" (the neatline in the box's
// unit square), "GPTS" (latitude, longitude in the system's geographic
// system), "LPTS" (unit square) and "GCS" (ESRI WKT), plus "DCS" and "PDU"
// for a display system and unit; then the identifier record, which also
// holds a display grid's name or "PDF" under "DCS". The registration points
// are the map frame's own when at least three convert, else the box's
// corners through the page-to-world matrix. Empty on success, otherwise the
// reason (an invalid map frame, a system neither projected nor geographic,
// a neatline without area, points without a geographic position), and the
// dictionary is untouched. Host errors pass to the caller.
toolkit::String writeIsoViewport(host::CosDoc doc, host::CosObj viewport, const geokit::Mapframe& mapframe);

} // namespace vantorel::acrokit
