#pragma once
// Texts already refused, with the error they were refused with, so that a
// document or file repeating a text that costs a PROJ database search to
// refuse pays for it once. Bounded by count and by bytes: the oldest
// refusals go first. Thread-safe: every call takes the cache's own lock,
// which is never held while anything else is called.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vantorel::geokit {

class RefusedTextCache {
public:
    RefusedTextCache(size_t maxTexts, size_t maxBytes);

    // The error text was refused with, when it is remembered.
    std::optional<std::string> find(const std::string& text) const;
    // Remembers a refusal (a text longer than the byte bound is not
    // remembered); the oldest refusals go while the bounds are exceeded.
    void remember(const std::string& text, const std::string& error);
    size_t size() const;

private:
    void evictOldestLocked();

    const size_t maxTexts_;
    const size_t maxBytes_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, std::string> errors_;
    std::deque<std::string> order_;
    size_t bytes_ = 0;
};

} // namespace vantorel::geokit
