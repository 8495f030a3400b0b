#pragma once
// A registration list of procedures that may be unregistered (or registered)
// while it is being run: a run walks the entries present when it started, in
// registration order, and skips those unregistered meanwhile; entries added
// meanwhile wait for the next run. Used on the user-interface thread only:
// no locking.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace host {

template <typename Entry>
class ProcList {
public:
    void add(const Entry& entry) { slots_.push_back(std::make_shared<Slot>(Slot{entry, true})); }

    // Unregisters the first entry that matches; false when none does.
    template <typename Match>
    bool removeFirst(Match&& matches) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if (matches((*it)->entry)) {
                (*it)->live = false;
                slots_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Unregisters every entry that matches; answers how many did.
    template <typename Match>
    std::size_t removeIf(Match&& matches) {
        const std::size_t before = slots_.size();
        for (auto& slot : slots_) {
            if (matches(slot->entry))
                slot->live = false;
        }
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot->live; }),
                     slots_.end());
        return before - slots_.size();
    }

    // Calls visit(entry) for each entry in registration order until one
    // answers true; answers whether one did. The entry is passed by
    // reference, so a run may update state kept in it.
    template <typename Visit>
    bool runUntil(Visit&& visit) {
        const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
        for (const auto& slot : snapshot) {
            if (slot->live && visit(slot->entry))
                return true;
        }
        return false;
    }

    void clear() {
        for (auto& slot : slots_)
            slot->live = false;
        slots_.clear();
    }

    std::size_t size() const { return slots_.size(); }

private:
    struct Slot {
        Entry entry;
        bool live;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
};

} // namespace host
