#include "host/GtkWindows.h"

#include "host/Error.h"
#include "host/GtkLogFilter.h"
#include "host/PageCanvas.h"
#include "host/StaleWindowErrors.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <list>
#include <unordered_set>
#include <utility>

namespace host {
namespace {

// One window: what is recorded in every case, and its GTK widgets when
// windows are available.
struct WindowRecord {
    bool hasPageView = false;
    std::string title;
    AVDevRect rect;      // last set or reported, whichever came later
    AVDevRect reported;  // last told to the configure callback
    bool enabled = true;
    WindowCallbacks callbacks;
    GtkWidget* toplevel = nullptr;
    GtkWidget* pageView = nullptr;
    PageCanvas canvas;  // what the page view shows
    GtkWidget* barsArea = nullptr;  // holds the bars' box, above the page view
    int barsHeight = 0;  // what the toplevel is taller than the recorded rectangle
    bool closedByOthers = false;
};

enum class StartState { NotTried, Started, NoDisplay };
StartState startState = StartState::NotTried;

std::unordered_set<WindowRecord*>& liveWindows() {
    static std::unordered_set<WindowRecord*> windows;
    return windows;
}

bool isLive(WindowRecord* record) {
    return liveWindows().count(record) != 0;
}

WindowRecord& recordOf(HostWindow window) {
    auto* record = static_cast<WindowRecord*>(window.impl);
    if (!record || !isLive(record))
        raiseError(errors::BadParameter, "(no such window)");
    return *record;
}

WindowRecord& viewRecordOf(HostWindow window) {
    WindowRecord& record = recordOf(window);
    if (!record.hasPageView)
        raiseError(errors::BadParameter, "(the application window has no page view)");
    return record;
}

HostWindow handleOf(WindowRecord* record) {
    HostWindow window;
    window.impl = record;
    return window;
}

int width(const AVDevRect& rect) { return rect.right - rect.left; }
int height(const AVDevRect& rect) { return rect.bottom - rect.top; }

// Takes a new screen rectangle as the window's and tells the configure
// callback of what changed. The callback may destroy the window.
void reportRect(WindowRecord* record, const AVDevRect& now) {
    const AVDevRect before = record->reported;
    record->reported = now;
    record->rect = now;
    const bool moved = now.left != before.left || now.top != before.top;
    const bool resized = width(now) != width(before) || height(now) != height(before);
    auto configure = record->callbacks.configure;
    if (!configure)
        return;
    if (moved)
        configure(handleOf(record), WindowChange::Move, now);
    if (resized && isLive(record))
        configure(handleOf(record), WindowChange::Resize, now);
}

std::uint32_t modifierFlags(guint state) {
    std::uint32_t flags = 0;
    if (state & GDK_SHIFT_MASK)
        flags |= ModifierShift;
    if (state & GDK_CONTROL_MASK)
        flags |= ModifierControl;
    if (state & GDK_MOD1_MASK)
        flags |= ModifierAlt;
    return flags;
}

// The character code of a key; 0 for a key without one.
std::uint16_t keyCode(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 13;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 9;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return 127;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return 28;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return 29;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return 30;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return 31;
    default: break;
    }
    const guint32 character = gdk_keyval_to_unicode(keyval);
    return character <= 0xFFFF ? static_cast<std::uint16_t>(character) : 0;
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    // GDK gives a toplevel's configure position in root coordinates. The
    // bars above the page view are not part of the recorded rectangle.
    auto* record = static_cast<WindowRecord*>(data);
    const int pageViewHeight = std::max(1, event->height - record->barsHeight);
    reportRect(record, AVDevRect{event->x, event->y, event->x + event->width, event->y + pageViewHeight});
    return FALSE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (auto motion = record->callbacks.motion)
        motion(handleOf(record), static_cast<int>(std::floor(event->x)), static_cast<int>(std::floor(event->y)));
    return FALSE;
}

gboolean onLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    // Into a window inside the page view, the pointer is still over it.
    if (event->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    if (auto leave = record->callbacks.leave)
        leave(handleOf(record));
    return FALSE;
}

int clickCount(GdkEventType type) {
    switch (type) {
    case GDK_2BUTTON_PRESS: return 2;
    case GDK_3BUTTON_PRESS: return 3;
    default: return 1;
    }
}

gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    gtk_widget_grab_focus(widget);
    if (auto button = record->callbacks.button)
        button(handleOf(record), static_cast<int>(std::floor(event->x)), static_cast<int>(std::floor(event->y)),
               static_cast<int>(event->button), modifierFlags(event->state), clickCount(event->type));
    return FALSE;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    const std::uint16_t code = keyCode(event->keyval);
    auto key = record->callbacks.key;
    if (code == 0 || !key)
        return FALSE;
    key(handleOf(record), code, modifierFlags(event->state));
    // Handled: Tab and the arrows stay with the page view instead of moving
    // the focus.
    return TRUE;
}

gboolean onDraw(GtkWidget*, cairo_t* cairo, gpointer data) {
    const PageCanvas& canvas = static_cast<WindowRecord*>(data)->canvas;
    cairo_set_source_rgb(cairo, 0.5, 0.5, 0.5);
    cairo_paint(cairo);
    if (!canvas.pixels())
        return FALSE;
    // The canvas's words are cairo's RGB24 pixels; cairo only reads them.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(canvas.pixels()));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_RGB24, canvas.width(), canvas.height(),
                                            cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, canvas.width()));
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_paint(cairo);
    cairo_surface_destroy(surface);
    return FALSE;
}

// Someone other than the host closed the window; its owner hears of it
// once, however many of the close signals arrive (a destroyed X window is
// unmapped first).
void reportClosed(WindowRecord* record) {
    if (record->closedByOthers)
        return;
    record->closedByOthers = true;
    if (auto closed = record->callbacks.closed)
        closed(handleOf(record));
}

gboolean onCloseRequest(GtkWidget*, GdkEvent*, gpointer data) {
    reportClosed(static_cast<WindowRecord*>(data));
    // Handled: the views code closes its windows, and GTK must not destroy
    // a widget a record still points to.
    return TRUE;
}

// Under a window manager an unmap is a minimise; without one nobody but
// another program (xdotool windowunmap) hides the host's windows.
bool windowManagerRuns(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    return GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK"));
}

gboolean onUnmapped(GtkWidget* widget, GdkEvent*, gpointer data) {
    if (!windowManagerRuns(widget))
        reportClosed(static_cast<WindowRecord*>(data));
    return FALSE;
}

// Another program destroying one of the process's windows (xdotool
// windowclose): the X server frees the window's subwindows and the pictures
// drawn into it along with it, and GDK, taking in the destruction, frees
// them once more. The errors of those requests are expected: from the first
// unexpected DestroyNotify until the loop next turns they are ignored,
// instead of ending the process (GDK's default X error handler exits).
// Requests that were in flight when the window went are the stale-error
// filter's (host/StaleWindowErrors.h), which hears here that the host has
// taken the destruction in.
bool destructionTrapped = false;

gboolean endDestructionTrap(gpointer) {
    destructionTrapped = false;
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return G_SOURCE_REMOVE;
}

GdkFilterReturn onDestroyNotify(GdkXEvent* xevent, GdkEvent*, gpointer) {
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type != DestroyNotify)
        return GDK_FILTER_CONTINUE;
    GdkDisplay* display = gdk_display_get_default();
    staleWindowTakenIn(GDK_DISPLAY_XDISPLAY(display), event->xdestroywindow.window);
    if (destructionTrapped)
        return GDK_FILTER_CONTINUE;
    GdkWindow* window = gdk_x11_window_lookup_for_display(display, event->xdestroywindow.window);
    // A window GDK destroyed itself has been marked so already.
    if (!window || gdk_window_is_destroyed(window))
        return GDK_FILTER_CONTINUE;
    destructionTrapped = true;
    gdk_x11_display_error_trap_push(display);
    g_idle_add_full(G_PRIORITY_HIGH, &endDestructionTrap, nullptr, nullptr);
    return GDK_FILTER_CONTINUE;
}

void makePageView(WindowRecord* record) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    gtk_widget_set_can_focus(area, TRUE);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(onMotion), record);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(onLeave), record);
    g_signal_connect(area, "button-press-event", G_CALLBACK(onButtonPress), record);
    g_signal_connect(area, "key-press-event", G_CALLBACK(onKeyPress), record);
    g_signal_connect(area, "draw", G_CALLBACK(onDraw), record);
    gtk_widget_set_vexpand(area, TRUE);
    gtk_widget_set_hexpand(area, TRUE);
    record->pageView = area;
}

// The bars' height as they stand: what the toplevel needs above the page view.
int barsHeightOf(const WindowRecord& record) {
    // The column gives the bars their natural height, the page view the rest.
    int natural = 0;
    gtk_widget_get_preferred_height(record.barsArea, nullptr, &natural);
    return natural;
}

// A view window is a column: the bars (whatever fillBars puts into their
// box), then the page view. The bars sit in a scrolled window without
// scroll bars, so that a menu bar wider than the page view is cut off rather
// than widening the window. The bars' widgets show as their maker decides:
// showing the toplevel does not reach into them.
void makeViewColumn(WindowRecord* record, const std::function<void(HostWindow, void*)>& fillBars) {
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* area = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(area), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(area), GTK_SHADOW_NONE);
    GtkWidget* bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(area), bars);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(area)); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(column), area, FALSE, FALSE, 0);
    record->barsArea = area;
    makePageView(record);
    gtk_box_pack_start(GTK_BOX(column), record->pageView, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(record->toplevel), column);
    if (fillBars)
        fillBars(handleOf(record), bars);
    gtk_widget_show_all(area);
    gtk_widget_set_no_show_all(area, TRUE);
    record->barsHeight = barsHeightOf(*record);
}

// Without a window manager the window shown last stacks above the others:
// a plug-in's modal dialog running from before is raised again, so that it
// stays in front of the windows it keeps from input. Only a toplevel of
// this process counts (the modal window is whatever a plug-in handed in).
void raiseModalWindow() {
    void* modal = avAppModalWindow();
    if (!modal)
        return;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (window == modal && gtk_widget_get_realized(window))
            gdk_window_raise(gtk_widget_get_window(window));
    }
    g_list_free(toplevels);
}

void makeToplevel(WindowRecord* record, const std::function<void(HostWindow, void*)>& fillBars) {
    GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    record->toplevel = toplevel;
    gtk_window_set_title(GTK_WINDOW(toplevel), record->title.c_str());
    if (record->hasPageView)
        makeViewColumn(record, fillBars);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), width(record->rect),
                                height(record->rect) + record->barsHeight);
    gtk_window_move(GTK_WINDOW(toplevel), record->rect.left, record->rect.top);
    g_signal_connect(toplevel, "configure-event", G_CALLBACK(onConfigure), record);
    // The window manager's close button asks with a delete event; another
    // program may destroy or unmap the native window outright.
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(onCloseRequest), record);
    g_signal_connect(toplevel, "destroy-event", G_CALLBACK(onCloseRequest), record);
    g_signal_connect(toplevel, "unmap-event", G_CALLBACK(onUnmapped), record);
    gtk_widget_show_all(toplevel);
    if (record->pageView)
        gtk_widget_grab_focus(record->pageView);
    raiseModalWindow();
}

void checkSize(int w, int h) {
    if (w < 1 || h < 1)
        raiseError(errors::BadParameter, "(window size below 1 x 1)");
}

HostWindow createWindow(const std::string& title, const AVDevRect& rect, bool hasPageView,
                        const std::function<void(HostWindow, void*)>& fillBars) {
    checkSize(width(rect), height(rect));
    auto* record = new WindowRecord;
    record->hasPageView = hasPageView;
    record->title = title;
    record->rect = rect;
    record->reported = rect;
    liveWindows().insert(record);
    if (windowsAvailable())
        makeToplevel(record, fillBars);
    return handleOf(record);
}

// The widget's GdkWindow; null when there is none or when another program
// destroyed it: a plug-in must not adopt or act on a window that is gone.
GdkWindow* liveGdkWindowOf(GtkWidget* widget) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    return window && !gdk_window_is_destroyed(window) ? window : nullptr;
}

void* nativeWindowOf(GtkWidget* widget) { return liveGdkWindowOf(widget); }

} // namespace

bool windowsStart() {
    if (startState == StartState::NotTried) {
        // The host's windows are X11 windows (the plug-ins place theirs by
        // screen coordinates): without an X display GTK is never started.
        const char* display = std::getenv("DISPLAY");
        startState = StartState::NoDisplay;
        if (display && *display) {
            gdk_set_allowed_backends("x11");
            // No accessibility bridge (unless the environment asks for one):
            // it connects to a session bus that test machines lack and keeps
            // allocations it never frees.
            ::setenv("NO_AT_BRIDGE", "1", 0);
            // No OpenGL in GDK (unless the environment asks for it): the
            // host draws with cairo only, and GDK's probe of the GL driver
            // when it opens the display loads a driver that the process
            // unloads again at exit, together with the blocks it allocated
            // (once the embedded browser's libraries are in the process,
            // the sanitizer build reports them as leaks).
            ::setenv("GDK_GL", "disable", 0);
            installGtkLogFilter();
            if (gtk_init_check(nullptr, nullptr)) {
                startState = StartState::Started;
                ignoreStaleWindowErrors(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
                gdk_window_add_filter(nullptr, &onDestroyNotify, nullptr);
            }
            // gtk_init applied the user's locale; numbers stay in C's form.
            std::setlocale(LC_NUMERIC, "C");
        }
    }
    return windowsAvailable();
}

bool windowsAvailable() {
    return startState == StartState::Started;
}

namespace {

struct ClockWait {
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    bool painted = false;
};

} // namespace

void windowsWaitForPaints() {
    if (!windowsAvailable())
        return;
    std::list<ClockWait> waits;  // stable addresses for the handlers
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(item->data));
        GdkFrameClock* clock = native && gdk_window_is_viewable(native) ? gdk_window_get_frame_clock(native) : nullptr;
        if (!clock)
            continue;
        ClockWait& wait = waits.emplace_back();
        wait.clock = GDK_FRAME_CLOCK(g_object_ref(clock));
        wait.handler = g_signal_connect_swapped(clock, "after-paint",
                                                G_CALLBACK(+[](ClockWait* w) { w->painted = true; }), &wait);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    }
    g_list_free(toplevels);
    bool timedOut = false;
    const guint timer = g_timeout_add(1000, +[](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &timedOut);
    const auto allPainted = [&] {
        return std::all_of(waits.begin(), waits.end(), [](const ClockWait& w) { return w.painted; });
    };
    while (!allPainted() && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    if (!timedOut)
        g_source_remove(timer);
    for (ClockWait& wait : waits) {
        g_signal_handler_disconnect(wait.clock, wait.handler);
        g_object_unref(wait.clock);
    }
}

bool windowsEventsPending() { return windowsAvailable() && gdk_events_pending(); }

void windowsServeEvents() {
    if (!windowsAvailable())
        return;
    // A round trip first, so that what the display did for our requests is
    // pending when the loop looks.
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

HostWindow windowCreateApplication(const std::string& title, const AVDevRect& rect) {
    return createWindow(title, rect, false, {});
}

HostWindow windowCreateView(const std::string& title, const AVDevRect& rect,
                            const std::function<void(HostWindow, void*)>& fillBars) {
    return createWindow(title, rect, true, fillBars);
}

void windowFitBars(HostWindow window) {
    WindowRecord& record = viewRecordOf(window);
    if (!record.barsArea)
        return;
    const int now = barsHeightOf(record);
    if (now == record.barsHeight)
        return;
    record.barsHeight = now;
    gtk_window_resize(GTK_WINDOW(record.toplevel), width(record.rect), height(record.rect) + now);
}

void windowDestroy(HostWindow window) {
    if (!window)
        return;
    WindowRecord& record = recordOf(window);
    liveWindows().erase(&record);
    if (record.toplevel)
        gtk_widget_destroy(record.toplevel);
    delete &record;
}

void* windowWidget(HostWindow window) {
    return recordOf(window).toplevel;
}

void* windowNativeWindow(HostWindow window) {
    return nativeWindowOf(recordOf(window).toplevel);
}

void* windowPageViewWidget(HostWindow window) {
    return recordOf(window).pageView;
}

void* windowPageViewNativeWindow(HostWindow window) {
    return nativeWindowOf(recordOf(window).pageView);
}

ScreenPoint windowPageViewOrigin(HostWindow window) {
    WindowRecord& record = viewRecordOf(window);
    ScreenPoint origin{record.rect.left, record.rect.top};
    if (GdkWindow* window = liveGdkWindowOf(record.pageView))
        gdk_window_get_origin(window, &origin.x, &origin.y);
    return origin;
}

void windowSetEnabled(HostWindow window, bool enabled) {
    WindowRecord& record = recordOf(window);
    record.enabled = enabled;
    if (record.toplevel)
        gtk_widget_set_sensitive(record.toplevel, enabled);
}

bool windowEnabled(HostWindow window) {
    return recordOf(window).enabled;
}

void windowSetTitle(HostWindow window, const std::string& title) {
    WindowRecord& record = recordOf(window);
    record.title = title;
    if (record.toplevel)
        gtk_window_set_title(GTK_WINDOW(record.toplevel), title.c_str());
}

const std::string& windowTitle(HostWindow window) {
    return recordOf(window).title;
}

void windowMove(HostWindow window, int left, int top) {
    WindowRecord& record = recordOf(window);
    const AVDevRect moved{left, top, left + width(record.rect), top + height(record.rect)};
    if (!record.toplevel) {
        reportRect(&record, moved);
        return;
    }
    record.rect = moved;
    gtk_window_move(GTK_WINDOW(record.toplevel), left, top);
}

void windowResize(HostWindow window, int w, int h) {
    checkSize(w, h);
    WindowRecord& record = recordOf(window);
    const AVDevRect resized{record.rect.left, record.rect.top, record.rect.left + w, record.rect.top + h};
    if (!record.toplevel) {
        reportRect(&record, resized);
        return;
    }
    record.rect = resized;
    gtk_window_resize(GTK_WINDOW(record.toplevel), w, h + record.barsHeight);
}

AVDevRect windowRect(HostWindow window) {
    return recordOf(window).rect;
}

PageCanvas& windowPageViewCanvas(HostWindow window) {
    return viewRecordOf(window).canvas;
}

void windowPageViewCanvasChanged(HostWindow window) {
    WindowRecord& record = viewRecordOf(window);
    if (record.pageView)
        gtk_widget_queue_draw(record.pageView);
}

namespace {

// -value, the most negative int becoming the largest.
int negatedOffset(int value) {
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -value;
}

} // namespace

void windowShowPage(HostWindow window, const std::uint8_t* pixels, int w, int h, int channels, int scrollX,
                    int scrollY) {
    WindowRecord& record = viewRecordOf(window);
    if (channels != 3 && channels != 4)
        raiseError(errors::BadParameter, "(a raster has 3 or 4 channels)");
    if (w < 1 || h < 1 || !pixels)
        raiseError(errors::BadParameter, "(empty raster)");
    if (!record.pageView)
        return;
    // The canvas covers the page view as GTK laid it out (the window's size
    // until it did).
    GtkAllocation allocation;
    gtk_widget_get_allocation(record.pageView, &allocation);
    const bool laidOut = gtk_widget_get_realized(record.pageView) && allocation.width > 1;
    record.canvas.reset(laidOut ? allocation.width : width(record.rect),
                        laidOut ? allocation.height : height(record.rect));
    record.canvas.put(pixels, w, h, channels, negatedOffset(scrollX), negatedOffset(scrollY));
    gtk_widget_queue_draw(record.pageView);
}

void windowShowPage(HostWindow window, const RgbRaster& raster, int scrollX, int scrollY) {
    if (raster.width < 0 || raster.height < 0 ||
        raster.pixels.size() != static_cast<std::size_t>(raster.width) * raster.height * 3)
        raiseError(errors::BadParameter, "(raster size and pixel count disagree)");
    windowShowPage(window, raster.pixels.data(), raster.width, raster.height, 3, scrollX, scrollY);
}

namespace {

// The picture as a GDK pixbuf: 0xAARRGGBB pixels become RGBA bytes, which
// is the pixbuf's own (not premultiplied) layout.
GdkPixbuf* pixbufOfCursor(const AVCursorPicture& picture) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int rowBytes = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < picture.height; ++y) {
        guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t argb = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
            row[4 * x] = static_cast<guchar>(argb >> 16);
            row[4 * x + 1] = static_cast<guchar>(argb >> 8);
            row[4 * x + 2] = static_cast<guchar>(argb);
            row[4 * x + 3] = static_cast<guchar>(argb >> 24);
        }
    }
    return pixbuf;
}

} // namespace

void windowSetPageViewCursor(HostWindow window, const AVCursorPicture* picture) {
    GdkWindow* gdkWindow = liveGdkWindowOf(viewRecordOf(window).pageView);
    if (!gdkWindow)
        return;
    if (!picture) {
        gdk_window_set_cursor(gdkWindow, nullptr);  // the parent's: the arrow
        return;
    }
    GdkPixbuf* pixbuf = pixbufOfCursor(*picture);
    GdkCursor* cursor =
        gdk_cursor_new_from_pixbuf(gdk_window_get_display(gdkWindow), pixbuf, picture->hotX, picture->hotY);
    g_object_unref(pixbuf);
    gdk_window_set_cursor(gdkWindow, cursor);  // the window holds its own reference
    g_object_unref(cursor);
}

bool windowIsHostToplevel(const void* widget) {
    if (!widget)
        return false;
    for (const WindowRecord* record : liveWindows())
        if (record->toplevel == widget)
            return true;
    return false;
}

void windowSetCallbacks(HostWindow window, WindowCallbacks callbacks) {
    recordOf(window).callbacks = std::move(callbacks);
}

bool windowKeepAfterClose(HostWindow window) {
    WindowRecord& record = recordOf(window);
    if (windowsAvailable()) {
        GdkWindow* native = liveGdkWindowOf(record.toplevel);
        if (!native || !gdk_window_is_visible(native))
            return false;
    }
    record.closedByOthers = false;
    return true;
}

} // namespace host
