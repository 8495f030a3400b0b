#pragma once
// The transformations a map frame keeps for its own ("world") system: to and
// from that system's geographic system, and to and from WGS 84. Each engine
// is made on its first use and kept for the life of the object, so that a
// conversion neither parses the geographic system again nor looks its pair
// up in a pool.
//
// An object serves one world system and never changes; a map frame whose
// system changes takes a new one. Every method may be called from several
// threads at once: each part is made once, under std::call_once, and later
// uses only load its address. A part that cannot be made throws what its
// constructor throws (std::bad_alloc) and is tried again on the next use.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace vantorel::geokit {

class WorldEngines {
public:
    explicit WorldEngines(const CoordSys& world);
    ~WorldEngines();

    // The engines of the system's definition that some map frame keeps
    // already, or new ones: map frames of one system (the sheets of a map
    // series) then share their engines instead of making them each.
    // Thread-safe.
    static std::shared_ptr<const WorldEngines> forSystem(const CoordSys& world);
    WorldEngines(const WorldEngines&) = delete;
    WorldEngines& operator=(const WorldEngines&) = delete;

    const CoordSys& world() const { return world_; }
    // world().geographic(), made once. A system with an error when the world
    // system has no geographic part.
    const CoordSys& geographic() const;

    const CtEngine& toGeographic() const;
    const CtEngine& fromGeographic() const;
    const CtEngine& toWgs84() const;
    const CtEngine& fromWgs84() const;

    // The kept engine from the world system to target (or from source to
    // it): the WGS 84 one for a target sharing the definition of
    // CoordSys::wgs84(), the geographic one for a target sharing that of
    // geographic(); null for any other target, even an equal one, whose
    // comparison would cost more than the pool's look-up.
    const CtEngine* to(const CoordSys& target) const;
    const CtEngine* from(const CoordSys& source) const;

private:
    // One engine, made on first use. Once it is made, ready holds it and a
    // use only loads that.
    struct Kept {
        std::once_flag made;
        std::unique_ptr<CtEngine> engine;
        std::atomic<const CtEngine*> ready{nullptr};
    };
    static const CtEngine& engineOf(Kept& kept, const CoordSys& source, const CoordSys& target);

    const CoordSys world_;
    mutable std::once_flag geographicMade_;
    mutable std::optional<CoordSys> geographic_;
    mutable std::atomic<const CoordSys*> geographicReady_{nullptr};
    mutable Kept toGeographic_;
    mutable Kept fromGeographic_;
    mutable Kept toWgs84_;
    mutable Kept fromWgs84_;
};

} // namespace vantorel::geokit
