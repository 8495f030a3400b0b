#pragma once
// Re-expressing a store's markups in another spatial reference before an
// export writes them.
//
// Failures: a markup with any coordinate that cannot be transformed (no
// result, or a non-finite one) keeps its coordinates and its system, and
// is logged with its id as an error of "Twx.Conversion". A target text that
// gives no valid system changes nothing.
//
// A markup in a local (page) system has no link to a target that is not
// local: it fails too, rather than passing page coordinates on as the
// target's.
//
// Threads: the thread that owns the store; transformations come from the
// shared transformation pool, one unit held by a run while consecutive
// markups share a source system.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "toolkit/String.h"

#include <cstdint>
#include <optional>

namespace vantorel::twx {

class Twixie;
class TwixieComparer;
class TwxGeometry;
class TwxStore;

// Re-expresses markups, one after another, in one target system. The pool
// lease of the last source system is kept for the next markup of that
// system (one lease per run when every markup shares a system) and given
// back before a lease for another source is taken, since taking a new pair
// waits for every unit of the pool. Markups already in the target are left
// alone without a lease.
class TwxReprojector {
public:
    enum class Outcome { kReprojected, kUnchanged, kFailed };

    // The target must be valid (no error()).
    explicit TwxReprojector(const geokit::CoordSys& target);
    ~TwxReprojector();
    TwxReprojector(const TwxReprojector&) = delete;
    TwxReprojector& operator=(const TwxReprojector&) = delete;

    // Transforms the markup's x and y coordinates in one batch, all or
    // none: on failure (logged as an error of "Twx.Conversion" with the
    // markup's id) the coordinates stay. The markup's system is not
    // changed: the caller relabels it when it needs to.
    Outcome reprojectCoordinates(Twixie& twixie);
    // The same for a geometry held apart from the markup (a copy of its
    // geometry, null for none), in the markup's system; the markup is not
    // changed.
    Outcome reprojectGeometry(const Twixie& twixie, TwxGeometry* geometry);
    // Gives the held unit back to the pool.
    void release();

private:
    // The source of the markup's system, compared with the target once per
    // source text.
    struct Source {
        explicit Source(const toolkit::String& srsText) : text(srsText), system(srsText) {}
        toolkit::String text;
        geokit::CoordSys system;
        bool sameAsTarget = false;
    };
    const Source& sourceOf(const Twixie& twixie);

    geokit::CoordSys target_;
    std::optional<Source> source_;
    std::optional<geokit::CtEnginePool::Lease> lease_;
};

struct TwxReprojectionResult {
    // False when the target text gives no valid system: nothing was changed.
    bool targetValid = false;
    uint32_t reprojected = 0;
    uint32_t unchanged = 0; // already in the target system
    uint32_t failed = 0;    // left as they were and logged
};

// The markups selection accepts (every markup when null; the comparer gets
// a null argument) transformed to targetSrs, x and y only (heights stay),
// with the target's well-known text as their system; then the store's
// default system becomes the target.
TwxReprojectionResult reprojectTwixies(TwxStore& store, const TwixieComparer* selection,
                                       const toolkit::String& targetSrs);

} // namespace vantorel::twx
