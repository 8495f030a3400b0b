#pragma once
// Paints a page view's canvas (host/PageCanvas.h): the page shown, in the
// part of the page view made invalid, and each drawing call as it is made.
// This is what a window module puts on screen; the drawing log
// (host/AVPageView.h) stays the record of the calls.
//
// User-interface thread only.

#include "host/AVPageView.h"
#include "host/PageCanvas.h"

namespace host {

// Repaints the page in the rectangle (clipped to the aperture): the page
// where the view shows it, the background elsewhere, so that what was drawn
// there is gone. A canvas that is not the aperture's size is first made so,
// and then repainted whole. Raises as pdPageDrawToRaster does.
void paintPageOnCanvas(PageCanvas& canvas, AVPageView view, const AVDevRect& rect);

// Paints one drawing record: a form into its rectangle, over what is there
// where the form is transparent; inverted lines, rectangle outlines and
// polygons; an open polygon, a filled and a framed rectangle in the
// record's colour. Polygons, inverted or not, are the lines between
// consecutive points (closed when the last point repeats the first). Other
// kinds paint nothing. A record made while the view drew its invalid
// region (DrawRecord::withinUpdate) changes only pixels within that region.
// Raises as formPicture does (host/FormRaster.h) for a form that cannot be
// drawn.
void paintDrawRecord(PageCanvas& canvas, const DrawRecord& record);

} // namespace host
