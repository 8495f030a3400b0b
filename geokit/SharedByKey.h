#pragma once
// One living object per key, shared by everyone who asks for that key while
// it lives: the table holds only weak references, so an object goes with
// its last holder, and a key asked again later gets a new one. Entries whose
// objects went are swept every 256 insertions. Thread-safe: an object is
// made under the table's lock, so that one key never has two living objects
// (make may take locks that order after this one).

#include <memory>
#include <mutex>
#include <unordered_map>

namespace vantorel::geokit {

template <class Key, class Value>
class SharedByKey {
public:
    // The living object of key, or the one make() returns, kept for key.
    template <class Make>
    std::shared_ptr<const Value> get(const Key& key, Make make) {
        const std::lock_guard<std::mutex> guard(lock_);
        std::weak_ptr<const Value>& slot = entries_[key];
        if (auto living = slot.lock())
            return living;
        std::shared_ptr<const Value> made = make();
        slot = made;
        if (++insertions_ % kSweepEvery == 0)
            sweep();
        return made;
    }

private:
    static constexpr unsigned kSweepEvery = 256;

    void sweep() {
        for (auto entry = entries_.begin(); entry != entries_.end();)
            entry = entry->second.expired() ? entries_.erase(entry) : std::next(entry);
    }

    std::mutex lock_;
    std::unordered_map<Key, std::weak_ptr<const Value>> entries_;
    unsigned insertions_ = 0;
};

} // namespace vantorel::geokit
