#include "pdfgeo/OwnGeoWriter.h"

#include "geokit/CoordSys.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel::acrokit {

// A namespace of their own: the sources compile in batches, beside other
// helpers of the same names.
namespace owngeo {

using host::CosDoc;
using host::CosObj;
using host::CosType;
using toolkit::String;

constexpr const char* kEncodingName = "3D GEO";

// Everything the entry holds, computed before anything is written so that
// a failure leaves the entry untouched.
struct OwnGeoEntry {
    String wkt;
    std::vector<double> ctm;                        // 12 numbers, in metres or degrees
    std::vector<std::vector<double>> registration;  // model x, y, z, world x, y, z
    String description;
    String display;
    String elevationUnits;                          // empty: key left out
    std::vector<double> extents;                    // empty: key left out
};

bool allFinite(const std::vector<double>& numbers) {
    for (double number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

// What the reader divides the twelve matrix numbers by: the size of a
// non-geographic system's linear unit in metres.
double ctmFactor(const geokit::CoordSys& system) {
    if (!system.isGeographic() && system.def() && system.def()->unit.factor() > 0)
        return system.def()->unit.factor();
    return 1.0;
}

std::vector<double> ctmNumbers(const geokit::Mapframe& mapframe) {
    const yanal::Transform& m = mapframe.pageToWorldTransform();
    std::vector<double> numbers = {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h, m.i, m.j, m.k, m.l};
    const double factor = ctmFactor(mapframe.coordSys());
    for (double& number : numbers)
        number *= factor;
    return numbers;
}

// One item per pair of registration points, world values in the units the
// reader divides by; a missing height is written as 0.
std::vector<std::vector<double>> registrationItems(const geokit::Mapframe& mapframe) {
    const double factor = registrationUnitFactor(mapframe.coordSys());
    const bool geographic = mapframe.coordSys().isGeographic();
    const auto height = [](double z) { return std::isfinite(z) ? z : 0.0; };
    const size_t count = std::min(mapframe.pagePoints().count(), mapframe.worldPoints().count());
    std::vector<std::vector<double>> items;
    for (size_t i = 0; i < count; ++i) {
        const yanal::Point& model = mapframe.pagePoints()[i];
        const yanal::Point& world = mapframe.worldPoints()[i];
        const double worldZ = height(world.z);
        items.push_back({model.x, model.y, height(model.z), world.x * factor, world.y * factor,
                         geographic ? worldZ : worldZ * factor});
    }
    return items;
}

// The unit code the reader maps back to the world unit; empty for a unit
// without one.
String unitCode(const toolkit::Unit& unit) {
    for (const char* code : {"M", "FT", "USSF", "MI", "NM", "KM"}) {
        if (unit.factor() != 0 && unit == unitOfCode(code))
            return code;
    }
    return String();
}

// The model extents when the map frame has usable ones.
std::vector<double> extentNumbers(const PdflGeoMapframe& mapframe) {
    const yanal::Point least = mapframe.topLeft();
    const yanal::Point greatest = mapframe.bottomRight();
    std::vector<double> numbers = {least.x, least.y, least.z, greatest.x, greatest.y, greatest.z};
    return allFinite(numbers) ? numbers : std::vector<double>();
}

String describeEntry(const PdflGeoMapframe& mapframe, OwnGeoEntry& entry) {
    if (!mapframe.isValid())
        return String("the map frame is not valid: ") + mapframe.errorText();
    entry.wkt = mapframe.coordSys().toWkt(false);
    if (entry.wkt.isEmpty())
        return "its system has no WKT";
    entry.ctm = ctmNumbers(mapframe);
    if (!allFinite(entry.ctm))
        return "its matrix is not finite in metres";
    entry.registration = registrationItems(mapframe);
    for (const std::vector<double>& item : entry.registration) {
        if (!allFinite(item))
            return "its registration points are not finite";
    }
    entry.description = mapframe.name();
    entry.display = mapframe.displayCoordSysText();
    if (mapframe.coordSys().isGeographic())
        entry.elevationUnits = unitCode(mapframe.worldUnit());
    entry.extents = extentNumbers(mapframe);
    return String();
}

CosObj textOrNull(CosDoc doc, const String& text) {
    return text.isEmpty() ? CosObj() : pdflkit::newCosString(text, doc);
}

CosObj registrationArray(CosDoc doc, const std::vector<std::vector<double>>& items) {
    if (items.empty())
        return CosObj();
    const CosObj array = host::cosNewArray(doc, false, items.size());
    for (const std::vector<double>& item : items)
        host::cosArrayAppend(array, pdflkit::newCosRealArray(doc, item));
    return array;
}

bool isThreeDAnnotation(CosObj annotation) {
    return pdflkit::cosValueToString(host::cosDictGet(annotation, "Subtype")).toUpper() == "3D";
}

} // namespace owngeo

String writeOwnGeoEntry(host::CosDoc doc, host::CosObj entry, const PdflGeoMapframe& mapframe,
                        host::CosObj annotation) {
    if (!pdflkit::isCosDict(annotation))
        return "it has no 3-D annotation";
    owngeo::OwnGeoEntry values;
    const String reason = owngeo::describeEntry(mapframe, values);
    if (!reason.isEmpty())
        return reason;
    host::cosDictPut(entry, "Version", host::cosNewInteger(doc, false, 1));
    host::cosDictPut(entry, "Type", pdflkit::newCosString(owngeo::kEncodingName, doc));
    host::cosDictPut(entry, "WKT", pdflkit::newCosString(values.wkt, doc));
    host::cosDictPut(entry, "CTM", pdflkit::newCosRealArray(doc, values.ctm));
    pdflkit::putOrRemoveCosValue(entry, "Registration", owngeo::registrationArray(doc, values.registration));
    pdflkit::putOrRemoveCosValue(entry, "Description", owngeo::textOrNull(doc, values.description));
    pdflkit::putOrRemoveCosValue(entry, "Display", owngeo::textOrNull(doc, values.display));
    pdflkit::putOrRemoveCosValue(entry, "Elevation Units", owngeo::textOrNull(doc, values.elevationUnits));
    const host::CosObj extents =
        values.extents.empty() ? host::CosObj() : pdflkit::newCosRealArray(doc, values.extents);
    pdflkit::putOrRemoveCosValue(entry, "Extents", extents);
    writeMapframeUuid(mapframe, doc, entry);
    host::cosDictPut(host::cosDictGet(entry, pdflkit::kInfoKey), "Annot", annotation);
    return String();
}

host::CosObj threeDAnnotationNaming(host::CosObj pageDict, const toolkit::Uuid& mapframeId) {
    const host::CosObj annotations = host::cosDictGet(pageDict, "Annots");
    // An "MF" that is no identifier reads as the null one, which names nothing.
    if (host::cosType(annotations) != host::CosType::Array || mapframeId == toolkit::Uuid::null())
        return host::CosObj();
    for (size_t n = 0, count = host::cosArrayLength(annotations); n < count; ++n) {
        const host::CosObj annotation = host::cosArrayGet(annotations, n);
        if (!pdflkit::isCosDict(annotation) || !owngeo::isThreeDAnnotation(annotation))
            continue;
        const host::CosObj info = pdflkit::getInfoDict(host::CosDoc(), annotation, false);
        const host::CosObj named = pdflkit::isCosDict(info) ? host::cosDictGet(info, "MF") : host::CosObj();
        if (host::cosType(named) == host::CosType::String &&
            toolkit::Uuid(pdflkit::cosValueToString(named), true) == mapframeId)
            return annotation;
    }
    return host::CosObj();
}

} // namespace vantorel::acrokit
