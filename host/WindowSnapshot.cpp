/*
 * Grabs pixels from the root window and saves them as a PNG, so the picture holds whatever is
 * stacked on top at that moment. Both entry points check that windows are available, settle the
 * screen, work out a rectangle in root coordinates and pass it to one capture routine. They differ
 * in the rectangle: one joins the application window with the front view's, the other looks a
 * title up in the inspected window list. A failure leaves its text in the caller's string, which
 * must not be null.
 */
#include "host/WindowSnapshot.h"

#include "host/AVDoc.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace host {
namespace {

const char* const NoDisplayText = "no display: no picture can be taken";

// Right and bottom are exclusive, so a width is right - left and an area with right <= left is
// empty.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

ScreenArea areaOf(GdkWindow* window) {
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return ScreenArea{x, y, x + gdk_window_get_width(window), y + gdk_window_get_height(window)};
}

// The smallest rectangle around both, gaps between them included: (0,0)-(300,200) and
// (250,100)-(900,700) give (0,0)-(900,700).
ScreenArea unionOf(const ScreenArea& a, const ScreenArea& b) {
    return ScreenArea{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// The window of the front document view, bars and page view; null without
// one on screen.
GdkWindow* frontViewWindow() {
    const AVDoc front = avAppGetActiveDoc();
    auto* toplevel = front ? static_cast<GtkWidget*>(avWindowGetNativeHandle(avDocGetWindow(front))) : nullptr;
    GdkWindow* window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
    return window && gdk_window_is_viewable(window) ? window : nullptr;
}

// The constant false lets a caller store the text and leave in one return statement.
bool failSnapshot(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

// Lets every window paint what the commands before asked of it, so that
// the screen read next shows it.
void settleScreen() {
    // Serving events can queue new paints, so it precedes the wait; the sync comes last so that
    // the display has processed the drawing requests before pixels are read.
    windowsServeEvents();
    windowsWaitForPaints();
    gdk_display_sync(gdk_display_get_default());
}

// Writes what the screen shows over the area, clipped to the screen.
bool captureScreen(const std::string& file, const ScreenArea& area, const std::string& what, std::string* error) {
    GdkWindow* root = gdk_get_default_root_window();
    // A window at x -20 and 300 wide gives left 0 and right 280: the picture shrinks to 280
    // pixels, without padding.
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min(area.right, gdk_window_get_width(root));
    const int bottom = std::min(area.bottom, gdk_window_get_height(root));
    if (right <= left || bottom <= top)
        return failSnapshot(error, what + " is off the screen");
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, left, top, right - left, bottom - top);
    if (!picture)
        return failSnapshot(error, "the screen could not be read");
    GError* saveError = nullptr;
    const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", &saveError, nullptr);
    g_object_unref(picture);
    if (!saved) {
        // Copied first, because clearing the error frees its message.
        const std::string text = saveError ? saveError->message : "unknown error";
        g_clear_error(&saveError);
        return failSnapshot(error, "cannot write " + file + ": " + text);
    }
    return true;
}

} // namespace

bool snapshotApplicationWindow(const std::string& file, std::string* error) {
    if (!windowsAvailable())
        return failSnapshot(error, NoDisplayText);
    auto* appWindow = static_cast<GdkWindow*>(avAppGetGdkWindow());
    if (!appWindow || !gdk_window_is_viewable(appWindow))
        return failSnapshot(error, "the application window is not on screen");
    settleScreen();
    // Measured after settling, since the events served there may move or resize the window.
    ScreenArea area = areaOf(appWindow);
    if (GdkWindow* front = frontViewWindow())
        area = unionOf(area, areaOf(front));
    return captureScreen(file, area, "the application window", error);
}

bool snapshotWindow(const std::string& file, const std::string& title, std::string* error) {
    if (!windowsAvailable())
        return failSnapshot(error, NoDisplayText);
    settleScreen();
    const std::vector<WindowInfo> windows = inspectForeignWindows();
    const WindowInfo* found = nullptr;
    std::string titles;
    for (const WindowInfo& window : windows) {
        // No break here: a later window of the same title replaces an earlier one, and the loop
        // must still gather all titles for the failure text.
        if (window.title == title)
            found = &window;
        titles += (titles.empty() ? "\"" : ", \"") + window.title + "\"";
    }
    const std::string named = "window \"" + title + "\"";
    if (!found)
        return failSnapshot(error, "no " + named + " is shown: " +
                                       (titles.empty() ? "no window is listed" : "the windows are " + titles));
    const ScreenArea area{found->x, found->y, found->x + found->width, found->y + found->height};
    return captureScreen(file, area, named, error);
}

} // namespace host
