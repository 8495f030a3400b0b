#pragma once
// The wx window that stands for a page view's host window, as the parent of
// the plug-in's dialogs: a container adopted into the host's toplevel
// (wxNativeContainerWindow), hidden at once. It is a parent, never something
// to show or measure (its geometry is not the host window's).
//
// Ownership: the caller owns the window it gets and deletes it; deleting it
// never destroys the host window.
// Failure: without wx running, without windows on screen, or without a page
// view (none given and no active document), there is no window (null or
// false).
// Thread: the user-interface thread only.

#include "host/AVTypes.h"

class wxNativeContainerWindow;
class wxWindow;

namespace vantorel::libacro {

// The GdkWindow* of the toplevel holding the page view (the active
// document's page view when none is given); null without one.
void* hostWindowOfPageView(host::AVPageView view);

// A new hidden container in the page view's host window.
wxWindow* createAcrobatParentWindow(host::AVPageView view = host::AVPageView{});
// The same, made in a window object the caller provides (not yet created).
bool initAcrobatParentWindow(wxNativeContainerWindow& window, host::AVPageView view = host::AVPageView{});

} // namespace vantorel::libacro
