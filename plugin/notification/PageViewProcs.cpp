/*
 * Passes the host's page-view input on to the tool that currently holds the hooks, and lends wx
 * and GLib time while the host owns the event loop. The page-view procedures read their hook from
 * currentToolHooks at each call, and a missing hook or a caught failure gives false. For the
 * pointer procedures the shared cursor record is filled before the hook runs, so the hook receives
 * the location of this very event. Events for the rest of the shell go out through the GUI event
 * hub, independently of whether a hook handles the input.
 */
#include "plugin/notification/PageViewProcs.h"

#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "plugin/Events.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/ToolHooks.h"

#include <glib.h>
#include <wx/app.h>

namespace plotwise::notification {

using vantorel::libacro::guardHostCall;

namespace {

using vantorel::libacro::AVDocManager;
using vantorel::libacro::CursorLocation;
namespace events = vantorel::orvanta::Events;

// An upper bound on the GLib sources served per idle call: wx keeps an idle
// source alive while it asks for more idle time, so the loop may never run
// dry.
constexpr int kMaxGlibDispatchesPerIdle = 64;

// The event is a temporary of the caller and ends with this call, so an observer must not keep its
// address.
void raiseOnHub(vantorel::toolkit::EventArgs&& event) {
    events::GUIEventDispatcher::instance().notifyAll(&event);
}

bool overThreeDMapframe(const CursorLocation& record) { return record.mapframe && record.mapframe->is3D(); }

bool cursorMoved(host::AVPageView view, int x, int y, void* clientData) {
    if (!vantorel::libacro::isKnownPageView(AVDocManager::instance(), view))
        return false;
    // The geo tool follows the view first, so that observers of the move event and the hook
    // already find it on this document.
    if (const auto& follow = vantorel::plugin::ShellServices::instance().geoToolFollowView)
        follow(host::avPageViewGetAVDoc(view));
    CursorLocation& record = vantorel::libacro::updateCursorLocation(view, x, y);
    raiseOnHub(events::MouseMoveEvent(x, y, view));
    // The hook is read after the event: an observer may have changed it.
    const ToolHooks::MouseMoveProc hook = currentToolHooks.mouseMove;
    // The event above has gone out in either case; only the hook is held back, and false leaves
    // the move to the host.
    if (!hook || overThreeDMapframe(record))
        return false;
    return hook(view, record, clientData);
}

} // namespace

bool onPageViewCursor(host::AVPageView view, int x, int y, void* clientData) {
    return guardHostCall("plotwise::notification::onPageViewCursor", false,
                         [&] { return cursorMoved(view, x, y, clientData); });
}

void pageViewCursorLeftProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pageViewCursorLeftProc", [&] {
        const host::AVPageView view = notification.pageView;
        if (!vantorel::libacro::isKnownPageView(AVDocManager::instance(), view))
            return;
        CursorLocation& record = vantorel::libacro::sharedCursorLocation();
        // The cursor may be over another view already.
        if (record.avDoc == host::avPageViewGetAVDoc(view))
            vantorel::libacro::leaveCursorLocation(record);
        raiseOnHub(events::MouseLeaveEvent(view));
    });
}

void toolChosenProc(const host::Notification&, void*) {
    guardHostCall("plotwise::notification::toolChosenProc", [] {
        if (const auto& chosen = vantorel::plugin::ShellServices::instance().toolChosen)
            chosen();
    });
}

bool onPageViewClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clickCount, void* clientData) {
    return guardHostCall("plotwise::notification::onPageViewClick", false, [&] {
        // Raised before the hook is looked up, so observers hear of a click even when no tool
        // takes it.
        raiseOnHub(events::MainWindowMoveEvent(0, 0));
        const ToolHooks::ClickProc hook = currentToolHooks.click;
        if (!hook)
            return false;
        // The record is filled again for the click's own point instead of relying on the last
        // cursor move.
        CursorLocation& record = vantorel::libacro::updateCursorLocation(view, x, y);
        return hook(view, record, flags, clickCount, clientData);
    });
}

bool onPageViewRightClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clickCount,
                          void* clientData) {
    return guardHostCall("plotwise::notification::onPageViewRightClick", false, [&] {
        const ToolHooks::ClickProc hook = currentToolHooks.rightClick;
        // Without a hook the shared record keeps its last location.
        if (!hook)
            return false;
        CursorLocation& record = vantorel::libacro::updateCursorLocation(view, x, y);
        return hook(view, record, flags, clickCount, clientData);
    });
}

// A key carries no point, so the shared cursor record stays as the last move or click left it.
bool onPageViewKeyDown(host::AVPageView view, std::uint16_t key, std::uint32_t flags, void* clientData) {
    return guardHostCall("plotwise::notification::onPageViewKeyDown", false, [&] {
        const ToolHooks::KeyDownProc hook = currentToolHooks.keyDown;
        return hook ? hook(view, key, flags, clientData) : false;
    });
}

void onIdle(void*) {
    guardHostCall("plotwise::notification::onIdle", [] {
        // The host may call this while no wx application object exists.
        if (!wxTheApp)
            return;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        for (int served = 0; served < kMaxGlibDispatchesPerIdle; ++served) {
            // FALSE keeps the call from blocking the host when nothing is ready; the first pass
            // that dispatches nothing ends the loop. If sources stay ready, the loop stops after
            // 64 passes and the rest wait for the next idle call.
            if (!g_main_context_iteration(nullptr, FALSE))
                break;
        }
    });
}

} // namespace plotwise::notification
