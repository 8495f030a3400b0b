#pragma once
// The point-select tool "PXRW:pointSelectTool": the host tool with which the
// user clicks the page position of a registration point on the registration
// page (the page the front document's page view shows). A click writes the
// page point into the picking window that started the tool, tells the
// window, and moves the point marker (georeg/PointMarker.h) there. The tool
// has no menu item or button: the select-point window starts it, and the
// shell registers it once at start-up.
//
// Starting toggles: a start while the tool is the marked document's active
// tool gives that document the host's default tool again.
//
// Failure: host errors while registering or starting show a message box and
// leave the tool unregistered or not started; a click off the registration
// page shows kNotOnRegistrationPage (georeg/PolygonTool.h) and is left to
// the host. Thread: the host's user-interface thread only; the state is
// process-wide, not locked. Ownership: the tool never owns the picking
// window; a window that goes away first forgets itself (forgetPickingWindow).

#include "host/AVTools.h"
#include "host/AVTypes.h"

#include <cstdint>

namespace vantorel::georeg {

constexpr const char* kPointSelectToolType = "PXRW:pointSelectTool";
constexpr const char* kPointSelectInitFailed = "Error initializing Point Select tool!";
constexpr const char* kPointSelectStartFailed = "There was an error starting the UTM display tool!";

// What the tool needs of the window that picks a point (the select-point
// window).
class PointPickingWindow {
public:
    virtual ~PointPickingWindow() = default;
    // The window's "Select Point" button follows whether the tool is active.
    virtual void enableSelectPoint(bool enable) = 0;
    // A page point was written to the window's picked point.
    virtual void pointPicked() = 0;
};

// The process-wide record of the tool.
struct PointSelectToolState {
    // The procedures the host got at registration; the tool is null until
    // it was registered.
    host::AVToolProcs toolRecord;
    host::AVTool tool;
    // The window that the latest start named and where a click writes the
    // page point (x and y of three doubles); null when none.
    double* pickedPoint = nullptr;
    PointPickingWindow* pickingWindow = nullptr;
};
PointSelectToolState& pointSelectToolState();

// Registers the tool with the host; once, at start-up. Clears the marker's
// shown flag.
void registerPointSelectTool();
// Remembers the picking window, then makes the tool the active tool of the
// marked document, persistently, or gives that document the default tool
// when the tool is active there already. Without a marked document the
// front document is used and becomes the marked document.
void startPointSelectTool(double* pickedPoint, PointPickingWindow* window);
// Gives the marked document the default tool when the tool is its active
// one; the marker is no longer shown and no document is marked.
void stopPointSelectTool();
// The window forgets to be the picking window (when it is the one).
void forgetPickingWindow(const PointPickingWindow* window);

// The host's callbacks.
host::Atom pointSelectToolGetType(host::AVTool tool, void* clientData);
void pointSelectToolActivate(host::AVTool tool, bool persistent, void* clientData);
void pointSelectToolDeactivate(host::AVTool tool, void* clientData);
bool pointSelectToolDoClick(host::AVTool tool, host::AVPageView view, int x, int y, std::uint32_t flags, int clicks,
                            void* clientData);
bool pointSelectToolAdjustCursor(host::AVTool tool, host::AVPageView view, int x, int y, void* clientData);

} // namespace vantorel::georeg
