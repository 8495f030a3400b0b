/*
 * Keeps a store's markup collections in a name map that deletes them, an ordered list that only
 * points to them, and an id index read from that list. Adding fills map, list and index in that
 * order and undoes the earlier steps when a later one fails. Removing goes the other way, so the
 * map deletes a collection only after index and list have let go of it.
 */
#include "twx/TwixieProvider.h"

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"

#include <memory>
#include <new>

namespace vantorel::twx {

using toolkit::String;

XmlTwixieProvider::XmlTwixieProvider(TwxStore* store) : store_(store) {}

XmlTwixieProvider::~XmlTwixieProvider() {
    leaveIndex();
    collections_.clear();
    collectionsByName_.clear();
}

TwixieCollection* XmlTwixieProvider::getOrCreateCollection(const String& name) {
    if (TwixieCollection* existing = collectionsByName_.find(name))
        return existing;
    // The pointer keeps the new collection until it is registered: if addCollection throws, its
    // undo has emptied the map's entry and the collection is deleted here, once.
    auto collection = std::make_unique<TwixieCollection>(store_, true);
    collection->name = name;
    addCollection(collection.get());
    return collection.release();
}

bool XmlTwixieProvider::removeCollection(const String& name) {
    TwixieCollection* collection = collectionsByName_.find(name);
    if (!collection)
        return false;
    index_.leave(*collection);
    collections_.remove(collection);
    return collectionsByName_.remove(name);
}

void XmlTwixieProvider::addCollection(TwixieCollection* collection) {
    if (!collectionsByName_.put(collection->name, collection))
        throw std::bad_alloc();
    if (!collections_.append(collection)) {
        // take gives the entry up without deleting the collection, which still belongs to the
        // caller when this throws; remove would delete it.
        collectionsByName_.take(collection->name);
        throw std::bad_alloc();
    }
    try {
        index_.join(*collection);
    } catch (const std::bad_alloc&) {
        collections_.remove(collection);
        collectionsByName_.take(collection->name);
        throw;
    }
}

Twixie* XmlTwixieProvider::findTwixie(const TwxUuid& id) const {
    return index_.find(id);
}

TwixieCollection* XmlTwixieProvider::copyOfCollection(const String& name) const {
    if (const TwixieCollection* collection = collectionsByName_.find(name))
        return collection->copy();
    return new TwixieCollection(store_, false);
}

TwixieCollection* XmlTwixieProvider::selectTwixies(const TwixieComparer& comparer, const void* argument) const {
    auto selection = std::make_unique<TwixieCollection>(store_, false);
    for (const TwixieCollection* collection : collections_) {
        for (Twixie* twixie : *collection) {
            if (comparer.matches(*twixie, argument))
                selection->append(twixie);
        }
    }
    selection->seal();
    return selection.release();
}

void XmlTwixieProvider::clear() {
    leaveIndex();
    collections_.clear();
    collectionsByName_.clear();
}

void XmlTwixieProvider::removeAllCollections() {
    // Counts down so that a removal leaves the lower places where they are: three collections go
    // as 2, 1, 0.
    for (uint32_t i = collections_.count(); i-- > 0;)
        removeCollection(collections_.itemAt(i)->name);
}

TwxExtent XmlTwixieProvider::extent() const {
    TwxExtent extent;
    emptyExtent(extent);
    for (const TwixieCollection* collection : collections_) {
        for (const Twixie* twixie : *collection) {
            for (const TwxCoord* coord : twixie->getGeometry().coordinates())
                growExtent(extent, *coord);
        }
    }
    return extent;
}

void XmlTwixieProvider::leaveIndex() {
    for (TwixieCollection* collection : collections_)
        index_.leave(*collection);
}

bool XmlTwixieProvider::removeTwixie(const TwxUuid& id) {
    Twixie* first = nullptr;
    TwixieCollection* holder = nullptr;
    const uint32_t held = index_.lookUp(id, first, holder);
    if (held == 0)
        return false;
    // Held once: the first markup of its only collection.
    if (held == 1 && holder)
        return holder->remove(first);
    bool removed = false;
    // The same id is held several times. With two in A and one in B, this takes one from each and
    // A keeps its second.
    for (TwixieCollection* collection : collections_) {
        for (Twixie* twixie : *collection) {
            if (twixie->getId().equals(id)) {
                // remove stands before the "or" so that it runs even when an earlier collection
                // already gave true. The break then leaves the loop, whose collection has just
                // changed.
                removed = collection->remove(twixie) || removed;
                break;
            }
        }
    }
    return removed;
}

} // namespace vantorel::twx
