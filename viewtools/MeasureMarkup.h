#pragma once
// A finished measurement kept as a markup: the measure window's link
// "Convert to Pinlore" writes the measured vertices onto the measured page
// as a PDF annotation (a PolyLine for a length, a Polygon for an area) and
// adds a markup (twx::Twixie) made from that annotation to the measured
// document's markup store; the annotation's "PXRW:Info" record names the
// markup by its identifier ("TWX").
//
// Everything works on the measured document (MeasureState::measureAVDoc)
// and the page its first vertex was placed on (MeasureState::measuredPage),
// not on whatever document or page is in front when the link is pressed.
//
// Failure: the document check answers a translated reason; a host error
// while the annotation is written ends the conversion (what was written
// stays); without a markup store, or when the annotation cannot be read
// into a markup, the annotation stays without one.
//
// Ownership: the target holds the measured page acquired from its document
// and releases it; the markup belongs to the store's collection once
// appended. Thread: the host's user-interface thread only.

#include "host/Cos.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "host/AVTypes.h"

#include <vector>

#include <wx/string.h>

namespace vantorel::geokit {
class GeoPage;
}

namespace vantorel::viewtools {

// The record of one conversion.
struct MeasureTarget {
    MeasureTarget() = default;
    // Releases the page.
    ~MeasureTarget();
    MeasureTarget(const MeasureTarget&) = delete;
    MeasureTarget& operator=(const MeasureTarget&) = delete;

    host::AVDoc avDoc;
    host::PDDoc pdDoc;
    // The measured page, acquired.
    host::PDPage page;
    host::AVPageView pageView;
    // The annotation written; the invalid annotation until then.
    host::PDAnnot annotation;
    host::CosDoc cosDoc;
};

// Empty when the measured document can carry the markup, else the reason
// (translated), first failure first: no measured document open ("There is
// no open document."); no page view or no measured page ("The application
// could not obtain the current page from the document."); a 3-D map frame
// on the page (checkNo3dMapframes); no map frame on the page ("The current
// page is not GeoRegistered.").
wxString checkMeasureMarkupTarget();
// True, with "Pinlores are not supported on 3D map frames." (translated),
// when the page belongs to its document and any of its map frames is a 3-D
// one; false with an empty text otherwise (a null page too).
bool checkNo3dMapframes(wxString& text, const geokit::GeoPage* page);

// The measured document's geo page of the measured page; null when the
// document is not cached or has no such page.
geokit::GeoPage* measuredGeoPage();

// Fills the target from the measured document: its PD document, page view,
// the measured page (acquired) and Cos document. False, with the target
// holding no page, when the document is closed or the page is gone.
bool collectMeasureTarget(MeasureTarget& target);

// The conversion of the measured vertices once the link was pressed: with
// a measured document and at least two vertices, collectMeasureTarget and
// createMeasureAnnotation; nothing with fewer.
void convertMeasuredVertices(bool area);

// Writes the annotation and the markup (the steps below, in this order)
// inside one host error frame; false when the host raised an error.
bool createMeasureAnnotation(MeasureTarget& target, const std::vector<host::FixedPoint>& vertices, bool area);

// The steps. Each key set is announced to the host (pdAnnotNotifyDidChange).
// The tight bounding box of the points (left/bottom the smallest x/y).
host::FixedRect pagePointsBounds(const std::vector<host::FixedPoint>& vertices);
// Subj: "Polygon" or "Polygonal Line", translated.
void setAnnotSubject(const MeasureTarget& target, bool area);
// T: the host identity's name, the login name when it has none.
void setAnnotAuthor(const MeasureTarget& target);
// CreationDate, then M: the current local time as a PDF date.
void setAnnotDates(const MeasureTarget& target);
// Vertices: x0 y0 x1 y1 ...; an area repeats the first vertex at the end.
void setAnnotVertices(const MeasureTarget& target, const std::vector<host::FixedPoint>& vertices, bool area);
// A direct array of the fixed numbers 1 0 0 (red).
host::CosObj newCosColourArray(host::CosDoc document);
// C: red; CA: 1.
void setAnnotColour(const MeasureTarget& target);
// The markup of the annotation in the measured document's store (see the
// top of this file), its map frame the measured page's first one holding
// the first vertex.
void addMeasureMarkup(host::FixedPoint firstVertex, const MeasureTarget& target, host::CosObj annotation);
// Zooms the view to half its zoom and back inside one operation, so that
// the host draws the page again with the annotation.
void refreshPageViewAfterMarkup(host::AVPageView view);

} // namespace vantorel::viewtools
