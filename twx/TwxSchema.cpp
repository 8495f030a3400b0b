#include "twx/TwxSchema.h"

#include "toolkit/Tokenizer.h"
#include "toolkit/Translate.h"
#include "toolkit/xml/XmlDoc.h"
#include "twx/TwxException.h"
#include "twx/TwxNumbers.h"
#include "twx/TwxStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

bool TwxBaseTrail::enter(const String& id) {
    const size_t held = count_ < kInPlace ? count_ : kInPlace;
    for (size_t i = 0; i < held; ++i) {
        if (*inPlace_[i] == id)
            return false;
    }
    for (const String* seen : more_) {
        if (*seen == id)
            return false;
    }
    if (count_ < kInPlace)
        inPlace_[count_] = &id;
    else
        more_.push_back(&id);
    ++count_;
    return true;
}

String schemaIdOf(const String& reference) {
    // Cut at the byte: "#" never occurs inside a UTF-8 sequence, and bytes
    // that are not UTF-8 must not shift the cut (they count as no
    // character, so a character position would cut them away).
    const char* hash = std::strchr(reference.c_str(), '#');
    return hash ? String(hash + 1) : reference;
}

bool isSchemaIdOf(const String& id, const String& reference) {
    const char* hash = std::strchr(reference.c_str(), '#');
    return hash ? id == hash + 1 : id == reference;
}

namespace {

String withHash(const String& reference) {
    return std::strchr(reference.c_str(), '#') ? reference : "#" + reference;
}

// Appends an item the collection is to own; an item that cannot be stored
// is deleted and reported as out of memory.
template <class T>
void appendOwned(TwxCollection<T>& collection, std::unique_ptr<T> item) {
    if (!collection.append(item.get()))
        throw std::bad_alloc();
    item.release();
}

// The schema, then its base, the base's base and so on. A base whose id
// already came up closes a loop (a schema based on itself, or a cycle
// through the store) and ends the chain there, so that every walk ends.
// visit returns false to stop early. Throws as getBase does.
template <class Visit>
void walkBaseChain(const TwxSchema& schema, Visit visit) {
    TwxBaseTrail trail;
    for (const TwxSchema* current = &schema; current; current = current->getBase()) {
        if (!trail.enter(current->id))
            return;
        if (!visit(*current))
            return;
    }
}

const TwxSchemaField* findOwnField(const TwxSchema& schema, const String& name) {
    for (const TwxSchemaField* field : schema.fields()) {
        if (field->name == name)
            return field;
    }
    return nullptr;
}

// Whether two texts name the same allowed value: equal texts for a text
// value, equal decimal numbers ("." as the decimal point) otherwise.
bool sameValue(int32_t kind, const String& a, const String& b) {
    if (kind == TwxSchemaField::kString)
        return a == b;
    double x = 0;
    double y = 0;
    return parseWholeNumber(a, x) && parseWholeNumber(b, y) && x == y;
}

// The comma-separated tokens of text, each trimmed and unquoted; commas
// inside quotes do not separate.
std::vector<String> tokensOf(const String& text) {
    std::vector<String> tokens;
    toolkit::Tokenizer tokenizer(text);
    String token;
    while (tokenizer.nextToken(token, true))
        tokens.push_back(token);
    return tokens;
}

bool isAllowed(int32_t kind, const String& value, const std::vector<String>& allowed) {
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const String& candidate) { return sameValue(kind, value, candidate); });
}

} // namespace

// ------------------------------------------------------------ fields

TwxSchemaField::TwxSchemaField(int32_t type, const String& name) : type(type), name(name), displayName(name) {}

TwxSchemaField::TwxSchemaField(const String& name, int32_t type, const String& displayName)
    : type(type), name(name), displayName(displayName) {}

TwxSchemaField::TwxSchemaField(const String& values, const String& name, const String& displayName, int32_t type,
                               int32_t control, bool multiple, bool readonly, bool mandatory, int32_t displayOrder,
                               const String& group)
    : type(type), name(name), displayName(displayName), group(group), control(control), readonly(readonly),
      multiple(multiple), mandatory(mandatory), displayOrder(displayOrder), values(values) {}

String TwxSchemaField::getNameUtf8() const {
    return toolkit::escapeXml(name);
}

bool TwxSchemaField::equals(const TwxSchemaField& other) const {
    return type == other.type && name == other.name && displayName == other.displayName && control == other.control &&
           readonly == other.readonly && multiple == other.multiple && mandatory == other.mandatory &&
           displayOrder == other.displayOrder && values == other.values;
}

bool TwxSchemaField::acceptsValue(int32_t kind, const String& text) const {
    if (text.isEmpty() || values.isEmpty())
        return true;
    const std::vector<String> allowed = tokensOf(values);
    if (multiple) {
        const std::vector<String> given = tokensOf(text);
        return std::all_of(given.begin(), given.end(),
                           [&](const String& token) { return isAllowed(kind, token, allowed); });
    }
    // A single value that holds a comma comes quoted, as it would stand in
    // the list of allowed values.
    String value = text;
    if (value.find(',') >= 0)
        value.unquote();
    return isAllowed(kind, value, allowed);
}

// ------------------------------------------------------------ schemas

namespace {

std::atomic<uint64_t> schemaEdition{0};

} // namespace

uint64_t TwxSchema::edition() {
    return schemaEdition.load(std::memory_order_relaxed);
}

void TwxSchema::nextEdition() {
    schemaEdition.fetch_add(1, std::memory_order_relaxed);
}

TwxSchema::TwxSchema(const String& reference) : id(schemaIdOf(reference)), definition(withHash(reference)) {}

TwxSchema::TwxSchema(const String& reference, TwxStore* store, const String& baseReference)
    : id(schemaIdOf(reference)), name(id), base(baseReference), definition(withHash(reference)), store(store) {}

TwxSchema::TwxSchema(const TwxSchema& other)
    : id(other.id), name(other.name), base(other.base), displayOrder(other.displayOrder),
      definition(other.definition), store(other.store) {
    for (const TwxSchemaField* field : other.fields_)
        appendOwned(fields_, std::make_unique<TwxSchemaField>(*field));
    for (const TwxSchema* group : other.groups_)
        appendOwned(groups_, std::make_unique<TwxSchema>(*group));
}

TwxSchema& TwxSchema::operator=(const TwxSchema& other) {
    if (&other == this)
        return *this;
    // Copy first: other may be one of this schema's own groups, which the
    // clearing below deletes.
    TwxSchema copy(other);
    id = copy.id;
    name = copy.name;
    base = copy.base;
    displayOrder = copy.displayOrder;
    store = copy.store;
    nextEdition();
    fields_.clear();
    groups_.clear();
    copy.fields_.setOwns(false);
    copy.groups_.setOwns(false);
    for (TwxSchemaField* field : copy.fields_)
        appendOwned(fields_, std::unique_ptr<TwxSchemaField>(field));
    copy.fields_.clear();
    for (TwxSchema* group : copy.groups_)
        appendOwned(groups_, std::unique_ptr<TwxSchema>(group));
    copy.groups_.clear();
    return *this;
}

TwxSchema::~TwxSchema() {
    nextEdition();
}

void TwxSchema::setId(const String& newId) {
    if (newId == id)
        return;
    const String oldId = id;
    id = newId;
    nextEdition();
    // A field is read back into the schema its group names: the own fields
    // move along, or a renamed form would come back without them.
    for (TwxSchemaField* field : fields_) {
        if (field->group == oldId)
            field->group = newId;
    }
    if (TwxSchema* namesake = findSchema(oldId))
        namesake->setId(newId);
}

bool TwxSchema::addField(TwxSchemaField* field) {
    if (!field || findOwnField(*this, field->name))
        return false;
    field->group = id;
    nextEdition();
    return fields_.append(field);
}

TwxCollection<TwxSchemaField>* TwxSchema::getAllFields(bool sorted) const {
    std::vector<const TwxSchemaField*> all;
    walkBaseChain(*this, [&](const TwxSchema& schema) {
        all.insert(all.end(), schema.fields_.begin(), schema.fields_.end());
        return true;
    });
    if (sorted)
        std::stable_sort(all.begin(), all.end(), [](const TwxSchemaField* a, const TwxSchemaField* b) {
            return a->displayOrder < b->displayOrder;
        });
    auto result = std::make_unique<TwxCollection<TwxSchemaField>>(true);
    for (const TwxSchemaField* field : all)
        appendOwned(*result, std::make_unique<TwxSchemaField>(*field));
    return result.release();
}

TwxSchema* TwxSchema::getBase() const {
    if (base.isEmpty() || !store)
        return nullptr;
    return store->getSchema(base, baseMemo_);
}

TwxCollection<String>* TwxSchema::getAncestorIds() const {
    auto ids = std::make_unique<TwxCollection<String>>(true, &compareStringItems);
    walkBaseChain(*this, [&](const TwxSchema& schema) {
        if (!appendText(*ids, schema.id))
            throw std::bad_alloc();
        return true;
    });
    return ids.release();
}

bool TwxSchema::matches(const String& reference, bool includeBases) const {
    if (!includeBases)
        return isSchemaIdOf(id, reference);
    bool found = false;
    walkBaseChain(*this, [&](const TwxSchema& schema) {
        found = isSchemaIdOf(schema.id, reference);
        return !found;
    });
    return found;
}

bool TwxSchema::hasField(const String& name) const {
    return fieldNamed(name) != nullptr;
}

const TwxSchemaField& TwxSchema::findField(const String& name) const {
    const TwxSchemaField* found = fieldNamed(name);
    if (!found)
        throw TwxException(String(toolkit::translate("unknown field: ")) + name);
    return *found;
}

const TwxSchemaField* TwxSchema::fieldNamed(const String& name) const {
    const TwxSchemaField* found = nullptr;
    walkBaseChain(*this, [&](const TwxSchema& schema) {
        found = findOwnField(schema, name);
        return !found;
    });
    return found;
}

TwxSchema* TwxSchema::findSchema(const String& wantedId) {
    if (id == wantedId)
        return this;
    for (TwxSchema* group : groups_) {
        if (TwxSchema* found = group->findSchema(wantedId))
            return found;
    }
    return nullptr;
}

TwxSchema* TwxSchema::findGroup(const String& wantedId) const {
    for (TwxSchema* group : groups_) {
        if (group->id == wantedId)
            return group;
    }
    return nullptr;
}

TwxCollection<TwxSchema>* TwxSchema::getGroups() const {
    auto* groups = new TwxCollection<TwxSchema>(false);
    groups->addRange(groups_);
    return groups;
}

void TwxSchema::setGroup(TwxSchema* group) {
    if (!group)
        return;
    std::unique_ptr<TwxSchema> taken(group);
    nextEdition();
    // A group that is already one of ours only moves to the end: deleting
    // it as the namesake would leave the appended pointer dangling.
    if (!groups_.detach(group)) {
        if (TwxSchema* namesake = findGroup(group->id))
            groups_.remove(namesake);
    }
    appendOwned(groups_, std::move(taken));
}

bool TwxSchema::equals(const TwxSchema& other) const {
    if (id != other.id || name != other.name || base != other.base || displayOrder != other.displayOrder ||
        fields_.count() != other.fields_.count() || groups_.count() != other.groups_.count())
        return false;
    for (uint32_t i = 0; i < fields_.count(); ++i) {
        if (!fields_.itemAt(i)->equals(*other.fields_.itemAt(i)))
            return false;
    }
    for (uint32_t i = 0; i < groups_.count(); ++i) {
        if (!groups_.itemAt(i)->equals(*other.groups_.itemAt(i)))
            return false;
    }
    return true;
}

} // namespace vantorel::twx
