/*
 * Turns the two filter positions and the typed text into a single catalogue query.
 * findPredefinedSystems gets its terms from searchTermsFor, folds the text, looks for an EPSG code
 * in the folded form and then makes one of two CtEngine calls. No state is kept between calls.
 */
#include "coordsel/PredefinedSearch.h"

#include "geokit/CtEngine.h"
#include "guikit/FullWidth.h"

#include <algorithm>
#include <cctype>

namespace vantorel::coordsel {

// Labels must stand in the order of the header's enumerators, since list positions are compared
// with those; a label left out would leave a null pointer at the end.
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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An EPSG code has at most six digits; nine keep any such text in an int.
constexpr size_t kMaxCodeDigits = 9;

} // namespace

int typedEpsgCode(const std::string& text) {
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    };
    skipBlanks();
    static const char kPrefix[] = "epsg";
    // The length test comes first so that the comparison cannot run past the end of the text.
    if (text.size() - at >= 4 && std::equal(kPrefix, kPrefix + 4, text.begin() + long(at), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        at += 4;
        skipBlanks();
        if (at < text.size() && text[at] == ':')
            ++at;
        skipBlanks();
    }
    const size_t digits = at;
    int code = 0;
    // A tenth digit is left unread and fails the end test below, so "1234567890" gives 0 rather
    // than a shortened code.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - digits < kMaxCodeDigits)
        code = code * 10 + (text[at++] - '0');
    if (at == digits)
        return 0;
    skipBlanks();
    // Trailing blanks are accepted but other text is not: " epsg : 4326 " gives 4326, "4326 utm"
    // gives 0.
    return at == text.size() ? code : 0;
}

SearchTerms searchTermsFor(int typeIndex, int projectionIndex) {
    SearchTerms terms;
    // Returns before the kind is set, so the type filter has no effect on a State Plane search.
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
    const std::string foldedText = guikit::foldFullWidth(text).utf8_string();
    const toolkit::String folded(foldedText);
    // Read from the folded text, so that a code typed in full-width digits is recognised too.
    const int code = typedEpsgCode(foldedText);
    if (terms.statePlane)
        return geokit::CtEngine::findStatePlaneSystems(folded, code);
    return geokit::CtEngine::findProjectedSystems(folded, toolkit::String(terms.kind),
                                                  toolkit::String(terms.namePattern), code);
}

} // namespace vantorel::coordsel
