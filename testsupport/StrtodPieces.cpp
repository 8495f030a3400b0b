/*
 * Reads one number out of a comma-separated text whatever the process's locale is, and compares
 * doubles by their bits.
 */
#include "testsupport/StrtodPieces.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vantorel::testing {

namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

double strtodPiece(const std::string& text, int n) {
    const char* at = text.c_str();
    for (int i = 0; i < n; ++i) {
        at = std::strchr(at, ',');
        if (!at)
            return 0;
        ++at;
    }
    // The parse ends at the next comma by itself: "1.5,2" gives 1.5 for n = 0.
    return strtod_l(at, nullptr, cLocale());
}

bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    // Unlike ==, this tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace vantorel::testing
