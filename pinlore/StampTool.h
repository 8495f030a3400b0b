#pragma once
// The stamp tool "PDFS:GeoStamp": a host tool that places the selected stamp
// of the stamp catalogue (StampCatalogue.h) where the user clicks, as a
// "Stamp" annotation drawing the stamp's library page, and makes it a
// markup of the front document.
//
// A click on a page with a 3-D map frame is refused as the markup tools
// refuse it (MarkupTool.h). A selected index that names no stamp (outside
// [0, catalogue size): an empty recent slot, a damaged registry value, an
// empty stamp folder) makes the click do nothing. After a placement the
// recent list gets the stamp, geo's markup filter is applied again and the
// tool active before the placement is active again.
//
// Failure: a stamp library that cannot be opened, or a host error while
// the annotation is written, shows the host's error text in an error box;
// the library is closed in every case. No tool procedure lets an exception
// out. Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Atom.h"
#include "host/PDDoc.h"

#include <cstdint>

namespace vantorel::pinlore {

// The name of the host cursor shown over page views while the tool is
// active.
inline constexpr const char* kStampCursorName = "1000";

// Registers the tool unless the host knows it already; answers the host's
// tool of the type, the null tool when the host refused it.
host::AVTool registerStampTool();

// The tool record's procedures.
host::Atom stampToolType(host::AVTool tool, void* clientData);
bool stampToolAdjustCursor(host::AVTool tool, host::AVPageView view, int x, int y, void* clientData);
bool stampToolClick(host::AVTool tool, host::AVPageView view, int x, int y, std::uint32_t flags, int clicks,
                    void* clientData);

// Places the selected stamp on the view's page with its upper-left corner
// at device point (x, y); with x or y 0 the stamp keeps the rectangle its
// own page has. A selected index that names no stamp shows the alert "The
// application is unable to load the specified stamp!" instead. The new
// annotation carries "Name", "Subj", "Category", "T", "CreationDate",
// "BS" << /W 0 >> and "F" 4, becomes a markup named after the stamp (its
// title, as the menu shows it: fillNewMarkup) and is shown
// (showNewAnnotation). Answers it; the invalid annotation when nothing was
// placed.
host::PDAnnot placeStampAt(int x, int y, host::AVPageView view);

// Redraws the annotation's part of the view now, tells the host its "AP"
// entry changed and gives it the view's focus.
void showNewAnnotation(host::PDAnnot annotation, host::AVPageView view);

} // namespace vantorel::pinlore
