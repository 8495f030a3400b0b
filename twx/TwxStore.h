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
// Threads: a store is used on one thread at a time; only merges
// (addTwixies) may run at once, and they take turns on the store lock.
// Const look-ups count as use: schema look-ups remember what they found.

#include "toolkit/Semaphore.h"
#include "toolkit/String.h"
#include "toolkit/VersionNumber.h"
#include "twx/TwxCollection.h"
#include "twx/TwxConverter.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxMap.h"
#include "twx/TwxRef.h"
#include "twx/TwxSchema.h"

#include <memory>
#include <vector>

namespace vantorel::twx {

class Twixie;
class TwixieCollection;
class TwixieProvider;
class TwxArchive;
class TwxCoordSysIndex;
class TwxResource;
class TwxStyle;

class TwxStore : public TwxDataContainer {
public:
    // An empty store.
    TwxStore();
    TwxStore(const TwxStore&) = delete;
    TwxStore& operator=(const TwxStore&) = delete;
    ~TwxStore() override;

    // Empties the collections, the schema and style tables and the container
    // part, and installs the built-in schemas; the coordinate systems stay.
    void clear();

    // The schema table. Look-ups that find a table entry remember it by
    // the reference text, until the table changes.
    bool hasSchema(const toolkit::String& schemaRef) const;
    // The table's schema of the reference's id (not a group), remembered as
    // above; null when the table has none.
    TwxSchema* tableSchema(const toolkit::String& schemaRef) const { return lookUpSchema(schemaRef); }
    // The schema of the reference's id, also among the stored schemas'
    // groups. Throws "The schema was not found: %s" with the reference.
    TwxSchema* getSchema(const toolkit::String& schemaRef) const;
    // The same, answered from memo when it holds the table entry of that
    // reference under the table's current stamp; a table entry found is
    // remembered there.
    TwxSchema* getSchema(const toolkit::String& schemaRef, TwxSchemaMemo& memo) const;
    // Changes with the schema table, to a value no table of any store had
    // before (see schemaTableStamp_).
    uint64_t schemaTableStamp() const { return schemaTableStamp_; }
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
    // data of the old schema follows (the store's, its markups', and those
    // of extraTwixies), and deletes the old one. The id used, or empty when
    // the old id is missing or the new one taken.
    toolkit::String renameSchema(const toolkit::String& newId, const toolkit::String& oldId,
                                 const TwixieCollection* extraTwixies = nullptr);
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
    // Replaces the archive (the store owns it). The old one is kept until
    // the store is cleared or destroyed: attachments keep pointers to the
    // resources they resolved through it, and to resources it took over.
    void setArchive(TwxArchive* archive);

    // Markups, in the provider's collections.
    TwixieProvider& provider() const { return *provider_; }
    // A new sealed, non-owning collection of every markup; the caller
    // deletes it.
    TwixieCollection* getAllTwixies() const;
    bool removeTwixie(const TwxUuid& id);
    // Merges markups from elsewhere under the store lock: a markup whose id
    // is new is added as a copy (form conflicts decided by filter) to the
    // collection named like incoming (a new UUID text when it has no name);
    // a stored markup of that id takes the incoming content, with a new
    // revision, only when the incoming last revision is strictly later.
    // Returns how many markups were added or updated.
    uint32_t addTwixies(const TwixieCollection& incoming, TwxFormFilter filter);
    // Gives every markup a newly generated id (markups imported as copies).
    void renewTwixieIds();
    // A markup has an attachment of the same location and id.
    bool containsAttachment(const TwxRef& ref) const;
    // After a document was added as resource: a view "Default" of its first
    // page in the first collection, unless that collection has views.
    bool addDefaultView(const TwxResource& resource);

    // Store-level values.
    toolkit::String getDescription() const;
    void setDescription(const toolkit::String& description);
    toolkit::String getTimestamp() const;
    void setTimestamp(const toolkit::String& timestamp);
    void setExportedTimestamp(const toolkit::String& timestamp);

    // The store's format version ("1.2" after clear).
    const toolkit::VersionNumber& version() const { return version_; }
    void setVersion(const toolkit::VersionNumber& version) { version_ = version; }
    bool formsAsData() const { return formsAsData_; }
    void setFormsAsData(bool formsAsData) { formsAsData_ = formsAsData; }
    // The target of the last export.
    const toolkit::String& exportPath() const { return exportPath_; }
    void setExportPath(const toolkit::String& path) { exportPath_ = path; }
    // The store lock: a merge takes all of its units for its whole run, so
    // two merges into one store never overlap. Nothing else takes it: no
    // other operation may run on the store while a merge does.
    static constexpr uint32_t kLockUnits = 5;
    toolkit::Semaphore& lock() { return lock_; }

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

    // Coordinate systems. Stored systems are not changed in place: the store
    // keeps an index of their content for matching.
    // The stored system of the id, or a clone entered under it.
    TwxCoordSys* addCoordSys(const TwxCoordSys& coordSys);
    // The system of the reference's id when it has a type, else the default.
    const TwxCoordSys& findCoordSys(const TwxRef& ref) const;
    // The stored system of that id, or null.
    const TwxCoordSys* findCoordSysById(const toolkit::String& id) const;
    // The stored system of the same id, else the first stored one (in the
    // table's visiting order) that equals it; null when none. Each stored
    // system is read once, not on every call.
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

    // Holds nothing but what a new store holds: no collections, styles,
    // store-level data or resources, only built-in schemas and the default
    // coordinate system.
    bool isBlank() const;

    // A blank store remembered so that a read into it that fails can make
    // it blank again. Made, the store's archive is taken out (a read gives
    // the store its own); commit() keeps what was read and deletes the old
    // archive; restore() empties the store and puts back its version,
    // source path, default coordinate system and archive. A checkpoint
    // ended without either restores.
    class BlankCheckpoint {
    public:
        // The store must be blank.
        explicit BlankCheckpoint(TwxStore& store);
        ~BlankCheckpoint();
        BlankCheckpoint(const BlankCheckpoint&) = delete;
        BlankCheckpoint& operator=(const BlankCheckpoint&) = delete;

        void commit();
        void restore();

    private:
        TwxStore& store_;
        bool ended_ = false;
        toolkit::VersionNumber version_;
        toolkit::String sourcePath_;
        TwxCoordSys defaultCoordSys_;
        std::unique_ptr<TwxArchive> archive_;
    };

    // ---- Writing through the exporters --------------------------------------
    // The built-in exporters are registered first (ensureDefaultConverters).
    // A format key no exporter has writes nothing and reports nothing. An
    // exporter that answers false stops the writing with a TwxException
    // carrying the exporter's message.

    // Remembers the options' target path as exportPath and saves there.
    void exportWith(const TwxExporter::Opts& options);
    // Saves to path (folder and file name from it), or with an empty path to
    // the options' folder, name and extension.
    void saveAs(const toolkit::String& path, const TwxExporter::Opts& options);
    // Writes folder + fileName with the exporter of the options' format key,
    // then, unless that key is "TWZ" (a package carries its other formats
    // inside), one file beside it for each further key of the options'
    // formats.
    void writeWith(const toolkit::String& folder, const toolkit::String& fileName, TwxExporter::Opts& options);

    // The document the store was last read from.
    const toolkit::String& getSourcePath() const { return sourcePath_; }
    void setSourcePath(const toolkit::String& path) { sourcePath_ = path; }

private:
    // The table entry of the reference's id, remembered; null when none.
    TwxSchema* lookUpSchema(const toolkit::String& schemaRef) const;
    // To be called after every change of the schema table.
    void forgetSchemaLookups();
    static constexpr uint32_t kMaxSchemaLookups = 256;

    mutable std::unique_ptr<TwxArchive> archive_;
    // Archives replaced while attachments may still point into them.
    std::vector<std::unique_ptr<TwxArchive>> retiredArchives_;
    TwxMap<TwxSchema> schemas_;
    // Table entries by the reference text a look-up was given, so that a
    // reference asked for again and again (every markup asks for its
    // record types and their bases) is not cut to its id each time. Group
    // schemas stay out: the schemas holding them may replace them. Emptied
    // whenever the table changes.
    mutable TwxMap<TwxSchema> schemaLookups_{false};
    // Changes with the schema table, to a value no table of any store had
    // before: memos made under another stamp, or for a store that was
    // destroyed and whose address came back, never hold.
    uint64_t schemaTableStamp_ = 0;
    TwxMap<TwxStyle> styles_;
    TwxMap<TwxCoordSys> coordSystems_;
    // coordSystems_ by content, made on the first search for an equal
    // system and kept up to date by addCoordSys and removeCoordSys.
    mutable std::unique_ptr<TwxCoordSysIndex> coordSysIndex_;
    TwxCoordSys defaultCoordSys_;
    toolkit::String sourcePath_;
    mutable std::unique_ptr<TwxStyle> defaultStyle_;
    toolkit::VersionNumber version_;
    bool formsAsData_ = false;
    toolkit::String exportPath_;
    toolkit::Semaphore lock_{kLockUnits};
    // Last, so that markups go before the tables they refer to.
    std::unique_ptr<TwixieProvider> provider_;
};

// The store format versions the readers set and compare.
namespace store_versions {
const toolkit::VersionNumber& v0_0();
const toolkit::VersionNumber& v0_1();
const toolkit::VersionNumber& v1_0();
const toolkit::VersionNumber& v1_1();
const toolkit::VersionNumber& v1_2();
// Orders versions by their four parts (a missing part counts as 0): -1, 0
// or 1.
int compare(const toolkit::VersionNumber& a, const toolkit::VersionNumber& b);
} // namespace store_versions

// The shared geographic WGS 84 system every store starts from.
const TwxCoordSys& wgs84CoordSys();

} // namespace vantorel::twx
