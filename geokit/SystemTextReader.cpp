#include "geokit/SystemTextReader.h"

#include "geokit/CoordSysGdal.h"
#include "geokit/RefusedTextCache.h"
#include "geokit/SystemTextForm.h"

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <optional>

namespace vantorel::geokit {

namespace {

// The white space around a system text that is no part of it.
constexpr const char* kTextWhiteSpace = " \t\r\n";

// Texts refused, by their form or by GDAL, so that each costs its reading
// (for some a search of PROJ's database) at most once.
RefusedTextCache& refusedTexts() {
    static RefusedTextCache* const refusals = new RefusedTextCache(4096, 4 << 20);
    return *refusals;
}

std::atomic<uint64_t> gWktReadings{0};
std::atomic<uint64_t> gProjStringReadings{0};
std::atomic<uint64_t> gUserInputReadings{0};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kTextWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kTextWhiteSpace) + 1 - first);
}

// The refusal of a text that GDAL would take for a PROJ string and that is
// none, showing the text (a long one cut short).
std::string notProjStringError(const std::string& text) {
    const size_t kShown = 200;
    std::string shown = text.substr(0, kShown);
    if (text.size() > kShown)
        shown += "...";
    const char* reason = text[0] == '+' ? tr("The text is not a valid PROJ string:")
                                        : tr("The text holds \"+proj\" or \"+init\" but is neither WKT nor a "
                                             "valid PROJ string:");
    return std::string(reason) + " \"" + shown + "\"";
}

// Refuses as GDAL did or this reader does: with the message as the last
// GDAL error, or with none where GDAL left none.
OGRErr refuse(const std::string& message, int code) {
    CPLErrorReset();
    if (!message.empty())
        CPLError(CE_Failure, CPLE_AppDefined, "%s", message.c_str());
    return static_cast<OGRErr>(code);
}

// The one GDAL reader for the form.
OGRErr readByForm(OGRSpatialReference& srs, const SystemTextForm& form) {
    const std::string body(form.body);
    switch (form.kind) {
    case SystemTextForm::Wkt: {
        ++gWktReadings;
        const OGRErr read = srs.importFromWkt(body.c_str());
        return read == OGRERR_NONE && form.esri ? srs.morphFromESRI() : read;
    }
    case SystemTextForm::ProjString:
        ++gProjStringReadings;
        return srs.importFromProj4(body.c_str());
    case SystemTextForm::Other:
        ++gUserInputReadings;
        return srs.SetFromUserInput(body.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
    case SystemTextForm::NoProjString:
        break;
    }
    return OGRERR_CORRUPT_DATA;
}

} // namespace

OGRErr readSystemTextByForm(OGRSpatialReference& srs, const std::string& text) {
    const std::string own = trimmed(text);
    if (const std::optional<RefusedTextCache::Refusal> refusal = refusedTexts().find(own))
        return refuse(refusal->message, refusal->code);
    const SystemTextForm form = systemTextFormOf(own);
    if (form.kind == SystemTextForm::NoProjString) {
        const std::string error = notProjStringError(own);
        refusedTexts().remember(own, error, OGRERR_CORRUPT_DATA);
        return refuse(error, OGRERR_CORRUPT_DATA);
    }
    CPLErrorReset();
    const OGRErr result = readByForm(srs, form);
    if (result != OGRERR_NONE)
        refusedTexts().remember(own, CPLGetLastErrorMsg(), result);
    return result;
}

SystemTextReadings systemTextReadings() {
    SystemTextReadings readings;
    readings.wkt = gWktReadings.load();
    readings.projStrings = gProjStringReadings.load();
    readings.userInput = gUserInputReadings.load();
    return readings;
}

uint64_t projStringsHandedToGdal() { return gProjStringReadings.load(); }

} // namespace vantorel::geokit
