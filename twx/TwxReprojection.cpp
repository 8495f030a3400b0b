/*
 * Moves markup coordinates from each markup's own system into one target. A run checks the target,
 * then passes the selected markups one by one to a reprojector, which remembers the last source
 * system and its pool lease between calls. Coordinates are transformed in a separate array and
 * copied back only when all of them succeeded. The run relabels the markups that were transformed,
 * and the store last.
 */
#include "twx/TwxReprojection.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/yanal/Point.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vantorel::twx {

using geokit::CoordSys;
using geokit::CtEnginePool;
using toolkit::String;

namespace {

const char* const kReprojectionLoggerName = "Twx.Conversion";

void logFailure(const Twixie& twixie, const String& why) {
    toolkit::Logger::get(kReprojectionLoggerName)
        ->error("The markup " + twixie.getId().toText() + " was not re-projected: " + why, __func__, __LINE__);
}

} // namespace

TwxReprojector::TwxReprojector(const CoordSys& target) : target_(target) {}

TwxReprojector::~TwxReprojector() = default;

void TwxReprojector::release() {
    lease_.reset();
}

const TwxReprojector::Source& TwxReprojector::sourceOf(const Twixie& twixie) {
    const String text = twixie.getCoordSys().toSrsText();
    // Sources are compared by text: two spellings of one system count as two sources, which costs
    // another lease but gives the same result.
    if (!source_ || source_->text != text) {
        // Taking a lease for a new pair waits for every unit of the pool,
        // the one held here included.
        lease_.reset();
        source_.emplace(text);
        // The error test comes first, so an invalid system is never compared and never counts as
        // the target.
        source_->sameAsTarget = !source_->system.error() && source_->system.isSame(target_);
    }
    return *source_;
}

TwxReprojector::Outcome TwxReprojector::reprojectCoordinates(Twixie& twixie) {
    return reprojectGeometry(twixie, twixie.geometry());
}

TwxReprojector::Outcome TwxReprojector::reprojectGeometry(const Twixie& twixie, TwxGeometry* geometry) {
    const Source& source = sourceOf(twixie);
    if (source.system.error()) {
        logFailure(twixie, source.system.error());
        return Outcome::kFailed;
    }
    // Tested before the local check, so a local system equal to the target is unchanged and not a
    // failure.
    if (source.sameAsTarget)
        return Outcome::kUnchanged;
    // Transformations pass the coordinates of a local system through
    // unchanged: they would come out as the target's.
    if (source.system.isLocal() && !target_.isLocal()) {
        logFailure(twixie, "its local system has no link to " + target_.name());
        return Outcome::kFailed;
    }
    // A lease still held here fits this source, since sourceOf drops it whenever the source text
    // changes.
    if (!lease_)
        lease_.emplace(CtEnginePool::shared().acquire(source.system, target_));

    std::vector<yanal::Point> points;
    if (geometry) {
        for (const TwxCoord* coord : geometry->coordinates())
            points.emplace_back(coord->x, coord->y, HUGE_VAL);
    }
    const int count = int(points.size());
    // A null or empty geometry skips the transformation and still ends as kReprojected, so its
    // caller relabels it too.
    if (count > 0 && lease_->transform(points.data(), count) != count) {
        const char* why = (*lease_)->error();
        logFailure(twixie, why ? String(why) : String("a coordinate cannot be transformed"));
        return Outcome::kFailed;
    }
    // All points are checked before the first is written back: if the third of three is not
    // finite, the first two keep their old values as well.
    for (const yanal::Point& point : points) {
        if (!point.hasFiniteXY()) {
            logFailure(twixie, "a coordinate cannot be transformed");
            return Outcome::kFailed;
        }
    }
    if (geometry) {
        size_t index = 0;
        // Relies on coordinates() giving the same order as in the first walk; heights are not
        // touched.
        for (TwxCoord* coord : geometry->coordinates()) {
            coord->x = points[index].x;
            coord->y = points[index].y;
            ++index;
        }
    }
    return Outcome::kReprojected;
}

TwxReprojectionResult reprojectTwixies(TwxStore& store, const TwixieComparer* selection, const String& targetSrs) {
    TwxReprojectionResult result;
    const CoordSys target(targetSrs);
    const String targetWkt = target.error() ? String() : target.toWkt();
    // The check is on the well-known text, not targetSrs, because that text is what the markups
    // and the store receive.
    if (!isValidSrsText(targetWkt)) {
        toolkit::Logger::get(kReprojectionLoggerName)
            ->error("The target coordinate system is not valid: " + targetSrs, __func__, __LINE__);
        return result;
    }
    result.targetValid = true;

    const TwixieComparer& comparer = selection ? *selection : BasicTwixieComparer::instance();
    std::unique_ptr<TwixieCollection> selected(store.provider().selectTwixies(comparer, nullptr));
    TwxReprojector reprojector(target);
    for (Twixie* twixie : *selected) {
        switch (reprojector.reprojectCoordinates(*twixie)) {
        case TwxReprojector::Outcome::kReprojected:
            // Only transformed markups get the new label; a failed one still holds coordinates of
            // its old system.
            twixie->setCoordSysText(targetWkt);
            ++result.reprojected;
            break;
        case TwxReprojector::Outcome::kUnchanged:
            ++result.unchanged;
            break;
        case TwxReprojector::Outcome::kFailed:
            ++result.failed;
            break;
        }
    }
    reprojector.release();
    // Reached even when some or all markups failed; the counts in the result tell the caller.
    store.setCoordSys(targetWkt);
    return result;
}

} // namespace vantorel::twx
