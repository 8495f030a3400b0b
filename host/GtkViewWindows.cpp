#include "host/GtkViewWindows.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/AVToolsImpl.h"
#include "host/Error.h"
#include "host/GtkBars.h"
#include "host/GtkCloseQuestion.h"
#include "host/GtkFileChooser.h"
#include "host/GtkProgressWindow.h"
#include "host/GtkWindows.h"
#include "host/PageViewPainter.h"
#include "host/ViewWindows.h"
#include "host/ViewerCommands.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace host {

namespace {

// The windows the module made, by their toplevel widget.
struct ModuleWindow {
    HostWindow window;
    AVDoc view;  // null for the application window
    // The part of the page view invalidated and not painted yet.
    bool paintPending = false;
    AVDevRect pendingRect;
};

struct ModuleState {
    bool installed = false;
    bool appWindowClosed = false;
    // The application window's close waits to end the session (once the
    // person answered for the unsaved documents).
    bool endRequested = false;
    // Views whose windows someone other than the host closed, waiting to be
    // closed by runUntil (never from inside the window system's signal).
    std::vector<AVDoc> viewsToClose;
    std::map<void*, ModuleWindow> windows;
    InputListener inputListener;
    guint paintSource = 0;  // the idle source painting what is pending
    bool paintsHeld = false;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

// Paints the page again over the part of the page view's canvas made
// invalid, erasing what was drawn there, and shows the canvas.
void paintPage(HostWindow window, AVDoc view, const AVDevRect& rect) {
    paintPageOnCanvas(windowPageViewCanvas(window), avDocGetPageView(view), rect);
    windowPageViewCanvasChanged(window);
}

// A page is painted once for all the invalidations made before the loop
// runs again, or before the next drawing call on the view, whichever comes
// first: a command that changes many annotations in one go would otherwise
// draw the whole page once for each. A page that cannot be drawn leaves
// the background there, as a failed paint always did.
void paintPending(ModuleWindow& entry) {
    if (!entry.paintPending)
        return;
    entry.paintPending = false;
    guardedRun([&] { paintPage(entry.window, entry.view, entry.pendingRect); });
}

// Runs before GTK paints the windows, so that the screen shows what was
// invalidated. Painting a page runs no plug-in code: the windows stay as
// they are meanwhile.
gboolean paintPendingSoon(gpointer) {
    ModuleState& s = moduleState();
    s.paintSource = 0;
    if (s.paintsHeld)
        return G_SOURCE_REMOVE;  // painted when the hold ends
    for (auto& [widget, entry] : s.windows)
        paintPending(entry);
    return G_SOURCE_REMOVE;
}

// Between GTK's resizing of the windows and its painting of them.
constexpr gint PendingPaintPriority = G_PRIORITY_HIGH_IDLE + 15;

// Dispatches an input, telling the listener before and after. Each is
// looked up when it is due: the listener may change during a dispatch.
template <typename Dispatch>
void dispatchInput(const InputEvent& event, Dispatch dispatch) {
    if (const auto before = moduleState().inputListener.before)
        before(event);
    const bool handled = dispatch();
    // A tool or procedure may have changed what the bars' states say.
    gtkBarsRefreshSoon();
    if (const auto after = moduleState().inputListener.after)
        after(event, handled);
}

WindowCallbacks callbacksFor(AVDoc view) {
    WindowCallbacks callbacks;
    callbacks.configure = [](HostWindow window, WindowChange change, const AVDevRect& rect) {
        void* widget = windowWidget(window);
        if (change == WindowChange::Move)
            windowMoved(widget, rect);
        else
            windowResized(widget, rect);
    };
    if (!view) {
        callbacks.closed = [](HostWindow) {
            moduleState().appWindowClosed = true;
            moduleState().endRequested = true;
        };
        return callbacks;
    }
    callbacks.closed = [view](HostWindow) { moduleState().viewsToClose.push_back(view); };
    callbacks.motion = [view](HostWindow, int x, int y) {
        dispatchInput(InputEvent{InputKind::Move, view, x, y, 0, 0, 0}, [&] {
            // As the driver does: a motion nobody answers shows the arrow, so
            // that a tool's cursor does not outlive the tool.
            const bool handled = avDispatchAdjustCursor(avDocGetPageView(view), x, y);
            if (!handled)
                avSysSetCursor(AVCursor{});
            return handled;
        });
    };
    callbacks.leave = [view](HostWindow) {
        dispatchInput(InputEvent{InputKind::Leave, view, 0, 0, 0, 0, 0}, [&] {
            avDispatchLeave(avDocGetPageView(view));
            return false;
        });
    };
    callbacks.button = [view](HostWindow, int x, int y, int button, std::uint32_t flags, int clicks) {
        if (button != 1 && button != 3)
            return;
        const InputKind kind = button == 3 ? InputKind::RightClick : InputKind::Click;
        dispatchInput(InputEvent{kind, view, x, y, flags, clicks, 0}, [&] {
            const AVPageView pageView = avDocGetPageView(view);
            return kind == InputKind::RightClick ? avDispatchRightClick(pageView, x, y, flags, clicks)
                                                 : avDispatchClick(pageView, x, y, flags, clicks);
        });
    };
    callbacks.key = [view](HostWindow, std::uint16_t key, std::uint32_t flags) {
        dispatchInput(InputEvent{InputKind::Key, view, 0, 0, flags, 0, key},
                      [&] { return avDispatchKeyDown(avDocGetPageView(view), key, flags); });
    };
    return callbacks;
}

// Shows the cursor set as the pointer over every page view: a cursor made
// by avSysMakeCursor as its picture, any other as the arrow.
void showCursorOnPageViews(AVCursor cursor) {
    const AVCursorPicture* picture = detail::cursorPicture(cursor);
    for (const auto& [widget, entry] : moduleState().windows)
        if (entry.view)
            windowSetPageViewCursor(entry.window, picture);
}

NativeWindow createWindow(AVDoc view, const WindowState& state, void*) {
    const HostWindow window =
        view ? windowCreateView(state.title, state.frame, &gtkBarsFill)
             : windowCreateApplication(state.title, state.frame);
    windowSetEnabled(window, state.enabled);
    windowSetCallbacks(window, callbacksFor(view));
    const NativeWindow native{windowWidget(window), view ? windowPageViewWidget(window) : nullptr};
    moduleState().windows[native.window] = ModuleWindow{window, view, false, AVDevRect{}};
    if (view) {
        paintPage(window, view, avPageViewGetAperture(avDocGetPageView(view)));
        windowSetPageViewCursor(window, detail::cursorPicture(avSysGetCursor()));
    }
    return native;
}

ModuleWindow* find(const NativeWindow& native) {
    const auto found = moduleState().windows.find(native.window);
    return found == moduleState().windows.end() ? nullptr : &found->second;
}

void destroyWindow(const NativeWindow& native, void*) {
    const auto found = moduleState().windows.find(native.window);
    if (found == moduleState().windows.end())
        return;
    const HostWindow window = found->second.window;
    moduleState().windows.erase(found);
    windowDestroy(window);
}

void applyState(const NativeWindow& native, const WindowState& state, void*) {
    const ModuleWindow* entry = find(native);
    if (!entry)
        return;
    windowSetEnabled(entry->window, state.enabled);
    windowSetTitle(entry->window, state.title);
    const AVDevRect now = windowRect(entry->window);
    if (now.left != state.frame.left || now.top != state.frame.top)
        windowMove(entry->window, state.frame.left, state.frame.top);
    const int width = state.frame.right - state.frame.left;
    const int height = state.frame.bottom - state.frame.top;
    if (now.right - now.left != width || now.bottom - now.top != height)
        windowResize(entry->window, width, height);
}

void paintPendingWhenServed() {
    ModuleState& s = moduleState();
    if (!s.paintSource)
        s.paintSource = g_idle_add_full(PendingPaintPriority, &paintPendingSoon, nullptr, nullptr);
}

void invalidate(const NativeWindow& native, const AVDevRect& rect, void*) {
    ModuleWindow* entry = find(native);
    if (!entry || !entry->view)
        return;
    const AVDevRect& was = entry->pendingRect;
    entry->pendingRect = entry->paintPending
                             ? AVDevRect{std::min(was.left, rect.left), std::min(was.top, rect.top),
                                         std::max(was.right, rect.right), std::max(was.bottom, rect.bottom)}
                             : rect;
    entry->paintPending = true;
    paintPendingWhenServed();
}

void draw(const NativeWindow& native, const DrawRecord& record, void*) {
    ModuleWindow* entry = find(native);
    if (!entry || !entry->view)
        return;
    // The call lands on the page as it is now, as it would have had the
    // page been painted at each invalidation.
    paintPending(*entry);
    try {
        paintDrawRecord(windowPageViewCanvas(entry->window), record);
    } catch (const Error&) {
        // A form that cannot be drawn shows nothing; the call stays logged
        // and succeeds, as it does without a display.
    }
    windowPageViewCanvasChanged(entry->window);
}

} // namespace

bool installGtkViewWindows() {
    ModuleState& s = moduleState();
    if (s.installed)
        return true;
    if (!windowsStart() || !windowsAvailable())
        return false;
    const ViewWindowModule module{&createWindow, &destroyWindow, &applyState, &invalidate, &draw, nullptr};
    s.installed = true;
    s.appWindowClosed = false;
    gtkBarsStart();
    viewerSetDefaultFileChooser(&gtkChooseFile);
    viewerSetDefaultFailureTeller(&gtkTellFileFailure);
    viewerSetDefaultCloseAsker(&gtkAskAboutChanges);
    installViewWindowModule(&module);
    detail::setCursorShownProc(&showCursorOnPageViews);
    detail::setProgressShownProc(&gtkProgressWindowFollow);
    return true;
}

void uninstallGtkViewWindows() {
    ModuleState& s = moduleState();
    if (!s.installed)
        return;
    detail::setCursorShownProc(nullptr);
    detail::setProgressShownProc(nullptr);
    gtkProgressWindowClose();
    installViewWindowModule(nullptr);
    if (s.paintSource) {
        g_source_remove(s.paintSource);
        s.paintSource = 0;
    }
    viewerSetDefaultFileChooser({});
    viewerSetDefaultFailureTeller({});
    viewerSetDefaultCloseAsker({});
    gtkBarsStop();
    s.installed = false;
}

bool gtkViewWindowsInstalled() { return moduleState().installed; }

void gtkViewWindowsSetInputListener(InputListener listener) {
    moduleState().inputListener = std::move(listener);
}

bool gtkViewWindowsAppWindowClosed() { return moduleState().appWindowClosed; }

void gtkViewWindowsHoldPaints(bool hold) {
    ModuleState& s = moduleState();
    if (s.paintsHeld == hold)
        return;
    s.paintsHeld = hold;
    if (hold)
        return;
    for (const auto& [widget, entry] : s.windows)
        if (entry.paintPending) {
            paintPendingWhenServed();
            break;
        }
}

namespace {

// The module's window of the view (or, for null, the application window).
const ModuleWindow* moduleWindowOf(AVDoc view) {
    for (const auto& [widget, entry] : moduleState().windows)
        if (entry.view == view)
            return &entry;
    return nullptr;
}

// The person kept the view open when its window was closed: a window that
// still shows hears of its next close; one that is gone is made anew.
void keepViewWindow(AVDoc view) {
    const ModuleWindow* entry = moduleWindowOf(view);
    if (!entry || !windowKeepAfterClose(entry->window))
        renewViewWindow(view);
}

// Closes the views whose windows were closed by someone else, as a viewer
// closes a document whose window is closed: asking first about unsaved
// changes (viewerCloseView); a view the person keeps keeps its window.
// True when one was closed.
bool closeViewsClosedByOthers() {
    if (moduleState().viewsToClose.empty())
        return false;
    // A window another program destroys is unmapped first, and without a
    // window manager the unmap alone reports it closed: its destruction
    // (and that of the windows inside it) is taken in before the view and
    // the plug-ins' windows over it go, so that nothing acts on X windows
    // that are gone.
    windowsServeEvents();
    bool closed = false;
    while (!moduleState().viewsToClose.empty()) {
        const AVDoc view = moduleState().viewsToClose.front();
        moduleState().viewsToClose.erase(moduleState().viewsToClose.begin());
        if (!avDocIsOpen(view))
            continue;
        if (viewerCloseView(view))
            closed = true;
        else if (avDocIsOpen(view))
            keepViewWindow(view);
    }
    return closed;
}

// The application window was closed: the session ends once the person
// answered for every document with unsaved changes. When they kept one
// open, the session goes on, and an application window that still shows
// hears of its next close.
bool sessionMayEnd() {
    ModuleState& s = moduleState();
    s.endRequested = false;
    if (viewerCloseUnsavedViews())
        return true;
    const ModuleWindow* app = moduleWindowOf(AVDoc{});
    if (app && windowKeepAfterClose(app->window))
        s.appWindowClosed = false;
    return false;
}

} // namespace

SessionEnd gtkViewWindowsRunUntilClosed() {
    ModuleState& s = moduleState();
    if (!windowsAvailable() || !s.installed)
        return SessionEnd::NoWindows;
    windowsServeEvents();
    SessionEnd end = SessionEnd::AppWindowClosed;
    for (;;) {
        const bool closedByOthers = closeViewsClosedByOthers();
        // With no document left the viewer has nothing to show: the
        // application window has no menus, so nothing could open one again
        // or quit. The session ends however the last one closed (its
        // window, the viewer's File > Close, a plug-in).
        if (avAppGetDocs().empty()) {
            end = closedByOthers ? SessionEnd::LastViewClosed : SessionEnd::NoDocumentLeft;
            break;
        }
        if (!s.installed || (s.endRequested && sessionMayEnd()))
            break;
        g_main_context_iteration(nullptr, TRUE);
    }
    // The same for the application window: its destruction is taken in
    // before the caller goes on.
    windowsServeEvents();
    return end;
}

void* avAppGetGdkWindow() {
    for (const auto& [widget, entry] : moduleState().windows)
        if (!entry.view)
            return windowNativeWindow(entry.window);
    return nullptr;
}

std::vector<std::string> gtkViewWindowsReportScreen() {
    const AVDoc front = avAppGetActiveDoc();
    for (const auto& [widget, entry] : moduleState().windows) {
        if (front && entry.view == front) {
            // Bars the models changed since are built first, and laid out.
            gtkBarsRefresh();
            windowsServeEvents();
            windowsWaitForPaints();
            return gtkBarsReport(entry.window);
        }
    }
    return {"no document window"};
}

bool avPageViewGetScreenOrigin(AVPageView pageView, int& x, int& y) {
    void* drawingArea = avPageViewGetNativeWindow(pageView);
    for (const auto& [widget, entry] : moduleState().windows) {
        if (entry.view && windowPageViewWidget(entry.window) == drawingArea) {
            const ScreenPoint origin = windowPageViewOrigin(entry.window);
            x = origin.x;
            y = origin.y;
            return true;
        }
    }
    return false;
}

} // namespace host
