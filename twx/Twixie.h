#pragma once
// One markup of a store: a note, shape or stamp placed on a map, with its
// id, texts, tags, one geometry, a style and a coordinate system (both
// named by reference and held by the store), form data, attachments and a
// revision history. Markups are matched across documents, files and peers
// by their id alone; the revision history decides which of two copies of
// one markup is newer.
//
// Built-in values ("id", "user", "device", "producer", "timestamp") live
// in the schema "twx/twixie/1.2" and read through the container's value
// chain (the store's value, then the default).
//
// Ownership: a markup owns its geometry, its tags and its container data;
// styles and coordinate systems stay the store's.
//
// Threads: a markup is used on the thread that owns its store.

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxUuid.h"

#include <memory>

namespace vantorel::twx {

class TwxCoordSys;
class TwxGeometry;
class TwxStore;
class TwxStyle;
class TwixieIdIndex;

class Twixie : public TwxDataContainer {
public:
    // A markup of store with a new id. A new markup (isNew) also gets the
    // current time stamp, the login name as user and its first revision.
    Twixie(TwxStore* store, bool isNew);
    // A full copy; its coordinate-system reference becomes the text of the
    // source's system.
    Twixie(const Twixie& other);
    Twixie& operator=(const Twixie&) = delete;
    ~Twixie() override;

    // A new markup of store; null when memory is exhausted.
    static Twixie* create(TwxStore* store, bool isNew);
    // A new markup (isNew) whose id value is set after its time stamp and
    // user rather than before: the order in which the built-in values are
    // written follows the order they were set in, and imported markups have
    // always been written that way. Null when memory is exhausted.
    static Twixie* createImported(TwxStore* store);
    // The same for markups made one after another (an import), with the
    // store's user (storeUser) read once for all of them by the caller:
    // nothing may set the store's values while they are made.
    static Twixie* createImported(TwxStore* store, const toolkit::String& storeUser);
    // The user a new markup of store reads before it has its own: the
    // store's (empty without a store).
    static toolkit::String storeUser(const TwxStore* store);
    Twixie* clone() const { return new Twixie(*this); }
    // Copies other into this markup (form conflicts decided by filter) and
    // brings its style and icon resource into this store.
    void copyFrom(const Twixie& other, TwxFormFilter filter);

    const TwxUuid& getId() const { return id_; }
    void setId(const TwxUuid& id);
    void setIdText(const toolkit::String& text);

    const toolkit::String& getName() const { return name_; }
    void setName(const toolkit::String& name) { name_ = name; }
    const toolkit::String& getSnippet() const { return snippet_; }
    void setSnippet(const toolkit::String& snippet) { snippet_ = snippet; }
    const toolkit::String& getDescription() const { return description_; }
    void setDescription(const toolkit::String& description) { description_ = description; }
    // Made when first asked for to change; the const form of an unmade
    // list reads an empty one.
    TwxCollection<toolkit::String>& tags() { return tags_.toChange(); }
    const TwxCollection<toolkit::String>& tags() const { return tags_.view(); }

    // The built-in values (default empty).
    toolkit::String getUser() const;
    toolkit::String getTimestamp() const;
    toolkit::String getDevice() const;
    toolkit::String getProducer() const;
    // Adds a revision for the new user when one was set before.
    void setUser(const toolkit::String& user);
    // Leaves exactly one revision: of this time and the current user.
    void setTimestamp(const toolkit::String& timestamp);
    void setDevice(const toolkit::String& device);
    void setProducer(const toolkit::String& producer);

    // The time of the last revision ("" without revisions).
    toolkit::String getModifiedTimestamp() const;
    // Strictly later (earlier) last revision; a markup without revisions
    // counts by its time stamp, else the epoch.
    bool isNewerThan(const Twixie& other) const;
    bool isOlderThan(const Twixie& other) const;

    // The geometry, or the shared empty point at 0, 0, 0; never null.
    const TwxGeometry& getGeometry() const;
    TwxGeometry* geometry() const { return geometry_.get(); }
    // Takes the geometry (null allowed).
    void setGeometry(TwxGeometry* geometry);

    // The style named by the reference, else the store's default; never null.
    TwxStyle* getStyle() const;
    // The store's equal entry (or a clone it keeps) becomes the reference.
    void setStyle(const TwxStyle& style);
    const toolkit::String& styleRef() const { return styleRef_; }
    void setStyleRef(const toolkit::String& ref) { styleRef_ = ref; }

    const TwxCoordSys& getCoordSys() const;
    void setCoordSys(const TwxCoordSys& coordSys);
    // Ignores a text that is no valid spatial-reference text.
    void setCoordSysText(const toolkit::String& text);
    const toolkit::String& coordSysRef() const { return coordSysRef_; }
    void setCoordSysRef(const toolkit::String& ref) { coordSysRef_ = ref; }

    bool usesSchema(const toolkit::String& schemaRef, bool includeBases) const override;
    // Deep comparison of data, ids, texts, tags, geometry and coordinate
    // system; the style is not compared.
    bool equals(const Twixie& other) const;

private:
    struct IdSetLast {};
    Twixie(TwxStore* store, IdSetLast, const toolkit::String& storeUser);
    // The time stamp, user and first revision of a new markup, set in its
    // built-in record; storeUser is the user it reads before it has its own.
    void setNewBuiltIns(TwxSchemaData& record, const toolkit::String& storeUser);
    toolkit::String builtInValue(const toolkit::String& field) const;
    // False when the field refuses the value.
    bool setBuiltInValue(const toolkit::String& field, const toolkit::String& value);
    // The record of the built-in values (made when missing), and a value set
    // in it as setBuiltInValue sets it: a new markup sets several at once.
    TwxSchemaData& builtInRecord();
    static bool setBuiltInValue(TwxSchemaData& record, const toolkit::String& field, const toolkit::String& value);
    int64_t modifiedTime() const;
    void copyTags(const Twixie& other);
    // Takes the id, telling the indexes that hold the markup when it is
    // another one.
    void replaceId(const TwxUuid& id);

    friend class TwixieIdIndex;

    TwxUuid id_;
    TwxOnDemand<TwxCollection<toolkit::String>, &makeOwnedKeyTexts> tags_;
    toolkit::String name_;
    toolkit::String snippet_;
    toolkit::String description_;
    std::unique_ptr<TwxGeometry> geometry_;
    toolkit::String styleRef_;
    toolkit::String coordSysRef_;
    // The id indexes' bookkeeping, no part of the markup's value: in how
    // many indexed collections it stands, and the one index they all belong
    // to (null when no index or several hold it).
    mutable uint32_t indexedCount_ = 0;
    mutable TwixieIdIndex* soleIndex_ = nullptr;
};

// Author data ("twx/author/1.0") of a markup or a store.
void setAuthorName(TwxDataContainer& container, const toolkit::String& value);
void setAuthorTitle(TwxDataContainer& container, const toolkit::String& value);
void setAuthorOrgName(TwxDataContainer& container, const toolkit::String& value);
void setAuthorOrgUnit(TwxDataContainer& container, const toolkit::String& value);
void setAuthorEmail(TwxDataContainer& container, const toolkit::String& value);
toolkit::String getAuthorName(const TwxDataContainer& container);
toolkit::String getAuthorTitle(const TwxDataContainer& container);
toolkit::String getAuthorOrgName(const TwxDataContainer& container);
toolkit::String getAuthorOrgUnit(const TwxDataContainer& container);
toolkit::String getAuthorEmail(const TwxDataContainer& container);
// GPS data ("twx/gpx/1.0").
void setGpxSymbol(TwxDataContainer& container, const toolkit::String& value);
void setGpxType(TwxDataContainer& container, const toolkit::String& value);

// The built-in schema definitions: a KML document holding the author
// schema, and the GPS schema's element.
const toolkit::String& authorSchemaTemplate();
const toolkit::String& gpxSchemaTemplate();

} // namespace vantorel::twx
