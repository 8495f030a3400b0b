#include "geokit/WorldEngines.h"

#include <unordered_map>

namespace vantorel::geokit {

namespace {

// Engines by definition. An entry's definition lives while its engines do
// (they hold the system), so a live entry's address names that definition
// alone; an expired entry is replaced when its address comes again.
class EngineCache {
public:
    std::shared_ptr<const WorldEngines> forSystem(const CoordSys& world) {
        const CoordSys::Cs* def = world.def();
        if (!def)
            return std::make_shared<const WorldEngines>(world);
        const std::lock_guard<std::mutex> guard(lock_);
        std::weak_ptr<const WorldEngines>& slot = entries_[def];
        if (auto kept = slot.lock())
            return kept;
        auto made = std::make_shared<const WorldEngines>(world);
        slot = made;
        if (++insertions_ % kPruneEvery == 0)
            pruneExpired();
        return made;
    }

private:
    static constexpr unsigned kPruneEvery = 256;

    void pruneExpired() {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.expired() ? entries_.erase(it) : std::next(it);
    }

    std::mutex lock_;
    std::unordered_map<const CoordSys::Cs*, std::weak_ptr<const WorldEngines>> entries_;
    unsigned insertions_ = 0;
};

} // namespace

std::shared_ptr<const WorldEngines> WorldEngines::forSystem(const CoordSys& world) {
    // Never destroyed: map frames may be made while statics are destroyed.
    static EngineCache* cache = new EngineCache();
    return cache->forSystem(world);
}

WorldEngines::WorldEngines(const CoordSys& world) : world_(world) {}

WorldEngines::~WorldEngines() = default;

const CoordSys& WorldEngines::geographic() const {
    if (const CoordSys* made = geographicReady_.load(std::memory_order_acquire))
        return *made;
    std::call_once(geographicMade_, [this] {
        geographic_.emplace(world_.geographic());
        geographicReady_.store(&*geographic_, std::memory_order_release);
    });
    return *geographic_;
}

const CtEngine& WorldEngines::engineOf(Kept& kept, const CoordSys& source, const CoordSys& target) {
    if (const CtEngine* made = kept.ready.load(std::memory_order_acquire))
        return *made;
    std::call_once(kept.made, [&] {
        kept.engine = std::make_unique<CtEngine>(source, target);
        kept.ready.store(kept.engine.get(), std::memory_order_release);
    });
    return *kept.engine;
}

const CtEngine& WorldEngines::toGeographic() const { return engineOf(toGeographic_, world_, geographic()); }

const CtEngine& WorldEngines::fromGeographic() const { return engineOf(fromGeographic_, geographic(), world_); }

const CtEngine& WorldEngines::toWgs84() const { return engineOf(toWgs84_, world_, CoordSys::wgs84()); }

const CtEngine& WorldEngines::fromWgs84() const { return engineOf(fromWgs84_, CoordSys::wgs84(), world_); }

const CtEngine* WorldEngines::to(const CoordSys& target) const {
    const CoordSys::Cs* def = target.def();
    if (!def)
        return nullptr;
    if (def == CoordSys::wgs84().def())
        return &toWgs84();
    if (def == geographic().def())
        return &toGeographic();
    return nullptr;
}

const CtEngine* WorldEngines::from(const CoordSys& source) const {
    const CoordSys::Cs* def = source.def();
    if (!def)
        return nullptr;
    if (def == CoordSys::wgs84().def())
        return &fromWgs84();
    if (def == geographic().def())
        return &fromGeographic();
    return nullptr;
}

} // namespace vantorel::geokit
