#pragma once
// Points converted by PROJ alone between two systems' definitions, with
// the steps a CtEngine adds around PROJ (heights, degrees scaled into a
// geographic target's unit): what an engine gives when PROJ does every
// conversion. Tests set the engines' own shortcuts against it.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/ProjContext.h"
#include "toolkit/Semaphore.h"
#include "toolkit/yanal/Point.h"

#include <proj.h>

#include <cmath>
#include <vector>

namespace vantorel::testing {

// Each point converted in place; false for a point PROJ does not convert
// (left as PROJ leaves it). Empty when PROJ makes no transformation.
inline std::vector<bool> projOwnPoints(const geokit::CoordSys& from, const geokit::CoordSys& to,
                                       std::vector<yanal::Point>& points) {
    std::vector<bool> converted;
    if (!from.def() || !to.def())
        return converted;
    // Made on first use, which takes the PROJ lock itself: asked for before it is held.
    PJ* fromProjection = from.def()->projection();
    PJ* toProjection = to.def()->projection();
    if (!fromProjection || !toProjection)
        return converted;
    const double outFactor = geokit::CtEngine(from, to).cte()->outFactor;
    toolkit::CriticalSectionLock guard(geokit::projLock());
    PJ_CONTEXT* context = geokit::projContext();
    PJ* raw = proj_create_crs_to_crs_from_pj(context, fromProjection, toProjection, nullptr, nullptr);
    PJ* transformation = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
    proj_destroy(raw);
    if (!transformation)
        return converted;
    for (yanal::Point& point : points) {
        const bool hasHeight = std::isfinite(point.z);
        PJ_COORD coord;
        coord.xyzt = {point.x, point.y, hasHeight ? point.z : 0.0, HUGE_VAL};
        coord = proj_trans(transformation, PJ_FWD, coord);
        point.x = coord.xyzt.x;
        point.y = coord.xyzt.y;
        if (hasHeight)
            point.z = coord.xyzt.z;
        const bool ok = point.hasFiniteXY() && (!hasHeight || std::isfinite(point.z));
        if (ok && to.isGeographic()) {
            point.x *= outFactor;
            point.y *= outFactor;
        }
        converted.push_back(ok);
    }
    proj_destroy(transformation);
    return converted;
}

} // namespace vantorel::testing
