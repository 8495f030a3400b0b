#include "host/Notify.h"

#include "host/Activity.h"
#include "host/Error.h"
#include "host/ModuleProcsImpl.h"
#include "host/RegistrationsImpl.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace host {

namespace {

struct Registration {
    NotifySelector selector;
    ExtensionId owner;
    NotifyProc proc;
    void* clientData;
    std::uint64_t serial;  // order of registration
    bool removed;          // unregistered while a broadcast ran; erased once none runs
};

struct NotifyRegistry {
    std::vector<Registration> entries;  // in registration order
    std::uint64_t lastSerial = 0;
    int broadcasting = 0;  // broadcasts running, nested ones included
};

NotifyRegistry& notifyRegistry() {
    static NotifyRegistry* r = new NotifyRegistry;  // never destroyed: plug-ins may unregister during exit
    return *r;
}

struct SelectorName {
    NotifySelector selector;
    const char* name;
};

constexpr SelectorName knownSelectors[] = {
    {notify::AppStarted, "AppStarted"},       {notify::DocWillGetView, "DocWillGetView"},
    {notify::ViewOpened, "ViewOpened"},       {notify::ViewClosing, "ViewClosing"},
    {notify::ViewClosed, "ViewClosed"},       {notify::PageViewWillDraw, "PageViewWillDraw"},
    {notify::PageViewDidDraw, "PageViewDidDraw"}, {notify::DocWillSave, "DocWillSave"},
    {notify::DocSaved, "DocSaved"},           {notify::PagesInserted, "PagesInserted"},
    {notify::PagesMoved, "PagesMoved"},       {notify::PagesWillDelete, "PagesWillDelete"},
    {notify::PagesChanged, "PagesChanged"},   {notify::AnnotAdded, "AnnotAdded"},
    {notify::AnnotChanged, "AnnotChanged"},   {notify::AnnotRemoved, "AnnotRemoved"},
    {notify::PageViewCursorLeft, "PageViewCursorLeft"}, {notify::ToolChosen, "ToolChosen"},
};

const SelectorName* findSelector(NotifySelector selector) {
    for (const SelectorName& known : knownSelectors) {
        if (known.selector == selector)
            return &known;
    }
    return nullptr;
}

bool knownSelector(NotifySelector selector) { return findSelector(selector) != nullptr; }

void reportBroadcast(NotifySelector selector) {
    if (!activityListened())
        return;
    const SelectorName* known = findSelector(selector);
    activityReport("notification " + (known ? std::string(known->name) : std::to_string(selector)));
}

void eraseRemoved(NotifyRegistry& r) {
    r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                   [](const Registration& e) { return e.removed; }),
                    r.entries.end());
}

// Counts a running broadcast; the last one to end erases what was
// unregistered meanwhile, so that indices stay put while any runs.
class BroadcastScope {
public:
    explicit BroadcastScope(NotifyRegistry& r) : r_(r) { ++r_.broadcasting; }
    ~BroadcastScope() {
        if (--r_.broadcasting == 0)
            eraseRemoved(r_);
    }
    BroadcastScope(const BroadcastScope&) = delete;
    BroadcastScope& operator=(const BroadcastScope&) = delete;

private:
    NotifyRegistry& r_;
};

} // namespace

void notifyRegister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData) {
    if (!knownSelector(selector))
        raiseError(errors::BadParameter, "(notification selector " + std::to_string(selector) + ")");
    if (!proc)
        raiseError(errors::BadParameter, "(null notification procedure)");
    NotifyRegistry& r = notifyRegistry();
    r.entries.push_back(Registration{selector, owner, proc, clientData, ++r.lastSerial, false});
}

void notifyUnregister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData) {
    NotifyRegistry& r = notifyRegistry();
    auto found = std::find_if(r.entries.begin(), r.entries.end(), [&](const Registration& e) {
        return !e.removed && e.selector == selector && e.owner == owner && e.proc == proc &&
               e.clientData == clientData;
    });
    if (found == r.entries.end())
        return;
    if (r.broadcasting > 0)
        found->removed = true;
    else
        r.entries.erase(found);
}

namespace {

template <typename Match>
void unregisterAll(Match&& owned) {
    NotifyRegistry& r = notifyRegistry();
    if (r.broadcasting > 0) {
        for (Registration& e : r.entries)
            e.removed = e.removed || owned(e);
    } else {
        r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(), owned), r.entries.end());
    }
}

} // namespace

void notifyUnregisterOwner(ExtensionId owner) {
    unregisterAll([&](const Registration& e) { return e.owner == owner; });
}

void detail::dropNotifyProcsOfModule(const void* moduleBase) {
    unregisterAll([&](const Registration& e) { return procInModule(e.proc, moduleBase); });
}

std::size_t detail::countNotifyProcs() {
    const NotifyRegistry& r = notifyRegistry();
    return static_cast<std::size_t>(
        std::count_if(r.entries.begin(), r.entries.end(), [](const Registration& e) { return !e.removed; }));
}

void notifyBroadcast(const Notification& notification) {
    NotifyRegistry& r = notifyRegistry();
    BroadcastScope scope(r);
    const std::uint64_t lastAtStart = r.lastSerial;
    // Reported only when someone hears it, before the first procedure runs,
    // so that what the procedures report follows the notification.
    bool reported = false;
    // By index: procedures may register others, which grows the vector.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const Registration e = r.entries[i];
        if (e.serial > lastAtStart)
            break;  // registered during this broadcast, like everything after it
        if (e.removed || e.selector != notification.selector)
            continue;
        if (!reported) {
            reported = true;
            reportBroadcast(notification.selector);
        }
        try {
            e.proc(notification, e.clientData);
        } catch (const std::exception&) {
            // The event happened all the same: the next procedure is told.
        }
    }
}

} // namespace host
