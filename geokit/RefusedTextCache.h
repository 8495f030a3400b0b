#pragma once
// Texts already refused, with the error and code they were refused with, so
// that a document or file repeating a text that costs a search of PROJ's
// database, or any reading, to refuse pays for it once. Bounded by count and by bytes: the oldest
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
    struct Refusal {
        std::string message;
        int code;
    };

    RefusedTextCache(size_t maxTexts, size_t maxBytes);

    // How the text was refused, when it is remembered.
    std::optional<Refusal> find(const std::string& text) const;
    // Remembers a refusal (one whose text and message exceed the byte bound
    // is not remembered); the oldest refusals go while the bounds are
    // exceeded.
    void remember(const std::string& text, const std::string& message, int code);
    size_t size() const;

private:
    void evictOldestLocked();

    const size_t maxTexts_;
    const size_t maxBytes_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, Refusal> refusals_;
    std::deque<std::string> order_;
    size_t bytes_ = 0;
};

} // namespace vantorel::geokit
