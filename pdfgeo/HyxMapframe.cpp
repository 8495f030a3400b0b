/*
 * Builds a map frame either from registration data handed in or from a HYX dictionary. Both ways
 * set the coordinate system first, because later steps need it to scale, convert or fit world
 * values. Reading takes the points, neatline and display system before the matrix, which is loaded
 * from the dictionary or fitted to the points. With fewer than two points, the neatline's corners
 * are sent through that matrix to serve as registration. Steps report trouble through the shared
 * error text, which also decides what georegister answers.
 */
#include "pdfgeo/HyxMapframe.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/DatumShift.h"
#include "geokit/InferenceEngine.h"
#include "geokit/MapframeOpts.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxProjection.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/PageContents.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/Translate.h"
#include "toolkit/yanal/Point.h"

#include <ogr_spatialref.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;

constexpr double kCropTolerance = 0.0001;

// Page x, y, world x, y of one registration item; a value that is absent
// or not numeric reads as 0.
std::vector<double> registrationItem(CosObj item) {
    // Short arrays keep zeros at the end and extra values are ignored: [10 20 30] reads as 10, 20,
    // 30, 0.
    std::vector<double> values(4, 0.0);
    if (host::cosType(item) != CosType::Array)
        return values;
    for (size_t k = 0; k < 4 && k < host::cosArrayLength(item); ++k) {
        double value = 0;
        if (pdflkit::readCosNumber(value, host::cosArrayGet(item, k)) && std::isfinite(value))
            values[k] = value;
    }
    return values;
}

} // namespace

// --- Construction -------------------------------------------------------------------

HyxMapframe::HyxMapframe(PdflGeoPage* page, CosObj dictionary) : TwoDMapframe(page, dictionary) {}

HyxMapframe::HyxMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts) : TwoDMapframe(page, CosObj()) {
    georegisterFromOpts(*this, opts);
}

HyxMapframe::HyxMapframe(const HyxMapframe& other) = default;

HyxMapframe::~HyxMapframe() = default;

geokit::Mapframe* HyxMapframe::clone() const { return new HyxMapframe(*this); }

void HyxMapframe::setDisplayFormat(const String& text) {
    displayFormatSet_ = true;
    // The base class must be named here: the override of setDisplayCoordSys calls this method, so
    // an unqualified call would never end.
    Mapframe::setDisplayCoordSys(text);
}

// --- Georegistration ----------------------------------------------------------------

bool HyxMapframe::georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                              bool worldIsGeographic) {
    setWorldIsGeographic(worldIsGeographic);
    setCoordSys(coordSysText);
    if (errorText())
        return false;
    if (!coordSys().isLocal()) {
        // Looks up a datum shift by the code inferred from the system's text. The shift is tried
        // on a copy, so the frame's system changes only when a shift is found and applied.
        const String code = geokit::InferenceEngine().datumCode(coordSys().toWkt(false));
        const auto shift = code.isEmpty() ? std::nullopt : geokit::CtEngine::datumShiftByCode(code);
        geokit::CoordSys shifted = coordSys();
        if (shift && shift->applyTo(shifted, shift->count))
            setCoordSys(shifted.toWkt(false));
    }
    setModified();
    setGeoregistered(true);
    if (!hasHyxProjection()) {
        setErrorText(toolkit::translate("There are invalid parameters for this dictionary type."));
    } else {
        // Points are taken only as matching pairs, and at least two of them. Four page points with
        // three world points change neither list.
        if (data.pagePoints.count() == data.worldPoints.count() && data.pagePoints.count() > 1) {
            setPagePoints(data.pagePoints);
            setWorldPoints(data.worldPoints);
        }
        resolveOwnCoordSys();
        // Without a page there is no crop box to fall back on, so an empty neatline stays empty.
        setNeatline(data.neatline.isEmpty() && pdfPage() ? cropBoxRing(*pdfPage()) : data.neatline);
        if (coordSys().isProjected() && coordSys().def() &&
            coordSys().def()->projectionName.toUpper() == "EQUIRECTANGULAR") {
            // World points given in degrees are placed into the system.
            std::vector<yanal::Point> points(worldPoints().points());
            for (yanal::Point& point : points) {
                // Values outside the degree ranges are taken as already in the system's units:
                // (12, 48) is converted, (500000, 48) stays as it is.
                if (point.x < -360 || point.x > 360 || point.y < -90 || point.y > 90)
                    continue;
                // Converted one at a time, so a point that fails keeps its old value without
                // holding back the others.
                std::vector<yanal::Point> one{point};
                if (geographicToWorldList(one))
                    point = one[0];
            }
            yanal::Polygon converted;
            for (const yanal::Point& point : points)
                converted.add(point);
            setWorldPoints(converted);
        }
        matrixFromRegistration(data);
    }
    // Set even after an error above, so a failed frame still carries the given identifier.
    if (data.uuid)
        setUuid(*data.uuid);
    return !errorText();
}

// --- Reading ------------------------------------------------------------------------

void HyxMapframe::readDictionary(CosObj dictionary, host::PDPage page) {
    setDictionary(dictionary);
    const CosObj projection = pdflkit::isCosDict(dictionary) ? host::cosDictGet(dictionary, "Projection") : CosObj();
    if (!pdflkit::isCosDict(projection)) {
        setErrorText(toolkit::translate("The Projection Dictionary is invalid."));
        return;
    }
    const HyxProjection system = projectionToWkt(projection);
    // A failed conversion is told apart by this marker text, not by an empty one.
    if (system.text == kInvalidProjection) {
        setErrorText(toolkit::translate("The Projection Parameters is invalid."));
        return;
    }
    setCoordSys(system.text);
    if (errorText())
        return;
    // A factor of 0 means the conversion chose no unit, and the frame's own world unit stays. This
    // happens, for example, with a geographic system.
    if (system.worldUnit.factor() != 0)
        setWorldUnit(system.worldUnit);
    if (host::cosDictKnown(dictionary, "Description")) {
        setName(pdflkit::cosValueToString(host::cosDictGet(dictionary, "Description")));
        setModified();
    }
    readPointsAndMatrix(dictionary);
    uuidSettlement_ = settleMapframeUuid(*this, page ? host::pdPageDoc(page) : host::PDDoc());
    readTypeData(dictionary, *this);
    // Overrides the flags raised by the setters above, since reading is no edit. Only a dictionary
    // without an identifier leaves the frame modified.
    modified_ = uuidSettlement_.missing;
}

void HyxMapframe::readPointsAndMatrix(CosObj dictionary) {
    readRegistration(dictionary);
    // Copies of the points as read. They feed the fit below and are put back afterwards, whatever
    // the steps in between do to the frame's own lists.
    const yanal::Polygon readWorld = worldPoints();
    const yanal::Polygon readPage = pagePoints();
    resolveOwnCoordSys();
    readNeatline(dictionary);
    readDisplay(dictionary);
    // A stored matrix takes precedence over the points; the fit is used only when the dictionary
    // has none.
    if (host::cosDictKnown(dictionary, "CTM"))
        loadCtm(dictionary);
    else
        fitPageToWorld(*this, readWorld, readPage);
    // Two points are enough to keep the registration as read. An error also stops here, because
    // the matrix needed for the corners may not be usable.
    if (readWorld.count() >= 2 || errorText()) {
        setPagePoints(readPage);
        setWorldPoints(readWorld);
        return;
    }
    // Without a registration the neatline's corners register the map.
    yanal::Polygon world;
    yanal::Polygon pageSide;
    const yanal::Polygon& outlinePoints = neatline();
    for (size_t i = 0; i < outlinePoints.count(); ++i) {
        yanal::Point point = outlinePoints[i];
        // Kept before the next call overwrites point with its world position.
        const yanal::Point onPage = point;
        pageToMapframeInPlace(point);
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        pageSide.add(onPage);
        world.add(point);
    }
    // All corners or none: if one of four has no finite world position, 3 against 4 is an error
    // and neither list is replaced.
    if (world.count() != outlinePoints.count()) {
        setErrorText(toolkit::translate("The registration points are invalid."));
        return;
    }
    setPagePoints(pageSide);
    setWorldPoints(world);
}

double HyxMapframe::worldValueFactor() const { return registrationUnitFactor(coordSys()); }

int HyxMapframe::readRegistration(CosObj dictionary) {
    const double factor = worldValueFactor();
    const pdflkit::DoubleRect crop = pdfPage() ? pdfPage()->cropBox() : pdflkit::DoubleRect{};
    yanal::Polygon page;
    yanal::Polygon world;
    const CosObj registration = host::cosDictGet(dictionary, "Registration");
    if (host::cosType(registration) == CosType::Array) {
        for (size_t i = 0, n = host::cosArrayLength(registration); i < n; ++i) {
            const std::vector<double> values = registrationItem(host::cosArrayGet(registration, i));
            const double x = values[0];
            const double y = values[1];
            // A point outside the crop box is dropped together with its world point, which keeps
            // both lists the same length and in step.
            if (x < crop.left - kCropTolerance || x > crop.right + kCropTolerance ||
                y < crop.bottom - kCropTolerance || y > crop.top + kCropTolerance)
                continue;
            page.add(x, y);
            // Stored metres or degrees become units of the system: with a factor of 0.3048, a
            // stored 304.8 reads as 1000.
            world.add(values[2] / factor, values[3] / factor);
        }
    }
    setWorldPoints(world);
    setPagePoints(page);
    return static_cast<int>(world.count());
}

void HyxMapframe::readNeatline(CosObj dictionary) {
    std::vector<double> numbers;
    // Six numbers make three corners, the least that enclose an area. With fewer, the present
    // neatline stays.
    if (!pdflkit::readNumberArray(numbers, host::cosDictGet(dictionary, "Neatline")) || numbers.size() < 6)
        return;
    yanal::Polygon polygon;
    // Reads whole pairs only, so the last of seven numbers is ignored.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        polygon.add(numbers[i], numbers[i + 1]);
    setNeatline(polygon);
}

void HyxMapframe::readDisplay(CosObj dictionary) {
    const CosObj display = host::cosDictGet(dictionary, "Display");
    if (host::cosIsNull(display))
        return;
    // The display system's unit is not the world unit: only its text is used.
    const HyxProjection system = projectionToWkt(display);
    if (!system.text.isEmpty()) {
        setDisplayFormat(system.text);
        // Taking over a stored display system is not an edit. readDictionary settles the flag for
        // good at its end.
        modified_ = false;
    }
    const CosObj info = pdflkit::getInfoDict(host::CosDoc(), dictionary, false);
    const CosObj units = pdflkit::isCosDict(info) ? host::cosDictGet(info, "PDU") : CosObj();
    if (host::cosType(units) == CosType::Array)
        setDisplayUnit(unitOfCode(pdflkit::arrayItemToString(units, 0)));
}

void HyxMapframe::loadCtm(CosObj dictionary) {
    // Matrices map to world values in metres or degrees.
    double factor = 1.0;
    // Needs the system to be set already. Local systems, and projected ones without a usable unit,
    // keep the factor 1.
    if (coordSys().isGeographic())
        factor = registrationUnitFactor(coordSys());
    else if (coordSys().isProjected() && coordSys().def() && coordSys().def()->unit.factor() > 0)
        factor = coordSys().def()->unit.factor();
    std::vector<double> values;
    // Written as a negation so that a factor that is not a number fails too, as well as zero and
    // negative ones.
    if (!pdflkit::readNumberArray(values, host::cosDictGet(dictionary, "CTM")) || values.size() != 6 ||
        !(factor > 0)) {
        setErrorText(toolkit::translate("The application is unable to load CTM."));
        return;
    }
    yanal::Transform matrix;
    // All six values are divided, offsets included, because each adds to a world coordinate. With
    // a factor of 0.3048, a scale of 0.6096 becomes 2 units per page unit.
    matrix.a = values[0] / factor;
    matrix.b = values[1] / factor;
    matrix.c = values[2] / factor;
    matrix.d = values[3] / factor;
    matrix.e = values[4] / factor;
    matrix.f = values[5] / factor;
    if (setMatrix(matrix, matrixErrorText()))
        setModified();
}

} // namespace vantorel::acrokit
