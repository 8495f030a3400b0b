// Writing a collaboration package of 8,000 markups (points in WGS 84) and
// 200 resources of 4 KB each, beside the zip program packing a folder that
// holds the same files (the TWX document and the resources), run as a
// program with `zip -r -q`. Both write a new archive each time.

#include "bench/TwxBenchSupport.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace vantorel::twx;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
namespace fs = std::filesystem;

constexpr int kMarkups = 8000;
constexpr int kResources = 200;
constexpr unsigned kResourceBytes = 4096;

// The store, and a scratch folder with the same files for the zip program;
// made once, removed at exit.
class PackageData {
public:
    static PackageData& instance() {
        static PackageData data;
        return data;
    }
    TwxStore& store() { return store_; }
    const std::string& filesFolder() const { return files_; }
    std::string output(const char* name) const { return folder_ + "/" + name; }

private:
    PackageData() {
        files_ = folder_ + "/files";
        fs::create_directories(files_ + "/photos");
        TwixieCollection* folder = store_.provider().getOrCreateCollection("survey");
        for (int i = 0; i < kMarkups; ++i) {
            auto* twixie = new Twixie(&store_, true);
            twixie->setName(String::format("feature %d", i));
            twixie->setDescription(String::format("point %d of the survey", i));
            twixie->setGeometry(new TwxPoint(7.0 + (i % 100) * 0.01, 46.0 + (i / 100) * 0.01));
            folder->append(twixie);
        }
        for (int i = 0; i < kResources; ++i) {
            const std::string name = "photos/photo" + std::to_string(i) + ".jpg";
            auto* bytes = new unsigned char[kResourceBytes];
            for (unsigned b = 0; b < kResourceBytes; ++b)
                bytes[b] = static_cast<unsigned char>((b * 7919u + unsigned(i) * 31u) >> 3);
            std::ofstream(files_ + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes), kResourceBytes);
            store_.addResource(new TwxResource(String(name), String("image/jpeg"), bytes, kResourceBytes));
        }
        ensureDefaultConverters();
        TwxXmlConverter twx;
        std::unique_ptr<TwxResource> document(twx.exportToResource(store_));
        if (document)
            std::ofstream(files_ + "/package.twx", std::ios::binary)
                .write(reinterpret_cast<const char*>(document->data()), std::streamsize(document->size()));
    }

    vantorel::bench::ScratchFolder scratch_{"vantorel-twx-package"};
    TwxStore store_;
    const std::string folder_ = scratch_.path();
    std::string files_;
};

void BM_TwxPackage_Ours(benchmark::State& state) {
    PackageData& data = PackageData::instance();
    TwxTwzConverter converter;
    const String target(data.output("ours.twz").c_str());
    for (auto _ : state) {
        TwxExporter::Opts options = TwxExporter::Opts::forTarget(kTwzFormatName, target, Path());
        if (!converter.exportStore(options, data.store())) {
            state.SkipWithError("the package was not written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMarkups);
}
BENCHMARK(BM_TwxPackage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwxPackage_Peer(benchmark::State& state) {
    PackageData& data = PackageData::instance();
    const std::string target = data.output("peer.zip");
    // zip adds to an existing archive: each run starts without one.
    const std::string command = "cd '" + data.filesFolder() + "' && rm -f '" + target + "' && zip -r -q '" + target +
                                "' package.twx photos";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMarkups);
}
BENCHMARK(BM_TwxPackage_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
