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
    OGRErr shifted = OGRERR_FAILURE;
    char* text = nullptr;
    if (read == OGRERR_NONE) {
        shifted = count == 3 ? srs.SetTOWGS84(dx, dy, dz, 0, 0, 0, 0)
                             : srs.SetTOWGS84(dx, dy, dz, rx, ry, rz, scale);
        if (shifted == OGRERR_NONE)
            srs.exportToWkt(&text);
    }
    CPLPopErrorHandler();
    if (!text)
        return false;
    const String result(text);
    CPLFree(text);
    return system.set(result);
}

} // namespace vantorel::geokit
