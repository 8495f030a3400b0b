#pragma once
// The page-view procedures the shell registers with the host (cursor,
// click, right click, key down) and its idle procedure. Each page-view
// procedure hands the event to the current tool hook
// (plugin/notification/ToolHooks.h) and answers handled only when the hook
// did; otherwise the host goes on with its own handling. Views whose
// document the document manager has not cached (no map frame) get false
// from the cursor procedure without any work.
//
// No exception leaves a procedure: a failure is logged under the
// procedure's name and answers false (not handled).
//
// Thread: the host's user-interface thread, called by the host.

#include "host/AVTypes.h"
#include "host/Notify.h"

#include <cstdint>

namespace plotwise::notification {

// The cursor moved to device point (x, y) of the view: the geo tool may
// take the view, the shared cursor record is filled, MouseMoveEvent is
// raised on the GUI event hub, then the mouseMove hook runs unless the
// point lies over a 3-D map frame.
bool onPageViewCursor(host::AVPageView view, int x, int y, void* clientData);
// The notification of the cursor leaving a page view (notify::
// PageViewCursorLeft): for a view the document manager has cached, the
// shared cursor record, when it was last filled over that view, is left
// over no map frame, and MouseLeaveEvent is raised on the GUI event hub.
void pageViewCursorLeftProc(const host::Notification& notification, void* clientData);
// The person chose a tool in the viewer (notify::ToolChosen): the shell's
// toolChosen service runs, so that a mode without a host tool of its own
// (the measure mode, whose hooks take the page view's events) ends.
void toolChosenProc(const host::Notification& notification, void* clientData);
// A click: MainWindowMoveEvent (0, 0) is raised; with a click hook, the
// cursor record is filled for the point and the hook runs.
bool onPageViewClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clickCount, void* clientData);
// A right click: with a rightClick hook, the cursor record is filled and the
// hook runs. No event is raised.
bool onPageViewRightClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clickCount,
                          void* clientData);
// A key: the keyDown hook runs with the four arguments.
bool onPageViewKeyDown(host::AVPageView view, std::uint16_t key, std::uint32_t flags, void* clientData);

// The idle procedure (registered with a period of 15 ticks): when wx runs,
// its pending events and idle processing are served, then the GLib loop's
// pending sources (wx's timers and redraws are GLib sources), since the
// host owns the loop and may not turn it while a plug-in waits.
void onIdle(void* clientData);

} // namespace plotwise::notification
