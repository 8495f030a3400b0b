#include "toolkit/VersionNumber.h"

#include "toolkit/FormattedText.h"

#include <cstring>

namespace {

// The decimal integer at the start of text, as strtol reads it in base 10,
// held within the range of a part.
uint16_t readPart(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    unsigned long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= 65535)
            value = value * 10 + unsigned(*text - '0');
    if (negative)
        return 0;
    return uint16_t(value > 65535 ? 65535 : value);
}

} // namespace

namespace vantorel::toolkit {

bool VersionNumber::operator==(const VersionNumber& other) const {
    return major == other.major && minor == other.minor && third == other.third && fourth == other.fourth &&
           noThird == other.noThird && noFourth == other.noFourth;
}

VersionNumber VersionNumber::parse(const char* text) {
    VersionNumber version;
    if (!text)
        return version;
    version.major = readPart(text);
    const char* dot = std::strchr(text, '.');
    if (!dot)
        return version;
    version.minor = readPart(dot + 1);
    dot = std::strchr(dot + 1, '.');
    if (!dot)
        return version;
    version.third = readPart(dot + 1);
    version.noThird = false;
    dot = std::strchr(dot + 1, '.');
    if (!dot)
        return version;
    version.fourth = readPart(dot + 1);
    version.noFourth = false;
    return version;
}

String formatVersion(const VersionNumber& version) {
    String text;
    if (version.noThird && version.noFourth)
        printfToString(text, "%d.%d", version.major, version.minor);
    else if (version.noFourth)
        printfToString(text, "%d.%d.%d", version.major, version.minor, version.third);
    else
        printfToString(text, "%d.%d.%d.%d", version.major, version.minor, version.third, version.fourth);
    return text;
}

} // namespace vantorel::toolkit
