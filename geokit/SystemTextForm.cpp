#include "geokit/SystemTextForm.h"

#include "geokit/ProjStringSyntax.h"

namespace vantorel::geokit {

namespace {

// The keywords GDAL's user-input reader takes a text for WKT by, as a
// prefix of the text in any case. Others that PROJ knows (VERTCS,
// TIMECRS, ...) are no systems of this program, and GDAL does not take
// them for WKT either.
constexpr std::string_view kWktKeywords[] = {
    "GEOGCS",  "GEOCCS",       "PROJCS",      "VERT_CS",     "COMPD_CS",      "LOCAL_CS",       "GEODCRS",
    "GEOGCRS", "GEODETICCRS",  "GEOGRAPHICCRS", "PROJCRS",   "PROJECTEDCRS",  "VERTCRS",        "VERTICALCRS",
    "COMPOUNDCRS", "ENGCRS",   "ENGINEERINGCRS", "BOUNDCRS", "DERIVEDPROJCRS",
};

constexpr std::string_view kEsriPrefix = "ESRI::";

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upper(text[i]) != prefix[i])
            return false;
    return true;
}

bool startsAsWkt(std::string_view text) {
    for (std::string_view keyword : kWktKeywords)
        if (startsWithNoCase(text, keyword))
            return true;
    return false;
}

// Whether GDAL's user-input reader would take the text for a PROJ string
// (it looks for these words anywhere, in this case only), or the text
// looks like one.
bool claimsProjString(std::string_view text) {
    return (!text.empty() && text[0] == '+') || text.find("+proj") != std::string_view::npos ||
           text.find("+init") != std::string_view::npos;
}

} // namespace

SystemTextForm systemTextFormOf(std::string_view text) {
    if (startsWithNoCase(text, kEsriPrefix) && startsAsWkt(text.substr(kEsriPrefix.size())))
        return {SystemTextForm::Wkt, true, text.substr(kEsriPrefix.size())};
    if (startsAsWkt(text))
        return {SystemTextForm::Wkt, false, text};
    if (claimsProjString(text))
        return {isWellFormedProjString(text) ? SystemTextForm::ProjString : SystemTextForm::NoProjString, false, text};
    return {SystemTextForm::Other, false, text};
}

} // namespace vantorel::geokit
