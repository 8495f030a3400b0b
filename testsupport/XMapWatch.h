#pragma once
// The top-level windows that come on screen on the test's display, in the
// order the X server maps them, from the watch's start on: read from the
// root window's structure events over a connection of the test's own
// (Xlib), waited for without polling. What a person sees first is what was
// mapped first. Under a window manager the window mapped on the root is its
// frame: its name is that of the program's window inside it.

#include <string>
#include <vector>

namespace vantorel::testing {

class XMapWatch {
public:
    // Starts watching; problem() says why not when there is no display.
    XMapWatch();
    ~XMapWatch();
    XMapWatch(const XMapWatch&) = delete;
    XMapWatch& operator=(const XMapWatch&) = delete;

    const std::string& problem() const { return problem_; }

    // Waits until a window named exactly so (WM_NAME) was mapped since the
    // watch started; its place in the order of the maps (0: the first one
    // seen), or -1 when none came within the milliseconds.
    int waitForMapped(const std::string& name, int milliseconds = 60000);
    // The names of the windows mapped so far, in order (for messages).
    const std::vector<std::string>& mapped() const { return mapped_; }

private:
    // Reads the events that came; waits up to the milliseconds for one.
    void readEvents(int milliseconds);

    void* display_ = nullptr;  // Display*
    std::string problem_;
    std::vector<std::string> mapped_;
};

} // namespace vantorel::testing
