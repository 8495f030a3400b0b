#pragma once
// wx for the window tests that need a running wx application: started on
// first use, after the host's windows, the way the plug-in starts it inside
// the host (asserts logged rather than shown), and cleaned up when the test
// program ends. Tests that start wx themselves (the application's own start)
// never call it, so a program that runs only them finds wx not started.

namespace vantorel::testing {

// Starts wx once for the program; fails the calling test when it cannot.
void ensureWxStarted();

} // namespace vantorel::testing
