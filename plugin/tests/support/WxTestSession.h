#pragma once
// wx for the window tests that need a running wx application: started on
// first use, after the host's windows, the way the plug-in starts it inside
// the host (asserts logged rather than shown), and cleaned up when the test
// program ends. Tests that start wx themselves (the application's own start)
// never call it, so a program that runs only them finds wx not started.

#include <functional>

class wxDialog;

namespace vantorel::testing {

// Starts wx once for the program; fails the calling test when it cannot.
void ensureWxStarted();

// Acts on the dialog that libacro::runModalDialog shows, as a user would:
// from the next turn of wx's loop on, each turn asks for the dialog shown,
// until there is one; then `act` runs once with it. Call it before the modal
// run; wx must run.
void whenModalDialogShown(std::function<void(wxDialog&)> act);

} // namespace vantorel::testing
