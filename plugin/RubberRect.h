#pragma once
// The rubber rectangle between the last fixed and the moving point of the
// drawing tools' page-point list (libacro/XorDrawing.h), read through the
// service slot ShellServices::drawPointList, which answers the two points
// (h, v as 16.16 values) and false while there are none.
//
// Failure: host errors pass through. Thread: the host's user-interface
// thread only.

#include "host/AVTypes.h"

namespace vantorel::plugin {

// Invalidates the device rectangle spanned by the two points, widened by 1
// pixel on each side; nothing for a null view, an empty slot or no points.
void drawRubberRect(host::AVPageView view);

} // namespace vantorel::plugin
