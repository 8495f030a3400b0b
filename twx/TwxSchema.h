#pragma once
// Schemas describe the records that markups and stores carry: the built-in
// record types ("twx/twixie/1.2", "twx/store/1.2", "twx/author/1.0",
// "twx/gpx/1.0") and the forms users design and share. A schema has typed
// fields, may extend a base schema (named by reference, looked up in the
// schema's store) and may hold group schemas (sub-forms).
//
// Schema references are texts location "#" id; a bare id stands for "#" id.
// Schema ids never contain "#".
//
// Failures: TwxException with a translated text ("unknown field: " and the
// name from findField; the store's "The schema was not found: %s" from a
// missing base).

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantorel::twx {

class TwxSchema;
class TwxStore;

// Which table schema of a store a reference named, remembered so that a
// reference asked for again and again (a record's schema, a schema's base)
// is not hashed and looked up each time. It holds while the store's table
// keeps the stamp it had (TwxStore::getSchema(reference, memo)).
struct TwxSchemaMemo {
    const TwxStore* store = nullptr;
    uint64_t stamp = 0;
    toolkit::String reference;
    TwxSchema* schema = nullptr;
};

// The id a schema reference names: the part after its first "#" (a text
// without "#" is all id).
toolkit::String schemaIdOf(const toolkit::String& reference);
// Whether schemaIdOf(reference) is id, found without making a text.
bool isSchemaIdOf(const toolkit::String& id, const toolkit::String& reference);

// The ids met on a walk along a chain of bases, so that the walk ends
// where the chain comes back to an id (a schema based on itself, or a
// cycle through the store). Chains are short and walked for every value a
// markup reads or writes: the first ids are held in place, without
// allocating. The ids are held by address and must outlive the trail.
class TwxBaseTrail {
public:
    TwxBaseTrail() = default;
    TwxBaseTrail(const TwxBaseTrail&) = delete;
    TwxBaseTrail& operator=(const TwxBaseTrail&) = delete;

    // False when the id came up already; else the id is remembered.
    bool enter(const toolkit::String& id);

private:
    static constexpr size_t kInPlace = 8;
    const toolkit::String* inPlace_[kInPlace] = {};
    size_t count_ = 0;
    std::vector<const toolkit::String*> more_;
};

class TwxSchemaField {
public:
    // Value types, written in TWX XML as "xsd:string" ... "xsd:bool".
    enum Type : int32_t { kString = 0, kInt, kUInt, kShort, kUShort, kFloat, kDouble, kBool };
    // Input controls: "checkbox", "radiobutton", plain entry (any other
    // word), "listbox", "combobox".
    enum Control : int32_t { kCheckBox = 0, kRadioButtons, kEntry, kListBox, kComboBox };

    // Display name = name; no group or allowed values; a plain entry; no
    // flags; display order 0.
    TwxSchemaField(int32_t type, const toolkit::String& name);
    TwxSchemaField(const toolkit::String& name, int32_t type, const toolkit::String& displayName);
    // Every field, as the TWX XML reader finds them.
    TwxSchemaField(const toolkit::String& values, const toolkit::String& name, const toolkit::String& displayName,
                   int32_t type, int32_t control, bool multiple, bool readonly, bool mandatory, int32_t displayOrder,
                   const toolkit::String& group);

    int32_t type = kString;
    toolkit::String name;
    toolkit::String displayName;
    // The id of the schema the field was added to.
    toolkit::String group;
    int32_t control = kEntry;
    bool readonly = false;
    bool multiple = false;
    bool mandatory = false;
    int32_t displayOrder = 0;
    // The allowed values, comma-separated with quotes honoured; empty when
    // any value is allowed.
    toolkit::String values;

    const toolkit::String& getName() const { return name; }
    const toolkit::String& getDisplayName() const { return displayName; }
    const toolkit::String& getValues() const { return values; }
    // The name XML-escaped.
    toolkit::String getNameUtf8() const;

    // Every member but group.
    bool equals(const TwxSchemaField& other) const;
    // Whether a value of that kind (0 text, else a number) and text is one
    // of the allowed values; never depends on the process locale.
    bool acceptsValue(int32_t kind, const toolkit::String& text) const;
};

class TwxSchema {
public:
    // id = schemaIdOf(reference); the definition is the reference ("#"
    // prefixed when it has none).
    explicit TwxSchema(const toolkit::String& reference);
    // What the store's createSchema makes: id and name the reference's id,
    // base the given reference text. A reference with a location is not
    // loaded from that location: the schema starts without fields.
    TwxSchema(const toolkit::String& reference, TwxStore* store, const toolkit::String& baseReference);
    // A deep copy (groups copied too), definition and store included.
    TwxSchema(const TwxSchema& other);
    // Copies id, name, base, display order and store, and deep copies of the
    // fields and groups; the definition stays.
    TwxSchema& operator=(const TwxSchema& other);
    ~TwxSchema();

    toolkit::String id;
    toolkit::String name;
    // "#" and the base schema's id, empty when none.
    toolkit::String base;
    int32_t displayOrder = 0;
    TwxRef definition;
    // Where base schemas are looked up; not owned, may be null.
    TwxStore* store = nullptr;

    const TwxCollection<TwxSchemaField>& fields() const { return fields_; }
    const TwxCollection<TwxSchema>& groups() const { return groups_; }

    // Renames this schema, and the schema of the old id in its tree.
    void setId(const toolkit::String& newId);
    // Takes the field (setting its group to this id) unless an own field
    // has its name; false then, and the caller keeps it.
    bool addField(TwxSchemaField* field);
    // A new owning list of copies of the own fields and then those of the
    // base chain; sorted: stably by display order. Every walk of the base
    // chain (here and below) ends at a base whose id came up already.
    TwxCollection<TwxSchemaField>* getAllFields(bool sorted) const;
    // The store's schema named by base; null without base or store. Throws
    // when the store lacks it. Remembers what it found (see TwxSchemaMemo):
    // a schema is used on one thread at a time, as its store is.
    TwxSchema* getBase() const;
    // A new owning list: this id, the base's, the base's base's, ...
    TwxCollection<toolkit::String>* getAncestorIds() const;
    // The reference names this schema, or (with includeBases) a base.
    bool matches(const toolkit::String& reference, bool includeBases) const;
    bool hasField(const toolkit::String& name) const;
    // Own fields first, then the bases; throws "unknown field: " + name.
    const TwxSchemaField& findField(const toolkit::String& name) const;
    // As findField, with null for a name no schema of the chain has.
    const TwxSchemaField* fieldNamed(const toolkit::String& name) const;
    // This schema or, depth first, a group (of a group) of that id; null.
    TwxSchema* findSchema(const toolkit::String& id);
    // A direct group of that id, or null.
    TwxSchema* findGroup(const toolkit::String& id) const;
    // A new non-owning list of the direct groups.
    TwxCollection<TwxSchema>* getGroups() const;
    // Replaces (deleting) a direct group of the same id, then appends group,
    // which the schema owns from then on; a group it already holds moves to
    // the end.
    void setGroup(TwxSchema* group);
    // id, name, base, display order, own fields and groups in order; not
    // the definition or the store, nor the fields' groups.
    bool equals(const TwxSchema& other) const;

    // A number that changes whenever any schema of the process gains a
    // field, has its fields or groups replaced, is renamed or is destroyed,
    // so that a field found through a schema (and its bases) may be
    // remembered while the number and the store's schema-table stamp hold.
    static uint64_t edition();

private:
    static void nextEdition();

    TwxCollection<TwxSchemaField> fields_{true};
    TwxCollection<TwxSchema> groups_{true};
    // Not copied: it belongs to this schema's look-ups.
    mutable TwxSchemaMemo baseMemo_;
};

} // namespace vantorel::twx
