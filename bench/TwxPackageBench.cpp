// A .twz package of the store read from the markup mix of 9,000 markups
// (read once, outside the timing): the store written as a TWX document and
// deflated into a new zip archive. Beside it, minizip deflating the same
// TWX document, saved as a file beforehand, into a new archive at zlib's
// default level, as the package does.

#include "bench/TwxBenchSupport.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantorel::bench;
using namespace vantorel::twx;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

void BM_TwzPackage_Ours(benchmark::State& state) {
    std::string why;
    TwxStore* store = mixStore(int(state.range(0)), why);
    if (!store) {
        state.SkipWithError(("the mix store was not read: " + why).c_str());
        return;
    }
    TwxTwzConverter converter;
    const String target(MixFiles::instance().scratchPath("ours.twz").c_str());
    for (auto _ : state) {
        TwxExporter::Opts options = TwxExporter::Opts::forTarget(kTwzFormatName, target, Path());
        if (!converter.exportStore(options, *store)) {
            state.SkipWithError((std::string("the package was not written: ") + options.message.c_str()).c_str());
            break;
        }
    }
    reportPerMarkup(state, int(state.range(0)));
}
BENCHMARK(BM_TwzPackage_Ours)->Arg(kMixSize)->Unit(benchmark::kMillisecond);

// The TWX document the package carries, saved once as a file.
std::string savedDocument(TwxStore& store, std::string& why) {
    const std::string path = MixFiles::instance().scratchPath("package.twx");
    TwxXmlConverter twx;
    std::unique_ptr<TwxResource> document(twx.exportToResource(store));
    if (!document) {
        why = "the store was not written as TWX";
        return std::string();
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(document->data()), std::streamsize(document->size()));
    return path;
}

// The file read in blocks and deflated as one entry of a new archive.
bool deflateFile(const std::string& source, const std::string& target, std::vector<char>& block) {
    FILE* in = std::fopen(source.c_str(), "rb");
    zipFile zip = in ? zipOpen64(target.c_str(), APPEND_STATUS_CREATE) : nullptr;
    bool written = zip && zipOpenNewFileInZip(zip, "package.twx", nullptr, nullptr, 0, nullptr, 0, nullptr,
                                              Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
    while (written) {
        const size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0)
            break;
        written = zipWriteInFileInZip(zip, block.data(), unsigned(got)) == ZIP_OK;
    }
    written = written && zipCloseFileInZip(zip) == ZIP_OK;
    if (zip)
        written = zipClose(zip, nullptr) == ZIP_OK && written;
    if (in)
        std::fclose(in);
    return written;
}

void BM_TwzPackage_Peer(benchmark::State& state) {
    std::string why;
    TwxStore* store = mixStore(int(state.range(0)), why);
    const std::string source = store ? savedDocument(*store, why) : std::string();
    if (source.empty()) {
        state.SkipWithError(("the TWX document was not written: " + why).c_str());
        return;
    }
    const std::string target = MixFiles::instance().scratchPath("peer.zip");
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        if (!deflateFile(source, target, block)) {
            state.SkipWithError("minizip did not write the archive");
            break;
        }
    }
    reportPerMarkup(state, int(state.range(0)));
}
BENCHMARK(BM_TwzPackage_Peer)->Arg(kMixSize)->Unit(benchmark::kMillisecond);

} // namespace
