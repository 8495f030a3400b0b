/*
 * Subscribes one static callback to each given selector and appends a copy of what arrives to a
 * public list. The object's address is the callback's data, so it can't be copied, and the
 * destructor unsubscribes with the same four values. Tests clear the list between steps to compare
 * one step at a time.
 */
#pragma once
// Records, in order, every notification of the given selectors while it
// lives: what the tests of documents and views compare.

#include "host/Notify.h"

#include <initializer_list>
#include <vector>

namespace hosttest {

class NotificationLog {
public:
    explicit NotificationLog(std::initializer_list<host::NotifySelector> selectors) : selectors_(selectors) {
        for (host::NotifySelector s : selectors_)
            host::notifyRegister(s, owner(), &NotificationLog::record, this);
    }
    ~NotificationLog() {
        for (host::NotifySelector s : selectors_)
            host::notifyUnregister(s, owner(), &NotificationLog::record, this);
    }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    std::vector<host::NotifySelector> selectors() const {
        std::vector<host::NotifySelector> out;
        for (const host::Notification& n : seen)
            out.push_back(n.selector);
        return out;
    }

    std::vector<host::Notification> seen;

private:
    // A fixed number used only as an identity; nothing here dereferences it.
    static host::ExtensionId owner() { return host::ExtensionId{reinterpret_cast<void*>(0x10c)}; }
    static void record(const host::Notification& n, void* self) {
        static_cast<NotificationLog*>(self)->seen.push_back(n);
    }

    std::vector<host::NotifySelector> selectors_;
};

} // namespace hosttest
