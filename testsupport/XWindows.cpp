#include "testsupport/XWindows.h"

#include "testsupport/Command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

// After the standard headers: X11's macros (None, Bool, Status) reach no
// other header.
#include <poll.h>

#include <X11/Xlib.h>

namespace vantorel::testing {

namespace {

using Clock = std::chrono::steady_clock;

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The display's windows watched for changes over a connection of the
// wait's own: the root window and the two levels below it (a window
// manager's frames and the programs' windows in them, or without one the
// programs' windows and their children). A window may go between being
// listed and being watched: the errors that brings are ignored while the
// watch lasts.
class WindowChanges {
public:
    WindowChanges() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            return;
        previousHandler_ = XSetErrorHandler(ignoreXError);
        watchTree();
    }
    ~WindowChanges() {
        if (!display_)
            return;
        // The errors of windows gone meanwhile arrive before the handler
        // is put back.
        XSync(display_, False);
        XSetErrorHandler(previousHandler_);
        XCloseDisplay(display_);
    }
    WindowChanges(const WindowChanges&) = delete;
    WindowChanges& operator=(const WindowChanges&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Waits until the server reports a change or the time comes; whether
    // one came. Newly made or framed windows are watched from then on.
    bool waitForChange(Clock::time_point until) {
        for (;;) {
            bool changed = false;
            bool newWindows = false;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                changed = true;
                newWindows = newWindows || event.type == CreateNotify || event.type == ReparentNotify ||
                             event.type == MapNotify;
            }
            if (newWindows)
                watchTree();
            if (changed)
                return true;
            const auto now = Clock::now();
            if (now >= until)
                return false;
            // Rounded up: a wait rounded down to nothing would ask the
            // condition over and over in its last millisecond.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left));
        }
    }

private:
    void watch(Window window, long mask) {
        if (watched_.insert(window).second)
            XSelectInput(display_, window, mask);
    }

    std::vector<Window> childrenOf(Window window) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> list;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) && children)
            list.assign(children, children + count);
        if (children)
            XFree(children);
        return list;
    }

    void watchTree() {
        const Window root = DefaultRootWindow(display_);
        watch(root, SubstructureNotifyMask | PropertyChangeMask);
        for (const Window top : childrenOf(root)) {
            watch(top, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
            for (const Window inner : childrenOf(top))
                watch(inner, StructureNotifyMask | PropertyChangeMask);
        }
        XFlush(display_);
    }

    Display* display_;
    XErrorHandler previousHandler_ = nullptr;
    std::set<Window> watched_;
};

// The first "0x..." id in the text at or after from; 0 when there is none.
unsigned long idAfter(const std::string& text, std::size_t from = 0) {
    const std::size_t at = text.find("0x", from);
    return at == std::string::npos ? 0 : std::stoul(text.substr(at), nullptr, 16);
}

// The number after "label:" in xwininfo's output; 0 when it is missing.
int numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label + ":");
    int value = 0;
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + label.size() + 1, "%d", &value);
    return value;
}

} // namespace

bool ScreenRect::intersects(const ScreenRect& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
}

bool ScreenRect::contains(const ScreenRect& other) const {
    return x <= other.x && y <= other.y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
}

std::vector<unsigned long> xStackingOrder() {
    // xwininfo lists the children top-most first, one a line after the
    // "N children:" line (XQueryTree's order reversed).
    const CommandResult tree = runCommand("xwininfo -root -children");
    std::vector<unsigned long> order;
    std::istringstream lines(tree.output.substr(std::min(tree.output.size(), tree.output.find("children:"))));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (const unsigned long id = line.find("0x") != std::string::npos ? idAfter(line) : 0)
            order.insert(order.begin(), id);
    }
    return order;
}

ScreenRect xWindowRect(unsigned long window) {
    // Without an id the tools would ask the person at the display to pick
    // a window, and wait for ever.
    if (!window)
        return {};
    const CommandResult info = runCommand("xwininfo -id " + xWindowText(window));
    if (!info.ok())
        return {};
    return {numberAfter(info.output, "Absolute upper-left X"), numberAfter(info.output, "Absolute upper-left Y"),
            numberAfter(info.output, "Width"), numberAfter(info.output, "Height")};
}

ScreenRect xFrameRect(unsigned long window) {
    ScreenRect rect = xWindowRect(window);
    if (!window)
        return rect;
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom" when set.
    const CommandResult property = runCommand("xprop -id " + xWindowText(window) + " _NET_FRAME_EXTENTS");
    const std::size_t at = property.output.find("= ");
    int left = 0, right = 0, top = 0, bottom = 0;
    if (property.ok() && at != std::string::npos &&
        std::sscanf(property.output.c_str() + at + 2, "%d, %d, %d, %d", &left, &right, &top, &bottom) == 4)
        rect = {rect.x - left, rect.y - top, rect.width + left + right, rect.height + top + bottom};
    return rect;
}

unsigned long xTransientFor(unsigned long window) {
    if (!window)
        return 0;
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x..." when set.
    const CommandResult property = runCommand("xprop -id " + xWindowText(window) + " WM_TRANSIENT_FOR");
    const std::size_t at = property.output.find("window id #");
    return property.ok() && at != std::string::npos ? idAfter(property.output, at) : 0;
}

bool xWaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    WindowChanges changes;
    for (;;) {
        if (condition())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        const auto next = std::min(deadline, now + std::chrono::seconds(1));
        if (changes.ok())
            changes.waitForChange(next);
        else
            poll(nullptr, 0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
    }
}

unsigned long xWaitForWindowOf(int pid, const std::string& name, bool shown, int timeoutMs) {
    unsigned long found = 0;
    const bool met = xWaitUntil(
        [&] {
            found = 0;
            for (unsigned long window : xVisibleWindowsOf(pid))
                found = !found && xWindowName(window) == name ? window : found;
            return (found != 0) == shown;
        },
        timeoutMs);
    if (!met)
        return 0;
    return shown ? found : 1;
}

bool xOverrideRedirect(unsigned long window) {
    const CommandResult info = runCommand("xwininfo -id " + xWindowText(window));
    return info.ok() && info.output.find("Override Redirect State: yes") != std::string::npos;
}

std::vector<unsigned long> xVisibleWindowsOf(int pid) {
    const CommandResult found = runCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid));
    std::vector<unsigned long> windows;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            windows.push_back(std::stoul(line));
    }
    return windows;
}

std::string xWindowName(unsigned long window) {
    std::string name = runCommand("xdotool getwindowname " + std::to_string(window)).output;
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::string xWindowText(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::unique_ptr<RunningCommand> startOpenbox() {
    if (!toolAvailable("openbox") || !toolAvailable("xprop"))
        return nullptr;
    auto openbox = std::make_unique<RunningCommand>("exec openbox --sm-disable");
    const bool running = xWaitUntil([] {
        return runCommand("xprop -root _NET_SUPPORTING_WM_CHECK").output.find("window id") != std::string::npos;
    });
    return running ? std::move(openbox) : nullptr;
}

} // namespace vantorel::testing
