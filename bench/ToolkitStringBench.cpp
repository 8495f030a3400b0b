// String and codec paths beside their peers: the same work done with
// std::string, the same conversion done by one iconv call, and an in-order
// walk over the characters of non-ASCII text beside ICU's U8_NEXT decoding
// the same bytes. The churn of String cells (one small block each) is set
// beside shared std::string cells, which take one heap block each.

#include "toolkit/String.h"
#include "toolkit/codecs/Codec.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantorel::toolkit;

constexpr int32_t kCodecLatin1 = 17;
constexpr int32_t kCodecShiftJis = 38;

// Latin, accented, CJK and symbol characters: 1 to 3 bytes each.
std::string mixedText(size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += "Grüße aus Zürich, 北京 47°22′N ";
    return text;
}

// ------------------------------------------------------------ indexing

void BM_StringIndex_Ours(benchmark::State& state) {
    const String text(mixedText(size_t(state.range(0))));
    const unsigned n = text.length();
    for (auto _ : state)
        for (unsigned i = 0; i < n; ++i)
            benchmark::DoNotOptimize(text.charAt(i));
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringIndex_Ours)->Arg(64)->Arg(4096);

void BM_StringIndex_Peer(benchmark::State& state) {
    const std::string text(mixedText(size_t(state.range(0))));
    const size_t n = text.size();
    for (auto _ : state)
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(text[i]);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringIndex_Peer)->Arg(64)->Arg(4096);

void BM_StringIndexAscii_Ours(benchmark::State& state) {
    const String text(std::string(size_t(state.range(0)), 'a'));
    const unsigned n = text.length();
    for (auto _ : state)
        for (unsigned i = 0; i < n; ++i)
            benchmark::DoNotOptimize(text.charAt(i));
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringIndexAscii_Ours)->Arg(4096);

void BM_StringIndexAscii_Peer(benchmark::State& state) {
    const std::string text(size_t(state.range(0)), 'a');
    const size_t n = text.size();
    for (auto _ : state)
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(text[i]);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringIndexAscii_Peer)->Arg(4096);

// Every character of non-ASCII text in order, by index, as callers walk a
// String: the position remembered from the previous index makes each step
// one decode. The peer decodes the same bytes with U8_NEXT, which also
// checks each sequence.
void BM_StringCharAtInOrder_Ours(benchmark::State& state) {
    const String text(mixedText(size_t(state.range(0))));
    const unsigned n = text.length();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (unsigned i = 0; i < n; ++i)
            sum += text.charAt(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_StringCharAtInOrder_Ours)->Arg(64)->Arg(4096);

void BM_StringCharAtInOrder_Peer(benchmark::State& state) {
    const std::string text(mixedText(size_t(state.range(0))));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int64_t characters = 0;
    for (auto _ : state) {
        uint32_t sum = 0;
        characters = 0;
        for (int32_t i = 0; i < length; ++characters) {
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            sum += uint32_t(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_StringCharAtInOrder_Peer)->Arg(64)->Arg(4096);

// ------------------------------------------------------------ building

void BM_StringFromText_Ours(benchmark::State& state) {
    const std::string source = mixedText(size_t(state.range(0)));
    for (auto _ : state) {
        String text(source.c_str());
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_StringFromText_Ours)->Arg(4096);

void BM_StringFromText_Peer(benchmark::State& state) {
    const std::string source = mixedText(size_t(state.range(0)));
    for (auto _ : state) {
        std::string text(source.c_str());
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_StringFromText_Peer)->Arg(4096);

// Building and then asking for the length: the count that construction
// leaves for later is paid here.
void BM_StringFromTextLength_Ours(benchmark::State& state) {
    const std::string source = mixedText(size_t(state.range(0)));
    for (auto _ : state) {
        String text(source.c_str());
        benchmark::DoNotOptimize(text.length());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_StringFromTextLength_Ours)->Arg(4096);

void BM_StringFromTextLength_Peer(benchmark::State& state) {
    const std::string source = mixedText(size_t(state.range(0)));
    for (auto _ : state) {
        std::string text(source.c_str());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_StringFromTextLength_Peer)->Arg(4096);

void BM_StringAppendChar_Ours(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        String text;
        for (int64_t i = 0; i < n; ++i)
            text += char('a' + i % 26);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendChar_Ours)->Arg(4096);

void BM_StringAppendChar_Peer(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t i = 0; i < n; ++i)
            text += char('a' + i % 26);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendChar_Peer)->Arg(4096);

void BM_StringAppendText_Ours(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        String text;
        for (int64_t i = 0; i < n; ++i)
            text += "Zürich ";
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendText_Ours)->Arg(1024);

void BM_StringAppendText_Peer(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t i = 0; i < n; ++i)
            text += "Zürich ";
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendText_Peer)->Arg(1024);

// ------------------------------------------------------------ cell churn

// Short texts of the kinds a markup holds (names, numbers, colours), each
// different so that no cell is shared.
std::vector<std::string> cellTexts(size_t n) {
    std::vector<std::string> texts;
    texts.reserve(n);
    char buffer[48];
    for (size_t i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0: std::snprintf(buffer, sizeof buffer, "Marker %zu", i); break;
        case 1: std::snprintf(buffer, sizeof buffer, "%zu.25", i); break;
        case 2: std::snprintf(buffer, sizeof buffer, "#%06zx", i); break;
        default: std::snprintf(buffer, sizeof buffer, "Route to gate %zu", i); break;
        }
        texts.emplace_back(buffer);
    }
    return texts;
}

// A stand-in cell of the peer: a text with a shared count in one heap block.
using PeerCell = std::shared_ptr<const std::string>;

// A batch of cells made and then all dropped, as a parse makes and drops
// the texts of one element.
constexpr size_t kChurnBatch = 256;

void BM_StringCellChurn_Ours(benchmark::State& state) {
    const std::vector<std::string> texts = cellTexts(kChurnBatch);
    std::vector<String> cells(kChurnBatch);
    for (auto _ : state) {
        for (size_t i = 0; i < kChurnBatch; ++i)
            cells[i] = String(texts[i].c_str());
        for (String& cell : cells)
            cell = String();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kChurnBatch));
}
BENCHMARK(BM_StringCellChurn_Ours);

void BM_StringCellChurn_Peer(benchmark::State& state) {
    const std::vector<std::string> texts = cellTexts(kChurnBatch);
    std::vector<PeerCell> cells(kChurnBatch);
    for (auto _ : state) {
        for (size_t i = 0; i < kChurnBatch; ++i)
            cells[i] = std::make_shared<const std::string>(texts[i]);
        for (PeerCell& cell : cells)
            cell.reset();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kChurnBatch));
}
BENCHMARK(BM_StringCellChurn_Peer);

// Many cells alive (more than the caches hold) after every other one was
// dropped, as a document that closed leaves many blocks free. Then one cell
// at a time is dropped and made anew, and read: the new cell takes a block
// freed just before, which is still in cache only when blocks are reused
// most recently freed first. The argument is the number of cells made.
template <class Cell, class MakeCell, class CellBytes>
void churnAmongLiveCells(benchmark::State& state, MakeCell makeCell, CellBytes cellBytes) {
    const size_t made = size_t(state.range(0));
    const std::vector<std::string> texts = cellTexts(made);
    std::vector<Cell> cells;
    cells.reserve(made);
    for (const std::string& text : texts)
        cells.push_back(makeCell(text));
    for (size_t i = 1; i < made; i += 2)
        cells[i] = Cell();
    uint32_t random = 12345;
    size_t sum = 0;
    for (auto _ : state) {
        random = random * 1664525u + 1013904223u;
        const size_t i = ((random >> 8) % made) & ~size_t(1);
        cells[i] = Cell();
        cells[i] = makeCell(texts[i]);
        sum += cellBytes(cells[i]);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_StringCellReuse_Ours(benchmark::State& state) {
    churnAmongLiveCells<String>(
        state, [](const std::string& text) { return String(text.c_str()); },
        [](const String& cell) { return size_t(cell.byteLength()); });
}
BENCHMARK(BM_StringCellReuse_Ours)->Arg(1 << 17);

void BM_StringCellReuse_Peer(benchmark::State& state) {
    churnAmongLiveCells<PeerCell>(
        state, [](const std::string& text) { return std::make_shared<const std::string>(text); },
        [](const PeerCell& cell) { return cell->size() + 1; });
}
BENCHMARK(BM_StringCellReuse_Peer)->Arg(1 << 17);

// Copies of one text: the copy shares the cell, the peer copies the text.
void BM_StringCopyShort_Ours(benchmark::State& state) {
    const String source("Route to gate 17");
    for (auto _ : state) {
        String copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringCopyShort_Ours);

void BM_StringCopyShort_Peer(benchmark::State& state) {
    const std::string source("Route to gate 17");
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringCopyShort_Peer);

// -------------------------------------------------------------- codecs

// The whole input through one iconv call, into a buffer large enough.
void convertByIconv(benchmark::State& state, const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::vector<char> output(input.size() * 4 + 16);
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &out, &outLeft));
        benchmark::DoNotOptimize(output.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * int64_t(input.size()));
}

void convertByCodecs(benchmark::State& state, int32_t target, int32_t source, const std::string& input) {
    for (auto _ : state) {
        EncodedText text(target, source, input.data(), input.size());
        benchmark::DoNotOptimize(text.bytes());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(input.size()));
}

std::string latin1Text(size_t n) {
    std::string text;
    while (text.size() < n)
        text += "Gr\xFC\xDF" "e aus Z\xFCrich, 47\xB0" "22' N; ";
    return text.substr(0, n);
}

std::string shiftJisText(size_t n) {
    std::string text;
    // "Tokyo station" in kanji followed by ASCII: two-byte and one-byte characters.
    while (text.size() + 12 <= n)
        text += "\x93\x8C\x8B\x9E\x89\x77 abc12 ";
    return text;
}

void BM_DecodeLatin1_Ours(benchmark::State& state) {
    convertByCodecs(state, kCodecUtf8, kCodecLatin1, latin1Text(size_t(state.range(0))));
}
BENCHMARK(BM_DecodeLatin1_Ours)->Arg(65536);

void BM_DecodeLatin1_Peer(benchmark::State& state) {
    convertByIconv(state, "UTF-8", "ISO-8859-1", latin1Text(size_t(state.range(0))));
}
BENCHMARK(BM_DecodeLatin1_Peer)->Arg(65536);

void BM_DecodeShiftJis_Ours(benchmark::State& state) {
    convertByCodecs(state, kCodecUtf8, kCodecShiftJis, shiftJisText(size_t(state.range(0))));
}
BENCHMARK(BM_DecodeShiftJis_Ours)->Arg(65536);

void BM_DecodeShiftJis_Peer(benchmark::State& state) {
    convertByIconv(state, "UTF-8", "SHIFT_JIS", shiftJisText(size_t(state.range(0))));
}
BENCHMARK(BM_DecodeShiftJis_Peer)->Arg(65536);

// UTF-8 text that Latin-1 represents in full.
std::string latinUtf8Text(size_t n) {
    std::string text;
    while (text.size() < n)
        text += "Grüße aus Zürich, 47°22' N; ";
    return text;
}

void BM_EncodeLatin1_Ours(benchmark::State& state) {
    convertByCodecs(state, kCodecLatin1, kCodecUtf8, latinUtf8Text(size_t(state.range(0))));
}
BENCHMARK(BM_EncodeLatin1_Ours)->Arg(65536);

void BM_EncodeLatin1_Peer(benchmark::State& state) {
    convertByIconv(state, "ISO-8859-1", "UTF-8", latinUtf8Text(size_t(state.range(0))));
}
BENCHMARK(BM_EncodeLatin1_Peer)->Arg(65536);

} // namespace
