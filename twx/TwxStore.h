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

#include "toolkit/Semaphore.h"
#include "toolkit/String.h"
#include "toolkit/VersionNumber.h"
#include "twx/TwxCollection.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxMap.h"
#include "twx/TwxRef.h"
#include "twx/TwxSchema.h"

#include <memory>

namespace vantorel::twx {

class Twixie;
class TwixieCollection;
class TwixieProvider;
class TwxArchive;
class TwxResource;
class TwxStyle;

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

    // Styles. The default style is made on first use and kept apart from
    // the table.
    TwxStyle* defaultStyle() const;
    // The default style for an empty reference or the id "default", else the
    // style of the id, else the default style; never null.
    TwxStyle* getStyle(const TwxRef& ref) const;
    // The default style for the id "default", the stored style of the id, or
    // a clone entered under it.
    TwxStyle* addStyle(const TwxStyle& style);
    // Brings the markup's style into this store, with the icon resource it
    // names when this store lacks it and the markup's store has it.
    void importStyle(const Twixie& twixie);
    // Equal styles under different ids become one; markups follow.
    void consolidateStyles();
    const TwxMap<TwxStyle>& styles() const { return styles_; }

    // Coordinate systems.
    // The stored system of the id, or a clone entered under it.
    TwxCoordSys* addCoordSys(const TwxCoordSys& coordSys);
    // The system of the reference's id when it has a type, else the default.
    const TwxCoordSys& findCoordSys(const TwxRef& ref) const;
    // The stored system of that id, or null.
    const TwxCoordSys* findCoordSysById(const toolkit::String& id) const;
    // The stored system of the same id, else an equal one; null when none.
    const TwxCoordSys* findMatchingCoordSys(const TwxCoordSys& coordSys) const;
    // As findMatchingCoordSys, with a shared empty system for none.
    const TwxCoordSys& matchCoordSys(const TwxCoordSys& coordSys) const;
    // Ignores a text that is no valid spatial-reference text.
    void setCoordSys(const toolkit::String& srsText);
    // Stores the system and makes it the default (also as the "coordsys"
    // value).
    void setDefaultCoordSys(const TwxCoordSys& coordSys);
    // The system the store's "coordsys" value names.
    const TwxCoordSys& getCoordSys() const;
    const TwxCoordSys& defaultCoordSys() const { return defaultCoordSys_; }
    const TwxMap<TwxCoordSys>& coordSystems() const { return coordSystems_; }
    // Removes and deletes the entry of that id; false when there is none.
    bool removeCoordSys(const toolkit::String& id);

    // The document the store was last read from.
    const toolkit::String& getSourcePath() const { return sourcePath_; }
    void setSourcePath(const toolkit::String& path) { sourcePath_ = path; }

private:
    mutable std::unique_ptr<TwxArchive> archive_;
    TwxMap<TwxSchema> schemas_;
    TwxMap<TwxStyle> styles_;
    TwxMap<TwxCoordSys> coordSystems_;
    TwxCoordSys defaultCoordSys_;
    toolkit::String sourcePath_;
    mutable std::unique_ptr<TwxStyle> defaultStyle_;
};

// The shared geographic WGS 84 system every store starts from.
const TwxCoordSys& wgs84CoordSys();

} // namespace vantorel::twx
