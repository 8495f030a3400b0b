#include "twx/TwxSchemaMappings.h"

#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

namespace vantorel::twx {

using toolkit::String;

namespace {

// The id before its first "~": the form's name before any renaming.
String formName(const String& id) {
    const int tilde = id.find('~');
    return tilde < 0 ? id : id.substring(0, unsigned(tilde));
}

bool sameForm(const TwxSchema& stored, const TwxSchema& incoming) {
    return formName(stored.id) == formName(incoming.id) && stored.base == incoming.base &&
           sameItems(stored.fields(), incoming.fields(),
                     [](const TwxSchemaField& a, const TwxSchemaField& b) { return a.equals(b); }) &&
           sameItems(stored.groups(), incoming.groups(),
                     [](const TwxSchema& a, const TwxSchema& b) { return a.equals(b); });
}

// Grows by half the size, at least by one: the lists stay short, and most
// hold a pair or none.
void appendPair(std::vector<TwxSchemaMappings::Pair>& pairs, TwxSchemaMappings::Pair pair) {
    if (pairs.size() == pairs.capacity())
        pairs.reserve(pairs.size() + (pairs.size() / 2 > 0 ? pairs.size() / 2 : 1));
    pairs.push_back(std::move(pair));
}

} // namespace

void TwxSchemaMappings::clear() {
    pairs_.clear();
    pairs_.shrink_to_fit();
}

void TwxSchemaMappings::collect(const String&, const TwxSchema* schema) {
    if (schema && target_)
        addMatches(*schema, *target_, pairs_);
}

bool TwxSchemaMappings::addMatches(const TwxSchema& incoming, const TwxStore& target, std::vector<Pair>& pairs) {
    target.schemas().forEach([&](const String& key, const TwxSchema*) {
        const TwxSchema* stored = target.getSchema(key);
        if (stored->id == incoming.id || !sameForm(*stored, incoming))
            return;
        appendPair(pairs, Pair{incoming.id, key});
    });
    return true;
}

} // namespace vantorel::twx
