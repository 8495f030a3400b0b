#include "markuptools/collaboration/InboxItem.h"

#include "markuptools/collaboration/ReceivedPackages.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"

namespace vantorel::markuptools {

using toolkit::String;

namespace {

std::vector<InboxItem>& inboxPendingMoves() {
    static std::vector<InboxItem> items;
    return items;
}

std::vector<InboxItem>& inboxPendingDeletions() {
    static std::vector<InboxItem> items;
    return items;
}

} // namespace

void InboxItem::import() {
    if (checkImportTarget()) {
        // The command moves its own copy: this record stays as the caller
        // listed it.
        InboxItem copy(*this);
        ImportAnnotations command(&copy);
        command.runImport(copy.path());
    }
    retryPendingInboxOperations();
    plugin::MiniEMailFrame::refreshAll();
}

bool InboxItem::moveToHistory() {
    const String folder = plugin::UserPreferences::p2pImportHistoryDirectory().value();
    toolkit::makeDirectories(folder, true);
    const String target = toolkit::resolvePath(toolkit::Path(path_).fileName(), folder);
    // The copy would replace an older package of the same name; History keeps it.
    if (toolkit::checkAccess(target, 0) == 0)
        return false;
    if (toolkit::copyFile(path_, target) != 0)
        return false;
    if (toolkit::removeFile(path_) != 0)
        return false;
    path_ = target;
    inHistory_ = true;
    return true;
}

bool InboxItem::deleteFile() {
    if (toolkit::removeFile(path_) == 0)
        return true;
    inboxPendingDeletions().push_back(*this);
    return false;
}

void queuePendingMove(const InboxItem& item) { inboxPendingMoves().push_back(item); }

const std::vector<InboxItem>& pendingMoves() { return inboxPendingMoves(); }

const std::vector<InboxItem>& pendingDeletions() { return inboxPendingDeletions(); }

void retryPendingInboxOperations() {
    // Taken out first: a failed retry must not queue itself again here.
    std::vector<InboxItem> deletions;
    deletions.swap(inboxPendingDeletions());
    for (const InboxItem& item : deletions)
        toolkit::removeFile(item.path());
    std::vector<InboxItem> moves;
    moves.swap(inboxPendingMoves());
    for (InboxItem& item : moves)
        item.moveToHistory();
}

} // namespace vantorel::markuptools
