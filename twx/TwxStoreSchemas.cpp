// The store's schema table: finding, entering, adding and renaming schemas.
#include "twx/TwxStore.h"

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"

#include "toolkit/Translate.h"
#include "twx/TwxException.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

// The bases of schema, nearest first, each once: a chain that comes back to
// an id already seen ends there.
std::vector<const TwxSchema*> basesOf(const TwxSchema& schema) {
    std::vector<const TwxSchema*> bases;
    TwxBaseTrail trail;
    trail.enter(schema.id);
    for (const TwxSchema* base = schema.getBase(); base && trail.enter(base->id); base = base->getBase())
        bases.push_back(base);
    return bases;
}

// A reference without "#" is a bare id; one with a "#" anywhere already
// names its id after it ("forms.twx#survey"), and prefixing it would make
// the location part of the id. The "#" is found by byte, as schemaIdOf
// finds it, also among bytes that are not UTF-8.
String withLeadingHash(const String& reference) {
    return reference.isEmpty() || std::strchr(reference.c_str(), '#') ? reference : "#" + reference;
}

uint64_t newSchemaTableStamp() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

void TwxStore::forgetSchemaLookups() {
    schemaLookups_.clear();
    schemaTableStamp_ = newSchemaTableStamp();
}

TwxSchema* TwxStore::getSchema(const String& schemaRef, TwxSchemaMemo& memo) const {
    if (memo.schema && memo.store == this && memo.stamp == schemaTableStamp_ && memo.reference == schemaRef)
        return memo.schema;
    if (TwxSchema* schema = lookUpSchema(schemaRef)) {
        memo.store = this;
        memo.stamp = schemaTableStamp_;
        memo.reference = schemaRef;
        memo.schema = schema;
        return schema;
    }
    // Group schemas are not remembered: the schemas holding them may
    // replace them without the table changing.
    return getSchema(schemaRef);
}

TwxSchema* TwxStore::lookUpSchema(const String& schemaRef) const {
    if (TwxSchema* known = schemaLookups_.find(schemaRef))
        return known;
    TwxSchema* schema = schemas_.find(schemaIdOf(schemaRef));
    if (!schema)
        return nullptr;
    // Texts that name one id in many ways ("a.twx#x", "b.twx#x", ...) must
    // not grow the memory without bound: past a few hundred, start afresh.
    if (schemaLookups_.count() >= kMaxSchemaLookups)
        schemaLookups_.clear();
    // Not remembered when the table cannot grow: the look-up still answers.
    schemaLookups_.put(schemaRef, schema);
    return schema;
}

bool TwxStore::hasSchema(const String& schemaRef) const {
    return lookUpSchema(schemaRef) != nullptr;
}

TwxSchema* TwxStore::getSchema(const String& schemaRef) const {
    // The table's own entry of that id comes first, then group schemas
    // inside the stored schemas.
    if (TwxSchema* schema = lookUpSchema(schemaRef))
        return schema;
    const String id = schemaIdOf(schemaRef);
    std::unique_ptr<TwxCollection<String>> keys(schemas_.keys());
    for (const String* key : *keys) {
        if (TwxSchema* found = schemas_.find(*key)->findSchema(id))
            return found;
    }
    throw TwxException(String::format(toolkit::translate("The schema was not found: %s"), schemaRef.c_str()));
}

bool TwxStore::insertSchema(TwxSchema* schema) {
    if (!schema || schemas_.contains(schema->id))
        return false;
    const int32_t givenOrder = schema->displayOrder;
    if (givenOrder == 0)
        schema->displayOrder = int32_t(schemas_.count());
    if (schemas_.put(schema->id, schema)) {
        forgetSchemaLookups();
        return true;
    }
    schema->displayOrder = givenOrder;
    return false;
}

TwxSchema* TwxStore::addSchema(const TwxSchema& schema, bool replace) {
    // Bases first, the farthest first, each kept as stored when the id is
    // held.
    const std::vector<const TwxSchema*> bases = basesOf(schema);
    for (auto base = bases.rbegin(); base != bases.rend(); ++base) {
        if (!schemas_.contains((*base)->id)) {
            auto copy = std::make_unique<TwxSchema>(**base);
            copy->store = this;
            if (!insertSchema(copy.get()))
                throw std::bad_alloc();
            copy.release();
        }
    }
    const bool renaming = replace && hasConflictingSchema(schema);
    // A stored schema of that id stands for the given one: no copy is made
    // (every markup merged with a form comes here).
    if (!renaming) {
        if (TwxSchema* stored = schemas_.find(schema.id))
            return stored;
    }
    // The copy is made before a rename can delete the stored schema, which
    // may hold the given one among its groups.
    auto copy = std::make_unique<TwxSchema>(schema);
    copy->store = this;
    if (renaming)
        renameSchema(String(), schema.id);
    if (!insertSchema(copy.get()))
        throw std::bad_alloc();
    return copy.release();
}

TwxSchema* TwxStore::createSchema(const String& reference, const String& baseReference, bool insert) {
    auto schema = std::make_unique<TwxSchema>(withLeadingHash(reference), this, withLeadingHash(baseReference));
    if (!insert)
        return schema.release();
    if (insertSchema(schema.get()))
        return schema.release();
    // The id is taken: the stored schema stands for the new one, whether the
    // reference came with "#" or without.
    return schemas_.find(schema->id);
}

bool TwxStore::hasConflictingSchema(const TwxSchema& schema) const {
    const TwxSchema* stored = schemas_.find(schema.id);
    return stored && !stored->equals(schema);
}

String TwxStore::renameSchema(const String& newId, const String& oldId, const TwixieCollection* extraTwixies) {
    TwxSchema* old = schemas_.find(oldId);
    if (!old)
        return String();
    const String id = newId.isEmpty() ? uniqueSchemaId(oldId, 1) : newId;
    if (schemas_.contains(id))
        return String();
    auto renamed = std::make_unique<TwxSchema>(*old);
    renamed->setId(id);
    renamed->name = id;
    renamed->store = this;
    if (!insertSchema(renamed.get()))
        throw std::bad_alloc();
    TwxSchema& copy = *renamed.release();
    // The data that followed the old schema follows the renamed one: the
    // store's own, its markups', and those of the extra collection.
    repointSchemaData(*old, copy);
    std::unique_ptr<TwixieCollection> all(getAllTwixies());
    for (Twixie* twixie : *all)
        twixie->repointSchemaData(*old, copy);
    if (extraTwixies) {
        for (Twixie* twixie : *extraTwixies)
            twixie->repointSchemaData(*old, copy);
    }
    schemas_.remove(oldId);
    forgetSchemaLookups();
    return id;
}

String TwxStore::uniqueSchemaId(const String& id, int depth) const {
    for (int number = depth;; ++number) {
        const String candidate = id + String::format("~%d", number);
        if (!schemas_.contains(candidate))
            return candidate;
    }
}

} // namespace vantorel::twx
