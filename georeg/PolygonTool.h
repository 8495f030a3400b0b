#pragma once
// The polygon tool "PXRW:polygonTool": the host tool with which the user
// draws a neatline on the registration page (the page the front document's
// page view shows). Each click adds a vertex, a rubber band follows the
// cursor from the last vertex, a right click removes the last vertex and a
// double click finishes the polygon and hands it to the owner that started
// the tool (the neatline window). The tool has no menu item or button; the
// shell registers it once at start-up.
//
// Everything is drawn straight onto the page view by inverted drawing, so
// that drawing a line twice erases it; areas that must be cleaned are
// invalidated and repainted by the host.
//
// Failure: host errors while registering or starting show a message box and
// leave the tool unusable or inactive; a click off the registration page
// shows kNotOnRegistrationPage and removes the last vertex. Thread: the
// host's user-interface thread only; the state is process-wide, not locked,
// and serves one drawing at a time. Ownership: the tool never owns its
// owner; the owner must outlive its use of the tool (it empties the tool
// with resetPolygonTool before it goes).

#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Fixed.h"

#include <array>

namespace yanal {
class Polygon;
}

namespace vantorel::georeg {

constexpr const char* kPolygonToolType = "PXRW:polygonTool";
// The slots of the vertex lists; slot n holds the rubber-band end, so at
// most kPolygonToolCapacity - 1 vertices are placed.
constexpr int kPolygonToolCapacity = 8192;
// The host's standard cursor shown while drawing.
constexpr int kPolygonToolCursorId = 1000;
// The drawing colour's blue component (device RGB 0, 0, 40.0 in 16.16).
constexpr host::Fixed kPolygonToolBlue = 40 * host::FixedOne;

constexpr const char* kNotOnRegistrationPage = "The mouse click was not on the registration page.";
constexpr const char* kPolygonToolInitFailed = "There was an error initializing the polygon tool!";
constexpr const char* kPolygonToolStartFailed = "There was an error starting the polygon tool!";

// What the tool hands a finished polygon to (the neatline window).
class PolygonToolOwner {
public:
    virtual ~PolygonToolOwner() = default;
    // The finished polygon's page points (as doubles) in click order, not
    // closed by a repeated first point.
    virtual void setNeatline(const yanal::Polygon& neatline) = 0;
    // Outlines the neatline on the page (the host is back on its default tool).
    virtual void highlightNeatline() = 0;
    virtual void enableClear() = 0;
    virtual void enableOk() = 0;
};

// The process-wide record of the tool.
struct PolygonToolState {
    // The procedures the host got at registration; the tool is null until
    // it was registered.
    host::AVToolProcs toolRecord;
    host::AVTool tool;
    // Set on the page view before every line drawn.
    host::AVColor drawingColour;
    // True while the tool is active and drawing; false after finishing.
    bool drawing = false;
    // Vertices placed: slots 0 to count - 1; slot count is the rubber band's end.
    int count = 0;
    std::array<int, kPolygonToolCapacity> devX{};
    std::array<int, kPolygonToolCapacity> devY{};
    std::array<host::FixedPoint, kPolygonToolCapacity> pagePoints{};
    // The window that started the tool; not owned, null when none.
    PolygonToolOwner* owner = nullptr;
};
PolygonToolState& polygonToolState();

// Registers the tool with the host; once, at start-up.
void registerPolygonTool();
// Remembers the owner and makes the tool the host's active tool,
// persistent; drawing. The vertex list is kept (resetPolygonTool empties it).
void startPolygonTool(PolygonToolOwner* owner);
// Ends the polygon at the rubber band's end: drawing stops, the host goes
// back to its default tool, the owner receives the polygon and the view is
// repainted, which removes the tool's drawing.
void finishPolygonTool(host::AVPageView view);
// The host's default tool becomes the active one, persistent when the
// host says the default tool is.
void returnHostToDefaultTool();
// No vertex and not drawing (the owner cleared, accepted or cancelled).
void resetPolygonTool();
// The tool is the host's active tool.
bool polygonToolIsActive();
// The last vertex and the rubber band's end (16.16 page values); false
// while no vertex is placed.
bool polygonToolDrawPoints(int& lastH, int& lastV, int& movingH, int& movingV);

// The host's callbacks.
host::Atom polygonToolGetType(host::AVTool tool, void* clientData);
void polygonToolActivate(host::AVTool tool, bool persistent, void* clientData);
void polygonToolDeactivate(host::AVTool tool, void* clientData);
bool polygonToolDoClick(host::AVTool tool, host::AVPageView view, int x, int y, std::uint32_t flags, int clicks,
                        void* clientData);
bool polygonToolAdjustCursor(host::AVTool tool, host::AVPageView view, int x, int y, void* clientData);
bool polygonToolDoRightClick(host::AVTool tool, host::AVPageView view, int x, int y, std::uint32_t flags,
                             int clicks, void* clientData);
void polygonToolDoLeave(host::AVTool tool, host::AVPageView view, void* clientData);
// True exactly when the host has a front document (also the point-select
// tool's).
bool toolIsEnabledWhenDocOpen(host::AVTool tool, void* clientData);

// Invalidates the device rectangle spanned by the last vertex and the
// rubber band's end, one pixel larger on every side; nothing without a vertex.
void invalidateSegmentBox(host::AVPageView view);

} // namespace vantorel::georeg
