#pragma once
// How much the host keeps on behalf of plug-ins and open documents: the
// procedures registered with it, the windows and tool records it holds, the
// documents open. Counted so that a long session can be checked for growth:
// once every document is closed again, none of these may be larger than
// after the first document closed.
//
// Thread: the user-interface thread only, like the registrations counted.

#include <cstddef>

namespace host {

struct RegistrationCounts {
    std::size_t notificationProcs = 0;  // notifyRegister, still registered
    std::size_t idleProcs = 0;          // avAppRegisterIdleProc
    // Cursor, click, right-click, key-down and drawing procedures of page
    // views, together.
    std::size_t pageViewProcs = 0;
    std::size_t windowHooks = 0;      // avAppRegisterWindowHook
    std::size_t tools = 0;            // tools known, the host's own included
    std::size_t modelessWindows = 0;  // avWinRegisterModeless, not yet unregistered
    std::size_t viewToolRecords = 0;  // tools kept for views in the back
    std::size_t selections = 0;       // page views with a selection
    std::size_t openDocuments = 0;    // PD documents not yet closed
};

RegistrationCounts registrationCounts();

} // namespace host
