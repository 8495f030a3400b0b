// WKT output of coordinate systems: OGC WKT as GDAL writes it, and ESRI WKT
// as .prj files hold it, both with the system's WGS 84 shift.

#include "geokit/CoordSys.h"

#include "geokit/CoordSysGdal.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace vantorel::geokit {

namespace {
// A copy of the system for output: authalic projections show the ellipsoid
// as parsed.
std::unique_ptr<OGRSpatialReference> outputClone(const CoordSys::Cs& cs) {
    std::unique_ptr<OGRSpatialReference> clone(cs.srs()->Clone());
    clone->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const OGRSpatialReference* geogcs = cs.geographicSrs();
    if (clone->IsProjected() && geogcs && isAuthalicProjection(clone->GetAttrValue("PROJCS|PROJECTION"))) {
        // GDAL would put the geographic part in place of the whole system
        // while the system carries a shift: the sphere's shift goes first,
        // and the parsed geographic part brings its own.
        dropTowgs84(*clone);
        clone->CopyGeogCSFrom(geogcs);
    }
    return clone;
}

// The shift written with the system: its own, or zeros for WGS 84.
bool outputShift(const CoordSys::Cs& cs, const OGRSpatialReference& srs, double shift[7]) {
    if (srs.GetTOWGS84(shift, 7) == OGRERR_NONE)
        return true;
    if (upperAscii(cs.datumName.c_str()) != "WGS_1984")
        return false;
    std::fill(shift, shift + 7, 0.0);
    return true;
}

OGR_SRSNode* findChild(OGR_SRSNode* node, const char* name) {
    const int index = node ? node->FindChild(name) : -1;
    return index >= 0 ? node->GetChild(index) : nullptr;
}

// The index of the PARAMETER child of that name (any case), or -1.
int parameterIndex(const OGR_SRSNode* projcs, const char* name) {
    for (int i = 0; i < projcs->GetChildCount(); ++i) {
        const OGR_SRSNode* child = projcs->GetChild(i);
        if (EQUAL(child->GetValue(), "PARAMETER") && child->GetChildCount() > 0 &&
            EQUAL(child->GetChild(0)->GetValue(), name))
            return i;
    }
    return -1;
}

// Renames the PARAMETER of that name (any case); false when there is none.
bool renameParameter(OGR_SRSNode* projcs, const char* from, const char* to) {
    const int index = parameterIndex(projcs, from);
    if (index < 0)
        return false;
    projcs->GetChild(index)->GetChild(0)->SetValue(to);
    return true;
}

bool hasParameter(OGR_SRSNode* projcs, const char* name) { return parameterIndex(projcs, name) >= 0; }

void removeParameter(OGR_SRSNode* projcs, const char* name) {
    const int index = parameterIndex(projcs, name);
    if (index >= 0)
        projcs->DestroyChild(index);
}

// ESRI's own spellings of a few projections, parameters and feet.
void adjustEsriProjected(OGR_SRSNode* projcs) {
    OGR_SRSNode* projection = findChild(projcs, "PROJECTION");
    if (projection && projection->GetChildCount() > 0) {
        OGR_SRSNode* nameNode = projection->GetChild(0);
        const std::string name = upperAscii(nameNode->GetValue());
        if (name == "MERCATOR_2SP") {
            nameNode->SetValue("Mercator");
        } else if (name == "EQUIDISTANT_CYLINDRICAL") {
            if (!renameParameter(projcs, "latitude_of_origin", "standard_parallel_1"))
                nameNode->SetValue("Plate_Carree");
        } else if (name == "AZIMUTHAL_EQUIDISTANT") {
            renameParameter(projcs, "longitude_of_center", "Central_Meridian");
        } else if (name == "ORTHOGRAPHIC" || name == "GNOMONIC") {
            renameParameter(projcs, "central_meridian", "Longitude_of_Center");
            renameParameter(projcs, "latitude_of_origin", "Latitude_of_Center");
        } else if (name == "LAMBERT_CONFORMAL_CONIC" && hasParameter(projcs, "standard_parallel_1") &&
                   hasParameter(projcs, "standard_parallel_2")) {
            removeParameter(projcs, "scale_factor");
        }
    }
    OGR_SRSNode* unit = findChild(projcs, "UNIT");
    if (unit && unit->GetChildCount() > 1) {
        const double factor = CPLAtof(unit->GetChild(1)->GetValue());
        if (std::fabs(factor - 0.3048) < 1e-7) {
            unit->GetChild(0)->SetValue("Foot");
            unit->GetChild(1)->SetValue("0.3048");
        } else if (std::fabs(factor - 0.3048006096012192) < 1e-9) {
            unit->GetChild(0)->SetValue("Foot_US");
            unit->GetChild(1)->SetValue("0.3048006096012192");
        }
    }
}

// ESRI's form drops TOWGS84; it goes back into the DATUM, after SPHEROID.
void addShift(OGR_SRSNode* root, const double shift[7]) {
    OGR_SRSNode* datum = root->GetNode("DATUM");
    if (!datum)
        return;
    const int existing = datum->FindChild("TOWGS84");
    if (existing >= 0)
        datum->DestroyChild(existing);
    auto* node = new OGR_SRSNode("TOWGS84");
    for (int i = 0; i < 7; ++i)
        node->AddChild(new OGR_SRSNode(String::fromDouble(shift[i]).c_str()));
    const int spheroid = datum->FindChild("SPHEROID");
    datum->InsertChild(node, spheroid >= 0 ? spheroid + 1 : datum->GetChildCount());
}

String exportNode(const OGR_SRSNode& root, bool pretty) {
    char* wkt = nullptr;
    if (pretty)
        root.exportToPrettyWkt(&wkt, 1);
    else
        root.exportToWkt(&wkt);
    String out(wkt ? wkt : "");
    CPLFree(wkt);
    return out;
}

// The definition's spatial reference, copied for export, with the WGS 84
// shift the export should carry. No copy, and the text to return instead,
// for invalid, page and "PDF" definitions.
struct ExportCopy {
    std::unique_ptr<OGRSpatialReference> srs;
    String instead;
    double shift[7] = {};
    bool withShift = false;
};

ExportCopy exportCopy(const CoordSys::Cs* def) {
    ExportCopy copy;
    if (!def) {
        copy.instead = String(notValidText());
    } else if (!def->pageText.isEmpty()) {
        copy.instead = def->pageText;
    } else if (!def->hasSrs()) {
        copy.instead = String(kPdfText);
    } else {
        {
            std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
            copy.srs = outputClone(*def);
        }
        copy.withShift = outputShift(*def, *copy.srs, copy.shift);
    }
    return copy;
}

} // namespace

String CoordSys::toWkt(bool pretty) const {
    if (!def_ || !def_->pageText.isEmpty() || !def_->hasSrs())
        return exportCopy(def_).instead;
    const int form = pretty ? 1 : 0;
    std::call_once(def_->wktMade_[form], [&] {
        QuietGdal quiet;
        ExportCopy copy = exportCopy(def_);
        const double* shift = copy.shift;
        if (copy.withShift)
            copy.srs->SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
        def_->wkt_[form] = exportWkt(*copy.srs, pretty);
    });
    return def_->wkt_[form];
}

String CoordSys::toEsriWkt(bool pretty) const {
    QuietGdal quiet;
    ExportCopy copy = exportCopy(def_);
    if (!copy.srs)
        return copy.instead;
    OGRSpatialReference* clone = copy.srs.get();
    char* wkt = nullptr;
    const char* const esri[] = {"FORMAT=WKT1_ESRI", nullptr};
    if (clone->IsLocal())
        clone->exportToWkt(&wkt);
    else
        clone->exportToWkt(&wkt, esri);
    OGR_SRSNode root;
    const char* cursor = wkt ? wkt : "";
    const OGRErr read = root.importFromWkt(&cursor);
    CPLFree(wkt);
    if (read != OGRERR_NONE)
        return String(notValidText());
    if (EQUAL(root.GetValue(), "PROJCS"))
        adjustEsriProjected(&root);
    if (copy.withShift)
        addShift(&root, copy.shift);
    return exportNode(root, pretty);
}

} // namespace vantorel::geokit
