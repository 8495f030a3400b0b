#include "geokit/CoordSys.h"

#include "geokit/CoordSysSupport.h"
#include "geokit/ProjContext.h"
#include "toolkit/Semaphore.h"
#include "toolkit/Tree.h"
#include "toolkit/wkt/WktCoordSys.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vantorel::geokit {

namespace {

const char* tr(const char* text) { return dgettext("vantorelSDK", text); }

const char* const kPdfText = "PDF";
const char* const kWebMercatorWkt =
    "PROJCS[\"Web_Mercator_WGS_1984\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984 based datum\","
    "SPHEROID[\"Sphere\",6378137,0],TOWGS84[0,0,0,0,0,0,0]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_2SP\"],"
    "PARAMETER[\"standard_parallel_1\",0],PARAMETER[\"central_meridian\",0],"
    "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]";
const char* const kSwissLv95Proj4 =
    "+proj=somerc +lat_0=46d57'8.660\"N +lon_0=7d26'22.500\"E +ellps=bessel +x_0=2600000 "
    "+y_0=1200000 +k_0=1. +no_defs";

const String& model3dText() {
    static const String text(tr("3D Model"));
    return text;
}
const char* unknownProjErrorText() {
    static const char* const text = tr("There was an unknown proj.4 error.");
    return text;
}
const char* notValidText() {
    static const char* const text = tr("The coordinate system is not valid.");
    return text;
}

// Projections whose ellipsoid is replaced by its authalic sphere, sorted
// byte-wise for the binary search.
const char* const kAuthalicProjections[] = {
    "Azimuthal_Equidistant", "Eckert_IV",    "Eckert_VI",   "Equirectangular", "Gnomonic",
    "Miller_Cylindrical",    "Mollweide",    "Orthographic", "Stereographic",  "VanDerGrinten",
};

bool isAuthalicProjection(const char* name) {
    if (!name)
        return false;
    return std::binary_search(std::begin(kAuthalicProjections), std::end(kAuthalicProjections), name,
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

std::string upperAscii(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool equalsNoCase(const String& a, const String& b) { return upperAscii(a.c_str()) == upperAscii(b.c_str()); }

String attr(const OGRSpatialReference& srs, const char* path) {
    const char* value = srs.GetAttrValue(path);
    return value ? String(value) : String();
}

bool hasTowgs84(const OGRSpatialReference& srs) {
    double shift[7];
    return srs.GetTOWGS84(shift, 7) == OGRERR_NONE;
}

// Takes the TOWGS84 clause off. GDAL leaves a system with a shift unchanged
// when its geographic part is set, and reports success all the same.
void dropTowgs84(OGRSpatialReference& srs) {
    OGR_SRSNode* datum = srs.GetAttrNode("DATUM");
    const int shift = datum ? datum->FindChild("TOWGS84") : -1;
    if (shift >= 0)
        datum->DestroyChild(shift);
}

// a (1 - e2/6 - 17 e2^2/360 - 67 e2^3/3024): the radius of the sphere with
// the ellipsoid's surface area.
double authalicRadius(double semiMajor, double flattening) {
    const double e2 = 2 * flattening - flattening * flattening;
    return semiMajor * (1 - e2 / 6 - 17 * e2 * e2 / 360 - 67 * e2 * e2 * e2 / 3024);
}

std::unique_ptr<OGRSpatialReference> newSrs() {
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// Silences GDAL's error output while a text is parsed; the last message stays
// readable through CPLGetLastErrorMsg.
class QuietGdal {
public:
    QuietGdal() {
        CPLErrorReset();
        CPLPushErrorHandler(CPLQuietErrorHandler);
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
};

// PROJ reads the files a definition names, wherever they are: init files,
// grids, deformation models and the parameter files of WKT2 and PROJJSON
// grid transformations (bare names also from the working folder). GDAL's
// limits on user input do not cover these, so a text naming one is refused
// before GDAL sees it. Only PROJ's built-in null grid ("@null") passes, as
// old Web Mercator definitions carry it; this system shifts datums without
// grids anyway.
bool namesFile(const std::string& text) {
    const std::string lower = [&text] {
        std::string out = text;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }();
    auto isWordChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    static const char* const fileKeys[] = {"init", "nadgrids", "geoidgrids", "grids", "xy_grids",
                                           "z_grids", "file", "model"};
    for (const char* key : fileKeys) {
        const std::string pattern = std::string(key) + "=";
        for (size_t at = lower.find(pattern); at != std::string::npos; at = lower.find(pattern, at + 1)) {
            if (at > 0 && isWordChar(lower[at - 1]))
                continue;
            // The value runs to the next space or quotation mark; a grid list
            // of null grids names no file.
            const size_t start = at + pattern.size();
            const size_t end = std::min(lower.find_first_of(" \t\r\n\"'", start), lower.size());
            std::string value = lower.substr(start, end - start);
            bool onlyNull = std::strcmp(key, "init") != 0 && std::strcmp(key, "file") != 0 &&
                            std::strcmp(key, "model") != 0;
            for (size_t item = 0; onlyNull && item <= value.size();) {
                size_t comma = value.find(',', item);
                if (comma == std::string::npos)
                    comma = value.size();
                std::string name = value.substr(item, comma - item);
                if (!name.empty() && name[0] == '@')
                    name.erase(0, 1);
                onlyNull = name == "null";
                item = comma + 1;
            }
            if (!onlyNull)
                return true;
        }
    }
    if (lower.find("parameterfile") != std::string::npos)
        return true;
    // PROJJSON gives a parameter file as a string value.
    for (size_t at = lower.find("\"value\""); at != std::string::npos; at = lower.find("\"value\"", at + 1)) {
        const size_t next = lower.find_first_not_of(" \t\r\n:", at + 7);
        if (next != std::string::npos && lower[next] == '"')
            return true;
    }
    return false;
}

// Sets srs from a coordinate-system text without reading files or URLs.
// Deprecated EPSG codes keep their own definitions (EPSG:3785 stays the
// Popular Visualisation system), as codes did before GDAL replaced them.
OGRErr setFromText(OGRSpatialReference& srs, const char* text) {
    // WKT read from files often starts or ends with a line break, which GDAL
    // would take for part of the text.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    std::string trimmed(text);
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    text = trimmed.c_str();
    if (namesFile(trimmed)) {
        CPLError(CE_Failure, CPLE_NotSupported, "%s", tr("A coordinate system text may not name a file."));
        return OGRERR_UNSUPPORTED_SRS;
    }
    const char* previous = CPLGetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", nullptr);
    const std::string saved = previous ? previous : "";
    CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", "NO");
    const OGRErr result = srs.SetFromUserInput(text, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
    CPLSetThreadLocalConfigOption("OSR_USE_NON_DEPRECATED", previous ? saved.c_str() : nullptr);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return result;
}

String exportWkt(const OGRSpatialReference& srs, bool pretty) {
    char* wkt = nullptr;
    if (pretty)
        srs.exportToPrettyWkt(&wkt);
    else
        srs.exportToWkt(&wkt);
    String out(wkt ? wkt : "");
    CPLFree(wkt);
    return out;
}

// The name of the PROJCS, GEOGCS or LOCAL_CS, chosen by the system's kind.
String systemName(const OGRSpatialReference& srs) {
    if (srs.IsProjected())
        return attr(srs, "PROJCS");
    if (srs.IsGeographic())
        return attr(srs, "GEOGCS");
    return attr(srs, "LOCAL_CS");
}

// ---------------------------------------------------------------------------
// Parsing a text into a definition.

class Parser {
public:
    Parser(const String& text, bool retry) : text_(text), retry_(retry) {}

    // A definition that is not cached yet (its projection not made), or null
    // with error set.
    CoordSys::Cs* parse(String& error);

private:
    CoordSys::Cs* fail(const char* message, String& error) {
        error = message;
        return nullptr;
    }
    OGRErr readText(String& error);
    void detectWebMercator();
    void applyPreferredShift();
    void fixParameters();
    void fixWebMercatorAuxiliarySphere(int sphereType);
    void fixRectifiedSkew();
    void fixAuthalic();
    void readUnit();
    void readEllipsoid();
    void makeProj4();
    void readZoneKind();

    const String& text_;
    const bool retry_;
    std::string upperText_;
    std::unique_ptr<OGRSpatialReference> srs_;
    std::unique_ptr<OGRSpatialReference> geogcs_;
    std::unique_ptr<CoordSys::Cs> cs_;
};

CoordSys::Cs* Parser::parse(String& error) {
    if (!CoordSys::supportFilesPresent())
        return fail(tr("One or more files necessary for the application are missing."), error);
    if (text_.isEmpty())
        return fail(tr("There was an invalid coordinate system description."), error);
    cs_ = std::make_unique<CoordSys::Cs>();
    if (equalsNoCase(text_, kPdfText) || equalsNoCase(text_, model3dText())) {
        cs_->pageText = text_.toUpper();
        cs_->isLocal = true;
        return cs_.release();
    }

    QuietGdal quiet;
    srs_ = newSrs();
    geogcs_ = newSrs();
    upperText_ = upperAscii(text_.c_str());
    OGRErr result = readText(error);

    if (result == OGRERR_NONE) {
        geogcs_->CopyGeogCSFrom(srs_.get());
        OGRErr valid = srs_->Validate();
        if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
            srs_->morphFromESRI();
            valid = srs_->Validate();
        }
        geogcs_->CopyGeogCSFrom(srs_.get());
        if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
            fixParameters();
            if (srs_->Validate() == OGRERR_UNSUPPORTED_SRS)
                result = OGRERR_UNSUPPORTED_SRS;
        }
    }
    const bool esriForm = upperText_.find("\"MERCATOR_1SP\"") != std::string::npos ||
                          upperText_.find("\"LAMBERT_CONFORMAL_CONIC\"") != std::string::npos;
    if (result == OGRERR_NONE && (retry_ || esriForm))
        result = srs_->morphFromESRI();
    if (result != OGRERR_NONE) {
        // GDAL leaves no message for some refusals: keep the more specific
        // text then, so that a failure never reads as an empty error.
        const char* message = CPLGetLastErrorMsg();
        if (message && *message)
            error = message;
        else if (error.isEmpty())
            error = notValidText();
        return nullptr;
    }

    readUnit();
    if (!srs_->IsLocal()) {
        readEllipsoid();
        fixParameters();
        makeProj4();
    }
    if (srs_->IsProjected()) {
        cs_->projectionName = attr(*srs_, "PROJCS|PROJECTION");
        if (cs_->projectionName.isEmpty())
            return fail(tr("There is an invalid Projection Name."), error);
        readZoneKind();
    }
    cs_->isGeographic = srs_->IsGeographic();
    cs_->isLocal = srs_->IsLocal();
    cs_->isProjected = srs_->IsProjected();
    cs_->srs = srs_.release();
    cs_->geogcs = geogcs_.release();
    return cs_.release();
}

OGRErr Parser::readText(String& error) {
    // A WKT naming plain "MERCATOR" means the two-standard-parallel form.
    std::string text = text_.toStdString();
    const size_t mercator = upperText_.find("\"MERCATOR\"");
    if (mercator != std::string::npos && upperText_.find("\"MERCATOR_1SP\"") == std::string::npos) {
        text.replace(mercator, 10, "\"Mercator_2SP\"");
        upperText_ = upperAscii(text.c_str());
    }
    OGRErr result = setFromText(*srs_, text.c_str());
    if (result == OGRERR_CORRUPT_DATA)
        error = tr("OGR Error Corrupt Data");
    if (result == OGRERR_NONE && srs_->IsProjected()) {
        detectWebMercator();
        const char* code = srs_->GetAuthorityCode("PROJCS");
        if (code && std::strcmp(code, "3857") == 0) {
            result = setFromText(*srs_, kWebMercatorWkt);
            cs_->pivotViaWgs84 = true;
        }
    }
    if (result == OGRERR_NONE)
        applyPreferredShift();
    return result;
}

void Parser::detectWebMercator() {
    auto own = toolkit::WktCoordSys::fromWkt(exportWkt(*srs_, false));
    auto web = toolkit::WktCoordSys::fromWkt(kWebMercatorWkt);
    if (own && web && own->equals(*web))
        cs_->pivotViaWgs84 = true;
}

// GDAL no longer attaches a WGS 84 shift to many EPSG systems. A system
// given by its EPSG code gets the preferred shift of its geographic system,
// so that it keeps its WGS 84 readout.
void Parser::applyPreferredShift() {
    if (upperText_.find('[') != std::string::npos || upperText_.find('{') != std::string::npos)
        return;
    if (srs_->IsLocal() || hasTowgs84(*srs_))
        return;
    const char* authority = srs_->GetAuthorityName(nullptr);
    const char* geogAuthority = srs_->GetAuthorityName("GEOGCS");
    const char* geogCode = srs_->GetAuthorityCode("GEOGCS");
    if (!authority || !EQUAL(authority, "EPSG") || !geogAuthority || !EQUAL(geogAuthority, "EPSG") || !geogCode)
        return;
    double shift[7];
    if (preferredTowgs84(std::atoi(geogCode), shift))
        srs_->SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
}

void Parser::fixParameters() {
    const String datum = attr(*srs_, "DATUM");
    if (datum == "Kertau_RSO" && !hasTowgs84(*srs_))
        srs_->SetTOWGS84(-11, 851, 5, 0, 0, 0, 0);
    if ((datum == "Geodetic_Datum_of_Malaysia_2000" || datum == "Geodetic Datum of Malaysia 2000") &&
        !hasTowgs84(*srs_))
        srs_->SetTOWGS84(0, 0, 0, 0, 0, 0, 0);
    if (!srs_->IsProjected())
        return;

    const String projection = attr(*srs_, "PROJCS|PROJECTION");
    auto parm = [this](const char* name) { return srs_->GetNormProjParm(name, 0.0); };
    auto hasParm = [this](const char* name) { return srs_->FindProjParm(name) >= 0; };
    const char* code = srs_->GetAuthorityCode("PROJCS");
    const String pcsCode(code ? code : "");
    const char* extension = srs_->GetExtension("PROJCS", "PROJ4", "");
    const bool nullGrid = extension && std::strstr(extension, "+nadgrids=@null");

    if (projection == "Sinusoidal") {
        srs_->SetSinusoidal(parm("central_meridian"), parm("false_easting"), parm("false_northing"));
    } else if (projection == "Plate_Carree") {
        srs_->SetEquirectangular(0, parm("central_meridian"), parm("false_easting"), parm("false_northing"));
    } else if (projection == "Hotine_Oblique_Mercator_Two_Point_Natural_Origin") {
        auto either = [&](const char* esri, const char* ogc) { return hasParm(esri) ? parm(esri) : parm(ogc); };
        srs_->SetHOM2PNO(parm("latitude_of_center"), either("Latitude_Of_1st_Point", "latitude_of_point_1"),
                         either("Longitude_Of_1st_Point", "longitude_of_point_1"),
                         either("Latitude_Of_2nd_Point", "latitude_of_point_2"),
                         either("Longitude_Of_2nd_Point", "longitude_of_point_2"), parm("scale_factor"),
                         parm("false_easting"), parm("false_northing"));
    } else if (projection == "Hotine_Oblique_Mercator") {
        if (hasParm("azimuth") && hasParm("rectified_grid_angle"))
            cs_->noUoff = true;
    } else if (projection == "Rectified_Skew_Orthomorphic_Natural_Origin") {
        fixRectifiedSkew();
    } else if (projection == "Mercator_Auxiliary_Sphere") {
        fixWebMercatorAuxiliarySphere(int(parm("Auxiliary_Sphere_Type")));
    } else if (datum == "Popular_Visualisation_Datum") {
        cs_->pivotViaWgs84 = pcsCode != "3785";
    } else if (nullGrid && pcsCode != "3785" && projection.startsWith("Mercator")) {
        // GDAL reads ESRI's auxiliary-sphere Mercator (sphere type 0) as a
        // Mercator on the WGS 84 ellipsoid with a null grid.
        fixWebMercatorAuxiliarySphere(0);
    } else if (isAuthalicProjection(projection.c_str())) {
        fixAuthalic();
    }
}

void Parser::fixWebMercatorAuxiliarySphere(int sphereType) {
    cs_->pivotViaWgs84 = true;
    const double semiMajor = srs_->GetSemiMajor();
    const double inverseFlattening = srs_->GetInvFlattening();
    double radius = 0;
    if (sphereType == 0)
        radius = semiMajor;
    else if (sphereType == 1)
        radius = srs_->GetSemiMinor();
    else if (sphereType == 2 && std::fabs(inverseFlattening) > 1e-9)
        radius = authalicRadius(semiMajor, 1 / inverseFlattening);
    const double standardParallel = srs_->GetNormProjParm("standard_parallel_1", 0.0);
    const double centralMeridian = srs_->GetNormProjParm("central_meridian", 0.0);
    const double falseEasting = srs_->GetNormProjParm("false_easting", 0.0);
    const double falseNorthing = srs_->GetNormProjParm("false_northing", 0.0);
    const char* unitName = nullptr;
    const double unitFactor = srs_->GetLinearUnits(&unitName);
    const std::string linearUnit = unitName ? unitName : "Meter";
    const String geogName = attr(*srs_, "GEOGCS");
    const String datum = attr(*srs_, "DATUM");
    const bool hadShift = hasTowgs84(*srs_);

    srs_->Clear();
    srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    srs_->SetGeogCS(geogName.c_str(), (datum + " based datum").c_str(), "Sphere", radius, 0.0);
    srs_->SetMercator2SP(standardParallel, 0, centralMeridian, falseEasting, falseNorthing);
    srs_->SetProjCS(("Web_Mercator_" + datum).c_str());
    srs_->SetLinearUnits(linearUnit.c_str(), unitFactor);
    if (!hadShift && upperAscii(datum.c_str()) == "WGS_1984")
        srs_->SetTOWGS84(0, 0, 0, 0, 0, 0, 0);
    // The system's own latitude and longitude are those of the sphere: a
    // conversion through WGS 84 goes to them, not to the ellipsoid's, which
    // would move latitudes by up to 20 km.
    geogcs_->CopyGeogCSFrom(srs_.get());
}

void Parser::fixRectifiedSkew() {
    cs_->noUoff = true;
    const String datum = attr(*srs_, "DATUM");
    if (datum == "Kertau_RSO") {
        srs_->importFromEPSG(3168);
        srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        srs_->SetTOWGS84(-11, 851, 5, 0, 0, 0, 0);
        return;
    }
    auto parm = [this](const char* name) { return srs_->GetNormProjParm(name, 0.0); };
    const double longitude = parm("longitude_of_center");
    const double latitude = parm("latitude_of_center");
    const double scale = parm("scale_factor");
    const double azimuth = parm("azimuth");
    const double rotation = parm("XY_Plane_Rotation");
    const double falseEasting = parm("false_easting");
    const double falseNorthing = parm("false_northing");
    auto geographicPart = newSrs();
    geographicPart->CopyGeogCSFrom(srs_.get());
    srs_->importFromEPSG(3168);
    srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    srs_->CopyGeogCSFrom(geographicPart.get());
    srs_->SetHOM(latitude, longitude, azimuth, rotation, scale, falseEasting, falseNorthing);
    if (datum == "Kertau_1968")
        srs_->SetTOWGS84(-11, 851, 5, 0, 0, 0, 0);
}

void Parser::fixAuthalic() {
    const OGR_SRSNode* spheroid = srs_->GetAttrNode("SPHEROID");
    const double inverseFlattening = srs_->GetInvFlattening();
    if (!spheroid || spheroid->GetChildCount() < 3 || inverseFlattening == 0)
        return;
    double shift[7];
    const bool hadShift = srs_->GetTOWGS84(shift, 7) == OGRERR_NONE;
    const String datum = attr(*srs_, "DATUM");
    const double radius = authalicRadius(srs_->GetSemiMajor(), 1 / inverseFlattening);
    dropTowgs84(*srs_);
    srs_->SetGeogCS(attr(*srs_, "GEOGCS").c_str(), (datum + " based datum").c_str(), "Authalic Sphere", radius, 0.0);
    if (hadShift)
        srs_->SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
    else if (upperAscii(datum.c_str()) == "WGS_1984")
        srs_->SetTOWGS84(0, 0, 0, 0, 0, 0, 0);
}

void Parser::readUnit() {
    const char* name = nullptr;
    int32_t kind = toolkit::Unit::Linear;
    double factor;
    if (srs_->IsLocal() || srs_->IsProjected()) {
        factor = srs_->GetLinearUnits(&name);
    } else {
        kind = toolkit::Unit::Angular;
        factor = srs_->GetAngularUnits(&name);
    }
    const toolkit::Unit& known = toolkit::Unit::fromFactor(kind, factor);
    // A unit without a predefined match keeps the system's kind, so that
    // angles in grads stay angles.
    cs_->unit = known != toolkit::Unit::none() ? known : toolkit::Unit(kind, factor, name ? name : "", "");
}

void Parser::readEllipsoid() {
    cs_->datumName = attr(*srs_, "DATUM");
    cs_->spheroidName = attr(*srs_, "SPHEROID");
    cs_->semiMajor = srs_->GetSemiMajor();
    const double inverseFlattening = srs_->GetInvFlattening();
    const double semiMinor = srs_->GetSemiMinor();
    if (inverseFlattening != 0)
        cs_->flattening = 1 / inverseFlattening;
    else if (cs_->semiMajor != 0 && semiMinor != 0)
        cs_->flattening = (cs_->semiMajor - semiMinor) / cs_->semiMajor;
}

void Parser::makeProj4() {
    char* proj4 = nullptr;
    srs_->exportToProj4(&proj4);
    cs_->proj4 = proj4 ? proj4 : "";
    CPLFree(proj4);
    if (srs_->IsProjected()) {
        const char* code = srs_->GetAuthorityCode("PROJCS");
        const bool lv03 = code && std::strcmp(code, "21781") == 0;
        const bool lv95 = code && std::strcmp(code, "2056") == 0;
        if (lv03 || lv95) {
            cs_->proj4 = lv03 ? "+init=world:CH1903" : kSwissLv95Proj4;
            // The fixed Swiss texts carry no datum shift: without the
            // system's own they would land some 100 m off in WGS 84.
            double shift[7];
            if (srs_->GetTOWGS84(shift, 7) == OGRERR_NONE) {
                cs_->proj4 += " +towgs84=";
                for (int i = 0; i < 7; ++i)
                    cs_->proj4 += (i ? "," : "") + String::fromDouble(shift[i]);
            }
        }
    }
    if (cs_->noUoff && cs_->proj4.find("+no_uoff") < 0) {
        const int at = cs_->proj4.find(" +no_defs");
        if (at >= 0)
            cs_->proj4 = cs_->proj4.substring(0, unsigned(at)) + " +no_uoff" + cs_->proj4.substring(unsigned(at));
    }
}

void Parser::readZoneKind() {
    const char* code = srs_->GetAuthorityCode("PROJCS");
    if (!code) {
        cs_->isUtm = srs_->GetUTMZone() != 0;
        return;
    }
    const long number = std::strtol(code, nullptr, 0);
    cs_->isUtm = isUtmCode(number);
    if (!cs_->isUtm)
        cs_->isStatePlane = isStatePlaneCode(number);
}

} // namespace

// ---------------------------------------------------------------------------
// The definition cache.

class CoordSysCache {
public:
    static CoordSysCache& instance() {
        // Lives until the process ends: definitions held by other static
        // objects are released after static destruction began.
        static CoordSysCache* const cache = new CoordSysCache;
        return *cache;
    }

    // The cached definition equal to the scratch one, with one more
    // reference, or the scratch one made ready and cached. error receives
    // PROJ's refusal of the definition.
    CoordSys::Cs* intern(CoordSys::Cs* scratch, String& error);
    void remove(CoordSys::Cs* cs);

private:
    CoordSysCache() : tree_(&compare) {}
    static int compare(const void* probe, const void* item);
    static void makeProjection(CoordSys::Cs* cs);

    toolkit::CriticalSection lock_;
    toolkit::Tree tree_;
};

namespace {

int compareLocal(const CoordSys::Cs& a, const CoordSys::Cs& b) {
    const int byPage = std::strcmp(upperAscii(a.pageText.c_str()).c_str(), upperAscii(b.pageText.c_str()).c_str());
    if (byPage != 0 || !a.pageText.isEmpty())
        return byPage;
    // Two real local systems: the same key only for the same definition.
    if (a.unit.factor() != b.unit.factor())
        return a.unit.factor() < b.unit.factor() ? -1 : 1;
    if (!a.srs || !b.srs)
        return (a.srs != nullptr) - (b.srs != nullptr);
    return exportWkt(*a.srs, false).compare(exportWkt(*b.srs, false));
}

int compareShifts(const CoordSys::Cs& a, const CoordSys::Cs& b) {
    if (!a.srs || !b.srs)
        return 0;
    double shiftA[7] = {}, shiftB[7] = {};
    const int resultA = a.srs->GetTOWGS84(shiftA, 7);
    const int resultB = b.srs->GetTOWGS84(shiftB, 7);
    if (resultA != resultB)
        return resultA < resultB ? -1 : 1;
    for (int i = 0; i < 7; ++i)
        if (shiftA[i] != shiftB[i])
            return shiftA[i] < shiftB[i] ? -1 : 1;
    return 0;
}

} // namespace

int CoordSysCache::compare(const void* probe, const void* item) {
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    const auto& a = *static_cast<const CoordSys::Cs*>(probe);
    const auto& b = *static_cast<const CoordSys::Cs*>(item);
    if (a.isLocal && b.isLocal)
        return compareLocal(a, b);
    if (a.isLocal != b.isLocal)
        return a.isLocal ? -1 : 1;
    const int byProj4 = std::strcmp(a.proj4.c_str(), b.proj4.c_str());
    if (byProj4 != 0)
        return byProj4 < 0 ? -1 : 1;
    // proj.4 texts carry no angular unit: a system in grads must not share
    // the definition of one in degrees.
    if (a.unit.factor() != b.unit.factor())
        return a.unit.factor() < b.unit.factor() ? -1 : 1;
    if (a.proj4.isEmpty())
        return 0;
    if (a.datumName == b.datumName && !a.datumName.isEmpty() && a.datumName != "WGS_1984")
        return compareShifts(a, b);
    return 0;
}

void CoordSysCache::makeProjection(CoordSys::Cs* cs) {
    if (cs->isLocal || cs->proj4.isEmpty())
        return;
    toolkit::CriticalSectionLock projGuard(projLock());
    const String definition = cs->proj4 + " +type=crs";
    cs->projection = proj_create(projContext(), definition.c_str());
    if (!cs->projection) {
        const char* message = projErrorText();
        cs->projError = *message ? message : unknownProjErrorText();
    }
}

CoordSys::Cs* CoordSysCache::intern(CoordSys::Cs* scratch, String& error) {
    toolkit::CriticalSectionLock guard(lock_);
    void* found = nullptr;
    if (tree_.find(scratch, found)) {
        auto* cached = static_cast<CoordSys::Cs*>(found);
        // A count read first and raised after could be lowered to 0 in
        // between by the last release, which would then delete it.
        if (cached->addRefUnlessZero()) {
            delete scratch;
            error = cached->projError;
            return cached;
        }
        // Its last reference is gone and its owner waits for this lock to
        // delete it: take it out so that the owner only deletes it.
        tree_.remove(cached);
        cached->cached_ = false;
    }
    if (scratch->isLocal) {
        // Page systems and local systems keep nothing beyond their text,
        // unit and spatial reference.
        scratch->datumName = scratch->projectionName = scratch->spheroidName = String();
        scratch->semiMajor = scratch->flattening = 0;
        scratch->isGeographic = scratch->isProjected = scratch->isUtm = scratch->isStatePlane = false;
        scratch->pivotViaWgs84 = false;
    } else {
        makeProjection(scratch);
    }
    scratch->noUoff = false;
    scratch->addRef();
    scratch->cached_ = true;
    tree_.insert(scratch);
    error = scratch->projError;
    return scratch;
}

void CoordSysCache::remove(CoordSys::Cs* cs) {
    toolkit::CriticalSectionLock guard(lock_);
    if (cs->cached_) {
        tree_.remove(cs);
        cs->cached_ = false;
    }
}

// ---------------------------------------------------------------------------
// CoordSys::Cs

CoordSys::Cs::Cs() : unit(toolkit::Unit::none()) {}

CoordSys::Cs::~Cs() {
    delete geogcs;
    delete srs;
    if (projection) {
        toolkit::CriticalSectionLock guard(projLock());
        proj_destroy(projection);
    }
}

void CoordSys::Cs::destroy() {
    CoordSysCache::instance().remove(this);
    delete this;
}

String CoordSys::Cs::name() const {
    if (!pageText.isEmpty())
        return pageText;
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    return srs ? systemName(*srs) : String();
}

std::recursive_mutex& CoordSys::sharedSrsLock() {
    // Lives until the process ends, like the caches whose comparisons take it.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

// ---------------------------------------------------------------------------
// CoordSys

namespace {

// Algorithm of every lookup: parse, then share an equal cached definition.
CoordSys::Cs* lookupDefinition(const String& text, bool retry, String& error) {
    CoordSys::Cs* scratch = Parser(text, retry).parse(error);
    if (!scratch)
        return nullptr;
    return CoordSysCache::instance().intern(scratch, error);
}

// What parsing an empty text reports: missing support files, else an
// invalid description.
String emptyTextError() {
    String error;
    Parser(String(), false).parse(error); // never makes a definition
    return error;
}

} // namespace

CoordSys::CoordSys(const String& text) { build(text); }

CoordSys::CoordSys(const char* text) { build(String(text)); }

void CoordSys::build(const String& text) {
    text_ = text;
    String error;
    def_ = lookupDefinition(text, false, error);
    if (def_ && !error.isEmpty()) {
        // PROJ refused the definition: try once more through ESRI's names.
        def_->release();
        error = String();
        def_ = lookupDefinition(text, true, error);
    }
    if (!def_)
        error = tr("There is an invalid spatial reference.");
    if (!error.isEmpty())
        setError(error);
}

CoordSys::CoordSys(const CoordSys& other) : def_(other.def_), text_(other.text_) {
    if (def_)
        def_->addRef();
    setError(other.error_);
}

CoordSys& CoordSys::operator=(const CoordSys& other) {
    if (this == &other)
        return *this;
    if (other.def_)
        other.def_->addRef();
    if (def_)
        def_->release();
    def_ = other.def_;
    setError(other.error_);
    text_ = other.text_;
    return *this;
}

CoordSys::~CoordSys() {
    if (def_)
        def_->release();
    std::free(error_);
}

void CoordSys::setError(const char* message) {
    std::free(error_);
    error_ = message ? strdup(message) : nullptr;
}

bool CoordSys::set(const String& text) {
    String error;
    Cs* fresh = lookupDefinition(text, false, error);
    if (def_)
        def_->release();
    if (fresh) {
        def_ = fresh;
        text_ = def_->name();
    } else {
        // An empty definition of its own, outside the cache, with the
        // error of an empty description.
        def_ = new Cs;
        def_->addRef();
        error = emptyTextError();
    }
    setError(error.isEmpty() ? nullptr : error.c_str());
    return error_ == nullptr;
}

const CoordSys& CoordSys::wgs84() {
    static const CoordSys system("EPSG:4326");
    return system;
}

String CoordSys::name() const { return def_ ? def_->name() : String(); }

bool CoordSys::isGeographic() const { return def_ && def_->isGeographic; }
bool CoordSys::isLocal() const { return def_ && def_->isLocal; }
bool CoordSys::isProjected() const { return def_ && def_->isProjected; }

bool CoordSys::isSame(const CoordSys& other) const {
    if (def_ && def_ == other.def_)
        return true;
    const OGRSpatialReference* mine = def_ ? def_->srs : nullptr;
    const OGRSpatialReference* theirs = other.def_ ? other.def_->srs : nullptr;
    if (!mine || !theirs)
        return false;
    if (mine == theirs)
        return true;
    QuietGdal quiet;
    std::lock_guard<std::recursive_mutex> guard(sharedSrsLock());
    return mine->IsSame(theirs) == 1;
}

bool CoordSys::hasWgs84Shift() const {
    if (!def_ || !def_->srs || def_->isLocal)
        return false;
    std::lock_guard<std::recursive_mutex> guard(sharedSrsLock());
    if (hasTowgs84(*def_->srs))
        return true;
    return def_->datumName == "WGS_1984";
}

CoordSys CoordSys::geographic() const {
    if (!def_)
        return CoordSys(String(notValidText()));
    if (!def_->geogcs)
        return CoordSys(String());
    String wkt;
    {
        std::lock_guard<std::recursive_mutex> guard(sharedSrsLock());
        wkt = exportWkt(*def_->geogcs, false);
    }
    return CoordSys(wkt);
}

bool CoordSys::isValidCoordSysText(const String& text) {
    QuietGdal quiet;
    auto srs = newSrs();
    if (setFromText(*srs, text.c_str()) != OGRERR_NONE)
        return false;
    OGRErr valid = srs->Validate();
    if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
        srs->morphFromESRI();
        valid = srs->Validate();
    }
    return valid == OGRERR_NONE;
}

String CoordSys::displayName(const String& text) {
    if (text.isEmpty())
        return String();
    if (equalsNoCase(text, kPdfText) || equalsNoCase(text, model3dText()))
        return text;
    static const char* const prefixes[][2] = {
        {"MGRS:", "MGRS / "},   {"BNG:", "BNG / "},   {"GEOREF:", "GEOREF / "},
        {"USNG:", "USNG / "},   {"Dynamic Zone UTM:", "Dynamic Zone UTM / "},
    };
    String label;
    String system = text;
    for (const auto& prefix : prefixes) {
        if (text.startsWith(prefix[0])) {
            label = prefix[1];
            system = text.substring(String(prefix[0]).length());
            break;
        }
    }
    QuietGdal quiet;
    auto srs = newSrs();
    setFromText(*srs, system.c_str());
    return label + systemName(*srs);
}

// ---------------------------------------------------------------------------
// WKT output

namespace {

// A copy of the system for output: authalic projections show the ellipsoid
// as parsed.
std::unique_ptr<OGRSpatialReference> outputClone(const CoordSys::Cs& cs) {
    std::unique_ptr<OGRSpatialReference> clone(cs.srs->Clone());
    clone->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (clone->IsProjected() && cs.geogcs && isAuthalicProjection(clone->GetAttrValue("PROJCS|PROJECTION"))) {
        // GDAL would put the geographic part in place of the whole system
        // while the system carries a shift: the sphere's shift goes first,
        // and the parsed geographic part brings its own.
        dropTowgs84(*clone);
        clone->CopyGeogCSFrom(cs.geogcs);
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
// shift the export should carry (shift[] filled, withShift set). Null, with
// the text to return instead, for invalid, page and "PDF" definitions.
std::unique_ptr<OGRSpatialReference> exportClone(const CoordSys::Cs* def, String& instead, double* shift,
                                                 bool& withShift) {
    if (!def) {
        instead = String(notValidText());
        return nullptr;
    }
    if (!def->pageText.isEmpty()) {
        instead = def->pageText;
        return nullptr;
    }
    if (!def->srs) {
        instead = String(kPdfText);
        return nullptr;
    }
    std::unique_ptr<OGRSpatialReference> clone;
    {
        std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
        clone = outputClone(*def);
    }
    withShift = outputShift(*def, *clone, shift);
    return clone;
}

} // namespace

String CoordSys::toWkt(bool pretty) const {
    QuietGdal quiet;
    String instead;
    double shift[7];
    bool withShift = false;
    std::unique_ptr<OGRSpatialReference> clone = exportClone(def_, instead, shift, withShift);
    if (!clone)
        return instead;
    if (withShift)
        clone->SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
    return exportWkt(*clone, pretty);
}

String CoordSys::toEsriWkt(bool pretty) const {
    QuietGdal quiet;
    String instead;
    double shift[7];
    bool withShift = false;
    std::unique_ptr<OGRSpatialReference> clone = exportClone(def_, instead, shift, withShift);
    if (!clone)
        return instead;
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
    if (withShift)
        addShift(&root, shift);
    return exportNode(root, pretty);
}

} // namespace vantorel::geokit
