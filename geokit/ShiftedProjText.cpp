#include "geokit/ShiftedProjText.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace vantorel::geokit {

namespace {

// GDAL hands PROJ the rotations in arc-seconds of its factor, PROJ reads
// them back in arc-seconds of its own: the two factors differ in their last
// bit, so that some rotations come back changed in their last digit. The
// scale goes to parts per one and back.
constexpr double kGdalArcSecond = 1.0 / 3600 * M_PI / 180;
constexpr double kProjArcSecond = M_PI / 180. / 3600.;
constexpr double kPartPerMillion = 1e-6;

std::vector<std::string> termsOf(const std::string& text) {
    std::vector<std::string> terms;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            terms.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return terms;
}

std::string keyOf(const std::string& term) { return term.substr(0, term.find('=')); }

// The terms PROJ writes for a datum on the Greenwich meridian: the datum's
// name, or its ellipsoid.
bool isDatumTerm(const std::string& key) {
    static const char* const keys[] = {"+datum", "+ellps", "+a", "+b", "+rf", "+f", "+R"};
    for (const char* datumKey : keys)
        if (key == datumKey)
            return true;
    return false;
}

// Terms after which the shift's place, or the shift itself, is another.
bool endsSplice(const std::string& key) {
    return key == "+pm" || key == "+towgs84" || key == "+nadgrids" || key == "+geoidgrids";
}

// PROJ names only these datums; with a shift it writes their ellipsoid.
bool ellipsoidOfDatum(const std::string& term, std::string& ellipsoid) {
    if (term == "+datum=NAD83")
        ellipsoid = "+ellps=GRS80";
    else if (term == "+datum=NAD27")
        ellipsoid = "+ellps=clrk66";
    else
        return false;
    return true;
}

// A number as PROJ writes a shift's terms: 15 significant digits, in the
// C locale whatever the process's.
std::string shiftTerm(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(15) << value;
    return text.str();
}

} // namespace

void shiftAsGdalKeepsIt(const double attached[7], double kept[7]) {
    for (int i = 0; i < 3; ++i)
        kept[i] = attached[i];
    for (int i = 3; i < 6; ++i)
        kept[i] = attached[i] * kGdalArcSecond / kProjArcSecond;
    kept[6] = attached[6] * kPartPerMillion / kPartPerMillion;
}

bool projTextWithShift(const std::string& unshifted, const double kept[7], std::string& shifted) {
    const std::vector<std::string> terms = termsOf(unshifted);
    size_t first = terms.size();
    for (size_t i = 0; i < terms.size(); ++i) {
        const std::string key = keyOf(terms[i]);
        if (endsSplice(key))
            return false;
        if (first == terms.size() && isDatumTerm(key))
            first = i;
    }
    if (first == terms.size())
        return false;
    size_t last = first;
    while (last + 1 < terms.size() && isDatumTerm(keyOf(terms[last + 1])))
        ++last;
    for (size_t i = last + 1; i < terms.size(); ++i)
        if (isDatumTerm(keyOf(terms[i])))
            return false;
    // The datum terms as PROJ writes them with a shift: the ellipsoid for a
    // named datum, then the shift.
    std::string datum;
    for (size_t i = first; i <= last; ++i) {
        std::string term = terms[i];
        if (keyOf(term) == "+datum" && (first != last || !ellipsoidOfDatum(terms[i], term)))
            return false;
        datum += (i > first ? " " : "") + term;
    }
    datum += " +towgs84=";
    for (int i = 0; i < 7; ++i)
        datum += (i ? "," : "") + shiftTerm(kept[i]);
    shifted.clear();
    for (size_t i = 0; i < first; ++i)
        shifted += terms[i] + " ";
    shifted += datum;
    for (size_t i = last + 1; i < terms.size(); ++i)
        shifted += " " + terms[i];
    return true;
}

} // namespace vantorel::geokit
