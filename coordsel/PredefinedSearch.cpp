#include "coordsel/PredefinedSearch.h"

#include "geokit/CtEngine.h"
#include "guikit/FullWidth.h"

namespace vantorel::coordsel {

const char* const kSystemTypeFilterLabels[kSystemTypeFilterCount] = {"All", "Geographic", "Projected"};
const char* const kProjectionTypeFilterLabels[kProjectionTypeFilterCount] = {
    "All", "Gauss Kruger", "Polar", "State Plane", "UTM", "WGS 84 SCAR"};

namespace {

const char* kindOf(int typeIndex) {
    switch (typeIndex) {
    case kTypeGeographic:
        return "geographic 2D";
    case kTypeProjected:
        return "projected";
    default:
        return "";
    }
}

// The LIKE fragment of a projection type; "%" stands for any run of
// characters, so "Gauss%Kruger" also finds "Gauss-Kruger".
const char* namePatternOf(int projectionIndex) {
    switch (projectionIndex) {
    case kProjectionGaussKruger:
        return "Gauss%Kruger";
    case kProjectionPolar:
        return "Polar";
    case kProjectionUtm:
        return "UTM";
    case kProjectionWgs84Scar:
        return "SCAR";
    default:
        return "";
    }
}

} // namespace

SearchTerms searchTermsFor(int typeIndex, int projectionIndex) {
    SearchTerms terms;
    if (projectionIndex == kProjectionStatePlane) {
        terms.statePlane = true;
        return terms;
    }
    terms.kind = kindOf(typeIndex);
    terms.namePattern = namePatternOf(projectionIndex);
    return terms;
}

toolkit::StringVec findPredefinedSystems(const wxString& text, int typeIndex, int projectionIndex) {
    const SearchTerms terms = searchTermsFor(typeIndex, projectionIndex);
    const toolkit::String folded(guikit::foldFullWidth(text).utf8_string());
    if (terms.statePlane)
        return geokit::CtEngine::findStatePlaneSystems(folded);
    return geokit::CtEngine::findProjectedSystems(folded, toolkit::String(terms.kind),
                                                  toolkit::String(terms.namePattern));
}

} // namespace vantorel::coordsel
