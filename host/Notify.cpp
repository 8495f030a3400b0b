#include "host/Notify.h"

#include "host/Error.h"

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

struct Registry {
    std::vector<Registration> entries;  // in registration order
    std::uint64_t lastSerial = 0;
    int broadcasting = 0;  // broadcasts running, nested ones included
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: plug-ins may unregister during exit
    return *r;
}

bool knownSelector(NotifySelector selector) {
    static constexpr NotifySelector known[] = {
        notify::AppStarted,    notify::DocWillGetView, notify::ViewOpened,     notify::ViewClosing,
        notify::ViewClosed,    notify::PageViewWillDraw, notify::PageViewDidDraw, notify::DocWillSave,
        notify::DocSaved,      notify::PagesInserted,  notify::PagesMoved,     notify::PagesWillDelete,
        notify::PagesChanged,  notify::AnnotAdded,     notify::AnnotChanged,   notify::AnnotRemoved,
    };
    return std::find(std::begin(known), std::end(known), selector) != std::end(known);
}

void eraseRemoved(Registry& r) {
    r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                   [](const Registration& e) { return e.removed; }),
                    r.entries.end());
}

// Counts a running broadcast; the last one to end erases what was
// unregistered meanwhile, so that indices stay put while any runs.
class BroadcastScope {
public:
    explicit BroadcastScope(Registry& r) : r_(r) { ++r_.broadcasting; }
    ~BroadcastScope() {
        if (--r_.broadcasting == 0)
            eraseRemoved(r_);
    }
    BroadcastScope(const BroadcastScope&) = delete;
    BroadcastScope& operator=(const BroadcastScope&) = delete;

private:
    Registry& r_;
};

} // namespace

void notifyRegister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData) {
    if (!knownSelector(selector))
        raiseError(errors::BadParameter, "(notification selector " + std::to_string(selector) + ")");
    if (!proc)
        raiseError(errors::BadParameter, "(null notification procedure)");
    Registry& r = registry();
    r.entries.push_back(Registration{selector, owner, proc, clientData, ++r.lastSerial, false});
}

void notifyUnregister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData) {
    Registry& r = registry();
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

void notifyUnregisterOwner(ExtensionId owner) {
    Registry& r = registry();
    auto owned = [&](const Registration& e) { return e.owner == owner; };
    if (r.broadcasting > 0) {
        for (Registration& e : r.entries)
            e.removed = e.removed || owned(e);
    } else {
        r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(), owned), r.entries.end());
    }
}

void notifyBroadcast(const Notification& notification) {
    Registry& r = registry();
    BroadcastScope scope(r);
    const std::uint64_t lastAtStart = r.lastSerial;
    // By index: procedures may register others, which grows the vector.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const Registration e = r.entries[i];
        if (e.serial > lastAtStart)
            break;  // registered during this broadcast, like everything after it
        if (e.removed || e.selector != notification.selector)
            continue;
        try {
            e.proc(notification, e.clientData);
        } catch (const std::exception&) {
            // The event happened all the same: the next procedure is told.
        }
    }
}

} // namespace host
