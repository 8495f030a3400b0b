#pragma once
// A process-wide set of shared, reference-counted items with at most one item
// of each kind (as the comparison tells kinds apart): a caller makes a fresh
// item, and interning hands back the held equal one with one more reference
// or keeps the fresh one. An item leaves the set from its own final release
// (its destroy() calls remove before deleting it).
//
// The subtle case: a held item whose count already fell to 0 but whose owner
// has not yet taken it out (its destroy() waits for the lock). It is never
// revived: interning takes it out of the set, keeps the fresh item instead,
// and leaves the dying one to its owner, whose remove then leaves the fresh
// one in place.
//
// Nothing here throws but allocation. Items are never deleted here: a fresh
// item that lost goes back to the caller, to be deleted outside the lock.
// Lock order: the set's lock comes before anything the comparison or the
// preparation takes; the lock is recursive, so that a caller may hold it
// around intern and remove to keep an index of its own in step.

#include "toolkit/RefCounted.h"
#include "toolkit/Semaphore.h"
#include "toolkit/Tree.h"

namespace vantorel::toolkit {

template <class Item>
class InternCache : NonCopyable {
public:
    // compare orders two items (see Tree::Compare); it runs under the lock
    // and must not release items.
    explicit InternCache(Tree::Compare compare) : items_(compare) {}

    // The held item equal to fresh, with one more reference (discard then
    // receives fresh); or else fresh, made ready by prepare(fresh) under the
    // lock and held with its first reference (discard receives null).
    template <class Prepare>
    Item* intern(Item* fresh, Item*& discard, Prepare&& prepare) {
        CriticalSectionLock guard(lock_);
        discard = nullptr;
        if (Item* held = findLocked(fresh)) {
            discard = fresh;
            return held;
        }
        prepare(fresh);
        fresh->addRef();
        items_.insert(fresh);
        return fresh;
    }

    // The held item equal to probe with one more reference, or null.
    Item* find(const Item* probe) {
        CriticalSectionLock guard(lock_);
        return findLocked(probe);
    }

    // Takes item out when it is still the one held for its kind; called by
    // the item's final release before deleting it.
    void remove(const Item* item) {
        CriticalSectionLock guard(lock_);
        void* found = nullptr;
        if (items_.find(item, found) && found == item)
            items_.remove(item);
    }

    // Whether item is the one held for its kind (a dying item that was
    // replaced is not).
    bool holds(const Item* item) {
        CriticalSectionLock guard(lock_);
        void* found = nullptr;
        return items_.find(item, found) && found == item;
    }

    // Items held, dying ones included.
    uint32_t count() {
        CriticalSectionLock guard(lock_);
        return items_.count();
    }

    CriticalSection& lock() { return lock_; }

private:
    Item* findLocked(const Item* probe) {
        void* found = nullptr;
        if (!items_.find(probe, found))
            return nullptr;
        Item* held = static_cast<Item*>(found);
        // A count read first and raised after could be lowered to 0 in
        // between by the last release, which would then delete the item.
        if (held->addRefUnlessZero())
            return held;
        // Dying: its owner waits for this lock to delete it.
        items_.remove(held);
        return nullptr;
    }

    CriticalSection lock_;
    Tree items_;
};

} // namespace vantorel::toolkit
