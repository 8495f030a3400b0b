/*
 * Connects the plug-in's procedures to the host and takes them off again. Table rows become
 * notification records held in one process-wide list, and that list also tells whether
 * registration has taken place. The page-view and idle procedures, which have no record, are
 * registered after the table, and the document manager's observer is attached after them.
 * Unregistering detaches the observer first, then stops the idle procedure, empties the list from
 * its end and removes the page-view procedures last.
 */
#include "plugin/notification/NotificationList.h"

#include "host/AVApp.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/DocHandlers.h"
#include "plugin/notification/PageHandlers.h"
#include "plugin/notification/PageViewProcs.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/notification/SaveHandlers.h"

namespace plotwise::notification {

namespace {

// Built on first use, so it does not depend on the order in which other source files initialize
// their variables.
NotificationList& list() {
    static NotificationList notifications;
    return notifications;
}

// One selector and the procedure the host calls for it; registration copies both into a record and
// adds the owner.
struct Row {
    host::NotifySelector selector;
    host::NotifyProc proc;
};

// The registration order; unregistration runs it backwards.
const Row kRows[] = {
    {host::notify::ViewOpened, &docDidOpenProc},
    {host::notify::DocWillGetView, &docWillOpenProc},
    {host::notify::ViewClosing, &docWillCloseProc},
    {host::notify::ViewClosed, &docDidCloseProc},
    {host::notify::PageViewDidDraw, &pageViewDidDrawProc},
    {host::notify::PageViewWillDraw, &pageViewWillDrawProc},
    {host::notify::AnnotRemoved, &annotRemovedProc},
    {host::notify::DocWillSave, &pddocWillSaveProc},
    {host::notify::DocSaved, &pddocDidSaveProc},
    {host::notify::PagesInserted, &pagesInsertedProc},
    {host::notify::PagesMoved, &pagesMovedProc},
    {host::notify::PagesWillDelete, &pagesDeletedProc},
    {host::notify::PagesChanged, &pagesChangedProc},
    {host::notify::PageViewCursorLeft, &pageViewCursorLeftProc},
    {host::notify::ToolChosen, &toolChosenProc},
};

// The host's idle period: 15 ticks of 1/60 s.
constexpr std::int32_t kIdlePeriod = 15;

void registerPageViewProcedures() {
    host::avAppRegisterForPageViewAdjustCursor(&onPageViewCursor, nullptr);
    host::avAppRegisterForPageViewClicks(&onPageViewClick, nullptr);
    host::avAppRegisterForPageViewRightClicks(&onPageViewRightClick, nullptr);
    host::avAppRegisterForPageViewKeyDown(&onPageViewKeyDown, nullptr);
    // 15 ticks of 1/60 s ask for a call about four times a second.
    host::avAppRegisterIdleProc(&onIdle, nullptr, kIdlePeriod);
}

// Each call repeats the procedure and the null client data used at registration. The idle
// procedure is left out because unregisterPluginNotifications has already removed it.
void unregisterPageViewProcedures() {
    host::avAppUnregisterForPageViewAdjustCursor(&onPageViewCursor, nullptr);
    host::avAppUnregisterForPageViewClicks(&onPageViewClick, nullptr);
    host::avAppUnregisterForPageViewRightClicks(&onPageViewRightClick, nullptr);
    host::avAppUnregisterForPageViewKeyDown(&onPageViewKeyDown, nullptr);
}

} // namespace

const NotificationList& registeredNotifications() { return list(); }

void registerPluginNotifications(host::ExtensionId owner) {
    // A filled list means registration has been done, so a second call adds no duplicates, neither
    // records nor observer.
    if (!list().empty())
        return;
    for (const Row& row : kRows) {
        auto record = std::make_unique<vantorel::libacro::ManagedAVAppNotification>();
        record->selector = row.selector;
        record->owner = owner;
        record->proc = row.proc;
        record->registerWithHost();
        // The list takes ownership and keeps the record alive until it is unregistered.
        list().push_back(std::move(record));
    }
    registerPageViewProcedures();
    vantorel::libacro::AVDocManager::instance().attach(&PluginNotifications::instance());
    const auto& makeFilterFactory = vantorel::plugin::ShellServices::instance().makeMarkupFilterFactory;
    // The factory maker is an optional service, skipped when unset.
    if (makeFilterFactory)
        makeFilterFactory();
}

void unregisterPluginNotifications() {
    // Runs before the empty test, so the observer is detached even when no notification is
    // registered.
    vantorel::libacro::AVDocManager::instance().detach(&PluginNotifications::instance());
    if (list().empty())
        return;
    host::avAppUnregisterIdleProc(&onIdle, nullptr);
    NotificationList& records = list();
    while (!records.empty()) {
        // The record is taken off the host before pop_back destroys it. Once the list is empty,
        // registerPluginNotifications can run again.
        records.back()->unregisterFromHost();
        records.pop_back();
    }
    unregisterPageViewProcedures();
}

} // namespace plotwise::notification
