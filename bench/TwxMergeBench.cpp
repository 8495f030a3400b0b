// Merging markups into a store, with the consolidation of styles and
// coordinate systems that follows an import: the time per markup should
// stay flat as the stores grow.

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConsolidator.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace vantorel::twx;
using vantorel::toolkit::String;

const char* const kNoon = "2023-05-01T12:00:00Z";
const char* const kLater = "2023-05-01T12:00:01Z";

// A few systems, the first two the same one worded differently.
const char* const kSystems[] = {
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],"
    "AUTHORITY[\"EPSG\",\"4326\"]]",
    "GEOGCS[\"WGS 84\", DATUM[\"WGS_1984\", SPHEROID[\"WGS 84\",6378137,298.257223563]], PRIMEM[\"Greenwich\",0],"
    " UNIT[\"degree\",0.01745329251994328], AUTHORITY[\"EPSG\",\"4326\"]]",
    "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
    "PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
    "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"32632\"]]",
    "EPSG:3857",
};
constexpr int kSystemCount = int(sizeof kSystems / sizeof *kSystems);
constexpr int kStyleContents = 4;

Twixie* markupAt(TwxStore& store, const char* time, const TwxUuid& id) {
    auto* twixie = new Twixie(&store, false);
    twixie->setId(id);
    twixie->setName("markup");
    twixie->setValue(schema_ids::kTwixie, "user", "author");
    twixie->addRevision(TwxRevision(TwxUuid(), time, "author"));
    return twixie;
}

// A target of n markups in one folder, and n incoming markups: the first
// half newer copies of stored ids, the second half new ids, each with its
// own style and its own coordinate-system entry (distinct ids, few
// contents).
struct MergeFixture {
    explicit MergeFixture(int n) : incoming(&source, true) {
        incoming.name = "site";
        TwixieCollection* folder = target.provider().getOrCreateCollection("site");
        std::vector<TwxUuid> storedIds(static_cast<size_t>(n));
        for (TwxUuid& id : storedIds)
            folder->append(markupAt(target, kNoon, id));
        for (int i = 0; i < n; ++i) {
            Twixie* twixie = markupAt(source, kLater, i < n / 2 ? storedIds[size_t(i)] : TwxUuid());
            TwxLineStyle style;
            style.width = 1 + i % kStyleContents;
            twixie->setStyle(style);
            const TwxCoordSys* system = source.addCoordSys(TwxCoordSys(String(kSystems[i % kSystemCount])));
            twixie->setCoordSysRef("#" + system->getIdText());
            incoming.append(twixie);
        }
    }
    TwxStore target;
    TwxStore source;
    TwixieCollection incoming;
};

void BM_MergeMarkups(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<MergeFixture>(n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture->target.addTwixies(fixture->incoming, nullptr));
        fixture->target.consolidateStyles();
        TwxConsolidator::instance().consolidate(fixture->target);
        state.PauseTiming();
        if (fixture->target.styles().count() != kStyleContents)
            state.SkipWithError("styles were not consolidated");
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(n));
}
BENCHMARK(BM_MergeMarkups)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace
