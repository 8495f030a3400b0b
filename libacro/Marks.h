#pragma once
// The three transient marks of a page view: the location mark (where a
// tool located a point), the GPS position mark and the zoom target mark.
// A mark is drawn straight into the view over the page (its appearance,
// libacro/MarkAppearances.h, built once per process in the blank
// template, libacro/BlankTemplate.h) and erased by invalidating its
// rectangle, so that the host repaints the page there. The zoom target mark
// has no erase: it goes with the host's next repaint.
//
// Per document, each mark keeps a MarkState in the geo document's property
// map under its key: the device rectangle it was drawn into, turned into
// page space (so that it can be erased after a scroll or zoom), and whether
// it is drawn. The record is made at the first drawing of that mark for the
// document; forgetMarkStates deletes the records when the document leaves
// the cache (the property map does not own its values).
//
// Drawing a mark that is drawn draws it at the new point and keeps the new
// rectangle; the earlier picture stays until the host repaints that part.
//
// Failure: a null view, a view without geo document, or no template to
// build the appearance in, draws nothing (the draws answer false). Host
// errors raised while erasing the location mark are swallowed; other host
// errors pass through. Thread: the host's user-interface thread only.

#include "host/AVTypes.h"
#include "host/Cos.h"
#include "host/Fixed.h"

namespace vantorel::geokit {
class GeoDoc;
}

namespace vantorel::libacro {

// The property-map keys of the three records.
extern const char* const kLocationMarkStateKey;  // "mark_draw_state"
extern const char* const kGpsTrackStateKey;      // "gps_track_state"
extern const char* const kZoomToStateKey;        // "zoom_to_state"

struct MarkState {
    // The last rectangle drawn into, in page space (left, top, right, bottom).
    host::FixedRect pageRect;
    bool drawn = false;
};

// The record under the key in the document's property map; null when the
// mark was never drawn for the document.
MarkState* findMarkState(geokit::GeoDoc& document, const char* key);
// Removes and deletes the three records of the document.
void forgetMarkStates(geokit::GeoDoc& document);

// The location mark, centred on the page point: the device rectangle from 9
// pixels left and above to 10 right and below the point. Answers true when
// drawn.
bool drawLocationMark(host::FixedPoint pagePoint, host::AVPageView view);
// The location mark's appearance (libacro/MarkAppearances.h), built
// once per template, for drawing it into a rectangle of one's own; the null
// object without a template.
host::CosObj locationMarkAppearance();
// Invalidates the drawn location mark's rectangle (the host repaints it
// later) and clears its flag; nothing when it is not drawn. Answers 0.
int eraseLocationMark(host::AVPageView view);

// The GPS position mark: as the location mark, -10/+11 pixels, with the view
// drawn first and offscreen drawing suspended around the mark.
bool drawGpsTrackMark(host::FixedPoint pagePoint, host::AVPageView view);
// Invalidates the drawn GPS mark's rectangle and draws the view at once;
// false when the mark is not drawn.
bool eraseGpsTrackMark(host::AVPageView view);

// The zoom target mark, -12/+13 pixels, offscreen drawing suspended around
// it; false (nothing drawn) unless the view belongs to the active document
// view.
bool drawZoomMark(host::FixedPoint pagePoint, host::AVPageView view);

} // namespace vantorel::libacro
