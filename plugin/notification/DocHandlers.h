#pragma once
// The host notifications of a document's life and of page-view drawing.
// Each is registered with the host by registerPluginNotifications
// (NotificationList.h) and called with the host's record:
//
// - docWillOpenProc (document will get a view): the mini coordinate displays'
//   factory is made (plugin/minidisplay/), the collaboration form-lock
//   client is made, and the document manager's observers hear
//   WillOpenEventArgs carrying the record's PD document handle (which caches
//   it: PluginNotifications::onWillOpen).
// - docDidOpenProc (view opened): the view's document is cached (normally
//   it already is), DocOpenEvent is raised on the hub, a collaboration
//   package document is registered, the forms table's script entry runs
//   for the document when that table was acquired, and a document without
//   map frames leaves the cache again.
// - docWillCloseProc (view closing): DocCloseEvent is raised on the hub for
//   every document, so that each DocOpenEvent has its DocCloseEvent (an
//   uncached document, one without map frames, included: its mini
//   coordinate displays and other per-document state go with it); for a
//   cached document only, the registration in progress, GPS tracking, the
//   measure and Identify windows and the script menu items of the document
//   end next, and the document leaves the cache.
// - docDidCloseProc (view closed): a collaboration package document's
//   working folder is deleted and its entry forgotten.
// - pageViewWillDrawProc: PageViewWillDraw is raised on the hub.
// - pageViewDidDrawProc: the marks of a cached document's tools are drawn
//   over the page, then MainWindowMoveEvent (0, 0) is raised.
//
// Failure: nothing thrown leaves a procedure; it is logged at level error
// under the procedure's name. Thread: the host's user-interface thread.

#include "host/Notify.h"

namespace plotwise::notification {

void docDidOpenProc(const host::Notification& notification, void* clientData);
void docWillOpenProc(const host::Notification& notification, void* clientData);
void docWillCloseProc(const host::Notification& notification, void* clientData);
void docDidCloseProc(const host::Notification& notification, void* clientData);
void pageViewDidDrawProc(const host::Notification& notification, void* clientData);
void pageViewWillDrawProc(const host::Notification& notification, void* clientData);

} // namespace plotwise::notification
