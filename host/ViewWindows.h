#pragma once
// The seam between the views code and a window module (the one that puts
// the application window and the document views on screen). No toolkit type
// crosses it: native windows are void*.
//
// Without a module installed the views code only records window state
// (host/AVDoc.h) and every native handle is null. With one installed:
// - the views code calls createWindow for the application window at
//   installation and for each document view when it opens, destroyWindow
//   when the view closes (and for the application window when the module
//   is uninstalled), applyState after each change of enabled, frame or title,
//   invalidate when part of a page view needs painting again, and draw for
//   each drawing call on a page view, once it is in the drawing log;
// - the module reports moves and resizes the user made through
//   windowMoved and windowResized; the views code records them, resizes the
//   page view to match and raises the window hook (avRaiseWindowChange).
//   Frames the views code itself set are reported back the same way: without
//   a module, avWindowSetFrame raises the hook itself.
// The module keeps what a page view shows as a picture, as a window's
// backing store: after invalidate it paints the page again over the part
// made invalid (through pdPageDrawToRaster with
// avPageViewPageToDeviceMatrix), erasing what was drawn there, either at
// once or once its loop runs again, but always before it paints the next
// drawing call and before it puts the picture on screen; draw paints one
// drawing call over the picture at once (host/PageViewPainter.h).
//
// Thread: the user-interface thread only.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/AVTypes.h"

#include <string>

namespace host {

// What a window is to show.
struct WindowState {
    bool enabled = true;
    AVDevRect frame;  // screen pixels
    std::string title;
};

// The native handles of one window: the toplevel widget, and for a document
// view its page view's drawing area.
struct NativeWindow {
    void* window = nullptr;
    void* pageView = nullptr;
};

// The module's procedures; every one is required. For the application
// window, view is null.
struct ViewWindowModule {
    NativeWindow (*createWindow)(AVDoc view, const WindowState& state, void* clientData) = nullptr;
    void (*destroyWindow)(const NativeWindow& window, void* clientData) = nullptr;
    void (*applyState)(const NativeWindow& window, const WindowState& state, void* clientData) = nullptr;
    void (*invalidate)(const NativeWindow& window, const AVDevRect& rect, void* clientData) = nullptr;
    // A drawing call just logged: a form, an inverted line, rectangle or
    // polygon, an open polygon, a filled or framed rectangle (record.color
    // is the view's colour at the call). Called for a document view's
    // window only; errors it raises reach the caller of the drawing call.
    void (*draw)(const NativeWindow& window, const DrawRecord& record, void* clientData) = nullptr;
    void* clientData = nullptr;
};

// Installs the module (copied) and gives the application window and every
// open view their native windows; null uninstalls the module, destroying
// them. Raises errors::BadParameter when a procedure is missing.
void installViewWindowModule(const ViewWindowModule* module);

// From the module: the native toplevel window moved or was resized to the
// frame (screen pixels). A window the views code does not know is ignored.
void windowMoved(void* window, const AVDevRect& frame);
void windowResized(void* window, const AVDevRect& frame);
// From the module: the view's native window is gone (another program
// destroyed or hid it) while the view stays open. The module's window is
// destroyed and a new one made at the view's frame, its page view drawn
// afresh (avPageViewDrawNow, the drawing procedures' marks included).
// Raises as avDocGetWindow does; nothing happens without a module.
void renewViewWindow(AVDoc view);

} // namespace host
