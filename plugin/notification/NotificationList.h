#pragma once
// The shell's host notifications: the 14 registrations of the geo module,
// made together and taken back together, and the document manager's
// observer attached between the two.
//
// registerPluginNotifications registers, in this order: view opened (4),
// document will get a view (51), view closing (7), view closed (8), page
// view did draw (13), page view will draw (95), annotation removed (111),
// document will save (32), document saved (33), pages inserted (16), pages
// moved (20), pages will be deleted (21), pages changed (22) and the cursor
// leaving a page view (140, PageViewProcs.h); then the
// page-view procedures (cursor, click, right click, key down) and the idle
// procedure (every 15 ticks, PageViewProcs.h); then it attaches PluginNotifications to the document manager and makes the
// markup filter factory through its slot, so that the factory is the GUI
// event hub's first observer. unregisterPluginNotifications detaches the
// observer, unregisters the idle procedure, the notifications (last
// registered first) and the page-view procedures.
//
// Ownership: the process-wide list owns its records. A second register
// without unregister in between registers nothing more. Failure: a host
// error while registering passes to the caller with the rows registered so
// far kept in the list (the unregistration takes them back).
// Thread: the host's user-interface thread only; not locked.

#include "host/Notify.h"
#include "plugin/menus/HostMenus.h"

#include <memory>
#include <vector>

namespace plotwise::notification {

using NotificationList = std::vector<std::unique_ptr<vantorel::libacro::ManagedAVAppNotification>>;

// The registered records, in registration order (empty before the
// registration and after the unregistration).
const NotificationList& registeredNotifications();

// owner: the geo module's extension, the owner of every registration.
void registerPluginNotifications(host::ExtensionId owner);
void unregisterPluginNotifications();

} // namespace plotwise::notification
