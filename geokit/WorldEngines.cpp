#include "geokit/WorldEngines.h"

#include "geokit/SharedByKey.h"

namespace vantorel::geokit {

std::shared_ptr<const WorldEngines> WorldEngines::forSystem(const CoordSys& world) {
    const CoordSys::Cs* def = world.def();
    if (!def)
        return std::make_shared<const WorldEngines>(world);
    // Engines by definition. An entry's definition lives while its engines
    // do (they hold the system), so a live entry's address names that
    // definition alone; an expired entry is replaced when its address comes
    // again. Never destroyed: map frames may be made while statics are
    // destroyed.
    static auto* const engines = new SharedByKey<const CoordSys::Cs*, WorldEngines>;
    return engines->get(def, [&] { return std::make_shared<const WorldEngines>(world); });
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
