// Finding markups by id, beside a hash map of the 16 identifier bytes:
//   FindMarkup         looking up ids in a store of n markups spread over
//                      folders (one a page, as a PDF's markups are), half of
//                      them held, half not; the ids read back from their
//                      texts, as readers and annotations hand them over
//   AppendCheckingIds  a reader's loop: each of n markups is looked up
//                      (and missed) before it is appended to its folder
//   MarkupIdEquals     comparing ids, half of the pairs equal
// The time per id should stay flat as the store grows.

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantorel::twx;

constexpr int kFindFolders = 8;
// Lookups of one FindMarkup iteration, whatever the store's size.
constexpr int kFindLookups = 1000;
constexpr int kEqualsPairs = 1024;

// The peer's key: the 16 bytes of an identifier.
struct IdBytes {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const IdBytes& other) const { return high == other.high && low == other.low; }
};

struct IdBytesHash {
    size_t operator()(const IdBytes& key) const { return size_t(key.high * 0x9E3779B97F4A7C15ull ^ key.low); }
};

IdBytes bytesOf(const TwxUuid& id) {
    IdBytes key;
    key.high = uint64_t(id.data1()) << 32 | uint64_t(id.data2()) << 16 | id.data3();
    std::memcpy(&key.low, id.data4(), sizeof key.low);
    return key;
}

using PeerIndex = std::unordered_map<IdBytes, Twixie*, IdBytesHash>;

TwxUuid readBack(const TwxUuid& id) {
    return TwxUuid::fromText(id.toText());
}

std::string folderName(int i) {
    return "page " + std::to_string(i);
}

// A store of n markups over the folders, and the ids looked up: every other
// one held (read back from its text), the others new.
struct FindFixture {
    explicit FindFixture(int n) {
        std::vector<TwxUuid> held;
        for (int i = 0; i < n; ++i) {
            auto* twixie = new Twixie(&store, false);
            store.provider().getOrCreateCollection(folderName(i % kFindFolders))->append(twixie);
            held.push_back(twixie->getId());
        }
        for (int i = 0; i < kFindLookups; ++i)
            lookups.push_back(i % 2 ? TwxUuid() : readBack(held[size_t(i) * size_t(n) / kFindLookups]));
    }
    TwxStore store;
    std::vector<TwxUuid> lookups;
};

void BM_FindMarkup_Ours(benchmark::State& state) {
    FindFixture fixture(int(state.range(0)));
    const TwixieProvider& provider = fixture.store.provider();
    for (auto _ : state) {
        int found = 0;
        for (const TwxUuid& id : fixture.lookups)
            found += provider.findTwixie(id) ? 1 : 0;
        if (found != kFindLookups / 2)
            state.SkipWithError("a held markup was missed");
    }
    state.SetItemsProcessed(state.iterations() * kFindLookups);
}
BENCHMARK(BM_FindMarkup_Ours)->Arg(1000)->Arg(8000)->Arg(64000);

void BM_FindMarkup_Peer(benchmark::State& state) {
    FindFixture fixture(int(state.range(0)));
    PeerIndex index;
    for (const TwixieCollection* collection : fixture.store.provider().collections())
        for (Twixie* twixie : *collection)
            index.emplace(bytesOf(twixie->getId()), twixie);
    for (auto _ : state) {
        int found = 0;
        for (const TwxUuid& id : fixture.lookups)
            found += index.count(bytesOf(id)) ? 1 : 0;
        if (found != kFindLookups / 2)
            state.SkipWithError("a held markup was missed");
    }
    state.SetItemsProcessed(state.iterations() * kFindLookups);
}
BENCHMARK(BM_FindMarkup_Peer)->Arg(1000)->Arg(8000)->Arg(64000);

// n new markups of the store (not yet in a folder) and their ids read back.
struct ArrivingMarkups {
    ArrivingMarkups(TwxStore& store, int n) {
        for (int i = 0; i < n; ++i) {
            markups.push_back(std::make_unique<Twixie>(&store, false));
            ids.push_back(readBack(markups.back()->getId()));
        }
    }
    std::vector<std::unique_ptr<Twixie>> markups;
    std::vector<TwxUuid> ids;
};

// Times read(store, arriving) for n arriving markups, each time in a new
// store. What read returns is what it built beside the store, let go
// outside the timing as the store is.
template <class Read>
void timeArrivals(benchmark::State& state, Read read) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<TwxStore>();
        ArrivingMarkups arriving(*store, n);
        state.ResumeTiming();
        auto built = read(*store, arriving);
        state.PauseTiming();
        built = decltype(built){};
        arriving.markups.clear();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

size_t folderOfArrival(size_t i, size_t n) {
    return i * kFindFolders / n;
}

void BM_AppendCheckingIds_Ours(benchmark::State& state) {
    timeArrivals(state, [](TwxStore& store, ArrivingMarkups& arriving) {
        const size_t n = arriving.ids.size();
        std::vector<TwixieCollection*> folders;
        for (int i = 0; i < kFindFolders; ++i)
            folders.push_back(store.provider().getOrCreateCollection(folderName(i)));
        for (size_t i = 0; i < n; ++i) {
            if (store.provider().findTwixie(arriving.ids[i]))
                continue;
            if (folders[folderOfArrival(i, n)]->append(arriving.markups[i].get()))
                arriving.markups[i].release();
        }
        return 0;  // the store holds all
    });
}
BENCHMARK(BM_AppendCheckingIds_Ours)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_AppendCheckingIds_Peer(benchmark::State& state) {
    struct PeerFolders {
        std::vector<std::vector<Twixie*>> folders{kFindFolders};
        PeerIndex index;
    };
    timeArrivals(state, [](TwxStore&, ArrivingMarkups& arriving) {
        const size_t n = arriving.ids.size();
        auto built = std::make_unique<PeerFolders>();
        for (size_t i = 0; i < n; ++i) {
            const IdBytes key = bytesOf(arriving.ids[i]);
            if (built->index.count(key))
                continue;
            Twixie* twixie = arriving.markups[i].get();
            built->folders[folderOfArrival(i, n)].push_back(twixie);
            built->index.emplace(key, twixie);
        }
        return built;
    });
}
BENCHMARK(BM_AppendCheckingIds_Peer)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

// Pairs of ids, the even ones equal (the second read back from the
// first's text), the odd ones two new ids.
struct IdPairs {
    IdPairs() {
        for (int i = 0; i < kEqualsPairs; ++i) {
            first.emplace_back();
            second.push_back(i % 2 ? TwxUuid() : readBack(first.back()));
        }
    }
    std::vector<TwxUuid> first;
    std::vector<TwxUuid> second;
};

// Times same(first, second) over the pairs.
template <class Same>
void timeEquals(benchmark::State& state, Same same) {
    const IdPairs pairs;
    for (auto _ : state) {
        int equal = 0;
        for (size_t i = 0; i < pairs.first.size(); ++i)
            equal += same(pairs.first[i], pairs.second[i]) ? 1 : 0;
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kEqualsPairs);
}

void BM_MarkupIdEquals_Ours(benchmark::State& state) {
    timeEquals(state, [](const TwxUuid& a, const TwxUuid& b) { return a.equals(b); });
}
BENCHMARK(BM_MarkupIdEquals_Ours);

void BM_MarkupIdEquals_Peer(benchmark::State& state) {
    timeEquals(state, [](const TwxUuid& a, const TwxUuid& b) { return bytesOf(a) == bytesOf(b); });
}
BENCHMARK(BM_MarkupIdEquals_Peer);

} // namespace
