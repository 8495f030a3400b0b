#pragma once
// The viewer's own annotation tools, registered beside the default tool by
// avAppInitialize (host/AVApp.h) and found by type (avAppGetToolByType):
//
// - "Text": a click puts a note of 20 x 20 points whose upper-left corner is
//   the clicked page point;
// - "Square": a click puts a rectangle of 72 x 48 points, upper-left corner
//   at the clicked point;
// - "Line": a click puts a line from the clicked point 72 points to the
//   right ("L");
// - "PolyLine", "Polygon": each click adds its page point as a vertex (a
//   click on the last vertex's point adds none); a double click (a click,
//   then one with click count 2) ends the figure and puts it ("Vertices").
//   A polyline needs 2 vertices and a polygon 3: with fewer the double click
//   puts nothing. A click on another page view, or the tool's deactivation,
//   starts the figure afresh. While the figure is drawn, its segments and a
//   rubber band from the last vertex to the pointer (moved with each
//   pointer move the tool is handed) show inverted on the page view; the
//   figure's area is painted again when it ends or is abandoned.
//
// Each annotation is an indirect dictionary (Type Annot, its Subtype, Rect,
// F 4, P its page) appended to the /Annots of the clicked page view's page
// with pdPageAddAnnot, which tells notify::AnnotAdded once. The "Rect" of a
// line or polygonal figure is its vertices' bounding box grown by 2 points
// on every side, so that a straight figure still has an area. After an
// annotation is put, a tool that was made active without persistence gives
// way to the default tool.
//
// Points are the page view's page points (avPageViewDevicePointToPage).
// User-interface thread only, as every tool.

#include "host/AVTools.h"

#include <vector>

namespace host::detail {

// The records of the five tools, in the order above, for the tools module
// to register after the default tool. Forgets any figure in progress.
std::vector<AVToolProcs> annotToolProcs();

} // namespace host::detail
