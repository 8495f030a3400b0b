#pragma once
// The tool-hook table: the six callbacks through which the active tool (the
// geo tool, the measure mode, the markup placement tool) receives the page
// view's events from the shell's page-view procedures
// (plugin/notification/PageViewProcs.h, Mouse3D.h). One table is current at
// a time; a tool installs its own and the default (every procedure null)
// comes back when the tool ends.
//
// Any entry may be null: a null procedure is skipped and the event goes on
// to the host. The tag identifies the tool that owns a table.
//
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "libacro/CursorLocation.h"

#include <cstdint>

namespace plotwise::notification {

struct ToolHooks {
    using CancelProc = void (*)();
    using MouseMoveProc = bool (*)(host::AVPageView view, vantorel::libacro::CursorLocation& record, void* clientData);
    using ClickProc = bool (*)(host::AVPageView view, vantorel::libacro::CursorLocation& record, std::uint32_t flags,
                               int clickCount, void* clientData);
    using KeyDownProc = bool (*)(host::AVPageView view, std::uint16_t key, std::uint32_t flags, void* clientData);

    // Called when another table replaces this one.
    CancelProc cancel = nullptr;
    // Each answers whether it handled the event.
    MouseMoveProc mouseMove = nullptr;
    ClickProc click = nullptr;
    ClickProc rightClick = nullptr;
    KeyDownProc keyDown = nullptr;
    // The owner's identity, compared on installation.
    const void* tag = nullptr;
};

// The table the procedures consult; starts equal to defaultToolHooks.
extern ToolHooks currentToolHooks;
// Every procedure null; the tag is the address of one shared empty text.
extern const ToolHooks defaultToolHooks;

// Installs a table: nothing when its tag is the current table's; otherwise
// the current table's cancel is called (when set) and the table is copied
// into currentToolHooks.
void activateToolCallbacks(const ToolHooks& hooks);
// Copies defaultToolHooks into currentToolHooks; no cancel is called.
void restoreDefaultToolHooks();

} // namespace plotwise::notification
