// Blank stores, and making a store blank again after a read that failed.

#include "twx/TwxStore.h"

#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxSchemaIds.h"

#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

bool isBuiltInSchemaId(const String& id) {
    return schema_ids::isTwixieSchemaId(id) || schema_ids::isStoreSchemaId(id) || id == schema_ids::kAuthor || id == schema_ids::kGpx;
}

bool holdsNoValues(const TwxDataContainer& container) {
    for (const TwxSchemaData* record : container.schemaData()) {
        if (record->values().count() != 0 || record->groupValues().count() != 0)
            return false;
    }
    return true;
}

} // namespace

bool TwxStore::isBlank() const {
    if (provider_->collectionCount() != 0 || styles_.count() != 0)
        return false;
    if (attachments().count() != 0 || links().count() != 0 || revisions().count() != 0 || values().count() != 0 ||
        !holdsNoValues(*this))
        return false;
    for (const TwxSchema* schema : formSchemas()) {
        if (!isBuiltInSchemaId(schema->id))
            return false;
    }
    bool onlyBuiltIns = true;
    schemas_.forEach([&](const String& id, TwxSchema*) { onlyBuiltIns = onlyBuiltIns && isBuiltInSchemaId(id); });
    if (!onlyBuiltIns)
        return false;
    bool onlyDefault = true;
    const String defaultId = defaultCoordSys_.getIdText();
    coordSystems_.forEach([&](const String& id, TwxCoordSys*) { onlyDefault = onlyDefault && id == defaultId; });
    return onlyDefault && (!archive_ || archive_->names().count() == 0) && retiredArchives_.empty();
}

TwxStore::BlankCheckpoint::BlankCheckpoint(TwxStore& store)
    : store_(store), version_(store.version_), sourcePath_(store.sourcePath_),
      defaultCoordSys_(store.defaultCoordSys_), archive_(std::move(store.archive_)) {}

TwxStore::BlankCheckpoint::~BlankCheckpoint() {
    if (ended_)
        return;
    try {
        restore();
    } catch (...) {
        // Out of memory while restoring: the store keeps what it holds.
    }
}

void TwxStore::BlankCheckpoint::commit() {
    ended_ = true;
    archive_.reset();
}

void TwxStore::BlankCheckpoint::restore() {
    ended_ = true;
    // The default goes back first: clear() enters the default system into
    // the emptied table.
    store_.defaultCoordSys_.assign(defaultCoordSys_);
    store_.clear();
    store_.clearRevisions();
    std::vector<String> added;
    const String defaultId = defaultCoordSys_.getIdText();
    store_.coordSystems_.forEach([&](const String& id, TwxCoordSys*) {
        if (id != defaultId)
            added.push_back(id);
    });
    for (const String& id : added)
        store_.removeCoordSys(id);
    store_.version_ = version_;
    store_.sourcePath_ = sourcePath_;
    // Nothing points into the archive the failed read was given any more.
    store_.archive_ = std::move(archive_);
}

} // namespace vantorel::twx
