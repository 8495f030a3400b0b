#pragma once
// Identified map features shown on the page as a view's selection of type
// "pxrw:Feature". A selection server registered with the host draws the
// outline of the selected feature in red on the page views that show its
// page, through a page-view drawing procedure registered while the
// selection lasts; clearing the selection (by the host or by the plug-in)
// unregisters it, repaints the selection's rectangle and frees the record.
// The plug-in never erases an outline by drawing over it: it clears the
// selection and repaints.
//
// Ownership: a record made by newFeatureSelectionRecord belongs to the
// host's selection once handed over (selectFeatures); the losing-selection
// procedure releases its page and frees it. A record never handed over is
// freed with deleteFeatureSelectionRecord.
// Thread: the host's user-interface thread only (host callbacks).

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Atom.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "libacro/CursorLocation.h"
#include "pdfgeo/FeatureIndex.h"

#include <vector>

namespace vantorel::viewtools {

// The selection type's name.
constexpr const char* kFeatureSelectionType = "pxrw:Feature";
// The margin, in page points, around the first group's outline that makes
// a record's pageRect.
constexpr double kFeatureSelectionMargin = 4.0;

struct FeatureSelectionRecord {
    // The page the selection lies on; acquired by the creator, released by
    // the losing-selection procedure.
    host::PDPage page;
    // Page space: what showing the selection scrolls into view and what
    // losing it repaints. selectFeatures sets it from the first group.
    host::FixedRect pageRect;
    // The cursor state of a click (a fresh record otherwise); its map frame
    // is cleared before the record is freed.
    libacro::CursorLocation cursor;
    // Only the outline entries of the first group are drawn.
    std::vector<acrokit::IdentifyResultGroup> groups;
};

// A record with a fresh cursor state and no groups; the creator sets page
// and groups.
FeatureSelectionRecord* newFeatureSelectionRecord();
// A record as above holding page pageNum of document, acquired. Throws the
// host's error when the page cannot be acquired; no record is left then.
FeatureSelectionRecord* newFeatureSelectionRecord(host::PDDoc document, int pageNum);
// Releases the page and frees a record that was never handed to the host.
void deleteFeatureSelectionRecord(FeatureSelectionRecord* record);

// The bounding box of the first group's outline points, grown by
// kFeatureSelectionMargin on every side; an empty rectangle without points.
host::FixedRect featureSelectionRect(const FeatureSelectionRecord& record);

// Registers the selection server of "pxrw:Feature" (type, getting, losing
// and show procedures). Called once at initialisation; a second call
// replaces the server with an equal one.
void registerFeatureAnnotHandler();
// The atom of "pxrw:Feature".
host::Atom featureSelectionType();

// Makes the record the view's selection with highlighting: pageRect set
// from the first group, the previous selection cleared first (the host
// calls its losing procedure), the record owned by the host afterwards.
// Raises errors::BadParameter for a null view or record (and passes other
// host errors on); a record that did not become the selection is then
// freed here, its page released, so the caller never frees it.
void selectFeatures(host::AVPageView view, FeatureSelectionRecord* record);
// Clears the view's selection with highlighting; nothing without one.
void clearFeatureSelection(host::AVPageView view);

// The drawing procedure: on a page view whose document's selection is a
// feature selection and which shows the record's page, draws the first
// group in red: a polyline for two or more points, the location mark for
// one. Host errors are swallowed (it runs inside the host's repaint).
void drawSelectedFeatures(host::AVPageView view, const host::AVDevRect& update, void* record);

} // namespace vantorel::viewtools
