// Coordinate texts as users type them into the coordinate dialogs and as the
// readouts write them: plain numbers, latitude and longitude texts, and the
// user's number and angle patterns.
//
// Input, one item a line: a longitude text, a latitude text, a number
// pattern (the user's separators) and an angle pattern. Missing lines are
// empty. Besides not crashing, the texts formatLatLon writes must read back
// through parseAngle, and formatNumber's through parseNumber, near the value
// written: the readouts' texts are what users paste back.
#include "fuzz/FuzzTarget.h"
#include "geokit/CoordText.h"
#include "toolkit/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantorel::geokit::String;

std::string lineAt(const std::string& text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "CoordText: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The value a line gives for formatting: what strtod reads, so that NaN,
// infinities and huge values reach the writers too.
double valueOf(const std::string& line) {
    char* end = nullptr;
    return vantorel::toolkit::strtodSafe(line.c_str(), end);
}

void checkNumbers(const std::string& text) {
    double value = 0;
    if (vantorel::geokit::parseNumber(text.c_str(), value) && !std::isfinite(value))
        fail("parseNumber accepted a number that is not finite", text);
    const double written = valueOf(text);
    if (!std::isfinite(written))
        return;
    for (int decimals : {-1, 0, 3, 9, 16, 17}) {
        for (bool trim : {false, true}) {
            const String out = vantorel::geokit::formatNumber(decimals, trim, written);
            double read = 0;
            if (!vantorel::geokit::parseNumber(out.c_str(), read))
                fail("formatNumber wrote a text parseNumber refuses", out.toStdString());
            const int places = decimals < 0 ? 0 : decimals > 16 ? 6 : decimals;
            const double tolerance = 0.5 * std::pow(10.0, -places) + std::fabs(written) * 1e-15;
            if (!(std::fabs(read - written) <= tolerance))
                fail("formatNumber's text reads back as another number", out.toStdString());
        }
    }
}

// Patterns the readouts offer, and how far a text of each may be from the
// angle written (half the last place shown, in degrees).
struct KnownPattern {
    const char* pattern;
    double tolerance;
};
const KnownPattern kPatterns[] = {
    {"DDD.DDDDD", 0.5e-5},
    {"DDD.DDDDD\xC2\xB0", 0.5e-5},
    {"DDD MM SS", 0.5 / 3600},
    {"DD MM SS", 0.5 / 3600},
    {"DD MM SS.S", 0.005 / 3600},
    {"DD MM.MMM", 0.0005 / 60},
    {"DD\xC2\xB0 MM' SS\"", 0.5 / 3600},
    {"DD\xC2\xB0 MM' SS.S\"", 0.005 / 3600},
    {"DD\xC2\xB0 MM.MMM'", 0.0005 / 60},
    {"DDD\xC2\xB0 MM' SS\"", 0.5 / 3600},
    {"DD\xB0 MM' SS\"", 0.5 / 3600},  // Latin-1
};

void formatAndReadBack(double longitude, double latitude, const std::string& userPattern) {
    String lonText("unset"), latText("unset"), elevationText("unset");
    vantorel::geokit::formatLatLon(lonText, latText, elevationText, longitude, latitude, longitude,
                                   userPattern.c_str());
    // Beyond this the texts lose the decimals the tolerances count on.
    const bool checkable = std::fabs(longitude) < 1e6 && std::fabs(latitude) < 1e6;
    for (const KnownPattern& known : kPatterns) {
        vantorel::geokit::formatLatLon(lonText, latText, elevationText, longitude, latitude, latitude,
                                       known.pattern);
        if (!checkable)
            continue;
        double lonRead = 0, latRead = 0;
        if (!vantorel::geokit::parseAngle(lonText.c_str(), latText.c_str(), lonRead, latRead, true))
            fail("parseAngle refuses what formatLatLon wrote",
                 std::string(known.pattern) + " -> " + lonText.toStdString() + " / " + latText.toStdString());
        // Rounding of the sexagesimal pieces adds a little to the places shown.
        auto near = [&known](double read, double written) {
            return std::fabs(read - written) <= known.tolerance + 1e-12 + std::fabs(written) * 1e-13;
        };
        if (!near(lonRead, longitude) || !near(latRead, latitude))
            fail("formatLatLon's texts read back as other angles",
                 std::string(known.pattern) + " -> " + lonText.toStdString() + " / " + latText.toStdString());
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(CoordText) {
    const std::string input = vantorel::fuzz::asText(data, size);
    const std::string lonText = lineAt(input, 0), latText = lineAt(input, 1);
    const std::string numberPattern = lineAt(input, 2), anglePattern = lineAt(input, 3);

    checkNumbers(lonText);
    checkNumbers(latText);

    double longitude = 0, latitude = 0;
    vantorel::geokit::setNumberSeparators(numberPattern.c_str());
    (void)vantorel::geokit::thousandsSeparator();
    for (bool alreadyC : {false, true}) {
        if (!vantorel::geokit::parseAngle(lonText.c_str(), latText.c_str(), longitude, latitude, alreadyC) &&
            (longitude != 0 || latitude != 0))
            fail("parseAngle failed but left angles that are not 0", lonText + " / " + latText);
    }
    // The separators are process-wide: every input starts from the defaults.
    vantorel::geokit::setNumberSeparators("");

    if (vantorel::geokit::parseAngle(lonText.c_str(), latText.c_str(), longitude, latitude, true)) {
        if (!std::isfinite(longitude) || !std::isfinite(latitude))
            fail("parseAngle accepted an angle that is not finite", lonText + " / " + latText);
        formatAndReadBack(longitude, latitude, anglePattern);
    } else {
        // Values no angle text gives: NaN, infinities, huge numbers.
        String a, b, c;
        vantorel::geokit::formatLatLon(a, b, c, valueOf(lonText), valueOf(latText), valueOf(latText),
                                       anglePattern.c_str());
        for (const KnownPattern& known : kPatterns)
            vantorel::geokit::formatLatLon(a, b, c, valueOf(lonText), valueOf(latText), 0, known.pattern);
    }
    return 0;
}
