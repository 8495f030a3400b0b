#pragma once
// What the X server says about the windows on the test's display, read
// with xwininfo, xprop and xdotool (the x11-utils and xdotool packages):
// the top-level windows' stacking order, a window's place on screen, the
// window it is transient for, the windows a process shows. Window ids are
// X window ids. Each call runs the tool once; a tool that is missing or
// fails gives the empty answer. Waits for a state of the windows follow
// the server's events (xWaitUntil) rather than asking again and again.

#include "testsupport/RunningCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::testing {

// How long a wait for the windows waits when the caller names no limit: a
// window the sanitizer build maps, moves or closes on two cores busy with
// other work can take tens of seconds; a minute still stops a hung one.
constexpr int kXWaitMs = 60000;

// A rectangle on screen, in pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool intersects(const ScreenRect& other) const;
    bool contains(const ScreenRect& other) const;
};

// The root window's children, bottom-most first (the X stacking order):
// without a window manager these are the programs' top-level windows.
std::vector<unsigned long> xStackingOrder();

// Where the window lies on screen (its absolute upper-left corner and its
// size); all zero for an unknown window or none (id 0).
ScreenRect xWindowRect(unsigned long window);

// Where the window lies on screen with the frame a window manager drew
// around it (_NET_FRAME_EXTENTS); the window's own rectangle without one.
ScreenRect xFrameRect(unsigned long window);

// The window that WM_TRANSIENT_FOR names; 0 when the property is not set.
unsigned long xTransientFor(unsigned long window);

// The mapped windows whose _NET_WM_PID is pid, in xdotool's order.
std::vector<unsigned long> xVisibleWindowsOf(int pid);

// Whether the window is override-redirect (a tooltip, a menu, a popup): a
// window no window manager frames, places or stacks.
bool xOverrideRedirect(unsigned long window);

// Waits until the condition holds and answers true, or false once
// timeoutMs passed without it. The condition is asked at once, then again
// each time the X server reports a change to the display's windows (one
// created, mapped, unmapped, moved, resized, restacked, reparented into a
// window manager's frame or destroyed, or a property of it or of the root
// set), and at the latest a second after it was last asked, for what the
// events do not show. Between those the test sleeps on its connection to
// the server: the programs under test keep the cores.
bool xWaitUntil(const std::function<bool()>& condition, int timeoutMs = kXWaitMs);

// The window's name (WM_NAME); empty when it has none.
std::string xWindowName(unsigned long window);

// Waits (xWaitUntil) until the process shows a window of that name and
// answers its id, or with shown false until it shows none and answers 1;
// 0 when that did not come within timeoutMs.
unsigned long xWaitForWindowOf(int pid, const std::string& name, bool shown, int timeoutMs = kXWaitMs);

// "0x" and the id in hexadecimal, as xwininfo and xprop print it.
std::string xWindowText(unsigned long window);

// openbox started on the test's display, once it has taken the screen (it
// names its check window on the root); it ends with the object. Null when
// openbox or xprop is not installed, or openbox did not take the screen
// within a minute.
std::unique_ptr<RunningCommand> startOpenbox();

} // namespace vantorel::testing
