#include "geokit/WorldEngines.h"

namespace vantorel::geokit {

WorldEngines::WorldEngines(const CoordSys& world) : world_(world) {}

WorldEngines::~WorldEngines() = default;

const CoordSys& WorldEngines::geographic() const {
    std::call_once(geographicMade_, [this] { geographic_.emplace(world_.geographic()); });
    return *geographic_;
}

const CtEngine& WorldEngines::engineOf(Kept& kept, const CoordSys& source, const CoordSys& target) {
    std::call_once(kept.made, [&] { kept.engine = std::make_unique<CtEngine>(source, target); });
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
