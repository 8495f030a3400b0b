#include "geokit/RefusedTextCache.h"

namespace vantorel::geokit {

RefusedTextCache::RefusedTextCache(size_t maxTexts, size_t maxBytes) : maxTexts_(maxTexts), maxBytes_(maxBytes) {}

std::optional<std::string> RefusedTextCache::find(const std::string& text) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = errors_.find(text);
    if (found == errors_.end())
        return std::nullopt;
    return found->second;
}

void RefusedTextCache::remember(const std::string& text, const std::string& error) {
    const size_t cost = text.size() + error.size();
    if (cost > maxBytes_ || maxTexts_ == 0)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    if (!errors_.emplace(text, error).second)
        return;
    order_.push_back(text);
    bytes_ += cost;
    while (errors_.size() > maxTexts_ || bytes_ > maxBytes_)
        evictOldestLocked();
}

size_t RefusedTextCache::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return errors_.size();
}

void RefusedTextCache::evictOldestLocked() {
    const auto oldest = errors_.find(order_.front());
    bytes_ -= oldest->first.size() + oldest->second.size();
    errors_.erase(oldest);
    order_.pop_front();
}

} // namespace vantorel::geokit
