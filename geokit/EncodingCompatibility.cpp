#include "geokit/EncodingCompatibility.h"

#include "geokit/CoordSys.h"
#include "geokit/HyxProjectionCodes.h"
#include "geokit/InferenceEngine.h"
#include "geokit/Mapframe.h"
#include "toolkit/FormattedText.h"
#include "toolkit/logging/Logger.h"

#include <ogr_spatialref.h>

#include <cmath>
#include <mutex>
#include <string>

namespace vantorel::geokit {

namespace {

// The source every decision logs under: the map frame operation callers know.
const char* const kCompatibilitySource = "vantorel::geokit::Mapframe::getCompatibility";

// The page system written as it is.
const char* const kPageSystemText = "PDF";

// TOWGS84 clauses: three translations, then three rotations and a scale.
constexpr int kShiftParameters = 7;
constexpr int kShiftTranslations = 3;
// A rotation or scale this small counts as absent.
constexpr double kNegligibleShiftParameter = 1e-7;

// The grid prefixes the HYX encoding can write for a geographic system.
const char* const kHyxGridPrefixes[] = {"MGRS", "BNG", "GEOREF", "USNG"};

// The colons in these texts are no grid prefix's.
const char* const kTextsWithColons[] = {"EPSG:", "ESRI::"};

const char* const kWritableAsHyx = "Input coordinate system can be written as HYX.";

void logError(const char* message, int line) { toolkit::Logger::root()->error(message, kCompatibilitySource, line); }

void logInfo(const char* message, int line) { toolkit::Logger::root()->info(message, kCompatibilitySource, line); }

// The facts of one parsed system that decide how it can be written.
struct CompatibilityFacts {
    bool hyxDatum = false;
    bool hasShift = false;
    // 0 without readable TOWGS84 parameters; otherwise the translations plus
    // the rotations and scale that are not negligible.
    int shiftCount = 0;
    bool unitOk = false;
    double primeMeridian = 0;

    bool hasFullShift() const { return shiftCount == kShiftParameters; }
};

CompatibilityFacts factsOf(const CoordSys& system) {
    CompatibilityFacts facts;
    facts.hyxDatum = !InferenceEngine().datumCode(system.toWkt(false)).isEmpty();
    facts.hasShift = system.hasWgs84Shift();
    const CoordSys::Cs& def = *system.def();
    {
        std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
        double shift[kShiftParameters];
        const OGRSpatialReference& srs = *def.srs();
        if (srs.GetTOWGS84(shift, kShiftParameters) == OGRERR_NONE) {
            facts.shiftCount = kShiftTranslations;
            for (int i = kShiftTranslations; i < kShiftParameters; ++i)
                facts.shiftCount += std::fabs(shift[i]) > kNegligibleShiftParameter ? 1 : 0;
        }
        facts.primeMeridian = srs.GetPrimeMeridian();
    }
    if (def.isProjected)
        facts.unitOk = def.unit == toolkit::Unit::meter() || def.unit == toolkit::Unit::foot() ||
                       def.unit == toolkit::Unit::usSurveyFoot();
    else if (def.isGeographic)
        facts.unitOk = def.unit == toolkit::Unit::degree();
    return facts;
}

// The shared end of the projected and geographic decisions once the datum
// has no HYX code of its own (or the unit is unsupported).
int shiftDecision(const CompatibilityFacts& facts, int line) {
    if (!facts.hasShift) {
        logInfo("The coordinate system has no WGS84 shift. This must be written as an ISO PDF.", line);
        return Mapframe::IsoOnly;
    }
    if (facts.hasFullShift())
        return Mapframe::IsoOnly;
    if (facts.unitOk)
        return Mapframe::HyxWithShift;
    logInfo("The unit used by the coordinate system is not supported by the HYX spec.", line);
    return Mapframe::IsoOnly;
}

bool isHyxGridPrefix(const std::string& prefix) {
    for (const char* grid : kHyxGridPrefixes) {
        if (prefix == grid)
            return true;
    }
    return false;
}

// Splits a leading grid prefix ("MGRS:...") off text; false when there is
// none.
bool takeGridPrefix(std::string& text, std::string& prefix) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    for (const char* withColons : kTextsWithColons) {
        if (text.find(withColons) != std::string::npos)
            return false;
    }
    prefix = text.substr(0, colon);
    text.erase(0, colon + 1);
    return true;
}

int projectedDecision(const CoordSys& system, const CompatibilityFacts& facts) {
    const String& projection = system.def()->projectionName;
    if (projection.isEmpty()) {
        logError("An empty projection field is not supported.", __LINE__);
        return Mapframe::NotUsable;
    }
    if (!HyxProjectionCodes::hasCode(projection)) {
        String message;
        toolkit::printfToString(message, "Projection %s: Not supported for HYX mapframes.", projection.c_str());
        logError(message.c_str(), __LINE__);
        return Mapframe::IsoOnly;
    }
    if (facts.hyxDatum && facts.unitOk) {
        logInfo(kWritableAsHyx, __LINE__);
        return Mapframe::HyxAsIs;
    }
    return shiftDecision(facts, __LINE__);
}

int geographicDecision(const CompatibilityFacts& facts, bool hasPrefix, const std::string& prefix) {
    if (hasPrefix) {
        // A grid writes its references whatever the unit; only a full
        // seven-parameter shift needs the ISO encoding.
        if (!isHyxGridPrefix(prefix))
            return Mapframe::NotUsable;
        if (facts.hyxDatum)
            return Mapframe::HyxAsIs;
        return facts.hasShift && facts.hasFullShift() ? Mapframe::IsoOnly : Mapframe::HyxWithShift;
    }
    if (facts.hyxDatum && facts.unitOk) {
        logInfo(kWritableAsHyx, __LINE__);
        return Mapframe::HyxAsIs;
    }
    return shiftDecision(facts, __LINE__);
}

} // namespace

int EncodingCompatibility::of(const String& text) {
    if (!CoordSys::supportFilesPresent())
        return Mapframe::SupportFilesMissing;
    std::string systemText = text.toStdString();
    if (systemText == kPageSystemText)
        return Mapframe::HyxAsIs;
    std::string prefix;
    const bool hasPrefix = takeGridPrefix(systemText, prefix);

    const CoordSys system(String(systemText.c_str()));
    if (system.error() || !system.def()) {
        logError("Unable to construct a coordinate system from input string.", __LINE__);
        return Mapframe::NotUsable;
    }
    if (system.isLocal())
        return Mapframe::HyxAsIs;
    if (system.def()->datumName.isEmpty()) {
        logError("Datum name cannot be empty.  Coordinate system is invalid.", __LINE__);
        return Mapframe::NotUsable;
    }

    const CompatibilityFacts facts = factsOf(system);
    if (facts.hyxDatum)
        logInfo("HYX datum code found for input datum.", __LINE__);
    if (!facts.unitOk)
        logInfo("An unsupported unit is being used in the input coordinate system.", __LINE__);
    if (facts.primeMeridian != 0) {
        logInfo("A prime meridian other than Greenwich is being used. This must be written as an ISO PDF.",
                __LINE__);
        return Mapframe::IsoOnly;
    }

    if (system.isProjected())
        return projectedDecision(system, facts);
    if (system.isGeographic())
        return geographicDecision(facts, hasPrefix, prefix);
    return Mapframe::NotUsable;
}

} // namespace vantorel::geokit
