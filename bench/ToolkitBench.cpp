// Hot paths of the foundation: the shared small-block allocator that every
// String goes through, UTF-8 to UTF-16 conversion, and a table codec.

#include "toolkit/SmallBlockAllocator.h"
#include "toolkit/String.h"
#include "toolkit/codecs/Codec.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantorel::toolkit;

void BM_SmallBlockAllocFree(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(256);
    for (auto _ : state) {
        for (void*& block : blocks)
            block = allocSmallBlock(size);
        for (void* block : blocks)
            freeSmallBlock(size, block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(BM_SmallBlockAllocFree)->Arg(8)->Arg(32)->Arg(128);

std::string mixedText(size_t repeats) {
    std::string text;
    for (size_t i = 0; i < repeats; ++i)
        text += "Grüße aus Zürich, 北京 47°22′N ";
    return text;
}

void BM_StringToUtf16(benchmark::State& state) {
    const String text(mixedText(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toUtf16String());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.byteLength()));
}
BENCHMARK(BM_StringToUtf16)->Arg(1)->Arg(1000);

void BM_DecodeLatin1(benchmark::State& state) {
    constexpr int32_t kCodecLatin1 = 17;
    const std::string bytes(static_cast<size_t>(state.range(0)), '\xE9');
    for (auto _ : state) {
        EncodedText text(kCodecUtf8, kCodecLatin1, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(text.bytes());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeLatin1)->Arg(64)->Arg(65536);

}  // namespace
