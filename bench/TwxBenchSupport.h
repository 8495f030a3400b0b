#pragma once
// What the markup-store benchmarks share: a scratch folder for their
// files, the grid their point markups lie on, and the time per markup.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantorel::bench {

// A fresh folder below /tmp, removed with its contents when the object goes
// (an empty path when none could be made: the benchmarks then fail their
// writes and say so).
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(&pattern[0]))
            path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Point i of a grid of 1,000 columns, a thousandth of a degree apart.
inline double gridLongitude(int i) {
    return 7.0 + (i % 1000) * 0.001;
}
inline double gridLatitude(int i) {
    return 46.0 + (i / 1000) * 0.001;
}

// Items per second, and the time per markup as the counter "per_markup".
inline void reportPerMarkup(benchmark::State& state, int n) {
    state.SetItemsProcessed(state.iterations() * int64_t(n));
    state.counters["per_markup"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace vantorel::bench
