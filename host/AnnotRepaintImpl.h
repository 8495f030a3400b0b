#pragma once
// Inside the host: what the document code tells the views when an
// annotation changes, so that every view showing its page paints it again
// at once (host/PDDoc.cpp calls these after the notification went out, so
// that what the procedures changed on hearing it is painted too).
//
// Each view showing the page has the part invalidated, which a window
// paints with the page as it then is, once for all the changes made before
// its loop runs again (host/ViewWindows.h). Painting never fails the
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

// From the document code to the views: whether the page's /Annots holds
// the annotation, without reading the whole array each time it is asked
// (host/AnnotsMembers.h), as a change to each of thousands of annotations
// asks once.
bool pageHoldsAnnot(PDPage page, PDAnnot annot);

} // namespace host::detail
