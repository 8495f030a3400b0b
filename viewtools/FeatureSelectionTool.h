#pragma once
// The host tool "FeatureSelection" and the Identify toolbar button. A click
// with the tool asks the document's feature record for the features within
// five device pixels of the click, outlines them as the view's feature
// selection (viewtools/FeatureSelection.h) and shows the first one's
// attributes in the document's Identify window (opened when not shown).
// The button opens the window and makes the tool active.
// Thread: the host's user-interface thread only.

#include "host/AVTypes.h"
#include "pdfgeo/FeatureIndex.h"

#include <vector>

namespace vantorel::viewtools {

// The tool's type name.
constexpr const char* kFeatureSelectionToolType = "FeatureSelection";
// The tool's cursor (a resource of the plug-in).
constexpr int kFeatureSelectionCursorId = 2098;

// Registers the tool (type, adjust-cursor and click procedures). Once, at
// initialisation; a refusal by the host is logged and start-up goes on.
void registerFeatureSelectionTool();

// The tool's click: clears the view's selection; with a map frame under the
// cursor, queries the features around the device point, opens the Identify
// window when it is not shown and, with features found, selects and shows
// them. True (consumed) exactly when features were found.
bool identifyFeaturesAtPoint(host::AVPageView view, int x, int y);
// A region query's result in the front document's Identify window: the
// first group's attributes in the grid, the first hit as the window's
// results and current feature. Nothing without a window.
void showIdentifyResults(const std::vector<acrokit::IdentifyResultGroup>& groups);

// The Identify button (and menu item): the measure mode ends, as for any
// tool the person takes up; the window opens and the tool becomes active.
void identifyButtonExecute();
// The Identify button pressed again while marked: the front document's
// Identify window closes, and the tool gives way at once to the one active
// before it (the default tool when there is none other).
void identifyButtonClose();
bool identifyButtonIsEnabled();
bool identifyButtonIsMarked();

} // namespace vantorel::viewtools
