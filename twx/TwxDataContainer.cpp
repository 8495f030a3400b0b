/*
 * Holds the form data of a markup or of the store: records of field values by schema, plain
 * properties, revisions and attachments. A write goes from the container to the record of the
 * schema, which looks up the field through the store and keeps the value only if the field accepts
 * it. A read tries the container's own records along the schema's chain of bases and then asks the
 * store, which is itself a container. Parts that many containers never need, such as group values
 * and the own schema, are made on the first change, and readers see shared blank objects until
 * then.
 */
#include "twx/TwxDataContainer.h"

#include "toolkit/SmallBlockAllocator.h"
#include "toolkit/Translate.h"
#include "twx/TwxException.h"
#include "twx/TwxNumbers.h"
#include "twx/TwxRef.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"

#include <atomic>
#include <memory>
#include <new>
#include <utility>

namespace vantorel::twx {

using toolkit::String;

// ------------------------------------------------------------ form filter

namespace {

// Atomic, so that it may be set on one thread and read on another. Null means that no resolver is
// set, and each conflict then answers false.
std::atomic<TwxFormFilter> formNameConflictResolver{nullptr};

} // namespace

bool resolveFormNameConflict(const TwxSchema& incoming) {
    // Loaded once, so that the pointer tested is the pointer called even if another one is set in
    // between.
    const TwxFormFilter resolver = formNameConflictResolver.load();
    return resolver && resolver(incoming);
}

void setFormNameConflictResolver(TwxFormFilter resolver) {
    formNameConflictResolver.store(resolver);
}

// ------------------------------------------------------------ values

bool TwxDataValue::differs(const TwxDataValue& a, const TwxDataValue& b) {
    if (&a == &b)
        return false;
    // Kind 0 compares by kind and text, so "5" of kind 0 differs from "5" of kind 1. Two values of
    // other kinds compare by number alone: they are equal when both texts parse to the same
    // number, whatever their kinds.
    if (a.kind == 0 || b.kind == 0)
        return a.kind != b.kind || a.text != b.text;
    double x = 0;
    double y = 0;
    return !(parseWholeNumber(a.text, x) && parseWholeNumber(b.text, y) && x == y);
}

void* TwxDataValue::operator new(size_t size) {
    return toolkit::newSmallBlock(size);
}

// The form with a size is used so that freeSmallBlock is told the size newSmallBlock was asked
// for.
void TwxDataValue::operator delete(void* block, size_t size) {
    toolkit::freeSmallBlock(size, block);
}

// ------------------------------------------------------------ revisions

TwxRevision::TwxRevision(const TwxUuid& id, const String& timestamp, const String& user)
    : id(id), user(user), timestamp(timestamp.isEmpty() ? nowTimestamp() : timestamp) {}

void* TwxRevision::operator new(size_t size) {
    return toolkit::newSmallBlock(size);
}

void TwxRevision::operator delete(void* block, size_t size) {
    toolkit::freeSmallBlock(size, block);
}

int TwxRevision::compareTime(const TwxRevision& other) const {
    // Equal texts are the same time (a new markup's revisions share the
    // text of the current second): no parse.
    if (timestamp == other.timestamp)
        return 0;
    const int64_t mine = timestampToTime(timestamp);
    const int64_t theirs = timestampToTime(other.timestamp);
    // The sign is the reverse of the usual one: a revision at time 40 compared with one at 30
    // gives -1, the later one first. addRevision depends on this.
    return mine == theirs ? 0 : (mine > theirs ? -1 : 1);
}

// ------------------------------------------------------------ schema data

namespace {

// The value maps of records and groups.
using ValueMap = TwxValueMap<TwxDataValue>;

// With equal counts it is enough to look up the fields of a in b: if each one is found, b has no
// field left over.
bool sameValues(const ValueMap& a, const ValueMap& b) {
    if (a.count() != b.count())
        return false;
    bool same = true;
    a.forEach([&](const String& field, const TwxDataValue* value) {
        const TwxDataValue* other = b.find(field);
        // The callback cannot stop the visit, so same remembers a mismatch and spares the value
        // comparisons after it.
        if (same && (!other || TwxDataValue::differs(*value, *other)))
            same = false;
    });
    return same;
}

// This merges: a field that only the target holds stays there.
void copyValues(const ValueMap& from, ValueMap& to) {
    from.forEach([&](const String& field, const TwxDataValue* value) { to.replace(field, *value); });
}

} // namespace

TwxSchemaData::TwxSchemaData(const String& schemaUrl, TwxStore* store)
    : TwxSchemaData(schemaUrl, schemaIdOf(schemaUrl), store) {}

// The id is taken as given. Records are matched by schemaId but schema() looks up by schemaUrl, so
// both must name the same schema.
TwxSchemaData::TwxSchemaData(const String& schemaUrl, const String& schemaId, TwxStore* store)
    : schemaUrl(schemaUrl), schemaId(schemaId), store(store) {}

void* TwxSchemaData::operator new(size_t size) {
    return toolkit::newSmallBlock(size);
}

void TwxSchemaData::operator delete(void* block, size_t size) {
    toolkit::freeSmallBlock(size, block);
}

namespace {

// How many schema memos schemaMemoFor keeps per thread: a read makes
// records of a few schemas, in turn, for every markup.
constexpr size_t kRememberedSchemas = 4;

// The memo of a record's schema look-ups: one of the few this thread keeps
// (rather than one per record, which a store holds tens of thousands of).
// The store checks the memo's store, stamp and reference before trusting
// it, so a memo last used for another store or table only costs a look-up.
TwxSchemaMemo& schemaMemoFor(const String& schemaUrl) {
    // One set for each thread, so no lock is needed.
    thread_local TwxSchemaMemo memos[kRememberedSchemas];
    thread_local size_t next = 0;
    for (TwxSchemaMemo& memo : memos) {
        if (memo.schema && memo.reference == schemaUrl)
            return memo;
    }
    // A miss takes the slots in turn: the fifth different reference gets the slot of the first.
    // The slot still holds its former contents when it is handed out.
    TwxSchemaMemo& memo = memos[next];
    next = (next + 1) % kRememberedSchemas;
    return memo;
}

} // namespace

TwxSchema* TwxSchemaData::schema() const {
    // setValue and setGroupValue come through here and so need a store; setFieldValue gets its
    // field from the caller and does not.
    if (!store)
        throw TwxException(String::format(toolkit::translate("The schema was not found: %s"), schemaUrl.c_str()));
    return store->getSchema(schemaUrl, schemaMemoFor(schemaUrl));
}

// There are two ways to fail: an unknown field throws, while a value the field does not accept
// returns false and leaves the former value in place.
bool TwxSchemaData::setValue(const TwxDataValue& value, const String& fieldName) {
    const TwxSchemaField* field = schema()->fieldNamed(fieldName);
    if (!field)
        throw TwxException(String(toolkit::translate("The field was not found in the schema")) + schemaUrl + ":" +
                           fieldName);
    return setFieldValue(*field, value);
}

bool TwxSchemaData::setFieldValue(const TwxSchemaField& field, const TwxDataValue& value) {
    if (!field.acceptsValue(value.kind, value.text))
        return false;
    values_.replace(field.name, value);
    return true;
}

bool TwxSchemaData::setFieldValue(const TwxSchemaField& field, TwxDataValue&& value) {
    // The check comes before the move, so on false the caller's value is still whole.
    if (!field.acceptsValue(value.kind, value.text))
        return false;
    values_.replace(field.name, std::move(value));
    return true;
}

bool TwxSchemaData::setGroupValue(const String& groupName, const String& fieldName, const TwxDataValue& value) {
    TwxSchema* schema = this->schema();
    // Groups may hold groups: the group is looked for at any depth.
    const TwxSchema* group = schema->findSchema(groupName);
    // The name may also be the id of the record's own schema; the value then goes to the ungrouped
    // values through setValue.
    if (!group || group == schema) {
        if (groupName == schema->id)
            return setValue(value, fieldName);
        throw TwxException(String(toolkit::translate("The group was not found in the schema.")) + schemaUrl + ":" +
                           groupName);
    }
    const TwxSchemaField* field = group->fieldNamed(fieldName);
    if (!field)
        throw TwxException(String(toolkit::translate("The field was not found in the group.")) + groupName + ":" +
                           fieldName);
    if (!field->acceptsValue(value.kind, value.text))
        return false;
    // Looked up only after the checks, so a refused value leaves no empty group behind; differs
    // counts groups and would see one.
    ValueMap* values = groupValuesToChange().find(groupName);
    if (!values) {
        values = new ValueMap();
        groupValues_->put(groupName, values);
    }
    // The map's key is the group's own name and not a path, so groups of any depth lie side by
    // side.
    values->replace(fieldName, value);
    return true;
}

const TwxMap<ValueMap>& TwxSchemaData::groupValues() const {
    // One shared empty map lets readers visit a record without groups and allocate nothing.
    // Writers must use groupValuesToChange instead.
    static const TwxMap<ValueMap> none;
    return groupValues_ ? *groupValues_ : none;
}

TwxMap<ValueMap>& TwxSchemaData::groupValuesToChange() {
    if (!groupValues_)
        groupValues_ = std::make_unique<TwxMap<ValueMap>>();
    return *groupValues_;
}

void TwxSchemaData::getValue(const String& fieldName, String& out) const {
    getValueOr(String(), fieldName, out);
}

void TwxSchemaData::getValueOr(const String& groupName, const String& fieldName, String& out) const {
    // An empty group name stands for the record's ungrouped values.
    const ValueMap* values = groupName.isEmpty() ? &values_ : groupValues().find(groupName);
    if (const TwxDataValue* value = values ? values->find(fieldName) : nullptr) {
        out = value->text;
        return;
    }
    // The store is asked by schema and field alone; the group name plays no part in this step.
    // Without a store the answer is an empty text.
    if (store)
        store->getValue(out, schemaUrl, fieldName, String());
    else
        out = String();
}

// The target takes over the schema and the id but keeps its own store pointer. Values are merged,
// so fields and groups that only the target has remain.
void TwxSchemaData::copyValuesTo(TwxSchemaData& target) const {
    target.schemaUrl = schemaUrl;
    target.schemaId = schemaId;
    target.id = id;
    copyValues(values_, target.values_);
    groupValues().forEach([&](const String& group, const ValueMap* values) {
        ValueMap* targetValues = target.groupValuesToChange().find(group);
        if (!targetValues) {
            targetValues = new ValueMap();
            // groupValues_ can be used directly here, since groupValuesToChange has just made sure
            // that it exists.
            target.groupValues_->put(group, targetValues);
        }
        copyValues(*values, *targetValues);
    });
}

// Neither the record's id nor its store is compared, so two records with the same schema and
// values do not differ even under different ids.
bool TwxSchemaData::differs(const TwxSchemaData& other) const {
    if (this == &other)
        return false;
    if (schemaUrl != other.schemaUrl || schemaId != other.schemaId || !sameValues(values_, other.values_) ||
        groupValues().count() != other.groupValues().count())
        return true;
    bool differ = false;
    groupValues().forEach([&](const String& group, const ValueMap* values) {
        const ValueMap* otherValues = other.groupValues().find(group);
        if (!differ && (!otherValues || !sameValues(*values, *otherValues)))
            differ = true;
    });
    return differ;
}

// ------------------------------------------------------------ container

namespace {

// Room for revisions at start; most markups carry one or two (and a store
// holds tens of thousands of markups).
constexpr uint32_t kRevisionRoom = 2;

// What every container's own schema starts as, shared until a field is
// added (making one builds its definition reference).
const TwxSchema& blankOwnSchema() {
    static const TwxSchema schema{String()};
    return schema;
}

// The own schema clear leaves: blank, without a definition.
const TwxSchema& clearedOwnSchema() {
    // The lambda runs once, on first use; it is there because the definition must be blanked
    // before the object becomes const.
    static const TwxSchema schema = [] {
        TwxSchema cleared{String()};
        cleared.definition = TwxRef();
        return cleared;
    }();
    return schema;
}

// Gives 0 for two records of one schema, which lets indexOf find a stored record by means of a new
// one with the same schemaId.
int sameSchemaId(const TwxSchemaData* a, const TwxSchemaData* b) {
    return a->schemaId.compare(b->schemaId);
}

// Built-in record types keep one record per container.
bool isSingleRecordSchema(const String& schemaId) {
    return schema_ids::isTwixieSchemaId(schemaId) || schema_ids::isStoreSchemaId(schemaId) ||
           schemaId == schema_ids::kAuthor;
}

} // namespace

TwxDataContainer::TwxDataContainer(TwxStore* store)
    : store_(store), schemaData_(true, &sameSchemaId), revisions_(-1, kRevisionRoom, true) {}

TwxDataContainer::~TwxDataContainer() = default;

void TwxDataContainer::clear() {
    formSchemas_.clear();
    // ifMade gives null for a collection nobody has used yet, so clearing does not create one just
    // to empty it.
    if (TwxAttachmentCollection* attachments = attachments_.ifMade())
        attachments->clear();
    if (TwxCollection<String>* links = links_.ifMade())
        links->clear();
    schemaData_.clear();
    if (TwxMap<String>* values = values_.ifMade())
        values->clear();
    ownSchema_.reset();
    // From now on ownSchema() answers with the schema without a definition, and a later change
    // starts from a copy of that one.
    ownSchemaCleared_ = true;
    revisions_.setOwns(true);
}

const TwxSchema& TwxDataContainer::ownSchema() const {
    if (ownSchema_)
        return *ownSchema_;
    return ownSchemaCleared_ ? clearedOwnSchema() : blankOwnSchema();
}

// The first change copies whichever shared schema ownSchema() shows at that time. A reference
// taken from ownSchema() before then still names the shared object and does not see the change.
TwxSchema& TwxDataContainer::ownSchemaToChange() {
    if (!ownSchema_)
        ownSchema_ = std::make_unique<TwxSchema>(ownSchema());
    return *ownSchema_;
}

void TwxDataContainer::getValue(String& out, const String& schemaRef, const String& fieldName,
                                const String& defaultValue) const {
    // The store is a container too, and the pointer comparison below keeps it from asking itself
    // without end.
    if (schemaData_.count() == 0) {
        // Nothing of this container's own to read (a new markup asks for
        // the store's values this way): what the walk below ends with.
        if (store_ && static_cast<const TwxDataContainer*>(store_) != this)
            store_->getValue(out, schemaRef, fieldName, defaultValue);
        else
            out = defaultValue;
        return;
    }
    // Without a store, or with a schema its table lacks, the default is the answer, and the
    // store's own values are not tried.
    const TwxSchema* first = store_ ? store_->tableSchema(schemaRef) : nullptr;
    if (!first) {
        out = defaultValue;
        return;
    }
    // The schema's id, then its bases' ids; a base the store lacks, or one
    // whose id came up already (a loop of bases), ends the chain (reading
    // never throws).
    TwxBaseTrail trail;
    // The chain is the outer loop, so the nearest schema wins over the order of the records. If A
    // is based on B and the records are B with x=1, then A with x=2, reading x for A gives 2.
    for (const TwxSchema* schema = first; schema && trail.enter(schema->id);) {
        for (const TwxSchemaData* record : schemaData_) {
            const TwxDataValue* value = record->schemaId == schema->id ? record->values().find(fieldName) : nullptr;
            if (value) {
                out = value->text;
                return;
            }
        }
        try {
            schema = schema->getBase();
        } catch (const TwxException&) {
            schema = nullptr;
        }
    }
    // store_ cannot be null here: first would have been null too, and the call would have returned
    // above.
    if (static_cast<const TwxDataContainer*>(store_) == this)
        out = defaultValue;
    else
        store_->getValue(out, schemaRef, fieldName, defaultValue);
}

bool TwxDataContainer::setValue(const String& schemaRef, const String& fieldName, const String& text) {
    // The text is stored with kind 0. The record is found or made first, so it stays in the
    // container even when the value is then refused.
    return getOrAddSchemaData(schemaRef)->setValue(TwxDataValue{0, text}, fieldName);
}

TwxSchemaData* TwxDataContainer::getOrAddSchemaData(const String& schemaRef) {
    // Searched from the back, so that of several records of one schema the last one added is used.
    // With a count of 0 the body does not run, and i is not used after it wraps.
    for (uint32_t i = schemaData_.count(); i-- > 0;) {
        if (isSchemaIdOf(schemaData_.itemAt(i)->schemaId, schemaRef))
            return schemaData_.itemAt(i);
    }
    return addSchemaData(schemaRef);
}

TwxSchemaData* TwxDataContainer::addSchemaData(const String& schemaRef) {
    // A bare id is its own schema id: the record takes it as it is rather
    // than cutting it out of the URL again.
    const bool bare = !schemaRef.startsWith("#");
    const String url = bare ? TwxRef::localText(schemaRef) : schemaRef;
    auto record = bare ? std::make_unique<TwxSchemaData>(url, schemaIdOf(schemaRef), store_)
                       : std::make_unique<TwxSchemaData>(url, store_);
    // A schema that a listed one already covers, as itself or through its bases, is not listed
    // again.
    if (!usesSchema(record->schemaId, true) && !schema_ids::isTwixieSchemaId(record->schemaId))
        formSchemas_.append(store_->getSchema(record->schemaId));
    if (isSingleRecordSchema(record->schemaId)) {
        // When a record of this schema exists, the new one is freed on return and the caller gets
        // the old one, with the values it already holds.
        const int32_t existing = schemaData_.indexOf(record.get());
        if (existing >= 0)
            return schemaData_.itemAt(uint32_t(existing));
    }
    // The unique_ptr lets go only after append has succeeded; a failed append would otherwise leak
    // the record. addRevision and addAttachment follow the same order.
    if (!schemaData_.append(record.get()))
        throw std::bad_alloc();
    return record.release();
}

TwxCollection<TwxSchemaData>* TwxDataContainer::getAllSchemaData() const {
    // The collection is new and passes to the caller, but it is made with false because its
    // records still belong to this container. Its pointers are good only as long as the container
    // keeps those records.
    auto* all = new TwxCollection<TwxSchemaData>(false);
    all->addRange(schemaData_);
    return all;
}

TwxCollection<TwxSchemaData>* TwxDataContainer::getSchemaDataFor(const String& schemaRef) const {
    const String id = schemaIdOf(schemaRef);
    auto* records = new TwxCollection<TwxSchemaData>(false);
    for (TwxSchemaData* record : schemaData_) {
        // Exact ids only: a record of a derived schema is not returned when its base is asked for.
        if (record->schemaId == id)
            records->append(record);
    }
    return records;
}

TwxSchemaData* TwxDataContainer::findSchemaDataById(const TwxUuid& id) const {
    for (TwxSchemaData* record : schemaData_) {
        if (record->id.equals(id))
            return record;
    }
    return nullptr;
}

void TwxDataContainer::removeSchemaData(TwxSchemaData* record) {
    schemaData_.remove(record);
}

String TwxDataContainer::findValue(const String& propertyName) const {
    const String* value = values().find(propertyName);
    // A missing property and one with an empty text look the same to the caller.
    return value ? *value : String();
}

void TwxDataContainer::setProperty(const String& propertyName, const String& text) {
    TwxMap<String>& values = values_.toChange();
    // The cell is this function's to free until replace succeeds, and it must go back through
    // deleteStringCell, the counterpart of newStringCell.
    String* cell = toolkit::newStringCell(text);
    if (!cell || !values.replace(propertyName, cell)) {
        if (cell)
            toolkit::deleteStringCell(cell);
        throw std::bad_alloc();
    }
}

void TwxDataContainer::addProperty(const TwxSchemaField& field, const String& text) {
    // A field name the own schema already has keeps its first definition, and only the value
    // changes. Asking ownSchema() first also avoids making a private copy when there is nothing to
    // add.
    if (!ownSchema().hasField(field.name)) {
        auto copy = std::make_unique<TwxSchemaField>(field);
        // Released only when addField took the field; otherwise the copy is freed here, and the
        // value is set all the same.
        if (ownSchemaToChange().addField(copy.get()))
            copy.release();
    }
    setProperty(field.name, text);
}

bool TwxDataContainer::usesSchema(const String& schemaRef, bool includeBases) const {
    // This asks the listed form schemas and not the records, so a record of a built-in type that
    // addSchemaData does not list has no effect on the answer.
    for (const TwxSchema* schema : formSchemas_) {
        if (schema->matches(schemaRef, includeBases))
            return true;
    }
    return false;
}

void TwxDataContainer::addRevisionForUser(const String& user) {
    // The empty timestamp makes the constructor take the current time. A second call within the
    // same second is dropped by addRevision, even for another user.
    addRevision(TwxRevision(TwxUuid(), String(), user));
}

void TwxDataContainer::addRevision(const TwxRevision& revision) {
    // The list stays sorted earliest first; one revision per second.
    uint32_t position = revisions_.count();
    for (uint32_t i = 0; i < revisions_.count(); ++i) {
        const int order = revisions_.at(i)->compareTime(revision);
        if (order == 0)
            return;
        // A negative order means that revision i is later than the new one. With times 10, 20 and
        // 40, adding 30 sets position to 2. The second test keeps the first such place, while the
        // scan goes on to look for an equal time.
        if (order < 0 && position == revisions_.count())
            position = i;
    }
    auto copy = std::make_unique<TwxRevision>(revision);
    if (!revisions_.insertAt(position, copy.get()))
        throw std::bad_alloc();
    copy.release();
}

void TwxDataContainer::repointSchemaData(const TwxSchema& oldSchema, TwxSchema& newSchema) {
    // A container that does not list the old schema is left as it is, records included.
    if (formSchemas_.indexOf(&oldSchema) < 0)
        return;
    formSchemas_.remove(&oldSchema);
    // The new schema may be listed already, and it must not appear twice.
    if (formSchemas_.indexOf(&newSchema) < 0)
        formSchemas_.append(&newSchema);
    for (TwxSchemaData* record : schemaData_) {
        if (record->schemaId == oldSchema.id) {
            // URL and id change together, because schema() looks up by the one and getValue
            // matches by the other. The values stay and are not checked against the new schema.
            record->schemaUrl = "#" + newSchema.id;
            record->schemaId = newSchema.id;
        }
    }
}

TwxAttachment* TwxDataContainer::addAttachment(const TwxRef& ref) {
    auto attachment = std::make_unique<TwxAttachment>(ref, this);
    // The attachment is built first because indexOf needs one to compare with. If an equal one is
    // found, the new one is freed and the caller gets the stored one.
    const int32_t existing = attachments().indexOf(attachment.get());
    if (existing >= 0)
        return attachments().itemAt(uint32_t(existing));
    if (!attachments().append(attachment.get()))
        throw std::bad_alloc();
    return attachment.release();
}

} // namespace vantorel::twx
