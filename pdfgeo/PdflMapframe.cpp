/*
 * Holds the steps the PDF encodings share when they turn a dictionary into a map frame: completing
 * its coordinate system, installing a page-to-world matrix, fitting such a matrix to point pairs,
 * finding unit factors and copying producer texts. Given and fitted matrices both pass through
 * setMatrix, so a matrix is stored only together with a finite inverse. A matrix that fails there,
 * or a fit that fails, ends as the map frame's error text. Completed coordinate systems are
 * remembered in one process-wide table.
 */
#include "pdfgeo/PdflMapframe.h"

#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RememberedResults.h"
#include "toolkit/Translate.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/yanal/Exn.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

namespace vantorel::acrokit {

namespace {

bool isFinite(const yanal::Transform& t) {
    for (double value : {t.a, t.b, t.c, t.d, t.e, t.f, t.g, t.h, t.i, t.j, t.k, t.l}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The inverse, when the matrix is finite and its inverse is too.
bool invertible(const yanal::Transform& matrix, yanal::Transform& inverse) {
    if (!isFinite(matrix))
        return false;
    // Finite coefficients can still multiply to an infinite determinant, and a tiny determinant
    // can push the inverse past the range of a double, so matrix, determinant and inverse are each
    // tested.
    const double determinant = matrix.determinant();
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    matrix.inverse(inverse);
    return isFinite(inverse);
}

void logDroppedMatrix(const geokit::Mapframe& mapframe, const char* reason) {
    toolkit::Logger::root()->error(String::format("Map frame %s dropped: %s", mapframe.uuid().text().c_str(), reason),
                                   "PdflMapframe::setMatrix", __LINE__);
}

// What resolveCoordSysText reads of the map frame's own system, given as its
// WKT: that text, the geographic-points flag and the world points, exactly.
std::string resolveKey(const geokit::Mapframe& mapframe, const String& ownWkt) {
    std::string key(ownWkt.c_str());
    key += mapframe.worldIsGeographic() ? "\n1" : "\n0";
    char number[64];
    for (const yanal::Point& point : mapframe.worldPoints().points()) {
        // The %a format prints a double exactly, in hexadecimal, so points that differ only in
        // their last bit get different keys. Two numbers take at most about 50 characters, which
        // fits the buffer.
        std::snprintf(number, sizeof number, " %a %a", point.x, point.y);
        key += number;
    }
    return key;
}

// The completions already computed, by key. A map made of many sheets in
// one system resolves its text once, and so does a document read again
// (every save reads it again). Completions depend only on the key and the
// read-only EPSG catalogue.
using Completions = RememberedResults<String>;

Completions& completions() {
    // Never destroyed: documents may be read while statics are destroyed.
    static Completions* table = new Completions(512);
    return *table;
}

} // namespace

// --- PdflMapframe -----------------------------------------------------------------

PdflMapframe::PdflMapframe(PdflGeoPage* page, host::CosObj dictionary)
    : Mapframe(page), dictionary_(dictionary), pdfPage_(page) {}

// Member-wise: the copy refers to the same dictionary and page as the original and takes over its
// georegistered flag.
PdflMapframe::PdflMapframe(const PdflMapframe& other) = default;

PdflMapframe::~PdflMapframe() = default;

void PdflMapframe::resolveOwnCoordSys() {
    const String wkt = coordSys().toWkt(false);
    const String resolved = completions().find(resolveKey(*this, wkt), [&] { return resolveCoordSysText(wkt); });
    if (!resolved.isEmpty() && resolved.toUpper() != wkt.toUpper())
        setCoordSys(resolved);
}

bool PdflMapframe::setMatrix(const yanal::Transform& pageToWorld, const char* errorText) {
    yanal::Transform inverse;
    // The inverse is worked out before anything is stored, so the map frame cannot end up with a
    // new matrix beside an old inverse.
    if (!invertible(pageToWorld, inverse)) {
        setErrorText(errorText);
        logDroppedMatrix(*this, errorText);
        return false;
    }
    setPageToWorld(pageToWorld);
    setWorldToPage(inverse);
    return true;
}

void PdflMapframe::matrixFromRegistration(const geokit::MapframeRegistration& data) {
    // The fit uses the world and page points this map frame already holds, so they have to be set
    // before this call when the registration brings no matrix.
    if (data.pageToWorld)
        setMatrix(*data.pageToWorld, toolkit::translate("There was a CTM error."));
    else
        fitPageToWorld(*this, worldPoints(), pagePoints());
}

// --- TwoDMapframe -----------------------------------------------------------------

TwoDMapframe::TwoDMapframe(PdflGeoPage* page, host::CosObj dictionary) : PdflMapframe(page, dictionary) {}

TwoDMapframe::TwoDMapframe(const TwoDMapframe& other) = default;

TwoDMapframe::~TwoDMapframe() = default;

const yanal::Polygon& TwoDMapframe::outline() const { return neatline(); }

// --- Shared steps -------------------------------------------------------------------

const toolkit::Unit& unitOfCode(const String& code) {
    // The whole text has to match once upper-cased: "ussf" is found, but "METER" or a code with a
    // blank around it gives Unit::none().
    const String upper = code.toUpper();
    if (upper == "M")
        return toolkit::Unit::meter();
    if (upper == "FT")
        return toolkit::Unit::foot();
    if (upper == "USSF")
        return toolkit::Unit::usSurveyFoot();
    if (upper == "MI")
        return toolkit::Unit::mile();
    if (upper == "NM")
        return toolkit::Unit::nauticalMile();
    if (upper == "KM")
        return toolkit::Unit::kilometer();
    return toolkit::Unit::none();
}

namespace {

constexpr double kUsSurveyFoot = 0.3048006096012192;
constexpr double kFoot = 0.3048;
constexpr double kDegreesPerGrad = 0.9;
// A full circle is 400 grads, 360 degrees or 2 pi radians, so one grad is 0.9 degrees or pi/200
// radians.
constexpr double kRadiansPerGrad = 3.14159265358979323846 / 200.0;
constexpr double kDegreesPerRadian = 57.295779513;

// The tolerance is relative. The two feet differ by about 2e-6 of their length, so 1e-9 absorbs
// rounding in a written factor and still tells them apart.
bool sameFactor(double factor, double expected) { return std::fabs(factor - expected) <= 1e-9 * expected; }

// The unit's factor is its size in radians: about 0.015708 means grads and gives 0.9, while 1
// means radians. Degrees, about 0.017453, match neither size, and their name matches none of the
// names below, so they end at 1.
double angularUnitFactor(const toolkit::Unit& unit) {
    if (sameFactor(unit.factor(), kRadiansPerGrad))
        return kDegreesPerGrad;
    if (sameFactor(unit.factor(), 1.0))
        return kDegreesPerRadian;
    const String upper = unit.name().toUpper();
    if (upper == "GRADS" || upper == "GRAD")
        return kDegreesPerGrad;
    if (upper == "RADIANS" || upper == "RADIAN")
        return kDegreesPerRadian;
    return 1.0;
}

double linearUnitFactor(const toolkit::Unit& unit) {
    if (sameFactor(unit.factor(), kUsSurveyFoot))
        return kUsSurveyFoot;
    if (sameFactor(unit.factor(), kFoot))
        return kFoot;
    const String upper = unit.name().toUpper();
    if (upper == "FOOT_US" || upper == "US SURVEY FOOT" || upper == "USSF")
        return kUsSurveyFoot;
    if (upper == "FOOT (INTERNATIONAL)" || upper == "FOOT" || upper == "FT")
        return kFoot;
    return 1.0;
}

} // namespace

// A system without a definition, or one that is neither geographic nor projected, gives 1, so its
// values stay as they are.
double registrationUnitFactor(const geokit::CoordSys& system) {
    const geokit::CoordSys::Cs* def = system.def();
    if (!def)
        return 1.0;
    if (system.isGeographic())
        return angularUnitFactor(def->unit);
    if (system.isProjected())
        return linearUnitFactor(def->unit);
    return 1.0;
}

const char* matrixErrorText() {
    return toolkit::translate("The page matrix of the map frame is singular or not finite.");
}

void fitPageToWorld(PdflMapframe& mapframe, const yanal::Polygon& worldPoints, const yanal::Polygon& pagePoints) {
    yanal::Polygon world = worldPoints;
    // The matrix has to lead into the units of the projected system; fitting the page to degrees
    // would give world coordinates that the map frame's own system cannot interpret.
    if (mapframe.coordSys().isProjected() && mapframe.worldIsGeographic()) {
        std::vector<yanal::Point> points(worldPoints.points());
        mapframe.geographicToWorldList(points);
        world = yanal::Polygon();
        for (const yanal::Point& point : points)
            world.add(point);
    }
    try {
        yanal::Transform fitted;
        yanal::fitTransform(pagePoints, world, fitted);
        mapframe.setMatrix(fitted, matrixErrorText());
    } catch (const yanal::Exn& error) {
        // Only yanal::Exn becomes the error text here; other exceptions pass through. The map
        // frame is marked modified below whether the fit succeeded or not.
        mapframe.setErrorText(error.what());
    }
    mapframe.setModified();
}

void readTypeData(host::CosObj dictionary, geokit::Mapframe& mapframe) {
    const host::CosObj info = pdflkit::getInfoDict(host::CosDoc(), dictionary, false);
    if (host::cosType(info) != host::CosType::Dict)
        return;
    const host::CosObj typeData = host::cosDictGet(info, "TypeData");
    if (host::cosType(typeData) != host::CosType::Dict)
        return;
    // Works on a copy of the type record and writes the copy back, so fields for which the PDF has
    // no string keep the map frame's former values.
    geokit::MapframeType type = mapframe.type();
    readProducerTexts(typeData, type.vendorName, type.creatorName, type.producerName);
    mapframe.setType(type);
}

void readProducerTexts(host::CosObj typeData, String& vendor, String& creator, String& producer) {
    auto copyText = [&](const char* key, String& field) {
        const host::CosObj value = host::cosDictGet(typeData, key);
        if (host::cosType(value) == host::CosType::String)
            field = pdflkit::cosValueToString(value);
    };
    copyText("Vendor", vendor);
    copyText("Creator", creator);
    copyText("Producer", producer);
}

// Adds four corners and does not repeat the first. For an upright box they run clockwise from the
// lower left, with page y growing upwards.
yanal::Polygon cropBoxRing(const PdflGeoPage& page) {
    const pdflkit::DoubleRect box = page.cropBox();
    yanal::Polygon ring;
    ring.add(box.left, box.bottom);
    ring.add(box.left, box.top);
    ring.add(box.right, box.top);
    ring.add(box.right, box.bottom);
    return ring;
}

} // namespace vantorel::acrokit
