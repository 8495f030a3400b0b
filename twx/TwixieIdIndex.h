#pragma once
// A provider's markups by id: for each id, the markup a walk of the
// provider's collections (in their order, each from first to last) meets
// first, found in constant time.
//
// The index is made on the first lookup and kept up to date from then on:
// collections report the markups that come and go while a provider holds
// them (TwixieCollection), and a held markup whose id changes marks the
// indexes holding it out of date (Twixie). Appending keeps the index;
// inserting before the end of a collection, taking out the markup the index
// names while another of its id stays, or changing a held markup's id makes
// the next lookup read the collections again.
//
// Ownership: the index holds pointers only; the provider owns the
// collections and tells the index before it deletes one (leave).
//
// Threads: as its store, one thread at a time. Marking out of date after an
// id change may touch every index of the process when several hold the
// markup; that mark is atomic.

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxUuid.h"

#include <cstdint>
#include <unordered_map>

namespace vantorel::twx {

class Twixie;
class TwixieCollection;

class TwixieIdIndex {
public:
    // An index of the provider's list of collections, which it reads when it
    // is (re)made.
    explicit TwixieIdIndex(const TwxCollection<TwixieCollection>& collections);
    TwixieIdIndex(const TwixieIdIndex&) = delete;
    TwixieIdIndex& operator=(const TwixieIdIndex&) = delete;

    // The first markup of that id (equal texts), null when none. Throws
    // std::bad_alloc when the index cannot be made.
    Twixie* find(const TwxUuid& id);
    // How many times the held collections hold markups of that id (0 when
    // none does); first becomes what find gives, and holder the collection
    // holding it. Throws as find.
    uint32_t lookUp(const TwxUuid& id, Twixie*& first, TwixieCollection*& holder);

    // A collection joins the provider's list (after its last collection),
    // or leaves it before the provider deletes or drops it. join throws
    // std::bad_alloc only before it changes anything; the others never
    // throw.
    void join(TwixieCollection& collection);
    void leave(TwixieCollection& collection);

    // What a held collection reports: a markup put in at its end (last) or
    // before it, and a markup taken out. Never throw.
    void added(Twixie* twixie, uint64_t collectionOrder, bool last);
    void removed(const Twixie* twixie);

    // A held markup is about to take another id.
    static void idChanging(const Twixie& twixie);

private:
    struct Entry {
        Twixie* first;
        // The order of first's collection (see join).
        uint64_t collectionOrder;
        // How many times the held collections hold markups of the id.
        uint32_t count;
    };

    // The entry of the id, made current first; count 0 when there is none.
    Entry entryOf(const TwxUuid& id);
    // The collection's order in this index (0 when it is not held).
    uint64_t orderIn(const TwixieCollection& collection) const;
    bool isCurrent();
    void rebuild();
    void enter(Twixie* twixie, uint64_t collectionOrder, bool last);
    void markOutOfDate() { current_ = false; }
    // act(map, key) with the map and the key of the id: its bytes, or its
    // verbatim text when that spells no id's text out.
    template <class Act>
    auto withKey(const TwxUuid& id, Act act);

    const TwxCollection<TwixieCollection>& collections_;
    std::unordered_map<TwxUuidBytes, Entry, TwxUuidBytesHash> byBytes_;
    std::unordered_map<toolkit::String, Entry> byText_;
    // Given to the collections in the order they join; a collection's
    // place in the provider's list follows it.
    uint64_t nextOrder_ = 0;
    // Whether the maps answer for the collections (false until the first
    // lookup).
    bool current_ = false;
    // The process-wide count of id changes of markups held by several
    // indexes, when the maps were last made.
    uint64_t sharedChanges_ = 0;
};

} // namespace vantorel::twx
