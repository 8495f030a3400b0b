/*
 * Carries out one registration request on a page by creating, replacing or re-registering a map
 * frame. applyMapframeRequest picks the path by is3D and by whether a map frame already exists.
 * New map frames are built from the options makeOpts fills, and a null answer from the page ends
 * the path with NotCreated before anything else is set. Existing ones go through their own
 * georegister, except in 2-D a HYX one whose new system is ISO only. The 3-D paths first get their
 * matrix from modelToWorldMatrix.
 */
#include "georeg/MapframeCreation.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflMapframe.h"
#include "toolkit/Unit.h"
#include "toolkit/logging/Logger.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::georeg {

namespace {

using acrokit::kHyxKind;
using acrokit::kIsoKind;
using acrokit::kOwnGeoKind;
using geokit::Mapframe;

const char* const kLoggerName = "GeoRegistrationDialog::OnOkButtonClick";

void logDebug(const std::string& message) {
    toolkit::Logger::get(kLoggerName)->debug(String(message.c_str()), String("OnOkButtonClick"), __LINE__);
}

void logError(const std::string& message) {
    toolkit::Logger::get(kLoggerName)->error(String(message.c_str()), String("OnOkButtonClick"), __LINE__);
}

// NaN or infinity in a translation would spread through the matrix products and spoil the whole
// result, so such a coordinate counts as 0.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

bool sameName(const String& name, const char* expected) {
    return toolkit::compareNoCase(name.c_str(), expected) == 0;
}

// The axis mapping of a 3-D registration with one world point: which model
// axis becomes the world's y and z, and with which sign.
void applyAxisMapping(const String& axisY, const String& axisZ, yanal::Transform& mapping) {
    struct Row {
        const char* y;
        const char* z;
        double h; // world z from model y
        double j; // world y from model z
    };
    static const Row rows[] = {
        {"-Z", "Y", 1.0, -1.0},
        {"Z", "Y", 1.0, 1.0},
        {"Z", "-Y", -1.0, 1.0},
        {"-Z", "-Y", -1.0, -1.0},
    };
    // A pair outside the table, such as the default "y" and "z", leaves the mapping as it came in,
    // so the axes stay unchanged. On a match d and k must become 0, or the old y and z would be
    // added to the swapped ones.
    for (const Row& row : rows) {
        if (sameName(axisY, row.y) && sameName(axisZ, row.z)) {
            mapping.d = 0.0;
            mapping.h = row.h;
            mapping.j = row.j;
            mapping.k = 0.0;
            return;
        }
    }
}

// The world points are a separate argument because replaceHyx passes converted ones in place of
// the request's own. matrix and id are null for 2-D.
std::unique_ptr<acrokit::PdflMapframeOpts> makeOpts(const MapframeRequest& request, const yanal::Polygon& world,
                                                     int kind, yanal::Transform* matrix, toolkit::Uuid* id) {
    return std::make_unique<acrokit::PdflMapframeOpts>(request.mapCoordSysText, String(), String(), request.pagePoints,
                                                       world, request.neatline, matrix, id, false, kind);
}

void logCreated(const Mapframe* mapframe) {
    logDebug(std::string("mf ok? ") + (mapframe->errorText() ? "no" : "yes"));
}

// The description becomes the map frame's name; a failure is only logged,
// the registration itself stands.
void describe(Mapframe& mapframe, const String& description) {
    try {
        mapframe.setName(description);
        mapframe.setModified();
    } catch (const std::exception&) {
        logError("error setting desc.");
    }
}

void setDisplaySystemIfAny(Mapframe& mapframe, const String& text) {
    if (!text.isEmpty())
        mapframe.setDisplayCoordSys(text);
}

void applyUnitIfAny(Mapframe& mapframe, const String& name) {
    if (!name.isEmpty())
        applyUnitName(name, mapframe);
}

// The name of the unit of the system a text defines; empty when the text
// defines none.
String unitNameOf(const String& coordSysText) {
    const geokit::CoordSys system(coordSysText);
    return system.def() ? system.def()->unit.name() : String();
}

MapframeResult createNew2d(acrokit::PdflGeoPage& page, const MapframeRequest& request) {
    // The compatibility choice is read on this path alone: a new 3-D map frame has a fixed kind,
    // and an existing map frame is replaced or kept without asking it.
    const int kind =
        newMapframeKind(request.compatibilityChoice, Mapframe::getCompatibility(request.mapCoordSysText));
    logDebug(std::string("mf create as ") + (kind == kIsoKind ? "iso" : "hyx"));
    const auto opts = makeOpts(request, request.worldPoints, kind, nullptr, nullptr);
    Mapframe* mapframe = page.addMapframe(*opts);
    if (!mapframe)
        return {MapframeOutcome::NotCreated, nullptr};
    logCreated(mapframe);
    describe(*mapframe, request.description);
    logDebug(std::string("mf desc? ") + mapframe->name().c_str());
    setDisplaySystemIfAny(*mapframe, request.userCoordSysText);
    applyUnitIfAny(*mapframe, request.userUnits);
    return {MapframeOutcome::Created2d, mapframe};
}

// The HYX map frame cannot carry the new system: an ISO map frame with the
// world points converted into it takes its place. Every point must convert
// and the new map frame must exist before the old one goes, so that a
// failure leaves the user's map frame as it was.
MapframeResult replaceHyx(acrokit::PdflGeoPage& page, const MapframeRequest& request, Mapframe& old) {
    // The world points are still in the old map frame's system here, so they are converted before
    // the options pair them with the new system's text.
    yanal::Polygon converted;
    if (!convertWorldPoints(old.coordSys(), geokit::CoordSys(request.mapCoordSysText), request.worldPoints,
                            converted)) {
        logDebug("registration points did not convert; map frame kept");
        return {MapframeOutcome::PointsNotConverted, nullptr};
    }
    const auto opts = makeOpts(request, converted, kIsoKind, nullptr, nullptr);
    Mapframe* mapframe = page.addMapframe(*opts);
    if (!mapframe)
        return {MapframeOutcome::NotCreated, nullptr};
    describe(*mapframe, request.description);
    setDisplaySystemIfAny(*mapframe, request.userCoordSysText);
    applyUnitIfAny(*mapframe, request.userUnits);
    // The identifier is copied first, so that the argument does not refer into the map frame being
    // removed. After the removal neither old nor request.existing may be used; the result carries
    // the new map frame.
    const toolkit::Uuid oldId = old.uuid();
    page.removeMapframe(oldId);
    return {MapframeOutcome::ReplacedHyx, mapframe};
}

MapframeResult georegister2d(const MapframeRequest& request, Mapframe& mapframe) {
    geokit::MapframeRegistration data;
    data.pagePoints = request.pagePoints;
    data.worldPoints = request.worldPoints;
    data.neatline = request.neatline;
    if (!mapframe.georegister(request.mapCoordSysText, data, false))
        return {MapframeOutcome::GeoregisterFailed, &mapframe};
    // An empty text is passed on here too, whereas createNew2d skips the call for a request
    // without a display system.
    mapframe.setDisplayCoordSys(request.userCoordSysText);
    applyUnitIfAny(mapframe, request.userUnits);
    describe(mapframe, request.description);
    return {MapframeOutcome::Georegistered, &mapframe};
}

MapframeResult register2d(acrokit::PdflGeoPage& page, const MapframeRequest& request) {
    Mapframe* existing = request.existing;
    if (!existing)
        return createNew2d(page, request);
    // Both conditions are needed: a map frame that is not HYX goes through georegister even with
    // an ISO-only system, and a HYX one stays in place while the new system is not ISO only.
    const bool isoOnly = Mapframe::getCompatibility(request.mapCoordSysText) == Mapframe::IsoOnly;
    if (isoOnly && dynamic_cast<acrokit::HyxMapframe*>(existing))
        return replaceHyx(page, request, *existing);
    return georegister2d(request, *existing);
}

// The units of a 3-D map frame: a geographic one takes the elevation unit,
// then the user units override it.
void applyUnits3d(Mapframe& mapframe, const String& elevationUnit, const String& userUnits) {
    // Both calls set the same world unit, so the order decides: with elevation unit "Foot" and
    // user units "Meter", a geographic map frame ends in metres. A name applyUnitName does not
    // know leaves the earlier unit in place.
    if (mapframe.coordSys().isGeographic())
        applyUnitName(elevationUnit, mapframe);
    applyUnitIfAny(mapframe, userUnits);
}

MapframeResult createNew3d(acrokit::PdflGeoPage& page, const MapframeRequest& request,
                           const yanal::Transform& matrix) {
    logDebug("creating 3d mf");
    const auto opts = makeOpts(request, request.worldPoints, kOwnGeoKind, new yanal::Transform(matrix),
                               new toolkit::Uuid(request.modelId));
    Mapframe* mapframe = page.addMapframe(*opts);
    if (!mapframe)
        return {MapframeOutcome::NotCreated, nullptr};
    logCreated(mapframe);
    describe(*mapframe, request.description);
    setDisplaySystemIfAny(*mapframe, request.userCoordSysText);
    // A missing elevation unit falls back to the unit of the map system, and missing user units to
    // that of the display system. georegister3d has no such fallback and uses the names as given.
    String elevationUnit = request.elevationUnit;
    if (elevationUnit.isEmpty() && !request.mapCoordSysText.isEmpty())
        elevationUnit = unitNameOf(request.mapCoordSysText);
    String userUnits = request.userUnits;
    if (userUnits.isEmpty() && !request.userCoordSysText.isEmpty())
        userUnits = unitNameOf(request.userCoordSysText);
    applyUnits3d(*mapframe, elevationUnit, userUnits);
    return {MapframeOutcome::Created3d, mapframe};
}

MapframeResult georegister3d(const MapframeRequest& request, const yanal::Transform& matrix, Mapframe& mapframe) {
    geokit::MapframeRegistration data;
    data.pagePoints = request.pagePoints;
    data.worldPoints = request.worldPoints;
    data.neatline = request.neatline;
    // An unmoved model keeps the transform the points give.
    if (!matrix.nearlyEquals(yanal::Transform()))
        data.pageToWorld = matrix;
    data.uuid = request.modelId;
    const bool registered = mapframe.georegister(request.mapCoordSysText, data, false);
    describe(mapframe, request.description);
    setDisplaySystemIfAny(mapframe, request.userCoordSysText);
    applyUnits3d(mapframe, request.elevationUnit, request.userUnits);
    return {registered ? MapframeOutcome::Georegistered : MapframeOutcome::GeoregisterFailed, &mapframe};
}

} // namespace

int newMapframeKind(int compatibilityChoice, int compatibilityCode) {
    switch (compatibilityChoice) {
    case 0:
        return kHyxKind;
    case 1:
        return compatibilityCode == Mapframe::IsoOnly ? kIsoKind : kHyxKind;
    // Values other than 0 and 1 all end here, so an entry outside the list, such as -1, also gives
    // ISO.
    default:
        return kIsoKind;
    }
}

yanal::Transform modelToWorldMatrix(const MapframeRequest& request) {
    yanal::Transform result;
    if (request.pagePoints.isEmpty() || request.worldPoints.isEmpty())
        return result;
    const yanal::Point& model = request.pagePoints[0];
    const yanal::Point& world = request.worldPoints[0];
    yanal::Transform toOrigin;
    toOrigin.e = -finiteOrZero(model.x);
    toOrigin.f = -finiteOrZero(model.y);
    toOrigin.l = -finiteOrZero(model.z);
    yanal::Transform scaling;
    scaling.a = request.scaleX;
    scaling.d = request.scaleY;
    scaling.k = request.scaleZ;
    yanal::Transform mapping;
    if (request.worldPoints.count() == 1)
        applyAxisMapping(request.axisNameY, request.axisNameZ, mapping);
    yanal::Transform toWorld;
    toWorld.e = finiteOrZero(world.x);
    toWorld.f = finiteOrZero(world.y);
    toWorld.l = finiteOrZero(world.z);
    // The order matters: the model point has to reach the origin before the scaling, or the scale
    // would move it. With model point (1, 2, 3), world point (100, 200, 5), scales of 2 and axes
    // "-Z" and "Y", the position (2, 4, 6) becomes (1, 2, 3), then (2, 4, 6), then (2, -6, 4) and
    // at last (102, 194, 9).
    yanal::Transform::multiply(result, toOrigin, scaling);
    yanal::Transform::multiply(result, result, mapping);
    yanal::Transform::multiply(result, result, toWorld);
    return result;
}

bool applyUnitName(const String& name, geokit::Mapframe& mapframe) {
    struct Entry {
        const char* name;
        const toolkit::Unit& (*unit)();
    };
    static const Entry entries[] = {
        {"METER", &toolkit::Unit::meter},       {"FOOT", &toolkit::Unit::foot},
        {"SURVEY FOOT", &toolkit::Unit::usSurveyFoot}, {"MILE", &toolkit::Unit::mile},
        {"NAUTICAL MILE", &toolkit::Unit::nauticalMile}, {"KILOMETER", &toolkit::Unit::kilometer},
    };
    // Only the incoming name is turned to capitals, so a new table entry must be written in
    // capitals or it never matches.
    const String upper = name.toUpper();
    for (const Entry& entry : entries) {
        if (upper == String(entry.name)) {
            mapframe.setWorldUnit(entry.unit());
            return true;
        }
    }
    return false;
}

bool convertWorldPoints(const geokit::CoordSys& from, const geokit::CoordSys& to, const yanal::Polygon& points,
                        yanal::Polygon& out) {
    // out is emptied before points is read, so the two must be different polygons. Empty input
    // gives true with an empty result.
    out.clear();
    const geokit::CtEngine engine(from, to);
    for (const yanal::Point& point : points.points()) {
        yanal::Point converted;
        // A reported success is not enough: the point must also pass hasFiniteXY. One bad point at
        // the end still discards those already added.
        if (!geokit::CtEngine::transformPoint(engine, point, converted) || !converted.hasFiniteXY()) {
            out.clear();
            return false;
        }
        out.add(converted);
    }
    return true;
}

MapframeResult applyMapframeRequest(acrokit::PdflGeoPage& page, const MapframeRequest& request) {
    if (!request.is3D)
        return register2d(page, request);
    // In 3-D an existing map frame is georegistered whatever its class; the HYX replacement
    // belongs to register2d alone.
    const yanal::Transform matrix = modelToWorldMatrix(request);
    if (!request.existing)
        return createNew3d(page, request, matrix);
    return georegister3d(request, matrix, *request.existing);
}

} // namespace vantorel::georeg
