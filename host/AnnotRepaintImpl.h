#pragma once
// Inside the host: what the document code tells the views when an
// annotation changes, so that every view showing its page paints it again
// at once (host/PDDoc.cpp calls these after the notification went out, so
// that what the procedures changed on hearing it is painted too).
//
// Each view showing the page has the part invalidated, which a window
// paints at once with the page as it now is. Painting never fails the
// change: an error while painting leaves the view as it was.

#include "host/PDDoc.h"

namespace host::detail {

// An annotation was put on the page or taken off it: its rectangle (a
// note's: its icon's), grown by a little for its border, in every view
// showing the page.
void repaintAnnotArea(PDPage page, PDAnnot annot);
// An entry of an annotation changed: where it was drawn before is not
// known, so every view whose page holds it is painted whole.
void repaintAnnotPage(PDAnnot annot);

} // namespace host::detail
