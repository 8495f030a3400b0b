#pragma once
// A dotted version of up to four parts, as documents and markup stores carry
// it. Two flags tell whether the third and the fourth part were given, so
// that "1.2" and "1.2.0.0" stay distinguishable.

#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::toolkit {

struct VersionNumber {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t third = 0;
    uint16_t fourth = 0;
    bool noThird = true;
    bool noFourth = true;

    // Reads dotted decimal text: the major part from the start of the text,
    // each further part from just after the next '.'; each part is the
    // decimal integer there (leading white space and a sign allowed; no
    // digits read as 0), held within 0 to 65535. A third or fourth part
    // that is present clears its flag. A null text gives 0.0.
    static VersionNumber parse(const char* text);

    // Equal when all four parts and both flags are equal.
    bool operator==(const VersionNumber& other) const;
    bool operator!=(const VersionNumber& other) const { return !(*this == other); }
};

// "major.minor" when both flags are set, "major.minor.third" when only the
// fourth part is absent, otherwise all four parts. A missing third part with
// a fourth one present still shows both: the fourth part has no place
// without the third.
String formatVersion(const VersionNumber& version);

} // namespace vantorel::toolkit
