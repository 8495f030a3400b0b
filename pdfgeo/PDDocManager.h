#pragma once
// The process-wide cache of PDF geo documents: exactly one PdflGeoDoc for
// each host document some part of the system asked about, keyed by the
// host's document handle. Observers hear of every addition and removal; a
// hold count keeps a document cached while a long operation (a save) uses
// it. The manager also owns the markup store.
//
// Threads. cache and uncache take the whole lock (all its units at once) and
// exclude each other on any thread; the units go back however they leave,
// an exception included. Observers are called while the lock is held, and an
// observer may call geoDocFor, cache or uncache on the same thread: the
// thread that holds the lock enters it again without waiting. An uncache of
// the document a cache event is announcing, made from inside that event,
// leaves it cached. Lookups (geoDocFor before it caches, isCached,
// findCachedIf, enumDocs, geoPageFor) and the hold counts take no lock: they
// belong to the host's user-interface thread, as do all callers in practice.

#include "geokit/GeoPage.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "toolkit/Observer.h"
#include "toolkit/Semaphore.h"
#include "toolkit/TypedMap.h"
#include "toolkit/Uuid.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace vantorel::acrokit {

// A host document handle as the cache's key: its value as an unsigned
// pointer-sized number.
using DocKey = std::uintptr_t;

inline DocKey docKeyOf(host::PDDoc document) { return reinterpret_cast<DocKey>(document.impl); }

struct DocKeyRules {
    static bool equal(DocKey a, DocKey b) { return a == b; }
    // The value itself, its high half folded into the low one.
    static uint32_t hash(DocKey key) { return uint32_t(uint64_t(key) ^ (uint64_t(key) >> 32)); }
};

// One entry of the cache as a walk sees it; document is null when the
// provider could not make one.
struct CachedDoc {
    DocKey key;
    PdflGeoDoc* document;
};

class PDDocManager : public toolkit::Subject {
public:
    using DocumentMap = toolkit::TypedMap<DocKey, PdflGeoDoc, DocKeyRules>;
    // Answers whether the document (never null) is the one looked for.
    using Predicate = bool (*)(PdflGeoDoc* document, void* clientValue);
    // Answers false to stop a walk.
    using EnumProc = bool (*)(PdflGeoDoc* client, const CachedDoc& entry);

    static constexpr uint32_t kLockUnits = 5;
    static constexpr uint32_t kInitialBuckets = 135;
    // The key of a document's hold count in its property map.
    static const char* const kHoldCountKey;

    // Raised by cache after the new entry is in the map; document may be
    // null (the provider made none).
    class CacheEventArgs : public toolkit::EventArgs {
    public:
        explicit CacheEventArgs(PdflGeoDoc* document) : EventArgs(0), document(document) {}
        PdflGeoDoc* document;  // not owned
    };
    // Raised by uncache after the entry left the map and before the document
    // is deleted.
    class UncacheEventArgs : public toolkit::EventArgs {
    public:
        explicit UncacheEventArgs(PdflGeoDoc* document) : EventArgs(0), document(document) {}
        PdflGeoDoc* document;  // not owned
    };
    // Raised by the host's will-open handler before the host opens a
    // document; carries the notification's first argument.
    class WillOpenEventArgs : public toolkit::EventArgs {
    public:
        explicit WillOpenEventArgs(void* firstArgument) : EventArgs(0), firstArgument(firstArgument) {}
        void* firstArgument;
    };

    // An empty cache, an empty property map and a new empty markup store.
    PDDocManager();
    // Deletes the markup store, then every document still cached.
    ~PDDocManager() override;
    PDDocManager(const PDDocManager&) = delete;
    PDDocManager& operator=(const PDDocManager&) = delete;

    // The host document of the page, then geoDocFor; null when the host
    // refuses the page.
    virtual geokit::GeoDoc* geoDocForPage(host::PDPage page);
    // The cached document of the handle, cached first when absent; null when
    // the provider made none for it.
    virtual PdflGeoDoc* geoDocFor(host::PDDoc document);
    // The geo page at the page's number in its document's geo document; null
    // without one, past the end or when the host refuses the page.
    geokit::GeoPage* geoPageFor(host::PDPage page);

    // Makes the handle's geo document through the provider registry ("pdf")
    // unless it is cached, enters it (null too) and raises CacheEventArgs.
    // An exception from the provider leaves nothing entered and propagates;
    // the lock is given back either way.
    PdflGeoDoc* cache(host::PDDoc document);
    // Removes the handle's entry unless its document is held, raising
    // UncacheEventArgs before deleting the document; an entry without
    // document goes silently. Nothing happens for a handle not cached.
    void uncache(host::PDDoc document);
    bool isCached(host::PDDoc document) const;

    // Hold counts, kept in the document's property map under kHoldCountKey
    // (a counter made on the first acquire). A null document is never held.
    bool acquireDoc(PdflGeoDoc* document);
    bool isHeld(const PdflGeoDoc* document) const;
    // Decrements a count above 0; false (and nothing changes) otherwise.
    bool releaseDoc(PdflGeoDoc* document);

    // The first cached document, bucket by bucket and each chain from its
    // head, for which the predicate answers true; entries without document
    // are passed over.
    PdflGeoDoc* findCachedIf(Predicate predicate, void* clientValue) const;
    // Calls proc(client, entry) on the entries in the same order until it
    // answers false; false when it stopped early.
    bool enumDocs(EnumProc proc, PdflGeoDoc* client) const;

    // Deletes the markup store and installs a new empty one.
    twx::TwxStore* resetStore();
    twx::TwxStore* store() const { return store_; }

    const toolkit::Uuid& identifier() const { return identifier_; }
    // Per-manager values under text keys; not owned.
    toolkit::TypedMap<String, void>& properties() { return properties_; }
    const DocumentMap& documents() const { return documents_; }

private:
    // The whole lock for one cache or uncache: all units at once, or nothing
    // when this thread holds them already (an observer re-entering).
    class ExclusiveScope {
    public:
        explicit ExclusiveScope(PDDocManager& manager);
        ~ExclusiveScope();
        ExclusiveScope(const ExclusiveScope&) = delete;
        ExclusiveScope& operator=(const ExclusiveScope&) = delete;

    private:
        PDDocManager& manager_;
        toolkit::SemaphoreLock units_;
        bool outermost_ = false;
    };

    // Calls visit(entry) bucket by bucket, each chain from its head, until
    // it answers false; false when it stopped early.
    template <class Visit>
    bool walk(Visit visit) const {
        bool going = true;
        documents_.forEachPair([&](const DocKey& key, PdflGeoDoc* document) {
            if (going)
                going = visit(CachedDoc{key, document});
        });
        return going;
    }
    bool isAnnouncing(const PdflGeoDoc* document) const;
    static void deleteDocument(PdflGeoDoc* document);

    toolkit::Uuid identifier_;
    DocumentMap documents_;
    toolkit::TypedMap<String, void> properties_;
    toolkit::Semaphore lock_;
    // The thread holding the lock, so that it can enter again.
    std::atomic<std::thread::id> lockOwner_{};
    // Documents whose cache event is running (touched under the lock only).
    std::vector<const PdflGeoDoc*> announcing_;
    twx::TwxStore* store_;
};

// The walk callback that finds a geo document's map key: clears the slot
// matchedDocKey reads, then compares the host document bound in client with
// the one bound in the entry's document. On a match it stores the entry's
// key and answers false (stop); otherwise true. An entry without document
// never matches. The slot is process-wide: user-interface thread only.
bool matchDocEnumProc(PdflGeoDoc* client, const CachedDoc& entry);
DocKey matchedDocKey();

} // namespace vantorel::acrokit
