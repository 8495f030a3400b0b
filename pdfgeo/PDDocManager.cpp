/*
 * Keeps one geo document for each host document handle and decides when it is made, announced and
 * deleted. Page lookups go through the document lookup, which calls cache on a miss; cache and
 * uncache change the map and notify observers inside one ExclusiveScope. Removal consults two
 * guards: the hold counter stored in the document's own property map and the list of documents
 * being announced. The searches share walk, which visits nothing more once a callback answers
 * false.
 */
#include "pdfgeo/PDDocManager.h"

#include "geokit/GeoDocProvider.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "twx/TwxStore.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vantorel::acrokit {

namespace {

// The key slot matchDocEnumProc fills.
DocKey matchedKey = 0;

int32_t* holdCount(const PdflGeoDoc* document) {
    if (!document)
        return nullptr;
    auto& properties = const_cast<PdflGeoDoc*>(document)->properties();
    // The property map holds untyped pointers, so the counter is cast back to the int32_t that
    // acquireDoc allocated; null means no acquire has made one.
    return static_cast<int32_t*>(properties.find(PDDocManager::kHoldCountKey));
}

} // namespace

const char* const PDDocManager::kHoldCountKey = "__acquire_doc";

PDDocManager::ExclusiveScope::ExclusiveScope(PDDocManager& manager) : manager_(manager) {
    // Only this thread stores its own id, so equality means an enclosing scope already holds the
    // units, and acquiring them again would make the thread wait for itself. The inner scope
    // leaves outermost_ false, which tells its destructor to leave owner and units alone.
    if (manager_.lockOwner_.load() == std::this_thread::get_id())
        return;
    units_ = manager_.lock_.acquire(kLockUnits);
    manager_.lockOwner_.store(std::this_thread::get_id());
    outermost_ = true;
}

PDDocManager::ExclusiveScope::~ExclusiveScope() {
    if (!outermost_)
        return;
    // The owner is cleared before the units go back, so that the next
    // holder never sees a stale owner.
    manager_.lockOwner_.store(std::thread::id());
    units_.unlock();
}

PDDocManager::PDDocManager()
    : documents_(1.0, false, kInitialBuckets), properties_(1.0), lock_(kLockUnits), store_(new twx::TwxStore()) {
    documents_.setOwns(true);
}

PDDocManager::~PDDocManager() {
    delete store_;
    store_ = nullptr;
    // The map deletes the documents; their hold counters are the manager's.
    documents_.forEachPair([](const DocKey&, PdflGeoDoc* document) { delete holdCount(document); });
}

geokit::GeoDoc* PDDocManager::geoDocForPage(host::PDPage page) {
    host::PDDoc document;
    try {
        document = host::pdPageDoc(page);
    } catch (const host::Error&) {
        return nullptr;
    }
    return geoDocFor(document);
}

PdflGeoDoc* PDDocManager::geoDocFor(host::PDDoc document) {
    const DocKey key = docKeyOf(document);
    if (!documents_.contains(key))
        cache(document);
    return documents_.find(key);
}

geokit::GeoPage* PDDocManager::geoPageFor(host::PDPage page) {
    PdflGeoDoc* geoDoc = nullptr;
    int number = -1;
    try {
        geoDoc = static_cast<PdflGeoDoc*>(geoDocForPage(page));
        number = host::pdPageNumber(page);
    } catch (const host::Error&) {
        return nullptr;
    }
    if (!geoDoc || number < 0)
        return nullptr;
    return geoDoc->page(uint32_t(number));
}

PdflGeoDoc* PDDocManager::cache(host::PDDoc document) {
    ExclusiveScope scope(*this);
    const DocKey key = docKeyOf(document);
    // geoDocFor looked without the lock, so another thread may have entered the key since. The
    // test is contains, not a non-null find, because an entry without document also counts as
    // cached and must not go to the provider again.
    if (documents_.contains(key))
        return documents_.find(key);

    const PdflGeoDocOpts opts(document);
    std::unique_ptr<geokit::GeoDoc> made(geokit::GeoDocProvider::createDocument(opts));
    // Only PDF geo documents are kept: another provider registered for the
    // type would hand out a document this manager cannot serve.
    PdflGeoDoc* created = dynamic_cast<PdflGeoDoc*>(made.get());
    if (created)
        made.release();
    if (!documents_.put(key, created)) {
        deleteDocument(created);
        return nullptr;
    }
    // An observer may cache further documents from inside the event; those calls push and pop
    // above this entry, so pop_back takes off the right one. While the document is listed uncache
    // refuses it, which keeps the pointer returned below valid.
    announcing_.push_back(created);
    // The document is announced no longer once the observers are done, also
    // when one of them throws.
    struct Announced {
        std::vector<const PdflGeoDoc*>& list;
        ~Announced() { list.pop_back(); }
    } announced{announcing_};
    CacheEventArgs args(created);
    notifyAll(&args);
    return created;
}

void PDDocManager::uncache(host::PDDoc document) {
    // The emptiness check is made under the lock: another thread may be
    // inserting.
    ExclusiveScope scope(*this);
    if (documents_.count() == 0)
        return;
    const DocKey key = docKeyOf(document);
    if (!documents_.contains(key))
        return;
    PdflGeoDoc* cached = documents_.find(key);
    // The null test before isAnnouncing matters: announcing_ can itself hold null when the
    // provider made nothing, and an entry without document must stay removable.
    if (isHeld(cached) || (cached && isAnnouncing(cached)))
        return;
    PdflGeoDoc* removed = nullptr;
    if (!documents_.remove(key, &removed) || !removed)
        return;
    UncacheEventArgs args(removed);
    notifyAll(&args);
    deleteDocument(removed);
}

bool PDDocManager::isCached(host::PDDoc document) const { return documents_.contains(docKeyOf(document)); }

bool PDDocManager::acquireDoc(PdflGeoDoc* document) {
    if (!document)
        return false;
    int32_t* count = holdCount(document);
    if (!count) {
        count = new int32_t(0);
        document->properties().put(kHoldCountKey, count);
    }
    ++*count;
    return true;
}

bool PDDocManager::isHeld(const PdflGeoDoc* document) const {
    const int32_t* count = holdCount(document);
    return count && *count > 0;
}

bool PDDocManager::releaseDoc(PdflGeoDoc* document) {
    int32_t* count = holdCount(document);
    if (!count || *count <= 0)
        return false;
    // The counter stays allocated at 0 for the next acquire. After two acquires, one release
    // leaves 1, and uncache still passes the document by.
    --*count;
    return true;
}

PdflGeoDoc* PDDocManager::findCachedIf(Predicate predicate, void* clientValue) const {
    PdflGeoDoc* found = nullptr;
    walk([&](const CachedDoc& entry) {
        if (entry.document && predicate(entry.document, clientValue)) {
            found = entry.document;
            return false;
        }
        return true;
    });
    return found;
}

bool PDDocManager::enumDocs(EnumProc proc, PdflGeoDoc* client) const {
    return walk([&](const CachedDoc& entry) { return proc(client, entry); });
}

twx::TwxStore* PDDocManager::resetStore() {
    delete store_;
    store_ = new twx::TwxStore();
    return store_;
}

bool PDDocManager::isAnnouncing(const PdflGeoDoc* document) const {
    return std::find(announcing_.begin(), announcing_.end(), document) != announcing_.end();
}

void PDDocManager::deleteDocument(PdflGeoDoc* document) {
    if (!document)
        return;
    // The counter is found through the document's property map, so it has to go before the
    // document does.
    delete holdCount(document);
    delete document;
}

bool matchDocEnumProc(PdflGeoDoc* client, const CachedDoc& entry) {
    // Cleared on each entry, so a walk that visited at least one entry ends with the matching key
    // or 0 in the slot.
    matchedKey = 0;
    if (!client || !entry.document)
        return true;
    if (client->hostDocument() != entry.document->hostDocument())
        return true;
    matchedKey = entry.key;
    return false;
}

DocKey matchedDocKey() { return matchedKey; }

} // namespace vantorel::acrokit
