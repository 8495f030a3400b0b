#pragma once
// The process's GLib log writer, set by the host as the program that owns
// GTK's start. It writes every message as GLib's default writer does, but
// one: GTK's warning "gtk_disable_setlocale() must be called before
// gtk_init()". The host starts GTK (which applies the user's locale) before
// it loads the plug-ins, and a plug-in that starts wx has wx ask GTK, as
// wx's start always does, to leave the locale alone: that request comes
// after gtk_init by design, changes nothing, and would print the warning at
// every start.
//
// GLib takes one writer per process, set once: nothing else may set one
// (wx's wxApp::GTKAllowDiagnosticsControl included), or GLib aborts.
// Call from the user-interface thread before GTK starts.

namespace host {

// Sets the writer; later calls do nothing.
void installGtkLogFilter();

} // namespace host
