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

const char* const kLoggerName = "Twx.Conversion";

void logFailure(const Twixie& twixie, const String& why) {
    toolkit::Logger::get(kLoggerName)
        ->error("The markup " + twixie.getId().toText() + " was not re-projected: " + why, __func__, __LINE__);
}

enum class Outcome { kReprojected, kUnchanged, kFailed };

// Transforms every coordinate of the markup, all or none: the geometry is
// written back only when each point came back finite.
Outcome reprojectTwixie(Twixie& twixie, const CoordSys& target, const String& targetWkt) {
    const CoordSys source(twixie.getCoordSys().toSrsText());
    if (source.error()) {
        logFailure(twixie, source.error());
        return Outcome::kFailed;
    }
    CtEnginePool::Lease lease = CtEnginePool::shared().acquire(source, target);
    if (source.isSame(target))
        return Outcome::kUnchanged;

    TwxGeometry* geometry = twixie.geometry();
    std::vector<yanal::Point> points;
    if (geometry) {
        for (const TwxCoord* coord : geometry->coordinates())
            points.emplace_back(coord->x, coord->y, HUGE_VAL);
    }
    const int count = int(points.size());
    if (count > 0 && lease.transform(points.data(), count) != count) {
        logFailure(twixie, lease->error() ? String(lease->error()) : String("a coordinate cannot be transformed"));
        return Outcome::kFailed;
    }
    for (const yanal::Point& point : points) {
        if (!point.hasFiniteXY()) {
            logFailure(twixie, "a coordinate cannot be transformed");
            return Outcome::kFailed;
        }
    }
    lease.release();

    twixie.setCoordSysText(targetWkt);
    if (geometry) {
        size_t index = 0;
        for (TwxCoord* coord : geometry->coordinates()) {
            coord->x = points[index].x;
            coord->y = points[index].y;
            ++index;
        }
    }
    return Outcome::kReprojected;
}

} // namespace

TwxReprojectionResult reprojectTwixies(TwxStore& store, const TwixieComparer* selection, const String& targetSrs) {
    TwxReprojectionResult result;
    const CoordSys target(targetSrs);
    const String targetWkt = target.error() ? String() : target.toWkt();
    if (!isValidSrsText(targetWkt)) {
        toolkit::Logger::get(kLoggerName)
            ->error("The target coordinate system is not valid: " + targetSrs, __func__, __LINE__);
        return result;
    }
    result.targetValid = true;

    const TwixieComparer& comparer = selection ? *selection : BasicTwixieComparer::instance();
    std::unique_ptr<TwixieCollection> selected(store.provider().selectTwixies(comparer, nullptr));
    for (Twixie* twixie : *selected) {
        switch (reprojectTwixie(*twixie, target, targetWkt)) {
        case Outcome::kReprojected:
            ++result.reprojected;
            break;
        case Outcome::kUnchanged:
            ++result.unchanged;
            break;
        case Outcome::kFailed:
            ++result.failed;
            break;
        }
    }
    store.setCoordSys(targetWkt);
    return result;
}

} // namespace vantorel::twx
