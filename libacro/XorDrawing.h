#pragma once
// Rubber bands and vertex boxes that the drawing and measuring tools draw
// over a page view while the user picks points. Inverted lines vanish when
// drawn twice; boxes and rectangles that are invalidated are repainted by
// the host.
//
// Page points are 16.16 fixed values in the page's user space, converted to
// device space through the view. The caller keeps the point arrays. A null
// view draws nothing. Failure: host errors pass through. Thread: the host's
// user-interface thread only.

#include "host/AVTypes.h"
#include "host/Fixed.h"

namespace vantorel::libacro {

// The drawing tools' shared page-point list is drawPointList: one
// process-wide array of at most 8192 page points with its point count n,
// where the point at position n is the moving (cursor) point and the one at
// n - 1 the last fixed point. The tools library owns it; the shell reads
// those two points through a service slot (plugin/RubberRect.h).
constexpr int kDrawPointListCapacity = 8192;

// The segment from points[index - 1] to points[index] as an inverted
// two-point outline, offscreen drawing suspended around it; nothing for an
// index below 1.
void drawXorSegment(int index, host::AVPageView view, const host::FixedPoint* points);
// Invalidates the 8 x 8 pixel box (+-4) around points[index].
void drawVertexBox(int index, host::AVPageView view, const host::FixedPoint* points);
// The outline through the count points, inverted. Unless plain, first a
// filled 6 x 6 pixel box (+-3) around each vertex: green for the first, red
// for the last when closed is 1, black for the others; then the view's
// colour is left blue. An outline needs two points: one point draws its box
// only.
void drawXorPolyline(const host::FixedPoint* points, int count, host::AVPageView view, bool plain, int closed);

} // namespace vantorel::libacro
