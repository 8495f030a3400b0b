#include "pdfgeo/HyxWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxProjectionWriter.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/PdflMapframe.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosDoc;
using host::CosObj;

// The numbers of the dictionary, gathered (and checked) before anything is
// written, so that a map frame that cannot be written leaves the dictionary
// as it was.
struct HyxNumbers {
    // Page x, y, world x, y in the dictionary's world values.
    std::vector<std::array<double, 4>> registration;
    std::vector<double> neatline;
    std::array<double, 6> ctm{};
};

// What the reader divides the matrix by: the world values it maps to are
// metres or degrees, the map frame's are in its system's unit.
double matrixUnitFactor(const geokit::CoordSys& system) {
    if (system.isGeographic())
        return registrationUnitFactor(system);
    if (system.isProjected() && system.def() && system.def()->unit.factor() > 0)
        return system.def()->unit.factor();
    return 1.0;
}

bool allFiniteValues(const double* values, size_t count) {
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

// The world registration points in the system's own unit: a projected
// system's points given as longitude and latitude are projected first.
bool worldPointsInSystem(const geokit::Mapframe& mapframe, std::vector<yanal::Point>& points) {
    points = mapframe.worldPoints().points();
    if (!mapframe.coordSys().isProjected() || !mapframe.worldIsGeographic())
        return true;
    return mapframe.geographicToWorldList(points);
}

String gatherNumbers(const geokit::Mapframe& mapframe, HyxNumbers& numbers) {
    std::vector<yanal::Point> world;
    if (!worldPointsInSystem(mapframe, world))
        return "The registration points of the map frame cannot be projected.";
    const double worldFactor = registrationUnitFactor(mapframe.coordSys());
    const yanal::Polygon& page = mapframe.pagePoints();
    for (size_t i = 0; i < world.size() && i < page.count(); ++i)
        numbers.registration.push_back({page[i].x, page[i].y, world[i].x * worldFactor, world[i].y * worldFactor});
    const yanal::Polygon& neatline = mapframe.neatline();
    for (size_t i = 0; i < neatline.count(); ++i) {
        numbers.neatline.push_back(neatline[i].x);
        numbers.neatline.push_back(neatline[i].y);
    }
    const yanal::Transform& matrix = mapframe.pageToWorldTransform();
    const double matrixFactor = matrixUnitFactor(mapframe.coordSys());
    numbers.ctm = {matrix.a * matrixFactor, matrix.b * matrixFactor, matrix.c * matrixFactor,
                   matrix.d * matrixFactor, matrix.e * matrixFactor, matrix.f * matrixFactor};
    bool allFinite = allFiniteValues(numbers.ctm.data(), numbers.ctm.size()) &&
                     allFiniteValues(numbers.neatline.data(), numbers.neatline.size());
    for (const auto& item : numbers.registration)
        allFinite = allFinite && allFiniteValues(item.data(), item.size());
    return allFinite ? String() : String("The registration of the map frame is not finite.");
}

CosObj registrationArray(CosDoc doc, const HyxNumbers& numbers) {
    const CosObj array = host::cosNewArray(doc, false, numbers.registration.size());
    for (const auto& item : numbers.registration)
        host::cosArrayAppend(array, pdflkit::newCosRealArray(doc, item.data(), item.size()));
    return array;
}

// The "Display" dictionary of the map frame's display system; null when it
// has none or none the encoding can hold (which is logged: the map frame
// is written without it).
CosObj displayDictionary(CosDoc doc, const geokit::Mapframe& mapframe) {
    const geokit::CoordSys* display = mapframe.displayCoordSys();
    if (!display)
        return CosObj();
    String reason;
    const CosObj dictionary = mapframe.gridName().isEmpty()
                                  ? describeHyxSystem(doc, *display, reason)
                                  : describeHyxGrid(doc, mapframe.gridName(), *display, reason);
    if (host::cosIsNull(dictionary))
        toolkit::Logger::root()->info("The display system is not written: " + reason, "writeHyxDictionary", __LINE__);
    return dictionary;
}

// The code the reader reads a distance unit from; empty for units it has no
// code for.
String distanceUnitCode(const toolkit::Unit& unit) {
    static const struct {
        const toolkit::Unit& unit;
        const char* code;
    } kCodes[] = {
        {toolkit::Unit::meter(), "M"}, {toolkit::Unit::foot(), "FT"},         {toolkit::Unit::usSurveyFoot(), "USSF"},
        {toolkit::Unit::mile(), "MI"}, {toolkit::Unit::nauticalMile(), "NM"}, {toolkit::Unit::kilometer(), "KM"},
    };
    for (const auto& entry : kCodes) {
        if (unit == entry.unit)
            return entry.code;
    }
    return String();
}

void writeDistanceUnit(CosDoc doc, CosObj dictionary, const geokit::Mapframe& mapframe) {
    const String code = distanceUnitCode(mapframe.displayUnit());
    const CosObj info = pdflkit::getInfoDict(doc, dictionary, false);
    if (!pdflkit::isCosDict(info))
        return;
    CosObj units;
    if (!code.isEmpty()) {
        units = host::cosNewArray(doc, false, 1);
        host::cosArrayAppend(units, pdflkit::newCosString(code, doc));
    }
    pdflkit::putOrRemoveCosValue(info, "PDU", units);
}

} // namespace

String writeHyxDictionary(CosDoc doc, CosObj dictionary, const geokit::Mapframe& mapframe) {
    if (!pdflkit::isCosDict(dictionary))
        return "The map frame's dictionary is not a dictionary.";
    if (!mapframe.isValid())
        return String("The map frame is not valid: ") + mapframe.errorText();
    if (mapframe.is3D())
        return "A 3-D map frame has no HYX description.";
    String reason;
    const CosObj projection = describeHyxSystem(doc, mapframe.coordSys(), reason);
    if (host::cosIsNull(projection))
        return reason;
    HyxNumbers numbers;
    reason = gatherNumbers(mapframe, numbers);
    if (!reason.isEmpty())
        return reason;
    const CosObj display = displayDictionary(doc, mapframe);

    host::cosDictPut(dictionary, "Projection", projection);
    host::cosDictPut(dictionary, "Registration", registrationArray(doc, numbers));
    // The reader takes a neatline of fewer than three points for none.
    pdflkit::putOrRemoveCosValue(dictionary, "Neatline",
                                 numbers.neatline.size() >= 6 ? pdflkit::newCosRealArray(doc, numbers.neatline)
                                                              : CosObj());
    host::cosDictPut(dictionary, "CTM", pdflkit::newCosRealArray(doc, numbers.ctm.data(), numbers.ctm.size()));
    host::cosDictPut(dictionary, "Description", pdflkit::newCosString(mapframe.name(), doc));
    pdflkit::putOrRemoveCosValue(dictionary, "Display", display);
    writeMapframeUuid(mapframe, doc, dictionary);
    writeDistanceUnit(doc, dictionary, mapframe);
    return String();
}

} // namespace vantorel::acrokit
