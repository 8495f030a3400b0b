/*
 * Finds the first markup with an id, and how many share it, across a list of collections. Joined
 * collections report additions and removals, which adjust the maps while these are current; a
 * change that cannot be worked out on the spot only marks them out of date, and the next lookup
 * rebuilds them. The counts kept in the markups decide whether an id change reaches one index or,
 * through a shared counter, all of them.
 */
#include "twx/TwixieIdIndex.h"

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace vantorel::twx {

namespace {

// Id changes of markups that several indexes hold: such a markup cannot
// name them all, so every index compares this count with the one it was
// made at.
std::atomic<uint64_t> sharedIdChanges{0};

} // namespace

TwixieIdIndex::TwixieIdIndex(const TwxCollection<TwixieCollection>& collections) : collections_(collections) {}

template <class Act>
auto TwixieIdIndex::withKey(const TwxUuid& id, Act act) {
    // An id that yields bytes lives in byBytes_, any other in byText_ under its text. Lookups and
    // changes both choose here, so they agree on the map; act must accept either map and return
    // the same type for both.
    TwxUuidBytes bytes;
    if (TwxUuidKey::textBytes(id, bytes))
        return act(byBytes_, bytes);
    return act(byText_, id.toText());
}

Twixie* TwixieIdIndex::find(const TwxUuid& id) {
    return entryOf(id).first;
}

uint32_t TwixieIdIndex::lookUp(const TwxUuid& id, Twixie*& first, TwixieCollection*& holder) {
    const Entry entry = entryOf(id);
    first = entry.first;
    holder = nullptr;
    // An unknown id carries order 0, which orderIn also gives for a collection outside this index;
    // without this return such a collection could pass for the holder.
    if (entry.count == 0)
        return 0;
    for (TwixieCollection* collection : collections_) {
        if (orderIn(*collection) == entry.collectionOrder) {
            holder = collection;
            break;
        }
    }
    return entry.count;
}

TwixieIdIndex::Entry TwixieIdIndex::entryOf(const TwxUuid& id) {
    if (!isCurrent())
        rebuild();
    return withKey(id, [](const auto& byId, const auto& key) {
        const auto found = byId.find(key);
        return found == byId.end() ? Entry{nullptr, 0, 0} : found->second;
    });
}

uint64_t TwixieIdIndex::orderIn(const TwixieCollection& collection) const {
    for (const TwixieCollection::IndexPlace& place : collection.indexes_) {
        if (place.index == this)
            return place.order;
    }
    return 0;
}

void TwixieIdIndex::join(TwixieCollection& collection) {
    const uint64_t order = ++nextOrder_;
    collection.indexes_.push_back({this, order});
    // Walked front to back, so each markup is entered behind those before it, which is what true
    // says.
    for (Twixie* twixie : collection)
        added(twixie, order, true);
}

void TwixieIdIndex::leave(TwixieCollection& collection) {
    auto& places = collection.indexes_;
    const auto place = std::find_if(places.begin(), places.end(),
                                    [this](const TwixieCollection::IndexPlace& p) { return p.index == this; });
    // A collection that is not in the index must not count its markups down: indexedCount_ is
    // unsigned and would wrap below zero.
    if (place == places.end())
        return;
    places.erase(place);
    for (const Twixie* twixie : collection)
        removed(twixie);
}

void TwixieIdIndex::added(Twixie* twixie, uint64_t collectionOrder, bool last) {
    // Counted even when the maps are out of date, since rebuild does not restore these counts.
    // Once a second index holds the markup, soleIndex_ stays null until the count is back to 0.
    if (twixie->indexedCount_++ == 0)
        twixie->soleIndex_ = this;
    else if (twixie->soleIndex_ != this)
        twixie->soleIndex_ = nullptr;
    if (!isCurrent())
        return;
    try {
        enter(twixie, collectionOrder, last);
    } catch (const std::bad_alloc&) {
        // The collection holds the markup all the same: the next lookup
        // tries again.
        markOutOfDate();
    }
}

void TwixieIdIndex::removed(const Twixie* twixie) {
    if (--twixie->indexedCount_ == 0)
        twixie->soleIndex_ = nullptr;
    if (!isCurrent())
        return;
    try {
        withKey(twixie->getId(), [this, twixie](auto& byId, const auto& key) {
            const auto entry = byId.find(key);
            if (entry == byId.end())
                markOutOfDate();
            else if (--entry->second.count == 0)
                byId.erase(entry);
            else if (entry->second.first == twixie)
                markOutOfDate();  // the next markup of the id is not known
        });
    } catch (const std::bad_alloc&) {
        // Reading a free text as an id found no memory.
        markOutOfDate();
    }
}

void TwixieIdIndex::idChanging(const Twixie& twixie) {
    if (twixie.soleIndex_)
        twixie.soleIndex_->markOutOfDate();
    else
        sharedIdChanges.fetch_add(1, std::memory_order_relaxed);
}

bool TwixieIdIndex::isCurrent() {
    if (current_ && sharedChanges_ != sharedIdChanges.load(std::memory_order_relaxed))
        current_ = false;
    return current_;
}

void TwixieIdIndex::rebuild() {
    byBytes_.clear();
    byText_.clear();
    // Read before the markups, so a change counted during the walk still differs from this value
    // and causes another rebuild.
    sharedChanges_ = sharedIdChanges.load(std::memory_order_relaxed);
    for (const TwixieCollection* collection : collections_) {
        const uint64_t order = orderIn(*collection);
        for (Twixie* twixie : *collection)
            enter(twixie, order, true);
    }
    current_ = true;
}

void TwixieIdIndex::enter(Twixie* twixie, uint64_t collectionOrder, bool last) {
    withKey(twixie->getId(), [&](auto& byId, const auto& key) {
        const auto [entry, isNew] = byId.try_emplace(key, Entry{twixie, collectionOrder, 1});
        if (isNew)
            return;
        Entry& held = entry->second;
        ++held.count;
        // The lower order wins whatever the order of arrival: if A is held at order 2, B at order
        // 1 takes its place with count 2, and C at order 3 then only raises the count to 3.
        if (collectionOrder < held.collectionOrder) {
            held.first = twixie;
            held.collectionOrder = collectionOrder;
        } else if (collectionOrder == held.collectionOrder && !last) {
            markOutOfDate();  // put in before the end: its place beside first is not known
        }
    });
}

} // namespace vantorel::twx
