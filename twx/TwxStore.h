#pragma once
// The markup store: the in-memory home of a set of markups and of what they
// refer to by id: schemas, styles, coordinate systems and resources (held
// by the store's archive). The store is itself a data container whose
// values carry store-level data.
//
// Ownership: the store owns its archive and every schema of its table.
//
// Failures: getSchema and getResource throw TwxException with a translated
// text; the other lookups answer null or false.
//
// Threads: a store is used on one thread at a time.

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxMap.h"
#include "twx/TwxRef.h"
#include "twx/TwxSchema.h"

#include <memory>

namespace vantorel::twx {

class TwxArchive;
class TwxResource;

class TwxStore : public TwxDataContainer {
public:
    // An empty store.
    TwxStore();
    TwxStore(const TwxStore&) = delete;
    TwxStore& operator=(const TwxStore&) = delete;
    ~TwxStore() override;

    // Empties the schema table and the container part.
    void clear();

    // The schema table.
    bool hasSchema(const toolkit::String& schemaRef) const;
    // The schema of the reference's id, also among the stored schemas'
    // groups. Throws "The schema was not found: %s" with the reference.
    TwxSchema* getSchema(const toolkit::String& schemaRef) const;
    // Enters the schema (the store owns it) unless its id is held; false
    // then, and the caller keeps it.
    bool insertSchema(TwxSchema* schema);
    // A copy of schema entered (its base first); with replace, a stored
    // schema of that id with different content is renamed away first.
    // Returns the store's schema of that id.
    TwxSchema* addSchema(const TwxSchema& schema, bool replace);
    // A schema of this store ("#" put before a reference or base without
    // one), entered with insert: a taken id answers the stored schema.
    // Without insert the caller owns the new schema.
    TwxSchema* createSchema(const toolkit::String& reference, const toolkit::String& baseReference, bool insert);
    bool hasConflictingSchema(const TwxSchema& schema) const;
    // Enters a renamed copy (an empty newId: oldId~1, ~2, ...) that the
    // store's data of the old schema follows, and deletes the old one. The
    // id used, or empty when the old id is missing or the new one taken.
    toolkit::String renameSchema(const toolkit::String& newId, const toolkit::String& oldId);
    toolkit::String uniqueSchemaId(const toolkit::String& id, int depth) const;
    const TwxMap<TwxSchema>& schemas() const { return schemas_; }

    // Resources.
    bool hasResource(const TwxRef& ref) const;
    // Throws "The resource was not found: " + location.
    TwxResource* getResource(const TwxRef& ref) const;
    bool addResource(TwxResource* resource);
    TwxCollection<toolkit::String>* listResourceIds() const;
    // The archive: a folder archive on "." until another is set.
    TwxArchive& archive() const;
    // Replaces the archive (the store owns it), deleting the old one.
    void setArchive(TwxArchive* archive);

    // The document the store was last read from.
    const toolkit::String& getSourcePath() const { return sourcePath_; }
    void setSourcePath(const toolkit::String& path) { sourcePath_ = path; }

private:
    mutable std::unique_ptr<TwxArchive> archive_;
    TwxMap<TwxSchema> schemas_;
    toolkit::String sourcePath_;
};

} // namespace vantorel::twx
