#pragma once
// The data half of the markup store and of every markup: schema-data
// records (the values of built-in record types and user forms), free text
// properties described by the container's own schema, the revision
// history, attachments, web links and the form schemas attached to the
// container.
//
// Reading a value walks the schema's chain of bases over this container's
// records; a markup that lacks a value reads the store's, then the default.
//
// Failures: writing to a schema the store lacks, or to a field or group
// the schema lacks, throws TwxException with a translated text; a value
// the field does not accept is refused with false. Reading never throws.
//
// Threads: none of its own; a container is used on the thread that owns
// its store.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCollection.h"
#include "twx/TwxMap.h"
#include "twx/TwxSchema.h"
#include "twx/TwxUuid.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantorel::twx {

class TwxResource;
class TwxStore;

// Decides, for an incoming form schema whose id the target store holds
// with different content, whether the incoming form replaces the stored one
// (which is then renamed away). Null: the stored form stays.
using TwxFormFilter = bool (*)(const TwxSchema& incoming);

// The form filter the import commands pass: it asks whoever installed a
// resolver (the markup tools ask the user); without one the stored form
// stays.
bool resolveFormNameConflict(const TwxSchema& incoming);
// Installs the resolver behind resolveFormNameConflict (null: none).
void setFormNameConflictResolver(TwxFormFilter resolver);

// A typed value of a schema field: kind 0 is text, any other kind a
// number.
struct TwxDataValue {
    int32_t kind = 0;
    toolkit::String text;

    // Text values differ unless their texts are equal; a text value
    // differs from a number; numbers differ unless both texts parse whole
    // as decimal numbers that are equal (independent of the process locale).
    static bool differs(const TwxDataValue& a, const TwxDataValue& b);

    // Values on the heap come from the small-block arenas: a store's
    // records hold tens of thousands of them, and a heap block of its own
    // would take twice a value's size.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};

class TwxRevision {
public:
    // An empty time text stands for the current time.
    TwxRevision(const TwxUuid& id, const toolkit::String& timestamp, const toolkit::String& user);

    TwxUuid id;
    toolkit::String user;
    // An ISO time text.
    toolkit::String timestamp;

    const toolkit::String& getUser() const { return user; }
    const toolkit::String& getTimestamp() const { return timestamp; }
    // 0 when both times are the same second, -1 when this one is later, 1
    // when it is earlier.
    int compareTime(const TwxRevision& other) const;

    // Revisions come from the small-block arenas: every markup holds one.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};

class TwxSchemaData {
public:
    // A new id; schemaUrl is "#" and the schema id.
    TwxSchemaData(const toolkit::String& schemaUrl, TwxStore* store);
    // The same with the schema id already known: schemaId must be
    // schemaIdOf(schemaUrl).
    TwxSchemaData(const toolkit::String& schemaUrl, const toolkit::String& schemaId, TwxStore* store);
    TwxSchemaData(const TwxSchemaData&) = delete;
    TwxSchemaData& operator=(const TwxSchemaData&) = delete;

    TwxUuid id;
    toolkit::String schemaUrl;
    toolkit::String schemaId;
    TwxStore* store;

    const TwxValueMap<TwxDataValue>& values() const { return values_; }
    // The values of the record's groups, by group name (empty for most
    // records: the table is made by the first group value).
    const TwxMap<TwxValueMap<TwxDataValue>>& groupValues() const;

    // Replaces the field's value when the field accepts it; false when it
    // does not. Throws when the store lacks the schema or the schema
    // (with its bases) lacks the field.
    bool setValue(const TwxDataValue& value, const toolkit::String& fieldName);
    // The same for a field the caller looked up in the record's schema (or
    // one of its bases) before, so that a reader setting the same columns
    // of many records finds each field once rather than once a value.
    bool setFieldValue(const TwxSchemaField& field, const TwxDataValue& value);
    // The same taking a value made for the record over rather than copying it.
    bool setFieldValue(const TwxSchemaField& field, TwxDataValue&& value);
    // The same inside a group, at any depth (the schema's own id as group
    // name writes the plain value). Throws when the group or its field is
    // missing.
    bool setGroupValue(const toolkit::String& groupName, const toolkit::String& fieldName, const TwxDataValue& value);
    // The record's value text, else the store's.
    void getValue(const toolkit::String& fieldName, toolkit::String& out) const;
    // As getValue inside a group (the plain values for an empty group name).
    void getValueOr(const toolkit::String& groupName, const toolkit::String& fieldName, toolkit::String& out) const;
    // Copies the URL, the schema id, the id and every value into target.
    void copyValuesTo(TwxSchemaData& target) const;
    bool differs(const TwxSchemaData& other) const;

    // Records come from the small-block arenas: every markup holds one or
    // two, and a heap block of their own would add its header to each.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

private:
    // The store's schema of schemaUrl; throws when there is none.
    TwxSchema* schema() const;

    // The group table, made when first needed.
    TwxMap<TwxValueMap<TwxDataValue>>& groupValuesToChange();

    // The values are held in the map's entries: a store's records hold
    // tens of thousands of them.
    TwxValueMap<TwxDataValue> values_;
    std::unique_ptr<TwxMap<TwxValueMap<TwxDataValue>>> groupValues_;
};

class TwxDataContainer {
public:
    // An empty container of store (a store passes itself).
    explicit TwxDataContainer(TwxStore* store);
    // An empty container of the source's store, then copyFrom(source).
    TwxDataContainer(const TwxDataContainer& source);
    TwxDataContainer& operator=(const TwxDataContainer&) = delete;
    virtual ~TwxDataContainer();

    TwxStore* store() const { return store_; }

    // Empties everything but the revisions.
    void clear();
    // Replaces this container's content by a copy of source's; filter
    // decides form-id conflicts (null: the stored forms stay).
    void copyFrom(const TwxDataContainer& source, TwxFormFilter filter);

    // Values of schema fields.
    void getValue(toolkit::String& out, const toolkit::String& schemaRef, const toolkit::String& fieldName,
                  const toolkit::String& defaultValue) const;
    bool setValue(const toolkit::String& schemaRef, const toolkit::String& fieldName, const toolkit::String& text);
    TwxSchemaData* getOrAddSchemaData(const toolkit::String& schemaRef);
    TwxSchemaData* addSchemaData(const toolkit::String& schemaRef);
    // New non-owning lists.
    TwxCollection<TwxSchemaData>* getAllSchemaData() const;
    TwxCollection<TwxSchemaData>* getSchemaDataFor(const toolkit::String& schemaRef) const;
    TwxSchemaData* findSchemaDataById(const TwxUuid& id) const;
    void removeSchemaData(TwxSchemaData* record);
    const TwxCollection<TwxSchemaData>& schemaData() const { return schemaData_; }

    // Free text properties.
    toolkit::String findValue(const toolkit::String& propertyName) const;
    void setProperty(const toolkit::String& propertyName, const toolkit::String& text);
    void addProperty(const TwxSchemaField& field, const toolkit::String& text);
    // Empty for most containers: the table is made by the first property.
    const TwxMap<toolkit::String>& values() const { return values_.view(); }
    // The container's own schema: blank (and shared by every container)
    // until a field is added.
    const TwxSchema& ownSchema() const;

    // Schemas and revisions.
    virtual bool usesSchema(const toolkit::String& schemaRef, bool includeBases) const;
    virtual void addRevisionForUser(const toolkit::String& user);
    virtual void addRevision(const TwxRevision& revision);
    const toolkit::TypedVec<TwxRevision>& revisions() const { return revisions_; }
    void clearRevisions() { revisions_.clear(); }
    void repointSchemaData(const TwxSchema& oldSchema, TwxSchema& newSchema);
    const TwxCollection<TwxSchema>& formSchemas() const { return formSchemas_; }

    // Attachments and links.
    // The attachment of that reference: an equal one already held, else a
    // new one.
    TwxAttachment* addAttachment(const TwxRef& ref);
    // A new attachment holding resource; a named resource the store lacks
    // is handed to the store's archive, which owns it from then on (else
    // the caller keeps it).
    TwxAttachment* addAttachmentForResource(TwxResource* resource);
    // Both lists are made when first asked for to change (most containers
    // have neither); the const forms of an unmade list read an empty one.
    TwxAttachmentCollection& attachments() { return attachments_.toChange(); }
    const TwxAttachmentCollection& attachments() const { return attachments_.view(); }
    TwxCollection<toolkit::String>& links() { return links_.toChange(); }
    const TwxCollection<toolkit::String>& links() const { return links_.view(); }

protected:
    void setStore(TwxStore* store) { store_ = store; }

private:
    // The own schema, made a private copy of the blank one when first
    // changed.
    TwxSchema& ownSchemaToChange();
    void copyOwnSchemaAndProperties(const TwxDataContainer& source);
    void copyFormSchemas(const TwxDataContainer& source, TwxFormFilter filter);
    // Held resources come along as clones that this store's archive takes;
    // from another store, unheld ones are fetched there first.
    void copyAttachments(const TwxDataContainer& source);

    TwxStore* store_;
    TwxCollection<TwxSchemaData> schemaData_;
    static std::unique_ptr<TwxMap<toolkit::String>> makeValues() { return std::make_unique<TwxMap<toolkit::String>>(); }

    TwxOnDemand<TwxMap<toolkit::String>, &TwxDataContainer::makeValues> values_;
    // Null while the own schema is blank; which blank (the one a container
    // starts with, or the one clear leaves) ownSchemaCleared_ says.
    std::unique_ptr<TwxSchema> ownSchema_;
    bool ownSchemaCleared_ = false;
    toolkit::TypedVec<TwxRevision> revisions_;
    static std::unique_ptr<TwxAttachmentCollection> makeAttachments() {
        return std::make_unique<TwxAttachmentCollection>();
    }

    TwxOnDemand<TwxAttachmentCollection, &TwxDataContainer::makeAttachments> attachments_;
    TwxOnDemand<TwxCollection<toolkit::String>, &makeOwnedTexts> links_;
    TwxCollection<TwxSchema> formSchemas_{false};
};

} // namespace vantorel::twx
