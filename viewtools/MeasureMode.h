#pragma once
// The measure mode: the user clicks vertices on a map page and reads the
// ground length of the line, or the area and perimeter of the polygon, with
// the length, azimuth and magnetic bearing of the last segment and of the
// one being drawn, in the measure window (viewtools/MeasureWindow.h). The
// mode has no host tool: starting it opens the window for the front
// document and makes the measure hook set (owner "MEASURE_TOOL") current in
// the tool-hook table (plugin/notification/ToolHooks.h), so the shell's
// page-view and 3-D procedures hand it moves, clicks, right clicks and
// keys. Segments are drawn inverted on the page view, or as lines in the
// 3-D view when the vertices lie on a 3-D map frame and its annotation
// accepts the measurement.
//
// One measurement exists in the process at a time, in one document.
// Events for another document, or off the first vertex's map frame, are
// not handled and go on to the host; so are moves, clicks and removals for
// a document whose measure window is gone (kNoMeasureDialog is logged). A
// host error while the mode starts shows kMeasureStartFailed; the hooks
// installed before it stay.
//
// Thread: the host's user-interface thread only; the state is process-wide
// and not locked. Ownership: the state does not own its map frames (their
// geo documents do); forgetMeasurementIn drops them when their document
// leaves the cache.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "libacro/CursorLocation.h"

#include <array>
#include <cstdint>
#include <string>

namespace plotwise::notification {
struct ToolHooks;
}
namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}

namespace vantorel::viewtools {

enum MeasureMode : int { kMeasureLength = 0, kMeasureArea = 1 };

// The vertex arrays' size; index count holds the rubber-band end, so a 2-D
// measurement has at most kMeasureCapacity - 1 vertices.
constexpr int kMeasureCapacity = 8192;
// At most this many vertices on a 3-D map frame.
constexpr int kMeasure3dVertexLimit = 100;
// The mode's cursors (host cursors by these names): measuring; over the
// first vertex of an area with three or more (a click closes the ring);
// the rubber band crosses a side of the area.
constexpr std::int16_t kMeasureCursorId = 1078;
constexpr std::int16_t kCloseRingCursorId = 1073;
constexpr std::int16_t kCrossingCursorId = 1074;
// A click within this many device pixels of the first vertex closes an area.
constexpr double kCloseRingPixels = 10;
// The owner name of the measure hook set.
constexpr const char* kMeasureHooksOwner = "MEASURE_TOOL";
// While a host tool of this type is active the mode does not start (the
// system registers no such tool; another component's measure tool may).
constexpr const char* kForeignMeasureToolType = "Pxrw:MeasureTool";
constexpr const char* kMeasureStartFailed = "There was an error starting the measure tool!";
// Logged when a move, click, finish or removal finds no measure window for
// the measured document.
constexpr const char* kNoMeasureDialog = "No Measure Dialog found during measurement.";

// The process-wide record of the measurement.
struct MeasureState {
    int mode = kMeasureLength;
    // Vertices placed; index count of the arrays is the rubber-band end.
    int count = 0;
    std::array<int, kMeasureCapacity> devX{};
    std::array<int, kMeasureCapacity> devY{};
    std::array<host::FixedPoint, kMeasureCapacity> pagePoints{};
    std::array<libacro::CursorLocation, kMeasureCapacity> located{};
    // The document whose page view shows the measurement; null when none.
    host::AVDoc measureAVDoc;
    // The number (from 0) of the page the first vertex was placed on, as
    // the page view showed it then; -1 when none. The vertices' page points
    // belong to that page, whatever the view shows later.
    int measuredPage = -1;
    const geokit::Mapframe* firstMapframe = nullptr;
    // The measure hooks are current (the mode is on).
    bool hooksInstalled = false;
    // A measurement is in progress (cleared when it is finished).
    bool measuring = false;
    // Area mode: the rubber band crosses an earlier side.
    bool crossing = false;
    // A vertex was just removed: the next move must not erase the band.
    bool justRemoved = false;
    // The next click refreshes the window without adding a vertex.
    bool skipNextAdd = false;
    // The 3-D measurement: running, on the annotation of that name, with
    // that many segments drawn from the first vertex.
    bool is3dMeasurement = false;
    std::string annotation3dName;
    int drawn3dSegments = 0;
};
MeasureState& measureState();

// The measure hook set made current while the mode is on.
const plotwise::notification::ToolHooks& measureHooks();

// The measure button, its "Measure Length" and "Measure Area" items and the
// GeoInfo menu's items: the front document's window is closed, then the
// mode starts in length or area mode.
void measureLengthButtonExecute();
void measureAreaButtonExecute();
// The mode is on and the host's active document is the measured one.
bool geoMeasureButtonIsMarked();
// The last mode started was length (area).
bool geoMeasureLengthModeIsMarked();
bool geoMeasureAreaModeIsMarked();

// When the front document has a measure window: the mode stops and that
// window closes.
void closeActiveDocMeasureDialog();
// The person took up a tool (one of the viewer's, or a tool of the plug-in
// that installs no hooks of its own): while the measure hooks are current,
// the mode ends as Escape ends it (geoMeasureCancelHook); otherwise nothing.
void leaveMeasureModeForTool();
// Opens the measure window for the front document (nothing unless it is
// cached) and makes the measure hooks current.
void startGeoMeasure(int mode);
// Ends a 3-D measurement; when the hooks are current the default set comes
// back (no leave callback runs) and the measurement stops with no vertex.
// The window and the drawing stay.
void stopGeoMeasure();

// The hooks, called by the shell's page-view and 3-D procedures. Cancelling
// (Escape, or another tool chosen) erases the rubber band and stops the mode
// (stopGeoMeasure). A finished measurement keeps its vertices: it stays
// drawn and the measure window's convert link still converts it. One still
// being drawn loses them: the link is disabled and a length's total drops
// the rubber band (the placed segments' total).
void geoMeasureCancelHook();
bool geoMeasureMouseMoveHook(host::AVPageView view, libacro::CursorLocation& location, void* data);
bool geoMeasureClickHook(host::AVPageView view, libacro::CursorLocation& location, std::uint32_t flags,
                         int clickCount, void* data);
// Click count 1 removes the last vertex, any other all of them; always true.
bool geoMeasureRemovePoints(host::AVPageView view, libacro::CursorLocation& location, std::uint32_t flags,
                            int clickCount, void* data);
// Escape (code 27) without modifiers leaves the mode; never handled.
bool geoMeasureKeyHook(host::AVPageView view, std::uint16_t key, std::uint32_t flags, void* data);

// Sets the mode's cursor for the location; false (and the arrow) when the
// location is outside the measured document or the reference map frame.
bool updateMeasureCursor(host::AVPageView view, const libacro::CursorLocation& location);
// The location's device point lies within kCloseRingPixels of the first vertex's.
bool nearFirstVertex(const libacro::CursorLocation& location);
// The mouse-move update of a running measurement: the rubber band and the
// window's current values.
bool DoMeasure(host::AVPageView view, libacro::CursorLocation& location);
// The newest segment crosses an earlier side (sides from the second on
// when skipFirst).
bool rubberBandCrosses(bool skipFirst);
// Completes the measurement: totals, the final drawing, the convert link.
void finishMeasurement(host::AVPageView view);
// The first n vertices drawn: inverted on the page view with their boxes
// (the last one red when final), or the segments not yet drawn in 3-D.
void drawMeasurePolyline(int n, host::AVPageView view, const host::FixedPoint* points, bool final);
// The page-view drawing procedure the measure window registers: redraws
// the measurement on the measured document's page view.
void drawMeasureOnPageView(host::AVPageView view, void* data);
// The steps of the drawing. The rubber band (the last vertex to the band's
// end, index count): drawn inverted on the page view, or in 3-D the
// segments up to the band's end; erased by drawing it again on the page
// view, or in 3-D by taking back the last drawn segment.
void drawRubberBand(host::AVPageView view);
void eraseRubberBand(host::AVPageView view);
// Whether the rubber band is on the page view now: a band follows the
// cursor from the last vertex while measuring, except right after a
// removal and while it would cross the area's sides (never in 3-D).
bool rubberBandShown();
// The segments through the first n vertices inverted once more, so that
// the page view shows them no more (nothing in 3-D, or below two vertices):
// a polyline is redrawn as a whole, and inverted figures drawn twice vanish.
void takeBackMeasurePolyline(int n, host::AVPageView view);
// The last vertex of a 2-D measurement taken back (count one less, the band
// hidden until the next move): the part of the page view its segment, its
// box and the band reached is painted again, where the drawing procedure
// draws what is left. Nothing without a vertex.
void takeBackLastVertex(host::AVPageView view);
// The whole measurement erased: the measured page view redrawn, or every
// 3-D segment taken back.
void clearMeasureDrawing();

// Points GEOMAG_DATA at $VANTOREL_COMMON_DIR/WMM2010 and clears the count
// and the flags; once at the plug-in's initialisation.
void initMagneticModelPath();

// The measured document left the cache: the mode stops, the measurement is
// forgotten with every map frame it refers to, and no document is measured.
// Nothing for another document.
void forgetMeasurementIn(const geokit::GeoDoc* document);

// The 3-D measurement (the 3-D view interface table's entries 7 to 12).
// Begins one on the named annotation (ending one on another name first);
// runs only when the annotation accepts it.
void begin3dMeasurement(const std::string& name);
void end3dMeasurement();
// A 3-D measurement runs: its annotation's name and the measured
// document's page view.
bool running3DMeasurement(std::string& name, host::AVPageView& view);
// For the running 3-D measurement of that name: the rubber-band end is
// clicked, then double-clicked (the measurement finishes there); true when
// the first click was handled, false for another name.
bool geoMeasureRedrawIfActive(const std::string& name);
// The exported table's removal on the page view: mode 1 the last vertex,
// 2 all of them (geoMeasureRemovePoints at the first vertex).
bool removeMeasuredVertices(host::AVPageView view, int mode);

} // namespace vantorel::viewtools
