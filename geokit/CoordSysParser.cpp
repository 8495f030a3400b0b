#include "geokit/CoordSysParser.h"

#include "geokit/CoordSysGdal.h"
#include "geokit/CoordSysSupport.h"
#include "geokit/ProjCrs.h"
#include "geokit/ShiftedProjText.h"
#include "geokit/SystemTextReader.h"
#include "toolkit/wkt/WktCoordSys.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantorel::geokit {

namespace {

// A WGS 84 shift as TOWGS84 gives it: dx, dy, dz metres, rx, ry, rz
// arc-seconds, scale ppm.
using Shift = std::array<double, 7>;

const Shift kNoShift = {0, 0, 0, 0, 0, 0, 0};
// Kertau 1968 and Kertau (RSO) to WGS 84.
const Shift kKertauShift = {-11, 851, 5, 0, 0, 0, 0};
// Kertau (RSO) / RSO Malaya (m): the frame of every rectified skew
// orthomorphic system.
const int kRsoMalayaCode = 3168;
const char* const kWebMercatorCode = "3857";
// Popular Visualisation Pseudo-Mercator, deprecated: keeps its own datum and
// converts with it.
const char* const kPopularVisualisationCode = "3785";
const char* const kSwissLv03Code = "21781";
const char* const kSwissLv95Code = "2056";
const char* const kSwissLv03Proj4 = "+init=world:CH1903";
const char* const kSwissLv95Proj4 =
    "+proj=somerc +lat_0=46d57'8.660\"N +lon_0=7d26'22.500\"E +ellps=bessel +x_0=2600000 "
    "+y_0=1200000 +k_0=1. +no_defs";
const char* const kWebMercatorWkt =
    "PROJCS[\"Web_Mercator_WGS_1984\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984 based datum\","
    "SPHEROID[\"Sphere\",6378137,0],TOWGS84[0,0,0,0,0,0,0]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_2SP\"],"
    "PARAMETER[\"standard_parallel_1\",0],PARAMETER[\"central_meridian\",0],"
    "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]";
// The projection of kWebMercatorWkt: only systems of that projection can
// equal it.
const char* const kWebMercatorProjection = "Mercator_2SP";

bool isWgs84Datum(const String& datum) { return upperAscii(datum.c_str()) == "WGS_1984"; }

// a (1 - e2/6 - 17 e2^2/360 - 67 e2^3/3024): the radius of the sphere with
// the ellipsoid's surface area.
double authalicRadius(double semiMajor, double flattening) {
    const double e2 = 2 * flattening - flattening * flattening;
    return semiMajor * (1 - e2 / 6 - 17 * e2 * e2 / 360 - 67 * e2 * e2 * e2 / 3024);
}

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

// A shift attached to a system, as GDAL reads it back (rotations come back
// rounded, so that equal systems compare equal whichever way their shift
// came). What GDAL reads back depends on the attached values alone, and
// reading it costs GDAL a rebuild of the system: each shift is read back
// once per process. Thread-safe; bounded.
class AttachedShifts {
public:
    // The shift srs just had attached, as GDAL reads it back into out;
    // whether it reads back.
    bool readBack(const OGRSpatialReference& srs, const Shift& attached, double out[7]) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = read_.find(bitsOf(attached));
            if (found != read_.end()) {
                std::copy(found->second.second.begin(), found->second.second.end(), out);
                return found->second.first;
            }
        }
        Shift back{};
        const bool readable = srs.GetTOWGS84(back.data(), 7) == OGRERR_NONE;
        std::copy(back.begin(), back.end(), out);
        std::lock_guard<std::mutex> lock(mutex_);
        if (read_.size() >= kMaxShifts)
            read_.clear();
        read_.emplace(bitsOf(attached), std::make_pair(readable, back));
        return readable;
    }

private:
    // The values' bits: -0 and 0 are attached as they are, and may read
    // back as they are.
    using Bits = std::array<uint64_t, 7>;
    static Bits bitsOf(const Shift& shift) {
        Bits bits;
        std::memcpy(bits.data(), shift.data(), sizeof bits);
        return bits;
    }

    static constexpr size_t kMaxShifts = 1024;
    std::mutex mutex_;
    std::map<Bits, std::pair<bool, Shift>> read_;
};

AttachedShifts& attachedShifts() {
    static AttachedShifts* const shifts = new AttachedShifts;
    return *shifts;
}

// The white space around a system text that is no part of it.
constexpr const char* kTextWhiteSpace = " \t\r\n";

// The Web Mercator system, parsed once per process. GDAL's spatial
// references are not safe to read from two threads at once: copies are made
// under a lock of their own.
std::unique_ptr<OGRSpatialReference> webMercatorCopy() {
    static std::mutex lock;
    static const OGRSpatialReference* const parsed = [] {
        QuietGdal quiet;
        auto srs = newSrs();
        setFromText(*srs, kWebMercatorWkt);
        return srs.release();
    }();
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<OGRSpatialReference> copy(parsed->Clone());
    copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return copy;
}

// The Web Mercator system as the comparison of WKT readings sees it, read
// once per process; only read afterwards.
const toolkit::WktCoordSys* webMercatorReading() {
    static const std::unique_ptr<toolkit::WktCoordSys> reading = toolkit::WktCoordSys::fromWkt(kWebMercatorWkt);
    return reading.get();
}

// ---------------------------------------------------------------------------
// Parsing a text into a definition.

class Parser {
public:
    Parser(const String& text, bool retry) : text_(text), retry_(retry) {}

    // A definition that is not cached yet, or null with error set.
    CoordSys::Cs* parse(String& error);

private:
    CoordSys::Cs* fail(const char* message, String& error) {
        error = message;
        return nullptr;
    }
    OGRErr readText(String& error);
    void detectWebMercator();
    void choosePreferredShift();
    void fixParameters();
    void fixWebMercatorAuxiliarySphere(int sphereType);
    void fixRectifiedSkew();
    void fixAuthalic();
    void readUnit();
    // Whether GDAL holds the projected system as WKT 2 only (no PROJCS).
    bool heldAsWkt2() const;
    void readEllipsoid();
    void readZoneKind();
    void readAuthorityCode();
    void attachShift();
    bool shiftMayWait() const;
    void attachChosenShift();
    bool shiftSearchFindsNothing() const;
    void makeProj4();
    std::string exportProj4(bool searchShift) const;
    bool isCodeText() const;
    bool readFromDatabaseAsIs() const;
    void makeProjection();
    void keepOnlyLocalParts();

    // The WGS 84 shift: a shift chosen by the parse waits here and goes on
    // the system last, since GDAL converts a system that carries one on
    // every later reading. A system without a chosen shift keeps the one its
    // text gave.
    bool readShift(Shift& shift) const;
    bool hasShift() const {
        Shift shift;
        return readShift(shift);
    }
    void setShift(const Shift& shift) { shift_ = shift; }
    void copyGeographicPart();

    const String& text_;
    const bool retry_;
    std::string upperText_;
    std::unique_ptr<OGRSpatialReference> srs_;
    std::unique_ptr<OGRSpatialReference> geogcs_;
    std::unique_ptr<CoordSys::Cs> cs_;
    std::optional<Shift> shift_;
    // The chosen shift the geographic part was copied with.
    std::optional<Shift> geogcsShift_;
    // The PROJCS authority code after the fix-ups.
    std::string projcsCode_;
    // Whether a fix-up changed the system GDAL read, or its PROJ text.
    bool rewritten_ = false;
    // Whether the chosen shift waits for GDAL to attach it on the system's
    // first reading (CoordSys::Cs::srs).
    bool shiftWaits_ = false;
};

CoordSys::Cs* Parser::parse(String& error) {
    if (!CoordSys::supportFilesPresent())
        return fail(tr("One or more files necessary for the application are missing."), error);
    if (text_.isEmpty())
        return fail(tr("There was an invalid coordinate system description."), error);
    cs_ = std::make_unique<CoordSys::Cs>();
    if (isPageText(text_)) {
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
        OGRErr valid = srs_->Validate();
        if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
            srs_->morphFromESRI();
            valid = srs_->Validate();
        }
        // Validation leaves the system as it is: one copy, after the only
        // change, does.
        copyGeographicPart();
        if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
            rewritten_ = true;
            fixParameters();
            // GDAL validates against the projections it writes as WKT 1; one
            // it holds as WKT 2 only is PROJ's to accept or refuse.
            if (srs_->Validate() == OGRERR_UNSUPPORTED_SRS && !heldAsWkt2())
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
    const bool local = srs_->IsLocal();
    if (!local) {
        readEllipsoid();
        fixParameters();
    }
    const char* code = srs_->GetAuthorityCode("PROJCS");
    projcsCode_ = code ? code : "";
    if (srs_->IsProjected()) {
        cs_->projectionName = attr(*srs_, "PROJCS|PROJECTION");
        // A projection GDAL writes only as WKT 2 (the vertical near-side
        // perspective) has no PROJCS: its method's name stands in.
        if (cs_->projectionName.isEmpty() && heldAsWkt2())
            cs_->projectionName = attr(*srs_, "PROJECTION");
        if (cs_->projectionName.isEmpty())
            return fail(tr("There is an invalid Projection Name."), error);
        readZoneKind();
    }
    cs_->isGeographic = srs_->IsGeographic();
    cs_->isLocal = local;
    cs_->isProjected = srs_->IsProjected();
    readAuthorityCode();
    attachShift();
    if (local) {
        keepOnlyLocalParts();
    } else {
        makeProj4();
        makeProjection();
    }
    cs_->setSrs(srs_.release(), shiftWaits_ ? shift_->data() : nullptr);
    // A local system's part gets no shift.
    const bool geographicShift = !local && geogcsShift_;
    cs_->setGeographicSrs(geogcs_.release(), geographicShift ? geogcsShift_->data() : nullptr);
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
        if (code && std::strcmp(code, kWebMercatorCode) == 0) {
            rewritten_ = true;
            srs_ = webMercatorCopy();
            cs_->pivotViaWgs84 = true;
        }
    }
    if (result == OGRERR_NONE)
        choosePreferredShift();
    return result;
}

void Parser::detectWebMercator() {
    if (attr(*srs_, "PROJCS|PROJECTION") != kWebMercatorProjection)
        return;
    auto own = toolkit::WktCoordSys::fromWkt(exportWkt(*srs_, false));
    const toolkit::WktCoordSys* web = webMercatorReading();
    if (own && web && own->equals(*web))
        cs_->pivotViaWgs84 = true;
}

// GDAL no longer attaches a WGS 84 shift to many EPSG systems. A system
// given by its EPSG code gets the preferred shift of its geographic system,
// so that it keeps its WGS 84 readout.
void Parser::choosePreferredShift() {
    if (upperText_.find('[') != std::string::npos || upperText_.find('{') != std::string::npos)
        return;
    if (srs_->IsLocal() || hasTowgs84(*srs_))
        return;
    const char* authority = srs_->GetAuthorityName(nullptr);
    const char* geogAuthority = srs_->GetAuthorityName("GEOGCS");
    const char* geogCode = srs_->GetAuthorityCode("GEOGCS");
    if (!authority || !EQUAL(authority, "EPSG") || !geogAuthority || !EQUAL(geogAuthority, "EPSG") || !geogCode)
        return;
    Shift shift;
    if (preferredTowgs84(std::atoi(geogCode), shift.data()))
        setShift(shift);
}

bool Parser::readShift(Shift& shift) const {
    if (shift_) {
        shift = *shift_;
        return true;
    }
    return srs_->GetTOWGS84(shift.data(), 7) == OGRERR_NONE;
}

// The geographic part as parsed, with the shift the system carries so far.
void Parser::copyGeographicPart() {
    geogcs_->CopyGeogCSFrom(srs_.get());
    geogcsShift_ = shift_;
}

// Read before the shift goes on: GDAL writes a system's authority with or
// without one, and reads it from the system it holds without rebuilding it
// only while no shift was attached since.
void Parser::readAuthorityCode() {
    const char* authority = srs_->GetAuthorityName(nullptr);
    const char* code = srs_->GetAuthorityCode(nullptr);
    if (authority && code)
        cs_->authorityCode = String(authority) + ":" + code;
}

void Parser::attachShift() {
    if (srs_->IsLocal())
        return;
    if (shift_ && shiftMayWait()) {
        // Kept as GDAL keeps an attached shift, so that equal systems
        // compare equal whichever way their shift came.
        shiftAsGdalKeepsIt(shift_->data(), cs_->towgs84);
        cs_->hasTowgs84 = true;
        shiftWaits_ = true;
        return;
    }
    attachChosenShift();
}

// A two-dimensional projected or geographic system read as it is from
// PROJ's database, the domain where ShiftedProjText gives GDAL's own
// results: its chosen shift may wait.
bool Parser::shiftMayWait() const {
    return !retry_ && !rewritten_ && isCodeText() && (srs_->IsProjected() || srs_->IsGeographic()) &&
           !srs_->IsCompound() && srs_->GetAxesCount() == 2;
}

void Parser::attachChosenShift() {
    shiftWaits_ = false;
    if (shift_) {
        const Shift& s = *shift_;
        if (srs_->SetTOWGS84(s[0], s[1], s[2], s[3], s[4], s[5], s[6]) == OGRERR_NONE) {
            cs_->hasTowgs84 = attachedShifts().readBack(*srs_, s, cs_->towgs84);
            return;
        }
    }
    // Read back as GDAL keeps it (rotations come back rounded), so that
    // equal systems compare equal whichever way their shift came.
    cs_->hasTowgs84 = srs_->GetTOWGS84(cs_->towgs84, 7) == OGRERR_NONE;
}

void Parser::fixParameters() {
    const String datum = attr(*srs_, "DATUM");
    if (datum == "Kertau_RSO" && !hasShift())
        setShift(kKertauShift);
    if ((datum == "Geodetic_Datum_of_Malaysia_2000" || datum == "Geodetic Datum of Malaysia 2000") && !hasShift())
        setShift(kNoShift);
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
        rewritten_ = true;
        srs_->SetSinusoidal(parm("central_meridian"), parm("false_easting"), parm("false_northing"));
    } else if (projection == "Plate_Carree") {
        rewritten_ = true;
        srs_->SetEquirectangular(0, parm("central_meridian"), parm("false_easting"), parm("false_northing"));
    } else if (projection == "Hotine_Oblique_Mercator_Two_Point_Natural_Origin") {
        rewritten_ = true;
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
        cs_->pivotViaWgs84 = pcsCode != kPopularVisualisationCode;
    } else if (nullGrid && pcsCode != kPopularVisualisationCode && projection.startsWith("Mercator")) {
        // GDAL reads ESRI's auxiliary-sphere Mercator (sphere type 0) as a
        // Mercator on the WGS 84 ellipsoid with a null grid.
        fixWebMercatorAuxiliarySphere(0);
    } else if (isAuthalicProjection(projection.c_str())) {
        fixAuthalic();
    }
}

void Parser::fixWebMercatorAuxiliarySphere(int sphereType) {
    rewritten_ = true;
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
    const bool hadShift = hasShift();

    // The sphere's system has no shift of its own.
    srs_->Clear();
    shift_.reset();
    srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    srs_->SetGeogCS(geogName.c_str(), (datum + " based datum").c_str(), "Sphere", radius, 0.0);
    srs_->SetMercator2SP(standardParallel, 0, centralMeridian, falseEasting, falseNorthing);
    srs_->SetProjCS(("Web_Mercator_" + datum).c_str());
    srs_->SetLinearUnits(linearUnit.c_str(), unitFactor);
    if (!hadShift && isWgs84Datum(datum))
        setShift(kNoShift);
    // The system's own latitude and longitude are those of the sphere: a
    // conversion through WGS 84 goes to them, not to the ellipsoid's, which
    // would move latitudes by up to 20 km.
    copyGeographicPart();
    // The ellipsoid read before this fix-up is gone: the system is on its
    // sphere now.
    readEllipsoid();
}

void Parser::fixRectifiedSkew() {
    rewritten_ = true;
    cs_->noUoff = true;
    const String datum = attr(*srs_, "DATUM");
    if (datum == "Kertau_RSO") {
        srs_->importFromEPSG(kRsoMalayaCode);
        srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        setShift(kKertauShift);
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
    srs_->importFromEPSG(kRsoMalayaCode);
    srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    srs_->CopyGeogCSFrom(geographicPart.get());
    srs_->SetHOM(latitude, longitude, azimuth, rotation, scale, falseEasting, falseNorthing);
    if (datum == "Kertau_1968")
        setShift(kKertauShift);
}

void Parser::fixAuthalic() {
    const OGR_SRSNode* spheroid = srs_->GetAttrNode("SPHEROID");
    const double inverseFlattening = srs_->GetInvFlattening();
    if (!spheroid || spheroid->GetChildCount() < 3 || inverseFlattening == 0)
        return;
    rewritten_ = true;
    Shift shift;
    const bool hadShift = readShift(shift);
    const String datum = attr(*srs_, "DATUM");
    const double radius = authalicRadius(srs_->GetSemiMajor(), 1 / inverseFlattening);
    dropTowgs84(*srs_);
    srs_->SetGeogCS(attr(*srs_, "GEOGCS").c_str(), (datum + " based datum").c_str(), "Authalic Sphere", radius, 0.0);
    if (hadShift)
        setShift(shift);
    else if (isWgs84Datum(datum))
        setShift(kNoShift);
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

bool Parser::heldAsWkt2() const {
    return srs_->IsProjected() && !srs_->GetAttrNode("PROJCS");
}

void Parser::readEllipsoid() {
    // The names as WKT 1 gives them ("WGS_1984"): a system GDAL holds as
    // WKT 2 has them in its geographic part.
    const OGRSpatialReference& named = heldAsWkt2() ? *geogcs_ : *srs_;
    cs_->datumName = attr(named, "DATUM");
    cs_->spheroidName = attr(named, "SPHEROID");
    cs_->semiMajor = srs_->GetSemiMajor();
    const double inverseFlattening = srs_->GetInvFlattening();
    const double semiMinor = srs_->GetSemiMinor();
    if (inverseFlattening != 0)
        cs_->flattening = 1 / inverseFlattening;
    else if (cs_->semiMajor != 0 && semiMinor != 0)
        cs_->flattening = (cs_->semiMajor - semiMinor) / cs_->semiMajor;
}

void Parser::readZoneKind() {
    if (projcsCode_.empty()) {
        cs_->isUtm = srs_->GetUTMZone() != 0;
        return;
    }
    const long number = std::strtol(projcsCode_.c_str(), nullptr, 0);
    cs_->isUtm = isUtmCode(number);
    if (!cs_->isUtm)
        cs_->isStatePlane = isStatePlaneCode(number);
}

// GDAL writes a system with an authority code but without a WGS 84 shift
// with the shift of the one Helmert transformation an operation search of
// PROJ's database finds for its datum and area, if any: many database
// queries, most of a first parse. A datum the database links to WGS 84 by
// no transformation that could be a shift, from the authorities the search
// takes for the system, cannot get one (datumMayShiftToWgs84), and the
// system is written as the search would leave it, without searching.
bool Parser::shiftSearchFindsNothing() const {
    if (cs_->hasTowgs84 || srs_->IsCompound() || !(srs_->IsProjected() || srs_->IsGeographic()))
        return false;
    const char* authority = srs_->GetAuthorityName("DATUM");
    const char* code = srs_->GetAuthorityCode("DATUM");
    return authority && code && !datumMayShiftToWgs84(authority, code, srs_->GetAuthorityName(nullptr));
}

std::string Parser::exportProj4(bool searchShift) const {
    char* proj4 = nullptr;
    if (searchShift) {
        srs_->exportToProj4(&proj4);
    } else {
        const ThreadGdalOption noSearch("OSR_ADD_TOWGS84_ON_EXPORT_TO_PROJ4", "NO");
        srs_->exportToProj4(&proj4);
    }
    std::string text = proj4 ? proj4 : "";
    CPLFree(proj4);
    return text;
}

void Parser::makeProj4() {
    if (shiftWaits_) {
        // The text GDAL writes once the shift is on; should the text
        // without it be no text of a datum, GDAL attaches the shift now.
        std::string shifted;
        if (projTextWithShift(exportProj4(false), cs_->towgs84, shifted)) {
            cs_->proj4 = shifted;
        } else {
            attachChosenShift();
            cs_->proj4 = exportProj4(true);
        }
    } else {
        cs_->proj4 = exportProj4(!shiftSearchFindsNothing());
    }
    if (cs_->isProjected) {
        const bool lv03 = projcsCode_ == kSwissLv03Code;
        const bool lv95 = projcsCode_ == kSwissLv95Code;
        if (lv03 || lv95) {
            rewritten_ = true;
            cs_->proj4 = lv03 ? kSwissLv03Proj4 : kSwissLv95Proj4;
            // The fixed Swiss texts carry no datum shift: without the
            // system's own they would land some 100 m off in WGS 84.
            if (cs_->hasTowgs84) {
                cs_->proj4 += " +towgs84=";
                for (int i = 0; i < 7; ++i)
                    cs_->proj4 += (i ? "," : "") + String::fromDouble(cs_->towgs84[i]);
            }
        }
    }
    if (cs_->noUoff && cs_->proj4.find("+no_uoff") < 0) {
        rewritten_ = true;
        const int at = cs_->proj4.find(" +no_defs");
        if (at >= 0)
            cs_->proj4 = cs_->proj4.substring(0, unsigned(at)) + " +no_uoff" + cs_->proj4.substring(unsigned(at));
    }
}

// A text that is the EPSG code of a projected or geographic system, read
// from PROJ's database and changed by no fix-up, whose PROJ text PROJ itself
// wrote for that system (with at most a WGS 84 shift added). PROJ reads back
// every such text of its database (each of its codes was checked; it refuses
// those of vertical systems, which are therefore made when read), so that
// such a definition is valid without its PROJ system being made first:
// making it is most of the cost of reading a code.
bool Parser::readFromDatabaseAsIs() const {
    return !retry_ && !rewritten_ && (cs_->isProjected || cs_->isGeographic) && isCodeText();
}

// An "EPSG:" code and nothing else but white space around it.
bool Parser::isCodeText() const {
    const size_t start = upperText_.find_first_not_of(kTextWhiteSpace);
    if (start == std::string::npos || upperText_.compare(start, 5, "EPSG:") != 0)
        return false;
    const size_t digits = start + 5;
    const size_t end = upperText_.find_first_not_of("0123456789", digits);
    return end > digits && (end == std::string::npos || upperText_.find_first_not_of(kTextWhiteSpace, end) == std::string::npos);
}

void Parser::makeProjection() {
    if (cs_->proj4.isEmpty())
        return;
    const String text = cs_->proj4 + " +type=crs";
    if (readFromDatabaseAsIs())
        cs_->setDeferredProjection(text);
    else
        cs_->makeProjection(text);
}

// Page systems and local systems keep nothing beyond their text, unit and
// spatial reference.
void Parser::keepOnlyLocalParts() {
    cs_->datumName = cs_->projectionName = cs_->spheroidName = cs_->proj4 = String();
    cs_->semiMajor = cs_->flattening = 0;
    cs_->isGeographic = cs_->isProjected = cs_->isUtm = cs_->isStatePlane = false;
    cs_->pivotViaWgs84 = false;
    cs_->noUoff = false;
}

} // namespace

OGRErr setFromText(OGRSpatialReference& srs, const char* text) {
    // WKT read from files often starts or ends with a line break, which GDAL
    // would take for part of the text.
    std::string trimmed(text);
    trimmed.erase(0, std::min(trimmed.find_first_not_of(kTextWhiteSpace), trimmed.size()));
    trimmed.erase(trimmed.find_last_not_of(kTextWhiteSpace) + 1);
    if (namesFile(trimmed)) {
        CPLError(CE_Failure, CPLE_NotSupported, "%s", tr("A coordinate system text may not name a file."));
        return OGRERR_UNSUPPORTED_SRS;
    }
    OGRErr result;
    {
        const ThreadGdalOption deprecatedKept("OSR_USE_NON_DEPRECATED", "NO");
        result = readSystemTextByForm(srs, trimmed);
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return result;
}

CoordSys::Cs* parseDefinition(const String& text, bool esriRetry, String& error) {
    return Parser(text, esriRetry).parse(error);
}

String emptyTextError() {
    String error;
    Parser(String(), false).parse(error); // never makes a definition
    return error;
}

} // namespace vantorel::geokit
