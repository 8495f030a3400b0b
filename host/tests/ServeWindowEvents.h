#pragma once
// Serving the window system's events in the window tests.
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

#include <functional>

namespace hosttest {

// Serves the window events until the condition holds.
inline void waitUntil(const std::function<bool()>& done) {
    host::windowsServeEvents();
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

} // namespace hosttest
