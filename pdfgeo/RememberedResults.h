#pragma once
// A table of results by key for results that depend on the key alone (and
// on read-only catalogues): each is computed once, then answered from the
// table. Shared by every thread (one lock; a result is computed outside it,
// so two threads may compute the same one and either is kept). The table
// is emptied when it holds maxEntries results.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vantorel::acrokit {

template <class Value>
class RememberedResults {
public:
    explicit RememberedResults(std::size_t maxEntries) : maxEntries_(maxEntries) {}
    RememberedResults(const RememberedResults&) = delete;
    RememberedResults& operator=(const RememberedResults&) = delete;

    // The result of the key: the remembered one, else compute()'s, which is
    // remembered.
    template <class Compute>
    Value find(const std::string& key, Compute compute) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            const auto found = results_.find(key);
            if (found != results_.end())
                return found->second;
        }
        const Value result = compute();
        const std::lock_guard<std::mutex> guard(lock_);
        if (results_.size() >= maxEntries_)
            results_.clear();
        results_.emplace(key, result);
        return result;
    }

private:
    const std::size_t maxEntries_;
    std::mutex lock_;
    std::unordered_map<std::string, Value> results_;
};

} // namespace vantorel::acrokit
