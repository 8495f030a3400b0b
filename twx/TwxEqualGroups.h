#pragma once
// Finding the duplicates of a table without comparing every pair: items are
// grouped by a content key that equal items always share, and compared only
// within their group. Used to consolidate a store's styles and coordinate
// systems.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorel::twx {

// For the items 0 to count - 1 in table order: each item not yet mapped
// takes every later item of its key that equals it. Returns, per item, the
// index of the item it maps to, or -1 for an item that stays.
// keyOf(i) gives the content key of item i; equal(i, j) decides.
template <class KeyOf, class Equal>
std::vector<long> mapEqualToFirst(size_t count, KeyOf keyOf, Equal equal) {
    std::unordered_map<std::string, std::vector<size_t>> groups;
    groups.reserve(count);
    for (size_t i = 0; i < count; ++i)
        groups[keyOf(i)].push_back(i);
    std::vector<long> kept(count, -1);
    for (const auto& group : groups) {
        const std::vector<size_t>& members = group.second;
        for (size_t a = 0; a < members.size(); ++a) {
            if (kept[members[a]] >= 0)
                continue;
            for (size_t b = a + 1; b < members.size(); ++b) {
                if (equal(members[a], members[b]))
                    kept[members[b]] = long(members[a]);
            }
        }
    }
    return kept;
}

} // namespace vantorel::twx
