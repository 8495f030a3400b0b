#include "plugin/notification/NotificationList.h"

#include "plugin/ShellServices.h"
#include "plugin/libacro/AVDocManager.h"
#include "plugin/notification/DocHandlers.h"
#include "plugin/notification/PageHandlers.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/notification/SaveHandlers.h"

namespace plotwise::notification {

namespace {

NotificationList& list() {
    static NotificationList notifications;
    return notifications;
}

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
};

} // namespace

const NotificationList& registeredNotifications() { return list(); }

void registerPluginNotifications(host::ExtensionId owner) {
    if (!list().empty())
        return;
    for (const Row& row : kRows) {
        auto record = std::make_unique<vantorel::libacro::ManagedAVAppNotification>();
        record->selector = row.selector;
        record->owner = owner;
        record->proc = row.proc;
        record->registerWithHost();
        list().push_back(std::move(record));
    }
    vantorel::libacro::AVDocManager::instance().attach(&PluginNotifications::instance());
    const auto& makeFilterFactory = vantorel::plugin::ShellServices::instance().makeMarkupFilterFactory;
    if (makeFilterFactory)
        makeFilterFactory();
}

void unregisterPluginNotifications() {
    vantorel::libacro::AVDocManager::instance().detach(&PluginNotifications::instance());
    NotificationList& records = list();
    while (!records.empty()) {
        records.back()->unregisterFromHost();
        records.pop_back();
    }
}

} // namespace plotwise::notification
