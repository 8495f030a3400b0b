#include "geokit/DatumShift.h"

#include "geokit/CoordSys.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

namespace vantorel::geokit {

bool DatumShift::applyTo(CoordSys& system, int count) const {
    if (count != 3 && count != 7)
        return false;
    const String wkt = system.toWkt();
    OGRSpatialReference srs;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr read = srs.importFromWkt(wkt.c_str());
    char* text = nullptr;
    if (read == OGRERR_NONE && applyTo(srs, count))
        srs.exportToWkt(&text);
    CPLPopErrorHandler();
    if (!text)
        return false;
    const String result(text);
    CPLFree(text);
    return system.set(result);
}

bool DatumShift::applyTo(OGRSpatialReference& srs, int count) const {
    if (count != 3 && count != 7)
        return false;
    const OGRErr shifted =
        count == 3 ? srs.SetTOWGS84(dx, dy, dz, 0, 0, 0, 0) : srs.SetTOWGS84(dx, dy, dz, rx, ry, rz, scale);
    return shifted == OGRERR_NONE;
}

} // namespace vantorel::geokit
