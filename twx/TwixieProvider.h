#pragma once
// The holder of a store's markup collections: by name (owning) and in the
// order they were added.
//
// Ownership: the provider owns its collections, and they own their
// markups. Lists it hands out (copyOfCollection, selectTwixies) are new,
// sealed and non-owning: the caller deletes them, and they must not outlive
// the provider's collections.

#include "toolkit/String.h"
#include "twx/TwixieIdIndex.h"
#include "twx/TwxCollection.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxMap.h"
#include "twx/TwxUuid.h"

#include <cstdint>

namespace vantorel::twx {

class Twixie;
class TwixieCollection;
class TwixieComparer;
class TwxStore;

class TwixieProvider {
public:
    virtual ~TwixieProvider() = default;

    // The collection of that name, made (owning, of the store) when missing.
    virtual TwixieCollection* getOrCreateCollection(const toolkit::String& name) = 0;
    // Removes and deletes the collection of that name; false when none.
    virtual bool removeCollection(const toolkit::String& name) = 0;
    // Takes the collection, keyed by its name.
    virtual void addCollection(TwixieCollection* collection) = 0;
    virtual const TwxCollection<TwixieCollection>& collections() const = 0;
    virtual uint32_t collectionCount() const = 0;
    // The first markup of that id text, collection by collection; null when
    // none has it.
    virtual Twixie* findTwixie(const TwxUuid& id) const = 0;
    // A new collection with the named collection's markups (empty when
    // there is no such name).
    virtual TwixieCollection* copyOfCollection(const toolkit::String& name) const = 0;
    // A new collection of every markup the comparer accepts, in order.
    virtual TwixieCollection* selectTwixies(const TwixieComparer& comparer, const void* argument) const = 0;
    // Deletes every collection.
    virtual void clear() = 0;
    virtual void removeAllCollections() = 0;
    // The extent of every coordinate of every markup's geometry.
    virtual TwxExtent extent() const = 0;
    // Removes (and deletes) the first markup of that id from every
    // collection; true when one was removed.
    virtual bool removeTwixie(const TwxUuid& id) = 0;
};

class XmlTwixieProvider : public TwixieProvider {
public:
    explicit XmlTwixieProvider(TwxStore* store);
    ~XmlTwixieProvider() override;

    TwixieCollection* getOrCreateCollection(const toolkit::String& name) override;
    bool removeCollection(const toolkit::String& name) override;
    void addCollection(TwixieCollection* collection) override;
    const TwxCollection<TwixieCollection>& collections() const override { return collections_; }
    uint32_t collectionCount() const override { return collections_.count(); }
    Twixie* findTwixie(const TwxUuid& id) const override;
    TwixieCollection* copyOfCollection(const toolkit::String& name) const override;
    TwixieCollection* selectTwixies(const TwixieComparer& comparer, const void* argument) const override;
    void clear() override;
    void removeAllCollections() override;
    TwxExtent extent() const override;
    bool removeTwixie(const TwxUuid& id) override;

private:
    // Takes every collection out of the id index.
    void leaveIndex();

    TwxMap<TwixieCollection> collectionsByName_;
    TwxCollection<TwixieCollection> collections_{false};
    // The markups of collections_ by id; lookups make it and keep it up to date.
    mutable TwixieIdIndex index_{collections_};
    TwxStore* store_;
};

} // namespace vantorel::twx
