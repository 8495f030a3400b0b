#include "toolkit/VersionNumber.h"

#include "toolkit/FormattedText.h"

namespace vantorel::toolkit {

bool VersionNumber::operator==(const VersionNumber& other) const {
    return major == other.major && minor == other.minor && third == other.third && fourth == other.fourth &&
           noThird == other.noThird && noFourth == other.noFourth;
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
