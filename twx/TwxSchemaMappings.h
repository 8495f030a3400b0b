#pragma once
// Forms renamed earlier, recognised before a merge: a store that received a
// different form under a taken id renamed its own away (id~1, id~2, ...).
// For each schema of an incoming store, the mappings list the schemas of
// the target store that are the same form under such a name.
//
// Callers keep the record under the document key "SCHEMA_MAPPINGS" and run
// collect over the incoming store's schema map before merging:
//     TwxSchemaMappings mappings(&target);
//     incoming.schemas().forEach([&](const String& key, const TwxSchema* schema) {
//         mappings.collect(key, schema); });
//
// Ownership: the target store is not owned and must outlive the record.
// Failures: none of its own; getSchema of the target does not fail for keys
// of its own table. Threads: none.

#include "toolkit/String.h"

#include <vector>

namespace vantorel::twx {

class TwxSchema;
class TwxStore;

class TwxSchemaMappings {
public:
    struct Pair {
        // The incoming schema's id.
        toolkit::String incomingId;
        // The key of an equal schema in the target store.
        toolkit::String targetId;
    };

    explicit TwxSchemaMappings(const TwxStore* target) : target_(target) {}
    TwxSchemaMappings(const TwxSchemaMappings&) = delete;
    TwxSchemaMappings& operator=(const TwxSchemaMappings&) = delete;
    ~TwxSchemaMappings() { clear(); }

    const TwxStore* target() const { return target_; }
    const std::vector<Pair>& pairs() const { return pairs_; }
    // Releases the pairs.
    void clear();

    // For one entry of an incoming store's schema map: addMatches of the
    // entry's schema against the target store.
    void collect(const toolkit::String& key, const TwxSchema* schema);

    // Appends (incoming id, key) for every key of the target's schema table,
    // in the table's order, whose schema is another schema (not of the same
    // id) with the same form: equal ids up to their first "~", equal base
    // references, and equal fields and groups position by position. Always
    // true.
    static bool addMatches(const TwxSchema& incoming, const TwxStore& target, std::vector<Pair>& pairs);

private:
    const TwxStore* target_;
    std::vector<Pair> pairs_;
};

} // namespace vantorel::twx
