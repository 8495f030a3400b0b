// One KML Placemark whose MultiGeometry makes a markup per part, each with
// the Placemark's 64 KiB description:
//   BM_MultiGeometryParts/N   the KML import of N parts (10, 100, 1 000):
//                             the texts are read once and shared, so time
//                             and memory grow with the parts' points only
//   BM_MultiGeometryRefused   the import of 1 000 parts of a 1 MiB
//                             description (a gigabyte of texts once every
//                             markup holds its own): refused by the bound
//                             on what one import may make, before reading
// Counters:
//   markups          markups the import made
//   heap_bytes       heap bytes in use after the import less before it
//                    (glibc's mallinfo2), the store still held
// No peer: OGR reads a MultiGeometry as one feature.

#include "toolkit/files/Path.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vantorel::toolkit::Path;
using vantorel::toolkit::String;
using vantorel::twx::TwxImporter;
using vantorel::twx::TwxKmlConverter;
using vantorel::twx::TwxStore;

// A KML file of one Placemark with a description of descriptionBytes over
// parts points, in the temporary folder; removed with the object.
class MultiGeometryFile {
public:
    MultiGeometryFile(size_t descriptionBytes, int parts) {
        char name[] = "/tmp/multigeometry-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                           "<Document><Placemark><name>parts</name><description>" +
                           std::string(descriptionBytes, 'd') + "</description><MultiGeometry>";
        for (int i = 0; i < parts; ++i)
            text += "<Point><coordinates>15." + std::to_string(i) + ",48</coordinates></Point>";
        text += "</MultiGeometry></Placemark></Document></kml>";
        if (std::FILE* file = std::fopen(path_.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    ~MultiGeometryFile() { std::remove(path_.c_str()); }
    MultiGeometryFile(const MultiGeometryFile&) = delete;
    MultiGeometryFile& operator=(const MultiGeometryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Imports the file into a new store; the markups it made (-1 refused).
int importOnce(const std::string& path, std::unique_ptr<TwxStore>& store) {
    store = std::make_unique<TwxStore>();
    TwxImporter::Opts options{Path(String(path.c_str()))};
    TwxKmlConverter converter;
    if (!converter.importStore(options, *store))
        return -1;
    const std::unique_ptr<vantorel::twx::TwixieCollection> all(store->getAllTwixies());
    return int(all->count());
}

void BM_MultiGeometryParts(benchmark::State& state) {
    const int parts = int(state.range(0));
    const MultiGeometryFile file(64 * 1024, parts);
    int markups = 0;
    size_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TwxStore> store;
        malloc_trim(0);
        const size_t before = heapInUse();
        state.ResumeTiming();
        markups = importOnce(file.path(), store);
        state.PauseTiming();
        heap = heapInUse() - before;
        store.reset();
        state.ResumeTiming();
    }
    if (markups != parts)
        state.SkipWithError("the import did not make a markup per part");
    state.counters["markups"] = markups;
    state.counters["heap_bytes"] = double(heap);
}
BENCHMARK(BM_MultiGeometryParts)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MultiGeometryRefused(benchmark::State& state) {
    const MultiGeometryFile file(1024 * 1024, 1000);
    int markups = 0;
    for (auto _ : state) {
        std::unique_ptr<TwxStore> store;
        markups = importOnce(file.path(), store);
    }
    if (markups != -1)
        state.SkipWithError("the import was not refused");
}
BENCHMARK(BM_MultiGeometryRefused)->Unit(benchmark::kMillisecond);

} // namespace
