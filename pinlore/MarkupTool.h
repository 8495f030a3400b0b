#pragma once
// The part of the markup placement tool that every markup button shares:
// pinlore's tool-hook table in geo (geo's selectors 29 and 30), activating
// a host annotation tool as a markup tool, and refusing clicks on pages
// that carry a 3-D map frame.
//
// A markup tool is a host tool (the host's "Text", "Square", ... or
// pinlore's stamp tool) made active with pinlore's hooks installed in geo
// and markupToolArmed set, so that the next annotation the host reports
// becomes a markup (MarkupNotifications.h).
//
// Failure: an unknown tool name shows "The application cannot initialize
// tool: <name>." through geo's message box and changes nothing. geo's
// entries throw std::logic_error (PlotwiseCalls.h) while geo's table is not
// acquired; host errors pass through.
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "libacro/CursorLocation.h"
#include "plugin/notification/ToolHooks.h"

#include <cstdint>
#include <string>

namespace vantorel::geokit {
class GeoPage;
}

namespace vantorel::pinlore {

// The property key of a geo page's cached 3-D answer.
inline constexpr const char* kPageHas3dKey = "_pv_has_3d";

// pinlore's hook table as it is handed to geo: cancel markupHooksCancel,
// click markupHooksClick, no other procedure, and as identity the name of
// the tool last activated (one address per name; "" before any).
plotwise::notification::ToolHooks markupToolHooks();

// Makes the host tool named toolName the view's current tool (not
// persistent; the null view: the front one), installs the markup hooks
// (installMarkupHooks) and arms markupToolArmed. False, after the message,
// when the host has no tool of that name.
bool activateMarkupTool(host::AVDoc view, const std::string& toolName);

// Installs markupToolHooks, identified by toolName, in geo: geo cancels
// the hooks current before, so a measurement in progress ends and its
// clicks no longer take the tool's. The tool's deactivate procedure becomes
// markupToolDeactivate, which gives geo its default hooks back.
void installMarkupHooks(host::AVTool tool, const std::string& toolName);

// The replaced deactivate procedure: geo's default hooks come back.
void markupToolDeactivate(host::AVTool tool, void* clientData);
// The cancel hook: geo's default hooks, then the host's default tool for
// the front view.
void markupHooksCancel();
// The click hook: on a page with a 3-D map frame shows "Pinlores are not
// supported on 3D map frames.", restores geo's default hooks and the host's
// default tool for the page view's document and answers true (the click is
// consumed); otherwise false.
bool markupHooksClick(host::AVPageView view, vantorel::libacro::CursorLocation& record, std::uint32_t flags,
                      int clickCount, void* clientData);

// Whether any map frame of the page is a 3-D one. Worked out on the first
// call for a page and kept in the page's properties under kPageHas3dKey
// (as the address of one of two process-wide flags, so the page owns
// nothing); later calls answer the kept value even when the map frames
// changed.
bool pageHas3dFlag(geokit::GeoPage& page);

// Translates the message through geo and shows it, with suffix appended
// after the translation, in geo's message box.
void showTranslatedNotice(const std::string& messageId, const std::string& suffix = "");

} // namespace vantorel::pinlore
