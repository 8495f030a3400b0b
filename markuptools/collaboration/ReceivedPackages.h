#pragma once
// Received collaboration packages: reading a package's comment, announcing
// newly arrived packages in the notification popup (EmailNotificationFrame)
// or queueing them while a popup shows, whether a package can be imported
// into the active document now, and the listing of the Inbox and History
// folders.
//
// Reading: an announced package is read once, when the popup comes to show
// it (not when it is queued), so that a burst of arrivals costs one read,
// not one per file. Reading takes what the popup shows, the comment, as the
// import would read the package (twx/PackageSummary.h), and runs on the
// package reading worker (PackageReadingWorker.h), never on the
// user-interface thread: the popup shows at once with the file's name,
// "Reading the package...", and View off; the reading fills it in when it
// comes back, unless the popup shows another package by then. A package
// that cannot be read, for whatever reason the reader gives or throws, is
// announced as unreadable with that reason; it stays in the inbox, listed,
// until the user deletes it.
//
// Process-wide state: the queue of items waiting for the popup (first in,
// first out), the flag that a popup shows an item, the reader of the latest
// batch, and the popup with its parent (a container around the host's main
// window), made on the first announcement and then only hidden and shown
// again.
//
// Preferences read: P2PImportInboxDirectory, P2PImportHistoryDirectory and
// DismissImportNotifications (UserPreferences).
// Thread: the host's user-interface thread only; nothing here is locked. An
// arrival noticed on another thread is handed over first.

#include "markuptools/collaboration/InboxItem.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <deque>
#include <vector>

namespace vantorel::markuptools {

class EmailNotificationFrame;

// Reads the package's summary (twx::readPackageSummary): its comment, or
// why it cannot be read, in bounded time and memory whatever it holds. Never
// throws: whatever the reading throws, and a refusal, is an unreadable
// package with the reason (naming the file): a bound of the zip reader or
// of the store's size names the entry, the size and the bound.
PackageReading readPackage(const toolkit::String& path);

// What reader (null: readPackage) reads of the package; what it throws is
// an unreadable package with the reason (logged), as for readPackage. Any
// thread (as far as reader allows).
PackageReading readPackageWith(const toolkit::String& path, const PackageReader& reader);

// The package's comment: the description of the store the package holds
// (readPackage). False (comment left as it was) when it cannot be read.
bool readReceivedPackage(const toolkit::String& path, toolkit::String& comment);

// Shows the item in the popup, or queues a copy while the popup shows one.
// With DismissImportNotifications on and no popup showing, nothing happens:
// the file stays in the inbox and is not queued.
void announceReceivedPackage(const InboxItem& item);

// A batch of arrivals announced together: the first shows (when none
// shows), the others queue behind it; one popup update for the batch.
// Items whose comment is not loaded are read by reader (null: readPackage)
// when they come to be shown; the reader stays in use for the queue until
// the next batch or closeReceivedPackagePopup.
void announceReceivedPackages(const std::vector<InboxItem>& items, PackageReader reader = PackageReader());

// The popup closed: clears the showing flag and, unless notifications are
// dismissed, takes the oldest queued item off the queue and shows it.
void showNextReceivedPackage();

// Makes the popup on first use and shows the item in it; an item whose
// comment is not loaded shows as being read, and its reading is requested
// from the package reading worker (with the batch's reader), to fill the
// popup in if it still shows the item then. False when the popup cannot be
// made (wx not running).
bool showReceivedPackageNotification(const InboxItem& item);

// Whether a received package can be imported now: an active document, one
// that takes comments, its active page georegistered. Otherwise tells the
// user why in a box captioned "Peer-to-peer" and answers false.
bool checkImportTarget();

// True for a file name that ends with ".twz", case ignored.
bool isListedPackageName(const toolkit::String& name);
// True for a file name that ends with ".twz" or ".twx", case ignored: the
// two forms a share arrives in (peers send either, as their senders chose).
bool isReceivedShareName(const toolkit::String& name);

// Full paths of the packages ("*.twz", case ignored) of the folder, in name
// order; an unreadable or missing folder gives none.
toolkit::StringVec listPackageFiles(const toolkit::String& folder);

// The packages of the Inbox and of the History folder (from the
// preferences), as listPackageFiles gives them.
void listReceivedPackages(toolkit::StringVec& inbox, toolkit::StringVec& history);

// --- State, for the dialog, the unload and tests --------------------------
// Items waiting for the popup, oldest first.
const std::deque<InboxItem>& queuedReceivedPackages();
// Whether the popup shows an item now.
bool receivedPackageShowing();
// The popup; null before the first announcement.
EmailNotificationFrame* receivedPackagePopup();
// Destroys the popup and its parent, empties the queue and ends the
// package reading worker; the next announcement makes a new popup. For
// unload, before wx is cleaned up.
void closeReceivedPackagePopup();

} // namespace vantorel::markuptools
