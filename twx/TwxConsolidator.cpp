/*
 * Finds coordinate systems with equal content in a store, points the markups at the first of each
 * group and removes the rest. Each stored system is first read into a table entry, the comparison
 * works on those entries, and its result becomes a map from duplicate id to kept system. Markups
 * are redirected before the table shrinks, so that they no longer refer to a system being removed.
 */
#include "twx/TwxConsolidator.h"

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxCoordSysIndex.h"
#include "twx/TwxEqualGroups.h"
#include "twx/TwxStore.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

struct TableEntry {
    TableEntry(const String& key, const TwxCoordSys& system) : id(key), coordSys(&system), content(system) {}
    String id;
    const TwxCoordSys* coordSys;
    TwxCoordSysContent content;
};

} // namespace

TwxConsolidator& TwxConsolidator::instance() {
    static TwxConsolidator shared;
    return shared;
}

TwxConsolidator::~TwxConsolidator() = default;

void TwxConsolidator::consolidate(TwxStore& store) const {
    std::vector<TableEntry> entries;
    entries.reserve(store.coordSystems().count());
    store.coordSystems().forEach(
        [&entries](const String& id, const TwxCoordSys* coordSys) { entries.emplace_back(id, *coordSys); });

    const std::vector<long> keptIndex = mapEqualToFirst(
        entries.size(), [&entries](size_t i) { return entries[i].content.key(); },
        [&entries](size_t i, size_t j) { return entries[i].content.equals(entries[j].content); });

    // A non-negative result at j is the index of the earlier entry that j equals. For A, B, C with
    // C equal to A, only the third result is non-negative, 0, so the map holds just C with A's
    // system.
    std::unordered_map<std::string, const TwxCoordSys*> keptByDuplicateId;
    for (size_t j = 0; j < entries.size(); ++j) {
        if (keptIndex[j] >= 0)
            keptByDuplicateId.emplace(entries[j].id.toStdString(), entries[size_t(keptIndex[j])].coordSys);
    }
    if (keptByDuplicateId.empty())
        return;
    std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    for (Twixie* twixie : *all) {
        const auto kept = keptByDuplicateId.find(twixie->getCoordSys().getIdText().toStdString());
        if (kept != keptByDuplicateId.end())
            twixie->setCoordSys(*kept->second);
    }
    // The loop walks the map's own copies of the ids, so removing from the table disturbs no
    // iteration.
    for (const auto& duplicate : keptByDuplicateId)
        store.removeCoordSys(String(duplicate.first));
}

} // namespace vantorel::twx
