#pragma once
// What the markup-store benchmarks share: a scratch folder for their files,
// the markup mix written in every exchange format, our readers and their
// OGR peers reading it, imports measured in a forked child, and the time
// per markup.
//
// The mix (testsupport/MarkupMix.h) is written once per size and format
// into one scratch folder that lives as long as the program. Nothing here
// is thread-safe: the benchmarks run one after another on one thread.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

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

// Items per second, and the time per markup as the counter "per_markup".
inline void reportPerMarkup(benchmark::State& state, int n) {
    state.SetItemsProcessed(state.iterations() * int64_t(n));
    state.counters["per_markup"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The size of the side-by-side comparisons, and those of the scaling run.
constexpr int kMixSize = 9000;
const std::vector<int64_t>& scalingSizes(); // 1 k, 4 k, 16 k, 64 k

// The files of the markup mix, one per size and format (the shapefile sets
// a folder of points.shp, lines.shp and polygons.shp), written on first
// request.
enum class MixFormat { kTwx, kKml, kGpx, kGml, kShapefiles };

class MixFiles {
public:
    static MixFiles& instance();

    // The path of the mix of n markups in that format; false with the
    // reason in why when it could not be written.
    bool path(MixFormat format, int n, std::string& path, std::string& why);
    // A file or folder of the scratch folder, for outputs.
    std::string scratchPath(const std::string& name) const;

private:
    MixFiles();
    ScratchFolder scratch_{"vantorel-twx-mix"};
    // The files written, by format and size.
    std::map<std::pair<int, int>, std::string> written_;
};

// The size in bytes of a file, or of the files directly inside a folder.
int64_t bytesOf(const std::string& path);

// The readers compared with their peers, and the format each reads.
enum class MixReader { kTwxRead, kGpxImport, kShapefileImport, kKmlImport };
MixFormat formatOf(MixReader reader);
// The format the peer reads: GML for TWX, else the same.
MixFormat peerFormatOf(MixReader reader);
// "TwxRead", "GpxImport", ...: the path's part of benchmark names.
const char* nameOf(MixReader reader);
// The markups our reader makes of the mix of n (GPX: routes are not
// imported, so the polygons are missing).
int expectedMarkups(MixReader reader, int n);

// The number of markups in every folder of a store.
int markupCount(const twx::TwxStore& store);

// Our reader importing the mix file at path into the store (the TWX read as
// a whole conversion run, recognition included; the others through their
// converter). False with the reason in why.
bool readOurs(MixReader reader, const std::string& path, twx::TwxStore& store, std::string& why);

// The store our TWX reader makes of the mix of n markups, read on first
// request and kept for the program's life (the writers' benchmarks write
// it); null with the reason in why when it could not be read.
twx::TwxStore* mixStore(int n, std::string& why);

// Features GDAL read, each with its geometry and fields, owned until the
// list goes.
class OgrFeatures {
public:
    OgrFeatures() = default;
    OgrFeatures(const OgrFeatures&) = delete;
    OgrFeatures& operator=(const OgrFeatures&) = delete;
    ~OgrFeatures();

    void clear();
    void add(void* feature) { features_.push_back(feature); }
    size_t count() const { return features_.size(); }
    // The features as GDAL's OGRFeatureH handles.
    const std::vector<void*>& handles() const { return features_; }

private:
    std::vector<void*> features_;
};

// OGR's reader of the same format (GML for TWX; the "KML" driver for KML,
// never another one; the GPX layers our importer reads) reading every
// feature of the mix at path into features, each field taken out once.
// False with the reason in why.
bool readPeer(MixReader reader, const std::string& path, OgrFeatures& features, std::string& why);

// What one run of work in a forked child cost.
struct ChildCost {
    bool ok = false;
    std::string why;
    // CPU (user and system) of the work alone, as the child's rusage counts
    // it before and after: neither the fork, the warm-up nor the teardown at
    // exit (which grows with the memory the work left) is in it.
    double cpuSeconds = 0;
    // The child's peak resident set while it worked (ru_maxrss from wait4,
    // the peak reset when the work began), and its resident set then.
    double peakRssMB = 0;
    double baselineRssMB = 0;
};

// Hands the memory the process has freed back to the system, so that the
// next run pays for the pages it uses, as a read in a fresh process does,
// instead of reusing those a run before it left: the small-block arenas are
// tidied first (their wholly free chunks go back to the heap, the rest hand
// out blocks in address order), then the heap is trimmed.
void releaseFreeMemory();

// Work for a child; false with the reason in why.
using ChildWork = std::function<bool(std::string& why)>;

// Runs warmUp and then work in a forked child that ends with _exit (nothing
// of the parent's is torn down there). Every page of the parent's that the
// child writes to is copied first, which costs the child CPU: fork from a
// process that holds little (the scaling run runs in a process of its own,
// see scripts/bench.sh). The warm-up maps in what any run
// touches first (code pages, which a forked child does not inherit mapped,
// and the pages of the parent's data it writes to); what it allocated must
// be freed again, and goes back to the system before the work begins, so
// that the work's memory is counted from a resident set without free heap.
// Linux only (the peak is reset through /proc/self/clear_refs).
ChildCost runInChild(const ChildWork& warmUp, const ChildWork& work);

} // namespace vantorel::bench
