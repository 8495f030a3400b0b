// The store's markups: merging markups from elsewhere, ids, attachments,
// default views, and the store-level values.
#include "twx/TwxStore.h"

#include "toolkit/Translate.h"
#include "toolkit/Uuid.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"

#include <memory>

namespace vantorel::twx {

using toolkit::String;

namespace {

// The schema id and fields of the store-level values, made once: readers
// ask for the store's time stamp for every markup that lacks its own.
struct StoreValueNames {
    String schema{schema_ids::kStore};
    String description{"description"};
    String timestamp{"timestamp"};
    String exportedTimestamp{"exported-timestamp"};
};

// Built on the first call and kept until the program ends, so later calls make no new strings.
const StoreValueNames& storeValueNames() {
    static const StoreValueNames names;
    return names;
}

} // namespace

TwixieCollection* TwxStore::getAllTwixies() const {
    return provider_->selectTwixies(BasicTwixieComparer::instance(), nullptr);
}

bool TwxStore::removeTwixie(const TwxUuid& id) {
    // The provider is null once the destructor has begun to reset it; a removal asked for then
    // answers false.
    return provider_ && provider_->removeTwixie(id);
}

uint32_t TwxStore::addTwixies(const TwixieCollection& incoming, TwxFormFilter filter) {
    // Held until the function returns, by whichever path. Taking all 5 units at once is what keeps
    // a second merge out.
    const toolkit::SemaphoreLock held = lock_.acquire(kLockUnits);
    // Chosen once before the loop, so all new markups of an unnamed collection end up together
    // under one generated name.
    const String name = incoming.name.isEmpty() ? toolkit::Uuid().text(0) : incoming.name;
    TwixieCollection* target = nullptr;
    uint32_t changed = 0;
    for (const Twixie* twixie : incoming) {
        // The search covers the whole provider, not just the collection of that name: a known
        // markup is updated where it already stands.
        Twixie* existing = provider_->findTwixie(twixie->getId());
        if (!existing) {
            // Fetched only for the first new markup, so a merge that merely updates or skips
            // leaves no empty collection behind.
            if (!target)
                target = provider_->getOrCreateCollection(name);
            target->addCopy(*twixie, filter);
            ++changed;
            continue;
        }
        // Equal age is not newer: such a markup is skipped and not counted. With one new, one
        // later and one equally old markup coming in, the result is 2.
        if (!twixie->isNewerThan(*existing))
            continue;
        // The style is brought over before the content, so that it is in this store by the time
        // the stored markup takes over the incoming one's data.
        importStyle(*twixie);
        existing->copyFrom(*twixie, nullptr);
        // The revision carries the store's timestamp value, not the current time, and the user the
        // markup has after the copy.
        existing->addRevision(TwxRevision(existing->getId(), getTimestamp(), existing->getUser()));
        ++changed;
    }
    return changed;
}

void TwxStore::renewTwixieIds() {
    // The collection is the caller's to delete but does not own its markups, so freeing it leaves
    // them in the store.
    std::unique_ptr<TwixieCollection> all(getAllTwixies());
    for (Twixie* twixie : *all)
        twixie->setId(TwxUuid());
}

bool TwxStore::containsAttachment(const TwxRef& ref) const {
    std::unique_ptr<TwixieCollection> all(getAllTwixies());
    for (const Twixie* twixie : *all) {
        for (const TwxAttachment* attachment : twixie->attachments()) {
            // Both parts must match; the same location under another id does not count.
            if (attachment->ref.location() == ref.location() && attachment->ref.id() == ref.id())
                return true;
        }
    }
    return false;
}

bool TwxStore::addDefaultView(const TwxResource& resource) {
    const auto& collections = provider_->collections();
    // Without any collection one is made, named after the file name of the resource; otherwise
    // only the first is considered, even if later ones have no views.
    TwixieCollection* collection =
        collections.count() ? collections.itemAt(0)
                            : provider_->getOrCreateCollection(toolkit::Path(resource.getName()).fileName());
    if (collection->views().count() > 0)
        return false;
    collection->addDocumentView(resource);
    return true;
}

// ------------------------------------------------------------ store values

String TwxStore::getDescription() const {
    String value;
    // The empty text is the default, so a store without a description answers that.
    getValue(value, storeValueNames().schema, storeValueNames().description, String());
    return value;
}

void TwxStore::setDescription(const String& description) {
    setValue(storeValueNames().schema, storeValueNames().description, description);
}

String TwxStore::getTimestamp() const {
    String value;
    getValue(value, storeValueNames().schema, storeValueNames().timestamp, String());
    return value;
}

void TwxStore::setTimestamp(const String& timestamp) {
    setValue(storeValueNames().schema, storeValueNames().timestamp, timestamp);
}

void TwxStore::setExportedTimestamp(const String& timestamp) {
    // Kept in a field of its own, so noting an export leaves what getTimestamp() answers, and thus
    // the stamp of merge revisions, as it was.
    setValue(storeValueNames().schema, storeValueNames().exportedTimestamp, timestamp);
}

} // namespace vantorel::twx
