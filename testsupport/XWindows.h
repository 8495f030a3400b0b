#pragma once
// What the X server says about the windows on the test's display, read
// with xwininfo, xprop and xdotool (the x11-utils and xdotool packages):
// the top-level windows' stacking order, a window's place on screen, the
// window it is transient for, the windows a process shows. Window ids are
// X window ids. Each call runs the tool once; a tool that is missing or
// fails gives the empty answer.

#include "testsupport/RunningCommand.h"

#include <memory>
#include <string>
#include <vector>

namespace vantorel::testing {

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

// The window's name (WM_NAME); empty when it has none.
std::string xWindowName(unsigned long window);

// Polls until the process shows a window of that name and answers its id,
// or with shown false until it shows none and answers 1; 0 when that did
// not come within ten seconds.
unsigned long xWaitForWindowOf(int pid, const std::string& name, bool shown);

// "0x" and the id in hexadecimal, as xwininfo and xprop print it.
std::string xWindowText(unsigned long window);

// openbox started on the test's display, once it has taken the screen (it
// names its check window on the root); it ends with the object. Null when
// openbox or xprop is not installed, or openbox did not take the screen
// within a minute.
std::unique_ptr<RunningCommand> startOpenbox();

} // namespace vantorel::testing
