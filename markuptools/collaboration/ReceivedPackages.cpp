/*
 * Passes arrived packages one at a time through a single popup, and answers questions about the
 * share folders and the import target. An announced item is shown or, while the showing flag is
 * set, waits in the queue; showNextReceivedPackage clears the flag and announces the front item
 * again. The comment is read by the worker, and its answer is checked against a serial number
 * before it reaches the popup. These functions share one static state, so they must stay on one
 * thread.
 */
#include "markuptools/collaboration/ReceivedPackages.h"

#include "guikit/HostWindowContainer.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/EmailNotificationFrame.h"
#include "markuptools/collaboration/PackageReadingWorker.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Translate.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"
#include "twx/PackageSummary.h"

#include <wx/app.h>
#include <wx/intl.h>

#include <exception>
#include <utility>

namespace vantorel::markuptools {

using plugin::UserPreferences;
using toolkit::String;

namespace {

// The queue grows only while showing is set. The parent stays null when the host has no main
// window, and then the popup stands alone and is deleted alone.
struct NotificationState {
    std::deque<InboxItem> queue;
    // Reads the queued items that come to be shown; null: readPackage.
    PackageReader reader;
    bool showing = false;
    // Counts the items the popup was given: a reading is for the one shown
    // only while no other came since.
    uint64_t shownSerial = 0;
    wxWindow* parent = nullptr;
    EmailNotificationFrame* popup = nullptr;
};

// Built on the first call and kept until the process ends, so callers may hold the reference;
// closeReceivedPackagePopup therefore has to reset the members by hand.
NotificationState& notifications() {
    static NotificationState state;
    return state;
}

bool notificationsDismissed() { return UserPreferences::dismissImportNotifications().value(); }

// The parent of the popup: a container around the host's main window, made
// once; null without the host's windows.
// The popup's readings with the worker (whose own tags begin at 1); never
// forgotten: a reading checks that its item still shows.
constexpr uint64_t kPopupReadings = 0;

wxWindow* popupParent() {
    NotificationState& state = notifications();
    if (!state.parent) {
        // A failed search is not remembered: the parent stays null and the next call looks again.
        if (void* mainWindow = libacro::findHostMainWindow())
            state.parent = new guikit::HostWindowContainer(mainWindow);
    }
    return state.parent;
}

String cannotRead(const String& path) { return String(toolkit::translate("The package cannot be read: ")) + path; }

// What read finds; what it throws is an unreadable package too, so that no
// refusal of a reader reaches the user-interface thread's loop.
template <class Read>
PackageReading readGuarded(const String& path, const Read& read) {
    PackageReading reading;
    try {
        reading = read();
    } catch (const std::exception& error) {
        reading.failure = String(error.what()) + ": " + path;
    } catch (...) {
        reading.failure = cannotRead(path);
    }
    // A reading is good only when it is marked readable and carries no failure text; one that is
    // readable but names a failure is turned into an unreadable one here.
    if (!reading.failure.isEmpty() || !reading.readable) {
        // Anything in the inbox may be a broken upload: it is listed as
        // unreadable with the reason.
        reading.readable = false;
        // Drops a comment that came with a failed reading, so that callers never see text from a
        // package reported as unreadable.
        reading.comment = String();
        if (reading.failure.isEmpty())
            reading.failure = cannotRead(path);
        toolkit::Logger::root()->warning(String("The received package ") + path + String(" cannot be read: ") +
                                             reading.failure,
                                         String("readPackage"), __LINE__);
    }
    return reading;
}

String folderWithSlash(const String& folder) {
    // An empty folder stays empty, since adding the slash would turn an unset preference into the
    // root folder. "/in" becomes "/in/", and "/in/" is left alone.
    if (folder.isEmpty() || folder.endsWith("/"))
        return folder;
    return folder + "/";
}

} // namespace

PackageReading readPackage(const String& path) {
    return readGuarded(path, [&path] {
        const twx::PackageSummary summary = twx::readPackageSummary(path);
        PackageReading reading;
        reading.readable = summary.readable;
        reading.comment = summary.comment;
        // The path is added only when the reason does not name it yet: "bad entry" for /in/a.twz
        // becomes "bad entry: /in/a.twz", while a text that already holds the path is kept.
        reading.failure = summary.readable || summary.failure.find(path) >= 0 ? summary.failure
                                                                              : summary.failure + ": " + path;
        return reading;
    });
}

PackageReading readPackageWith(const String& path, const PackageReader& reader) {
    // Both branches end in readGuarded, so a caller's reader gets the same treatment of exceptions
    // and the same log entry as the built-in one.
    return reader ? readGuarded(path, [&] { return reader(path); }) : readPackage(path);
}

bool readReceivedPackage(const String& path, String& comment) {
    const PackageReading reading = readPackage(path);
    if (reading.readable)
        comment = reading.comment;
    return reading.readable;
}

void announceReceivedPackage(const InboxItem& item) {
    NotificationState& state = notifications();
    // Tested before the preference: an item that arrives while the popup is up is queued even with
    // notifications dismissed, and the preference is asked again when its turn comes.
    if (state.showing) {
        state.queue.push_back(item);
        return;
    }
    if (notificationsDismissed())
        return;
    // The flag is set only when the popup really came up. Otherwise later items would queue behind
    // a popup that nobody can close.
    if (showReceivedPackageNotification(item))
        state.showing = true;
}

void announceReceivedPackages(const std::vector<InboxItem>& items, PackageReader reader) {
    // Set before the loop, because the first item may request its reading inside it. Items still
    // queued from an earlier batch are read with the new reader too.
    notifications().reader = std::move(reader);
    for (const InboxItem& item : items)
        announceReceivedPackage(item);
}

void showNextReceivedPackage() {
    NotificationState& state = notifications();
    // Must come before the announcement below: with the flag still set, announceReceivedPackage
    // would put the item back at the end of the queue instead of showing it.
    state.showing = false;
    if (notificationsDismissed() || state.queue.empty())
        return;
    // A copy, because pop_front destroys the element that a reference would point to.
    const InboxItem next = state.queue.front();
    state.queue.pop_front();
    announceReceivedPackage(next);
}

bool showReceivedPackageNotification(const InboxItem& item) {
    NotificationState& state = notifications();
    if (!state.popup) {
        if (!wxTheApp)
            return false;
        state.popup = new EmailNotificationFrame(popupParent());
    }
    // Counts every item shown, also those whose comment is loaded, so that a late reading is
    // recognised. If A is shown as 1 and B as 2, the reading for A comes back with 1, finds 2 and
    // is dropped.
    const uint64_t shown = ++state.shownSerial;
    state.popup->showItem(item);
    if (!item.commentLoaded()) {
        // The callback captures only the number and fetches the state afresh, since the popup may
        // have been hidden or destroyed by the time the reading arrives.
        packageReadingWorker().request(kPopupReadings, item.path(), state.reader, [shown](const PackageReading& reading) {
            NotificationState& now = notifications();
            if (now.popup && now.shownSerial == shown && now.popup->IsShown())
                now.popup->takeReading(reading);
        });
    }
    libacro::showOnScreen(state.popup);
    return true;
}

bool checkImportTarget() {
    const host::AVDoc view = host::avAppGetActiveDoc();
    const char* refusal = nullptr;
    // The tests build on each other: the permission request needs a document, and the page is
    // looked at only once commenting is allowed. The first refusal found is the one the user sees.
    if (!view) {
        refusal = "There is no open document.";
    } else if (!host::pdDocPermRequest(host::avDocGetPDDoc(view), host::PermObject::Annot,
                                       host::PermOperation::Create)) {
        refusal = "The document is not enabled for commenting in Adobe Reader.";
    } else {
        const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
        if (!page || page->mapframeCount() == 0)
            refusal = "The current page is not GeoRegistered.";
    }
    if (!refusal)
        return true;
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Peer-to-peer").utf8_string();
    request.text = wxGetTranslation(refusal).utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    libacro::runModalMessageBox(request);
    return false;
}

namespace {

// The name's three-letter extension in lower case; empty for another.
std::string shareExtensionOf(const String& name) {
    // Looks only at the last four characters: "map.TWZ" gives "twz", "photo.jpeg" gives an empty
    // string, and so does any name shorter than four.
    const std::string text = name.toStdString();
    if (text.size() < 4 || text[text.size() - 4] != '.')
        return std::string();
    std::string extension = text.substr(text.size() - 3);
    // Changes only A to Z, so the result does not depend on the locale.
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

} // namespace

bool isListedPackageName(const String& name) {
    return shareExtensionOf(name) == "twz";
}

bool isReceivedShareName(const String& name) {
    const std::string extension = shareExtensionOf(name);
    return extension == "twz" || extension == "twx";
}

toolkit::StringVec listPackageFiles(const String& folder) {
    toolkit::StringVec paths;
    const String dir = folderWithSlash(folder);
    if (dir.isEmpty())
        return paths;
    toolkit::StringVec names;
    toolkit::listFiles("twz", names, dir);
    for (unsigned i = 0; i < names.count(); ++i) {
        // The name test decides what is listed, whatever listFiles took the extension to match.
        if (isListedPackageName(names[i]))
            paths.add(toolkit::resolvePath(names[i], dir));
    }
    return paths;
}

void listReceivedPackages(toolkit::StringVec& inbox, toolkit::StringVec& history) {
    inbox = listPackageFiles(UserPreferences::p2pImportInboxDirectory().value());
    history = listPackageFiles(UserPreferences::p2pImportHistoryDirectory().value());
}

// Refers to the live queue, not a snapshot: later announcements change what the caller sees.
const std::deque<InboxItem>& queuedReceivedPackages() { return notifications().queue; }

bool receivedPackageShowing() { return notifications().showing; }

EmailNotificationFrame* receivedPackagePopup() { return notifications().popup; }

void closeReceivedPackagePopup() {
    NotificationState& state = notifications();
    // The worker goes first, while the popup still exists. A callback that ran after this function
    // would find a null popup and do nothing.
    endPackageReadingWorker();
    state.queue.clear();
    state.reader = nullptr;
    state.showing = false;
    // The popup goes with its parent; without one it goes alone.
    if (state.parent)
        delete state.parent;
    else
        delete state.popup;
    // Nulled because the state outlives the windows and the next announcement tests these
    // pointers. The serial is deliberately not reset: a number given out before the close can then
    // never match an item of a later popup.
    state.parent = nullptr;
    state.popup = nullptr;
}

} // namespace vantorel::markuptools
