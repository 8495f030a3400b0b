// Merging equal styles of a store's table into one.
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxEqualGroups.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

// A key that equal styles (stylesEqual) always share: the class, the kind
// and the colour, and the line width and resource href where the class has
// them, all of which the comparison takes exactly. Numbers compared within
// a tolerance (an icon's scale, heading and hot spot) stay out.
std::string styleContentKey(const TwxStyle& style) {
    std::string key = typeid(style).name();
    key += ';';
    key += std::to_string(style.getKind());
    const TwxColor& color = style.color;
    for (uint8_t byte : {color.alpha, color.red, color.green, color.blue}) {
        key += ';';
        key += std::to_string(byte);
    }
    if (const TwxLineStyle* line = style.asLineStyle()) {
        key += ";w";
        key += std::to_string(line->width);
    }
    if (const auto* resource = dynamic_cast<const TwxResourceStyle*>(&style)) {
        key += ";h";
        key.append(resource->href.c_str(), resource->href.byteLength());
    }
    return key;
}

} // namespace

void TwxStore::consolidateStyles() {
    if (styles_.count() < 2)
        return;
    std::vector<std::pair<String, TwxStyle*>> ordered;
    ordered.reserve(styles_.count());
    styles_.forEach([&ordered](const String& key, TwxStyle* style) { ordered.emplace_back(key, style); });

    const std::vector<long> keptIndex = mapEqualToFirst(
        ordered.size(), [&ordered](size_t i) { return styleContentKey(*ordered[i].second); },
        [&ordered](size_t i, size_t j) { return stylesEqual(ordered[i].second, ordered[j].second); });

    // A markup's style is the table's entry of its id, so the entries
    // themselves serve as keys.
    std::unordered_map<const TwxStyle*, const TwxStyle*> keptForRemoved;
    keptForRemoved.reserve(ordered.size());
    for (size_t j = 0; j < ordered.size(); ++j) {
        if (keptIndex[j] >= 0)
            keptForRemoved.emplace(ordered[j].second, ordered[size_t(keptIndex[j])].second);
    }
    if (keptForRemoved.empty())
        return;
    for (const TwixieCollection* collection : provider_->collections()) {
        for (Twixie* twixie : *collection) {
            const auto kept = keptForRemoved.find(twixie->getStyle());
            if (kept != keptForRemoved.end())
                twixie->setStyle(*kept->second);
        }
    }
    for (size_t j = 0; j < ordered.size(); ++j) {
        if (keptIndex[j] >= 0)
            styles_.remove(ordered[j].first);
    }
}

} // namespace vantorel::twx
