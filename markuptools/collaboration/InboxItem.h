#pragma once
// One received collaboration package in the inbox or History folder, and
// the process-wide lists of file operations on such packages that failed
// and are tried once more after the next import.
//
// Folders: UserPreferences::p2pImportInboxDirectory() and
// p2pImportHistoryDirectory().
// Thread: the host's user-interface thread only (the pending lists are not
// locked).

#include "toolkit/String.h"

#include <functional>
#include <vector>

namespace vantorel::markuptools {

// What reading one received package found: its comment (the description of
// the store it holds) when it could be read, otherwise why not.
struct PackageReading {
    bool readable = false;
    toolkit::String comment;
    // The reason for the user, naming the file; empty when readable.
    toolkit::String failure;
};

// Reads one received package; what throws counts as unreadable for the
// callers, with the exception's text as the reason.
using PackageReader = std::function<PackageReading(const toolkit::String& path)>;

class InboxItem {
public:
    InboxItem() = default;
    explicit InboxItem(const toolkit::String& path, bool inHistory = false)
        : path_(path), inHistory_(inHistory) {}

    const toolkit::String& path() const { return path_; }
    bool inHistory() const { return inHistory_; }
    const toolkit::String& comment() const { return comment_; }
    bool commentLoaded() const { return commentLoaded_; }
    void setComment(const toolkit::String& comment) {
        comment_ = comment;
        commentLoaded_ = true;
    }
    // Whether reading the package failed, and why (empty while readable or
    // not read yet).
    bool unreadable() const { return unreadable_; }
    const toolkit::String& readFailure() const { return readFailure_; }
    // Takes what reading found: the comment, or the failure with an empty
    // comment. Either way the comment counts as loaded.
    void setReading(const PackageReading& reading) {
        setComment(reading.readable ? reading.comment : toolkit::String());
        unreadable_ = !reading.readable;
        readFailure_ = reading.readable ? toolkit::String() : reading.failure;
    }

    // Imports the package into the active document when checkImportTarget
    // (markuptools/collaboration/ReceivedPackages.h) lets it: the import command runs for
    // a copy of this item, and its options dialog's OK moves that copy to
    // History. Then, whatever happened, every pending deletion and move is
    // tried once more (retryPendingInboxOperations) and the inbox
    // indicators are refreshed.
    void import();

    // Moves the file into the History folder (created with its parents when
    // missing) under its own name. Refuses a name History already holds.
    // On success the item's path is the new one and it is in history; when
    // the copy worked but the inbox file cannot be deleted, History keeps
    // the copy and the item stays where it was. False on any failure; the
    // caller decides whether to queue the item (queuePendingMove).
    bool moveToHistory();

    // Deletes the file; on failure queues a copy of the item for another
    // try (pendingDeletions). True when the file was deleted.
    bool deleteFile();

private:
    toolkit::String path_;
    bool inHistory_ = false;
    toolkit::String comment_;
    bool commentLoaded_ = false;
    bool unreadable_ = false;
    toolkit::String readFailure_;
};

// Items whose move to History failed; tried again by retryPendingInboxOperations.
void queuePendingMove(const InboxItem& item);
const std::vector<InboxItem>& pendingMoves();
const std::vector<InboxItem>& pendingDeletions();

// Deletes every pending deletion's file and moves every pending move,
// whatever each result, then empties both lists: each failed operation is
// tried exactly once more.
void retryPendingInboxOperations();

} // namespace vantorel::markuptools
