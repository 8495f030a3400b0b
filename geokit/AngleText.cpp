// Latitude and longitude texts in the user's angle formats, both ways.

#include "geokit/CoordText.h"

#include "geokit/TextBytes.h"
#include "toolkit/NumberText.h"

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vantorel::geokit {

namespace {

const char kDegreeUtf8[] = "\xC2\xB0";

// ------------------------------------------------------------- formatting

enum class AngleStyle {
    None,
    DecimalDegrees,      // "DDD.DDDDD"
    DecimalMinutes,      // "DD MM.MMM"
    WholeSeconds,        // "DD MM SS"
    DecimalSeconds,      // "DD MM SS.S" (written with two decimals)
    ThreeDigitDegrees,   // "DDD MM SS"
};

struct AngleFormat {
    AngleStyle style = AngleStyle::None;
    bool marked = false;          // degree sign, apostrophe, quotation mark
    bool degreeSuffix = false;    // decimal degrees followed by the degree sign
};

// The user formats are told apart by the characters at a few fixed places.
AngleFormat classify(const std::u32string& p) {
    AngleFormat format;
    auto at = [&p](size_t i) -> char32_t { return i < p.size() ? p[i] : 0; };
    auto isPoint = [](char32_t c) { return c == '.' || c == ','; };
    const char32_t degree = 0xB0;
    const char32_t third = at(2);
    if (third == ' ') {
        if (at(5) == ' ')
            format.style = p.size() == 8 ? AngleStyle::WholeSeconds : AngleStyle::DecimalSeconds;
        else if (isPoint(at(5)))
            format.style = AngleStyle::DecimalMinutes;
    } else if (third == 'D') {
        if (at(3) == ' ') {
            format.style = AngleStyle::ThreeDigitDegrees;
        } else if (isPoint(at(3))) {
            format.style = AngleStyle::DecimalDegrees;
            format.degreeSuffix = p.size() != 9;
        } else if (at(3) == degree) {
            format.style = AngleStyle::ThreeDigitDegrees;
            format.marked = true;
        }
    } else if (third == degree) {
        format.marked = true;
        if (at(6) == '\'')
            format.style = p.size() == 11 ? AngleStyle::WholeSeconds : AngleStyle::DecimalSeconds;
        else if (isPoint(at(6)))
            format.style = AngleStyle::DecimalMinutes;
    }
    return format;
}

// An angle's magnitude split into whole degrees, whole minutes and
// seconds, rounded to the places shown. Rounding that reaches 60 carries
// into the next unit, so that 59.996 seconds shown with two decimals reads
// 1 minute, 00.00 seconds rather than 60.00 seconds.
struct SplitAngle {
    long long degrees = 0;
    long long minutes = 0;
    double fraction = 0;   // decimal minutes, or seconds
};

SplitAngle splitMinutes(double magnitude) {
    SplitAngle a;
    a.degrees = (long long)std::trunc(magnitude);
    a.fraction = toolkit::roundTo((magnitude - double(a.degrees)) * 60, 3);
    if (a.fraction >= 60) {
        a.fraction -= 60;
        ++a.degrees;
    }
    return a;
}

SplitAngle splitSeconds(double magnitude, int places) {
    SplitAngle a;
    a.degrees = (long long)std::trunc(magnitude);
    const double minutes = (magnitude - double(a.degrees)) * 60;
    a.minutes = (long long)std::trunc(minutes);
    a.fraction = toolkit::roundTo((minutes - double(a.minutes)) * 60, places);
    if (a.fraction >= 60) {
        a.fraction -= 60;
        ++a.minutes;
    }
    if (a.minutes >= 60) {
        a.minutes -= 60;
        ++a.degrees;
    }
    return a;
}

// Beyond this the degrees no longer fit the integer fields.
const double kLargestSplitAngle = 1e15;

String formatAngle(double value, const AngleFormat& format) {
    char buffer[512];
    if (format.style == AngleStyle::DecimalDegrees) {
        toolkit::sprintfC(buffer, "%.5f", value);
        String text(buffer);
        if (format.degreeSuffix)
            text += degreeSign();
        return text;
    }
    if (!std::isfinite(value) || std::fabs(value) >= kLargestSplitAngle)
        return String();
    const double magnitude = std::fabs(value);
    const char* sign = format.marked ? kDegreeUtf8 : "";
    switch (format.style) {
    case AngleStyle::DecimalMinutes: {
        const SplitAngle a = splitMinutes(magnitude);
        toolkit::sprintfC(buffer, format.marked ? "%.2lld%s %06.3f'" : "%.2lld%s %06.3f", a.degrees, sign,
                          a.fraction);
        break;
    }
    case AngleStyle::WholeSeconds:
    case AngleStyle::ThreeDigitDegrees: {
        const SplitAngle a = splitSeconds(magnitude, 0);
        const char* layout = format.style == AngleStyle::ThreeDigitDegrees
                                 ? (format.marked ? "%.3lld%s %.2lld' %02.0f\"" : "%.3lld%s %.2lld %02.0f")
                                 : (format.marked ? "%.2lld%s %.2lld' %02.0f\"" : "%.2lld%s %.2lld %02.0f");
        toolkit::sprintfC(buffer, layout, a.degrees, sign, a.minutes, a.fraction);
        break;
    }
    case AngleStyle::DecimalSeconds: {
        const SplitAngle a = splitSeconds(magnitude, 2);
        toolkit::sprintfC(buffer, format.marked ? "%.2lld%s %.2lld' %05.2f\"" : "%.2lld%s %.2lld %05.2f",
                          a.degrees, sign, a.minutes, a.fraction);
        break;
    }
    default:
        return String();
    }
    std::string text = buffer;
    if (value < 0)
        text.insert(0, 1, '-');
    return String(text);
}

void replaceAll(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from)
            c = to;
}

// ---------------------------------------------------------------- reading

void eraseAll(std::string& text, const std::string& piece) {
    if (piece.empty())
        return;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string translatedLetter(const char* letter) { return upperAscii(dgettext("vantorelSDK", letter)); }

// Drops the hemisphere letter. The negative one makes the value negative,
// or, when the text already carries a minus sign, cancels it: "-45 W" is
// 45 degrees east. The translated letters are used when the text holds one
// of them, else the untranslated ones.
void applyHemisphere(std::string& text, const char* positiveLetter, const char* negativeLetter) {
    std::string positive = translatedLetter(positiveLetter);
    std::string negative = translatedLetter(negativeLetter);
    const bool translatedFound = (!positive.empty() && text.find(positive) != std::string::npos) ||
                                 (!negative.empty() && text.find(negative) != std::string::npos);
    if (!translatedFound) {
        positive = positiveLetter;
        negative = negativeLetter;
    }
    eraseAll(text, positive);
    if (negative.empty() || text.find(negative) == std::string::npos)
        return;
    eraseAll(text, negative);
    // The sign goes on the first piece: "S 10" reads as "-10", not as a
    // lone sign followed by 10 minutes.
    if (text.find('-') == std::string::npos)
        text.insert(std::min(text.find_first_not_of(' '), text.size()), 1, '-');
    else
        eraseAll(text, "-");
}

bool isMark(char32_t c) { return c == 0xB0 || c == '\'' || c == '"'; }

// Reads the user's separators as '.'. Grouping never appears in an angle's
// pieces; a grouping character that is a space or a mark separates them
// and is kept.
void applyUserSeparators(std::string& text) {
    const char32_t thousands = thousandsSeparator();
    if (thousands != 0 && thousands != ' ' && !isMark(thousands)) {
        std::string grouping;
        textbytes::appendUtf8(grouping, thousands);
        eraseAll(text, grouping);
    }
    const char32_t decimal = decimalSeparator();
    if (decimal != '.') {
        std::string separator;
        textbytes::appendUtf8(separator, decimal);
        for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at + 1))
            text.replace(at, separator.size(), ".");
    }
}

// Each mark ends a piece: it becomes a space, or goes when a space or the
// end of the text follows it.
std::string marksToSpaces(const std::string& text) {
    const std::u32string chars = textbytes::codePoints(text);
    std::string out;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (!isMark(chars[i])) {
            textbytes::appendUtf8(out, chars[i]);
        } else if (i + 1 < chars.size() && chars[i + 1] != ' ') {
            out += ' ';
        }
    }
    return out;
}

std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Degrees, minutes, seconds (and further sexagesimal places) from the last
// piece to the first. The sign of the first piece is the sign of the whole
// angle: "-45 30" is -45.5 and "-0 30" is -0.5, while "0 30" is 0.5.
bool sexagesimalValue(const std::vector<std::string>& pieces, double& value) {
    double running = 0;
    for (size_t i = pieces.size(); i-- > 0;) {
        double x;
        if (!parseNumber(pieces[i].c_str(), x))
            return false;
        running = std::signbit(x) ? x - running : x + running;
        if (i > 0)
            running /= 60;
    }
    // Pieces that are each finite may still add up past the largest double.
    if (!std::isfinite(running))
        return false;
    value = running;
    return true;
}

bool readAngle(const char* raw, const char* positiveLetter, const char* negativeLetter, bool alreadyC,
               double& value) {
    std::string text = upperAscii(textbytes::utf8OrLatin1(raw));
    applyHemisphere(text, positiveLetter, negativeLetter);
    if (!alreadyC)
        applyUserSeparators(text);
    return sexagesimalValue(splitAtSpaces(marksToSpaces(text)), value);
}

} // namespace

void formatLatLon(String& text1, String& text2, String& elevationText, double angle1, double angle2,
                  double elevation, const char* pattern) {
    const std::string utf8Pattern = textbytes::utf8OrLatin1(pattern);
    const AngleFormat format = classify(textbytes::codePoints(utf8Pattern));
    if (format.style == AngleStyle::None)
        return;
    std::string texts[3] = {formatAngle(angle1, format).toStdString(), formatAngle(angle2, format).toStdString()};
    char buffer[400];
    toolkit::sprintfC(buffer, "%.2f", elevation);
    texts[2] = buffer;
    for (std::string& text : texts) {
        if (utf8Pattern.find(',') != std::string::npos)
            replaceAll(text, '.', ',');
        else if (utf8Pattern.find('.') != std::string::npos)
            replaceAll(text, ',', '.');
    }
    text1 = String(texts[0]);
    text2 = String(texts[1]);
    elevationText = String(texts[2]);
}

bool parseAngle(const char* text1, const char* text2, double& angle1, double& angle2, bool alreadyC) {
    angle1 = 0;
    angle2 = 0;
    double longitude, latitude;
    if (!readAngle(text1, "E", "W", alreadyC, longitude) || !readAngle(text2, "N", "S", alreadyC, latitude))
        return false;
    angle1 = longitude;
    angle2 = latitude;
    return true;
}

} // namespace vantorel::geokit
