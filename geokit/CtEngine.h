#pragma once
// Conversions of point arrays between two coordinate systems through PROJ.
// A CtEngine is a handle on a shared, reference-counted CtEngine::Cte kept in
// a process-wide cache keyed by the two systems' PROJ definitions; a
// CtEnginePool keeps up to ten ready engines behind a 10-unit semaphore.
//
// Points are yanal::Points: x, y and z (z = HUGE_VAL when there is no
// height); geographic points carry longitude in x and latitude in y, in the
// system's angular unit (degrees unless it says otherwise). Web Mercator-like
// systems convert through WGS 84 latitude and longitude taken equal to their
// own, without a datum shift. Conversions never throw for bad input: a point
// that cannot be converted comes back non-finite and is not counted.
//
// Lock order, outermost first: a pool's semaphore, the transformation-cache
// lock, the PROJ lock.

#include "geokit/CoordSys.h"
#include "toolkit/RefCounted.h"
#include "toolkit/Semaphore.h"
#include "toolkit/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct PJconsts;

namespace yanal {
struct Point;
}

namespace vantorel::geokit {

class CtEngine {
public:
    // One transformation between two systems, shared by every engine of an
    // equal pair. Its final release removes it from the cache and deletes it.
    class Cte : public toolkit::RefCounted {
    public:
        Cte(const CoordSys& source, const CoordSys& target);
        ~Cte() override;
        Cte(const Cte&) = delete;
        Cte& operator=(const Cte&) = delete;

        CoordSys target;
        CoordSys source;
        // Multiplies geographic results: degrees to the target's angular unit.
        double outFactor = 1;
        // Multiplies geographic inputs: the source's angular unit to degrees.
        double inFactor = 1;
        // The PROJ transformation between the two definitions, or null when
        // either has none or PROJ could not make one (failure says why).
        PJconsts* transformation = nullptr;
        String failure;

        // Made once, on the first conversion: whether the two systems are
        // the same, and the legs of a conversion through WGS 84.
        void prepare();
        bool sameSystems = false;
        std::unique_ptr<CtEngine> sourceToGeographic; // pivot source, projected
        std::unique_ptr<CtEngine> fromWgs84;          // pivot source: WGS 84 to target
        std::unique_ptr<CtEngine> toWgs84;            // pivot target: source to WGS 84
        std::unique_ptr<CtEngine> geographicToTarget; // pivot target, projected
        bool targetPivot = false;

    protected:
        void destroy() override;

    private:
        friend class CteCache;
        bool cached_ = false;
        std::once_flag prepared_;
        friend class CtEngine;
    };

    CtEngine(const CoordSys& source, const CoordSys& target);
    ~CtEngine();
    CtEngine(const CtEngine&) = delete;
    CtEngine& operator=(const CtEngine&) = delete;

    // Converts the points in place and returns how many were converted.
    int transform(yanal::Point* points, int count) const;

    // Converts a copy of in; writes out only when it was converted.
    static bool transformPoint(const CtEngine& engine, const yanal::Point& in, yanal::Point& out);
    // transform, or 0 for no points.
    static int transformPoints(const CtEngine& engine, yanal::Point* points, int count);

    const CoordSys& source() const { return cte_->source; }
    const CoordSys& target() const { return cte_->target; }
    const Cte* cte() const { return cte_; }
    // Why conversions fail: the target's error, else the source's, else
    // PROJ's refusal of the pair; null when the engine can convert.
    const char* error() const { return error_; }

private:
    int directTransform(yanal::Point* points, int count) const;

    Cte* cte_;
    const char* error_ = nullptr;
};

// Up to ten engines for repeated conversions between the same systems, for
// one map frame or, through shared(), for conversions that belong to none.
class CtEnginePool : toolkit::NonCopyable {
public:
    static constexpr uint32_t capacity = 10;

    // An engine of the pool with the one semaphore unit the conversion
    // holds; the unit goes back when the lease goes (or on release()).
    class Lease {
    public:
        Lease(CtEngine* engine, toolkit::SemaphoreLock unit) : engine_(engine), unit_(std::move(unit)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) noexcept = default;

        CtEngine& engine() const { return *engine_; }
        CtEngine* operator->() const { return engine_; }
        int transform(yanal::Point* points, int count) const { return engine_->transform(points, count); }
        // Gives the unit back; the engine must not be used afterwards.
        void release() { unit_.unlock(); }

    private:
        CtEngine* engine_;
        toolkit::SemaphoreLock unit_;
    };

    CtEnginePool();
    // Deletes the pooled engines and frees PROJ's loaded grids.
    ~CtEnginePool();

    // Waits for a unit, then answers from the engine used last, then from
    // the pool; a new pair waits until no conversion of the pool runs, joins
    // the pool (pushing out the oldest of ten) and keeps one unit.
    Lease acquire(const CoordSys& source, const CoordSys& target);

    // The process-wide pool, made on first use and destroyed at exit.
    static CtEnginePool& shared();

    uint32_t count() const;
    uint32_t lastUsed() const { return lastUsed_.load(); }
    // Units free now: capacity minus the conversions in progress.
    uint32_t availableUnits() const { return semaphore_.available(); }

private:
    class Engines;
    CtEngine* find(const CoordSys& source, const CoordSys& target);
    CtEngine* add(const CoordSys& source, const CoordSys& target);

    std::atomic<uint32_t> lastUsed_{0};
    std::unique_ptr<Engines> engines_;
    toolkit::Semaphore semaphore_;
};

} // namespace vantorel::geokit
