/*
 * Turns a cursor position in a page view into page, map frame and world coordinates in a
 * CursorLocation record. Both locate functions follow one path: recordPoint stores the view's
 * handles and page point, the view's geo page supplies a map frame (by position in 2-D, by
 * identifier in 3-D), and fillWorldPoints converts through that frame. When no map frame is found,
 * only the flags are cleared, not the coordinates. The update functions run the same path on the
 * process-wide record.
 */
#include "libacro/CursorLocate.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/Uuid.h"

#include <cmath>

namespace vantorel::libacro {

namespace {

// Puts the "no elevation" value back into a point that has a real height: (10, 20, 5) becomes (10,
// 20, HUGE_VAL). A point with an infinite or NaN coordinate is left alone.
void resetElevationIfFinite(yanal::Point& point) {
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))
        point.z = HUGE_VAL;
}

void clearFlags(CursorLocation& record) {
    record.hasWorldCoordinates = false;
    record.inMapframe = false;
    record.hasGeographic = false;
}

// Records the view, its document and page, the device point and the page
// point under it; false (nothing converted) for a null or closed view.
bool recordPoint(CursorLocation& record, host::AVPageView pageView, int deviceX, int deviceY) {
    record.deviceX = deviceX;
    record.deviceY = deviceY;
    // Emptied before the view is tested, so that a null view leaves no handles of an earlier one.
    // The page point is not reset and keeps its old value then.
    record.avDoc = host::AVDoc();
    record.pdDoc = host::PDDoc();
    record.page = host::PDPage();
    if (!pageView)
        return false;
    return host::guardedRun([&] {
        record.avDoc = host::avPageViewGetAVDoc(pageView);
        record.pdDoc = host::avDocGetPDDoc(record.avDoc);
        record.page = host::avPageViewGetPage(pageView);
        record.pagePointFixed = host::avPageViewDevicePointToPage(pageView, host::AVDevPoint{deviceX, deviceY});
        record.pageX = host::fixedToDouble(record.pagePointFixed.h);
        record.pageY = host::fixedToDouble(record.pagePointFixed.v);
        record.pagePoint3.x = record.pageX;
        record.pagePoint3.y = record.pageY;
    });
}

// Fills the flags and both world points for a point inside the map frame;
// (x, y, z) is what goes through the map frame's page-to-world matrix.
void fillWorldPoints(CursorLocation& record, const geokit::Mapframe& mapframe, double x, double y, double z) {
    record.inMapframe = true;
    const geokit::CoordSys& system = mapframe.coordSys();
    if (system.hasWgs84Shift()) {
        record.hasWorldCoordinates = true;
        record.hasGeographic = true;
        mapframe.pageToWorld(geokit::CoordSys::wgs84(), record.geographic, x, y, z);
    } else {
        record.hasGeographic = false;
        // A WKT beginning with LOCAL_CS gives position 0 and so false; one without it gives a
        // negative position and so true. geographic is not written in this branch.
        record.hasWorldCoordinates = system.toWkt().find("LOCAL_CS") < 0;
    }
    record.mapframePoint = mapframe.pageToMapframe(x, y, z);
}

} // namespace

bool locateCursor(CursorLocation& record, host::AVPageView pageView, int deviceX, int deviceY) {
    resetElevationIfFinite(record.pagePoint3);
    resetElevationIfFinite(record.geographic);
    resetElevationIfFinite(record.mapframePoint);
    record.mapframe = nullptr;
    acrokit::PdflGeoPage* page = nullptr;
    if (recordPoint(record, pageView, deviceX, deviceY))
        page = geoPageForPageView(AVDocManager::instance(), pageView);
    const geokit::Mapframe* mapframe = page ? page->mapframeAtPoint(record.pageX, record.pageY) : nullptr;
    // Stored even for a 3-D frame that is refused just below, so this pointer may be set after a
    // false answer; inMapframe tells whether the point was located.
    record.mapframe = mapframe;
    // A map frame of a 3-D annotation is located through the 3-D view only.
    if (!mapframe || mapframe->is3D()) {
        clearFlags(record);
        return false;
    }
    // recordPoint wrote only x and y of pagePoint3, so the z passed here is the one left by the
    // reset above.
    fillWorldPoints(record, *mapframe, record.pageX, record.pageY, record.pagePoint3.z);
    return true;
}

bool locateCursor3D(CursorLocation& record, host::AVPageView pageView, double deviceX, double deviceY,
                    const toolkit::String& mapframeId, double modelX, double modelY, double modelZ) {
    record.modelPoint = yanal::Point(modelX, modelY, modelZ);
    record.mapframe = nullptr;
    acrokit::PdflGeoPage* page = nullptr;
    // The casts drop the fraction: 12.9 becomes 12 and -0.5 becomes 0.
    if (recordPoint(record, pageView, int(deviceX), int(deviceY)))
        page = geoPageForPageView(AVDocManager::instance(), pageView);
    const geokit::Mapframe* mapframe = page ? page->mapframeById(toolkit::Uuid(mapframeId, true)) : nullptr;
    record.mapframe = mapframe;
    if (!mapframe) {
        clearFlags(record);
        return false;
    }
    fillWorldPoints(record, *mapframe, modelX, modelY, modelZ);
    return true;
}

void leaveCursorLocation(CursorLocation& record) {
    record.mapframe = nullptr;
    clearFlags(record);
}

CursorLocation& updateCursorLocation(host::AVPageView pageView, int deviceX, int deviceY) {
    // The answer is dropped; callers find it as inMapframe in the returned record, which the next
    // call overwrites.
    locateCursor(sharedCursorLocation(), pageView, deviceX, deviceY);
    return sharedCursorLocation();
}

CursorLocation& updateCursorLocation3D(host::AVPageView pageView, double deviceX, double deviceY,
                                       const toolkit::String& mapframeId, double modelX, double modelY,
                                       double modelZ) {
    locateCursor3D(sharedCursorLocation(), pageView, deviceX, deviceY, mapframeId, modelX, modelY, modelZ);
    return sharedCursorLocation();
}

} // namespace vantorel::libacro
