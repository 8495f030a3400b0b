#pragma once
// What pinlore keeps for the life of the process: the handles its
// initialisation creates and the flag a markup tool's activation sets.
//
// Ownership: the host owns the toolbar and menus; stampMenu is a reference
// pinlore holds and releases at unload. Thread: the host's user-interface
// thread only; nothing is locked.

#include "host/AVMenu.h"
#include "host/AVToolbar.h"

#include <cstdint>
#include <string>

namespace vantorel::pinlore {

struct PinloreHandles {
    // The markup toolbar "PDFS:AddRovUder" and the "PXRW:PinloreToolbarSub" menu.
    host::AVToolBar markupToolbar;
    host::AVMenu markupTextMenu;
    // The stamp button's drop-down menu, a held reference; null until made.
    host::AVMenu stampMenu;
    // The toolbar's title as shown in the host's "Toolbars" submenu.
    std::string toolbarTitle;
};

PinloreHandles& handles();

// Set when a markup tool is activated, cleared when the annotation it placed
// became a markup; its address is the client data of the annotation
// notifications.
std::uint8_t& markupToolArmed();

} // namespace vantorel::pinlore
