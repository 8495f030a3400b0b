#include "testsupport/XMapWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

// After the standard headers: X11's macros reach no other header.
#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantorel::testing {

namespace {

// A window may be gone by the time its map is read: the errors of the
// look-ups are dropped rather than ending the test program.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The window's name, else the first name found in the windows inside it
// (a window manager's frame holds the program's window), a few levels deep.
std::string nameOf(Display* display, Window window, int depth) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string text(name);
        XFree(name);
        return text;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::string found;
    if (depth > 0 && XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found.empty(); ++i)
            found = nameOf(display, children[i], depth - 1);
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

XMapWatch::XMapWatch() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        problem_ = std::string("no display to watch: DISPLAY is ") + (name ? name : "unset");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    display_ = display;
}

XMapWatch::~XMapWatch() {
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

void XMapWatch::readEvents(int milliseconds) {
    auto* display = static_cast<Display*>(display_);
    if (XPending(display) == 0) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, milliseconds);
    }
    const auto previous = XSetErrorHandler(ignoreErrors);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display))
            mapped_.push_back(nameOf(display, event.xmap.window, 3));
    }
    XSync(display, False);
    XSetErrorHandler(previous);
}

int XMapWatch::waitForMapped(const std::string& name, int milliseconds) {
    if (!display_)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto at = std::find(mapped_.begin(), mapped_.end(), name);
        if (at != mapped_.end())
            return static_cast<int>(at - mapped_.begin());
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        readEvents(static_cast<int>(left.count()));
    }
}

} // namespace vantorel::testing
