#include "coordsel/PerspectiveSystem.h"

#include "geokit/CoordSysGdal.h"
#include "toolkit/NumberText.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <ogr_spatialref.h>

#include <cstring>
#include <sstream>

namespace vantorel::coordsel {

namespace {

// PROJ's name of the projection, which GDAL's PROJ string of it starts with.
constexpr const char* kProjPrefix = "+proj=nsper ";

// GDAL hands its texts out in a buffer of its own allocator.
std::string takeGdalText(char* text) {
    std::string out = text ? text : "";
    CPLFree(text);
    return out;
}

// The value of "+key=value" in a PROJ string, or `otherwise`.
double projValue(const std::string& projString, const std::string& key, double otherwise) {
    std::istringstream words(projString);
    const std::string prefix = "+" + key + "=";
    for (std::string word; words >> word;) {
        if (word.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const double value = toolkit::strtodSafe(word.c_str() + prefix.size(), end);
        return end && *end == '\0' ? value : otherwise;
    }
    return otherwise;
}

// GDAL's WKT 1 of a geographic system as a node tree without its axes
// (GDAL writes none inside a PROJCS); null when GDAL writes no GEOGCS.
OGR_SRSNode* geogcsNode(const OGRSpatialReference& geographic) {
    char* text = nullptr;
    const char* const wkt1[] = {"FORMAT=WKT1", nullptr};
    const OGRErr exported = geographic.exportToWkt(&text, wkt1);
    const std::string wkt = takeGdalText(text);
    if (exported != OGRERR_NONE || wkt.compare(0, 7, "GEOGCS[") != 0)
        return nullptr;
    auto* node = new OGR_SRSNode();
    const char* cursor = wkt.c_str();
    if (node->importFromWkt(&cursor) != OGRERR_NONE) {
        delete node;
        return nullptr;
    }
    for (int axis = node->FindChild("AXIS"); axis >= 0; axis = node->FindChild("AXIS"))
        node->DestroyChild(axis);
    return node;
}

// A number as GDAL writes WKT 1 numbers: 15 significant digits, '.' as
// the decimal point whatever the locale.
std::string numberText(double value) {
    char text[64];
    toolkit::sprintfC(text, "%.15g", value);
    return text;
}

OGR_SRSNode* namedNode(const char* keyword, const std::string& name, const std::string& value) {
    auto* node = new OGR_SRSNode(keyword);
    node->AddChild(new OGR_SRSNode(name.c_str()));
    node->AddChild(new OGR_SRSNode(value.c_str()));
    return node;
}

// The parameter a row's key stands for; null for an unknown key.
using Slot = double PerspectiveParameters::*;
Slot slotOf(const char* key) {
    const struct {
        const char* key;
        Slot slot;
    } kSlots[] = {
        {"latitude_of_center", &PerspectiveParameters::latitude},
        {"longitude_of_center", &PerspectiveParameters::longitude},
        {"Height", &PerspectiveParameters::height},
        {"false_easting", &PerspectiveParameters::falseEasting},
        {"false_northing", &PerspectiveParameters::falseNorthing},
    };
    for (const auto& slot : kSlots)
        if (key && EQUAL(key, slot.key))
            return slot.slot;
    return nullptr;
}

OGR_SRSNode* axisNode(const char* name, const char* direction) {
    auto* node = new OGR_SRSNode("AXIS");
    node->AddChild(new OGR_SRSNode(name));
    node->AddChild(new OGR_SRSNode(direction));
    return node;
}

} // namespace

PerspectiveSystem::PerspectiveSystem() : geographic_(std::make_unique<OGRSpatialReference>()) {
    geographic_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

PerspectiveSystem::~PerspectiveSystem() = default;

bool PerspectiveSystem::read(const OGRSpatialReference& srs) {
    const geokit::QuietGdal quiet;
    // A system GDAL holds as WKT 1 (with a PROJCS) is another projection:
    // most systems are known without asking PROJ.
    if (!srs.IsProjected() || srs.IsCompound() || srs.GetAttrNode("PROJCS"))
        return false;
    // PROJ's own definition is the one reading that every form of the
    // projection shares; its lengths are metres. The shift is the
    // geographic part's concern: no search of PROJ's database for one.
    const geokit::ThreadGdalOption noShiftSearch("OSR_ADD_TOWGS84_ON_EXPORT_TO_PROJ4", "NO");
    char* text = nullptr;
    const OGRErr exported = srs.exportToProj4(&text);
    const std::string proj = takeGdalText(text);
    if (exported != OGRERR_NONE || proj.compare(0, std::strlen(kProjPrefix), kProjPrefix) != 0)
        return false;
    const std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
    if (!geographic)
        return false;
    const std::unique_ptr<OGR_SRSNode> geogcs(geogcsNode(*geographic));
    if (!geogcs)
        return false;

    const char* unitName = nullptr;
    const double factor = srs.GetLinearUnits(&unitName);
    unitFactor_ = factor > 0 ? factor : 1;
    unitName_ = factor > 0 && unitName ? unitName : SRS_UL_METER;
    const char* name = srs.GetName();
    name_ = name ? name : "unnamed";
    *geographic_ = *geographic;
    geographic_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    parameters_.latitude = projValue(proj, "lat_0", 0);
    parameters_.longitude = projValue(proj, "lon_0", 0);
    parameters_.height = projValue(proj, "h", 0) / unitFactor_;
    parameters_.falseEasting = projValue(proj, "x_0", 0) / unitFactor_;
    parameters_.falseNorthing = projValue(proj, "y_0", 0) / unitFactor_;
    return true;
}

double PerspectiveSystem::parameter(const char* key) const {
    const Slot slot = slotOf(key);
    return slot ? parameters_.*slot : 0;
}

bool PerspectiveSystem::setParameter(const char* key, double value) {
    const Slot slot = slotOf(key);
    if (slot)
        parameters_.*slot = value;
    return slot != nullptr;
}

std::string PerspectiveSystem::wkt(bool pretty) const {
    const geokit::QuietGdal quiet;
    OGR_SRSNode* geogcs = geogcsNode(*geographic_);
    if (!geogcs)
        return std::string();
    OGR_SRSNode root("PROJCS");
    root.AddChild(new OGR_SRSNode(name_.c_str()));
    root.AddChild(geogcs);
    auto* projection = new OGR_SRSNode("PROJECTION");
    projection->AddChild(new OGR_SRSNode(kPerspectiveWktProjection));
    root.AddChild(projection);
    const struct {
        const char* key;
        double value;
    } parameters[] = {
        {"latitude_of_center", parameters_.latitude},   {"longitude_of_center", parameters_.longitude},
        {"Height", parameters_.height},                 {"false_easting", parameters_.falseEasting},
        {"false_northing", parameters_.falseNorthing},
    };
    for (const auto& parameter : parameters)
        root.AddChild(namedNode("PARAMETER", parameter.key, numberText(parameter.value)));
    root.AddChild(namedNode("UNIT", unitName_, numberText(unitFactor_)));
    root.AddChild(axisNode("Easting", "EAST"));
    root.AddChild(axisNode("Northing", "NORTH"));
    char* text = nullptr;
    if (pretty)
        root.exportToPrettyWkt(&text, 1);
    else
        root.exportToWkt(&text);
    return takeGdalText(text);
}

bool PerspectiveSystem::store(OGRSpatialReference& srs) const {
    const std::string text = wkt(false);
    const geokit::QuietGdal quiet;
    return !text.empty() && srs.importFromWkt(text.c_str()) == OGRERR_NONE;
}

bool changeGeographicPart(OGRSpatialReference& srs, const std::function<bool(OGRSpatialReference&)>& change) {
    PerspectiveSystem perspective;
    if (!perspective.read(srs))
        return change(srs);
    const bool changed = change(perspective.geographicPart());
    return perspective.store(srs) && changed;
}

const OGRSpatialReference& datumNodesOf(const OGRSpatialReference& srs, OGRSpatialReference& part) {
    PerspectiveSystem perspective;
    if (!perspective.read(srs))
        return srs;
    part = perspective.geographicPart();
    return part;
}

} // namespace vantorel::coordsel
