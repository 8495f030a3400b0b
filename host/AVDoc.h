#pragma once
// Document views, the windows of the viewer, and the application's view
// queries.
//
// A document view shows one PD document in one page view (host/AVPageView.h).
// Opening a view tells notify::DocWillGetView (the document), makes the view,
// makes it the active one and tells notify::ViewOpened. The view holds a
// reference to its document (pdDocAcquire) until it closes: closing tells
// notify::ViewClosing, clears the page view's selection, drops the window
// and that reference, and tells notify::ViewClosed with the handle of the
// view that is now gone.
//
// Handles: a view's handle is never reused. Once the view closed, every call
// given it or its page view raises errors::ViewClosed; the null view raises
// errors::BadParameter. avAppInitialize (host/AVApp.h) closes every view
// without notifications and drops their document references.
//
// Windows. The application window and each view's window are AVWindow
// records: enabled, frame (position and size in screen pixels) and title are
// kept here whether or not the window exists on screen. Their native handles
// come from the window module (host/ViewWindows.h); without one installed
// they answer null and every change is only recorded.
//
// Thread: the user-interface thread only; nothing is locked.

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Handle.h"
#include "host/PDDoc.h"

#include <string>
#include <vector>

namespace host {

// The prefix by which the viewer marks the file name of a document kept in
// its maker's online document service: the service's name and ": ".
inline constexpr const char* kOnlineDocumentPrefix = "Online Documents: ";

// A host window: the application window or a document view's window.
using AVWindow = Handle<struct AVWindowTag>;

// Opens a view of an open document, as described at the top. Raises
// errors::BadParameter for the null document and errors::DocumentClosed for
// a closed one. The document keeps the caller's references; the view adds
// its own.
AVDoc avDocOpenFromPDDoc(PDDoc doc);
// Closes the view as described at the top. The null view is ignored; a view
// closed already raises errors::ViewClosed. Another open view (the one
// opened most recently) becomes the active one.
void avDocClose(AVDoc view);
// Whether the handle names an open view (false for null and closed ones).
bool avDocIsOpen(AVDoc view);

PDDoc avDocGetPDDoc(AVDoc view);
AVPageView avDocGetPageView(AVDoc view);
AVWindow avDocGetWindow(AVDoc view);

// A yes/no test of a view that tools consult before offering themselves:
// false for every new view, and the viewer never sets it; only
// avDocSetRestricted does. Both raise as the other view calls.
void avDocSetRestricted(AVDoc view, bool restricted);
bool avDocIsRestricted(AVDoc view);

// The active view: the one opened or activated last; null when none is open.
AVDoc avAppGetActiveDoc();
// Makes an open view the active one.
void avDocActivate(AVDoc view);
// The open views in the order they were opened.
std::vector<AVDoc> avAppGetDocs();
// The (first opened) view of a PD document; null when it has none.
AVDoc avAppDocForPDDoc(PDDoc doc);

// The application window: always there as a record.
AVWindow avAppGetWindow();
// Its native handle; null without windows.
void* avAppGetNativeWindow();

// ---- Windows -----------------------------------------------------------------
// Every call raises errors::BadParameter for the null window and
// errors::ViewClosed for the window of a closed view.
void avWindowSetEnabled(AVWindow window, bool enabled);  // new windows are enabled
bool avWindowIsEnabled(AVWindow window);
// The frame in screen pixels. A view's window frame is as large as its page
// view's aperture: setting it resizes the page view, and resizing the page
// view resizes it. Raises errors::BadParameter for a frame below 1 x 1, or
// one wider or higher than the int range holds.
void avWindowSetFrame(AVWindow window, const AVDevRect& frame);
AVDevRect avWindowGetFrame(AVWindow window);
void avWindowSetTitle(AVWindow window, const std::string& title);  // a view's window starts with the file's name
const std::string& avWindowGetTitle(AVWindow window);
// The native window (a toolkit widget); null without a window module.
void* avWindowGetNativeHandle(AVWindow window);

} // namespace host
