/*
 * Keeps refusals in a map for lookup and their texts in a queue for age, changed together under
 * one lock.
 */
#include "geokit/RefusedTextCache.h"

namespace vantorel::geokit {

RefusedTextCache::RefusedTextCache(size_t maxTexts, size_t maxBytes) : maxTexts_(maxTexts), maxBytes_(maxBytes) {}

std::optional<RefusedTextCache::Refusal> RefusedTextCache::find(const std::string& text) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = refusals_.find(text);
    if (found == refusals_.end())
        return std::nullopt;
    return found->second;
}

void RefusedTextCache::remember(const std::string& text, const std::string& message, int code) {
    const size_t cost = text.size() + message.size();
    if (cost > maxBytes_ || maxTexts_ == 0)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    // A repeated text keeps its first refusal and age; queued twice, it would be evicted twice,
    // the second time finding no entry.
    if (!refusals_.emplace(text, Refusal{message, code}).second)
        return;
    order_.push_back(text);
    bytes_ += cost;
    // The new entry fits both bounds alone, so this stops before evicting it.
    while (refusals_.size() > maxTexts_ || bytes_ > maxBytes_)
        evictOldestLocked();
}

size_t RefusedTextCache::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return refusals_.size();
}

// Needs lock_ held and a non-empty queue.
void RefusedTextCache::evictOldestLocked() {
    const auto oldest = refusals_.find(order_.front());
    bytes_ -= oldest->first.size() + oldest->second.message.size();
    refusals_.erase(oldest);
    order_.pop_front();
}

} // namespace vantorel::geokit
