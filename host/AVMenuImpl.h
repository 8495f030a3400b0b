#pragma once
// Internal to the host: how avAppInitialize starts host/AVMenu.h and
// host/AVToolbar.h afresh, how the driver queues popup answers, and how a
// tool button holds its flyout menu.

#include "host/AVMenu.h"

#include <optional>
#include <string>

namespace host::detail {

// Forgets every menu, item, icon and queued answer and makes the standard
// menubar.
void resetMenus();
// Forgets every toolbar, button and registered position.
void resetToolBars();
// Queues the title the next popup menu answers; nullopt: it answers none.
void queuePopupAnswer(std::optional<std::string> title);

// A flyout menu placed on a tool button (the owner's identity); raises
// errors::BadParameter when the menu already has a place.
void placeMenuOnButton(AVMenu menu, const void* button);
// Whether the menu is live and placed on that button.
bool menuIsOnButton(AVMenu menu, const void* button);

} // namespace host::detail
