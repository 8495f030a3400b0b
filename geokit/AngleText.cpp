// Latitude and longitude texts in the user's angle formats, both ways.

#include "geokit/CoordText.h"

#include "geokit/TextBytes.h"
#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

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
    // Decimal minutes, or seconds, counted in units of the last place
    // shown: 30.600 minutes shown with three decimals are 30600.
    long long fractionUnits = 0;
};

// The powers of ten of the places the angle texts show (0 to 3).
constexpr double kPlaceScales[] = {1, 10, 100, 1000};

// The finite, non-negative value (below 60) rounded to the places as
// toolkit::roundTo rounds it, counted in units of the last place: roundTo's
// result is these units divided by the power of ten. The digits of that
// quotient rounded to the places are the units' own.
long long roundedUnits(double value, int places) {
    const double scaled = value * kPlaceScales[places];
    const double whole = std::trunc(scaled);
    // The unit added by selection rather than a branch: the readouts round
    // a fraction on every cursor move, above a half as often as below.
    return (long long)(whole + (std::fabs(scaled - whole) >= 0.5 ? 1.0 : 0.0));
}

SplitAngle splitMinutes(double magnitude) {
    SplitAngle a;
    a.degrees = (long long)std::trunc(magnitude);
    a.fractionUnits = roundedUnits((magnitude - double(a.degrees)) * 60, 3);
    if (a.fractionUnits >= 60000) {
        a.fractionUnits -= 60000;
        ++a.degrees;
    }
    return a;
}

SplitAngle splitSeconds(double magnitude, int places) {
    SplitAngle a;
    a.degrees = (long long)std::trunc(magnitude);
    const double minutes = (magnitude - double(a.degrees)) * 60;
    a.minutes = (long long)std::trunc(minutes);
    a.fractionUnits = roundedUnits((minutes - double(a.minutes)) * 60, places);
    const long long minute = 60 * (long long)kPlaceScales[places];
    if (a.fractionUnits >= minute) {
        a.fractionUnits -= minute;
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

// Appends the finite value as printf's "%0<width>.<decimals>f" writes it in
// the "C" locale: to_chars rounds to the same digits, without printf's
// parsing of the format and switching of the locale on every cursor move.
void appendFixed(std::string& text, double value, int decimals, size_t width = 0) {
    // 309 integer digits of the largest double, a sign, a point and the
    // decimals fit.
    char buffer[400];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const char* digits = buffer;
    size_t length = size_t(written.ptr - buffer);
    if (length < width && *digits == '-') {
        text += '-';
        ++digits;
        --length;
        --width;
    }
    if (length < width)
        text.append(width - length, '0');
    text.append(digits, length);
}

// The text of one split angle, written into room of its own and then
// appended at once: the readouts write two angles on every cursor move.
// Holds the longest split angle (16 degree digits below
// kLargestSplitAngle, the marks, minutes and seconds) with room to spare.
class AngleChars {
public:
    void put(char c) { chars_[size_++] = c; }
    void put(const char* text) {
        while (*text)
            chars_[size_++] = *text++;
    }
    // The value as "%.<digits>lld" writes it: at least that many digits.
    // The sign is put from the value, not read back from the written
    // digits: those are only as many as to_chars wrote.
    void putWhole(long long value, size_t digits) {
        // Angles' degrees, minutes and seconds: written digit by digit.
        if (value >= 0 && value < 1000 && digits <= 3) {
            const size_t count = value < 10 ? 1 : value < 100 ? 2 : 3;
            putPadded((unsigned)value, std::max(count, digits));
            return;
        }
        if (value < 0)
            put('-');
        const unsigned long long magnitude =
            value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
        char buffer[24];
        const size_t length = size_t(std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr - buffer);
        for (size_t i = length; i < digits; ++i)
            put('0');
        for (size_t i = 0; i < length; ++i)
            put(buffer[i]);
    }
    // units / 10^decimals (units not negative, decimals at most 3) as
    // appendFixed writes that quotient with those decimals and zeros in
    // front to the width: its digits are the units' own, with the point
    // before the last decimals of them.
    void putUnits(long long units, int decimals, size_t width) {
        // Units of fewer digits than the width holds come out as all of
        // those digits, zeros in front, with the point before the last
        // decimals: written digit by digit.
        const size_t point = decimals > 0 ? 1 : 0;
        const size_t fill = width > point ? width - point : 0;
        // The digits before the point and those after it are written
        // apart, rather than the decimals moved along for the point.
        if (units >= 0 && decimals >= 0 && fill <= 6 && fill > size_t(decimals) && units < kPowersOfTen[fill]) {
            if (decimals == 0) {
                putPadded((unsigned)units, fill);
                return;
            }
            const unsigned scale = unsigned(kPowersOfTen[decimals]);
            putPadded((unsigned)units / scale, fill - size_t(decimals));
            put('.');
            putPadded((unsigned)units % scale, size_t(decimals));
            return;
        }
        char digits[24];
        const size_t count = size_t(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
        const size_t shown = std::max(count, size_t(decimals) + 1);
        const size_t length = shown + (decimals > 0 ? 1 : 0);
        for (size_t i = length; i < width; ++i)
            put('0');
        const size_t leadingZeros = shown - count;
        for (size_t i = 0; i < shown; ++i) {
            if (decimals > 0 && i == shown - size_t(decimals))
                put('.');
            put(i < leadingZeros ? '0' : digits[i - leadingZeros]);
        }
    }
    // The fixed-point text of a finite value of magnitude below
    // kLargestSplitAngle, as appendFixed writes it without a width.
    void putFixed(double value, int decimals) {
        const std::to_chars_result written =
            std::to_chars(chars_ + size_, chars_ + kRoom, value, std::chars_format::fixed, decimals);
        size_ = size_t(written.ptr - chars_);
    }
    void replaceAll(char from, char to) {
        for (size_t i = 0; i < size_; ++i)
            if (chars_[i] == from)
                chars_[i] = to;
    }
    // applyHemisphereLetters on the text; false, text unchanged, where the
    // letter does not fit the room left.
    bool applyLetters(const HemisphereLetters& letters) {
        // Found by the C library, which a loop over every character of a
        // positive angle, the common case, took far longer than.
        const void* sign = std::memchr(chars_, '-', size_);
        const size_t minus = sign ? size_t(static_cast<const char*>(sign) - chars_) : size_;
        const bool negative = minus < size_;
        const char* letter = negative ? letters.negative : letters.positive;
        // A letter of one character, as hemisphere letters mostly are, is
        // measured and put without calls into the C library (the compiler
        // makes a loop that measures one into a call to strlen).
        const size_t letterSize = letter[0] == 0 ? 0 : letter[1] == 0 ? 1 : std::strlen(letter);
        if (size_ + 1 + letterSize > kRoom)
            return false;
        if (negative) {
            size_t kept = minus;
            for (size_t i = minus; i < size_; ++i)
                if (chars_[i] != '-')
                    chars_[kept++] = chars_[i];
            size_ = kept;
        }
        chars_[size_++] = ' ';
        if (letterSize == 1)
            chars_[size_] = letter[0];
        else
            std::memcpy(chars_ + size_, letter, letterSize);
        size_ += letterSize;
        return true;
    }
    void appendTo(std::string& text) const { text.append(chars_, size_); }
    void assignTo(std::string& text) const { textbytes::assignOutside(text, chars_, size_); }

private:
    static constexpr size_t kRoom = 128;
    static constexpr long long kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // The value in exactly count digits, zeros in front (count at most 6,
    // the value below 10^count).
    void putPadded(unsigned value, size_t count) {
        for (size_t i = count; i > 0; --i) {
            chars_[size_ + i - 1] = char('0' + value % 10);
            value /= 10;
        }
        size_ += count;
    }
    char chars_[kRoom];
    size_t size_ = 0;
};

// Appends the value as "%.<decimals>f" writes it in the "C" locale,
// including printf's texts of infinities and NaNs (signed as the value).
void appendNumber(std::string& text, double value, int decimals) {
    if (std::isfinite(value))
        appendFixed(text, value, decimals);
    else
        text += std::signbit(value) ? (std::isnan(value) ? "-nan" : "-inf") : (std::isnan(value) ? "nan" : "inf");
}

// The angle of a split format (any but decimal degrees) written into out;
// nothing for an angle that does not split into the format's fields.
void writeSplitAngle(AngleChars& out, double value, const AngleFormat& format);

// The angle in the format, appended; nothing for an angle that does not
// split into the format's fields.
void appendAngle(std::string& text, double value, const AngleFormat& format) {
    if (format.style == AngleStyle::DecimalDegrees) {
        appendNumber(text, value, 5);
        if (format.degreeSuffix)
            text += kDegreeUtf8;
        return;
    }
    AngleChars out;
    writeSplitAngle(out, value, format);
    out.appendTo(text);
}

// The angle in the format written into out, as appendAngle writes it, for
// finite values of magnitude below kLargestSplitAngle.
void writeAngle(AngleChars& out, double value, const AngleFormat& format) {
    if (format.style == AngleStyle::DecimalDegrees) {
        out.putFixed(value, 5);
        if (format.degreeSuffix)
            out.put(kDegreeUtf8);
        return;
    }
    writeSplitAngle(out, value, format);
}

void writeSplitAngle(AngleChars& out, double value, const AngleFormat& format) {
    if (!std::isfinite(value) || std::fabs(value) >= kLargestSplitAngle)
        return;
    const double magnitude = std::fabs(value);
    if (value < 0)
        out.put('-');
    const char* sign = format.marked ? kDegreeUtf8 : "";
    switch (format.style) {
    case AngleStyle::DecimalMinutes: {
        const SplitAngle a = splitMinutes(magnitude);
        out.putWhole(a.degrees, 2);
        out.put(sign);
        out.put(' ');
        out.putUnits(a.fractionUnits, 3, 6);
        if (format.marked)
            out.put('\'');
        break;
    }
    case AngleStyle::WholeSeconds:
    case AngleStyle::ThreeDigitDegrees: {
        const SplitAngle a = splitSeconds(magnitude, 0);
        out.putWhole(a.degrees, format.style == AngleStyle::ThreeDigitDegrees ? 3 : 2);
        out.put(sign);
        out.put(' ');
        out.putWhole(a.minutes, 2);
        out.put(format.marked ? "' " : " ");
        out.putUnits(a.fractionUnits, 0, 2);
        if (format.marked)
            out.put('"');
        break;
    }
    case AngleStyle::DecimalSeconds: {
        const SplitAngle a = splitSeconds(magnitude, 2);
        out.putWhole(a.degrees, 2);
        out.put(sign);
        out.put(' ');
        out.putWhole(a.minutes, 2);
        out.put(format.marked ? "' " : " ");
        out.putUnits(a.fractionUnits, 2, 5);
        if (format.marked)
            out.put('"');
        break;
    }
    default:
        return;
    }
}

void replaceAll(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from)
            c = to;
}

// A pattern's angle format and the decimal separator it writes: a pattern
// holding ',' turns every '.' into ',', one holding only '.' the reverse.
struct PatternFormat {
    AngleFormat format;
    char from = 0; // 0: the texts stay as written
    char to = 0;
};

PatternFormat classifyPattern(const char* pattern) {
    const std::string utf8Pattern = textbytes::utf8OrLatin1(pattern);
    PatternFormat result;
    result.format = classify(textbytes::codePoints(utf8Pattern));
    if (utf8Pattern.find(',') != std::string::npos) {
        result.from = '.';
        result.to = ',';
    } else if (utf8Pattern.find('.') != std::string::npos) {
        result.from = ',';
        result.to = '.';
    }
    return result;
}

// The readouts ask for the same pattern on every cursor move: each thread
// keeps the last one it classified.
const PatternFormat& patternFormat(const char* pattern) {
    thread_local std::string lastPattern;
    thread_local PatternFormat last;
    thread_local bool known = false;
    if (!pattern) {
        thread_local PatternFormat none;
        none = classifyPattern(pattern);
        return none;
    }
    // Compared by strcmp: std::string's comparison with a C string measures
    // the C string first.
    if (!known || std::strcmp(lastPattern.c_str(), pattern) != 0) {
        last = classifyPattern(pattern);
        lastPattern = pattern;
        known = true;
    }
    return last;
}

// ---------------------------------------------------------------- reading

// Whether the text held the piece, which is gone from it now.
bool eraseAll(std::string& text, const std::string& piece) {
    if (piece.empty())
        return false;
    size_t at = text.find(piece);
    if (at == std::string::npos)
        return false;
    for (; at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return true;
}

bool holds(const std::string& text, const std::string& piece) {
    return !piece.empty() && text.find(piece) != std::string::npos;
}

void upperInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
}

std::string translatedLetter(const char* letter) {
    std::string text = toolkit::translate(letter);
    upperInPlace(text);
    return text;
}

// Drops the hemisphere letter. The negative one makes the value negative,
// or, when the text already carries a minus sign, cancels it: "-45 W" is
// 45 degrees east. The translated letters are used when the text holds one
// of them, else the untranslated ones.
void applyHemisphere(std::string& text, const char* positiveLetter, const char* negativeLetter) {
    std::string positive = translatedLetter(positiveLetter);
    std::string negative = translatedLetter(negativeLetter);
    if (!holds(text, positive) && !holds(text, negative)) {
        positive = positiveLetter;
        negative = negativeLetter;
    }
    eraseAll(text, positive);
    if (!eraseAll(text, negative))
        return;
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the bytes at p (before end) are the degree sign in UTF-8. In valid
// UTF-8 its lead byte 0xC2 never continues another character, so a match is
// always a whole character.
bool isDegreeSignAt(const char* p, const char* end) {
    return end - p >= 2 && p[0] == kDegreeUtf8[0] && p[1] == kDegreeUtf8[1];
}

// Whether the text holds anything that could be a hemisphere letter,
// translated or not: a character other than digits, signs, points, commas,
// spaces and the marks. Texts without one need no look-up of the
// translations, which takes a lock of the message catalogues every time.
bool mayHoldLetter(const std::string& text) {
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; ++p) {
        const char c = *p;
        if (isDigit(c) || c == ' ' || c == '.' || c == ',' || c == '+' || c == '-' || c == '\'' || c == '"')
            continue;
        if (!isDegreeSignAt(p, end))
            return true;
        ++p;
    }
    return false;
}

// The text as UTF-8 (see textbytes::utf8OrLatin1). A text of ASCII and
// UTF-8 degree signs, as typed and written angles are, is valid as it is.
std::string utf8Text(const char* raw) {
    if (raw) {
        const char* p = raw;
        while (true) {
            if (*p == '\0')
                return std::string(raw, size_t(p - raw));
            if (static_cast<unsigned char>(*p) < 0x80)
                ++p;
            else if (p[0] == kDegreeUtf8[0] && p[1] == kDegreeUtf8[1])
                p += 2;
            else
                break;
        }
    }
    return textbytes::utf8OrLatin1(raw);
}

// Each mark ends a piece: it becomes a space, or goes when a space or the
// end of the text follows it. The text is valid UTF-8, so a byte-wise walk
// keeps every other character as it is.
void marksToSpaces(std::string& text) {
    const char* end = text.data() + text.size();
    size_t out = 0;
    for (const char* p = text.data(); p < end;) {
        size_t markLength = 0;
        if (*p == '\'' || *p == '"')
            markLength = 1;
        else if (isDegreeSignAt(p, end))
            markLength = 2;
        if (markLength == 0) {
            text[out++] = *p++;
            continue;
        }
        p += markLength;
        if (p < end && *p != ' ')
            text[out++] = ' ';
    }
    text.resize(out);
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kLargestExactInteger = uint64_t(1) << 53;

// parseNumber of one piece [begin, end) holding no space. Pieces whose
// digits make an integer up to 2^53 with at most 22 decimals are worked out
// directly: the integer and the power of ten are exact doubles, so their
// quotient is the correctly rounded value strtod also gives. Others go
// through parseNumber itself.
bool pieceValue(const char* begin, const char* end, double& value) {
    bool negative = false, sign = false, point = false, digit = false, exact = true;
    uint64_t mantissa = 0;
    size_t decimals = 0;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (c == '+' || c == '-') {
            if (sign || digit || point)
                return false;
            sign = true;
            negative = c == '-';
        } else if (c == '.') {
            if (point)
                return false;
            point = true;
        } else if (isDigit(c)) {
            digit = true;
            const uint64_t next = mantissa * 10 + uint64_t(c - '0');
            if (!exact || next > kLargestExactInteger) {
                exact = false;
            } else {
                mantissa = next;
                decimals += point;
            }
        } else {
            return false;
        }
    }
    if (!digit) {
        value = 0;
        return true;  // a lone sign and/or point
    }
    if (!exact || decimals >= std::size(kExactPowersOfTen))
        return parseNumber(std::string(begin, end).c_str(), value);
    value = double(mantissa);
    if (decimals > 0)  // whole numbers need no division, the slowest step here
        value /= kExactPowersOfTen[decimals];
    if (negative)
        value = -value;
    return true;
}

// Degrees, minutes, seconds (and further sexagesimal places) from the last
// piece to the first; pieces are separated by runs of spaces. The sign of
// the first piece is the sign of the whole angle: "-45 30" is -45.5 and
// "-0 30" is -0.5, while "0 30" is 0.5.
bool sexagesimalValue(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* p = begin + text.size();
    double running = 0;
    while (true) {
        while (p > begin && p[-1] == ' ')
            --p;
        if (p == begin)
            break;
        const char* pieceEnd = p;
        while (p > begin && p[-1] != ' ')
            --p;
        double x;
        if (!pieceValue(p, pieceEnd, x))
            return false;
        running = std::signbit(x) ? x - running : x + running;
        const char* before = p;
        while (before > begin && before[-1] == ' ')
            --before;
        if (before > begin)  // not the first piece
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
    std::string text = utf8Text(raw);
    upperInPlace(text);
    if (mayHoldLetter(text))
        applyHemisphere(text, positiveLetter, negativeLetter);
    if (!alreadyC)
        applyUserSeparators(text);
    marksToSpaces(text);
    return sexagesimalValue(text, value);
}

} // namespace

void applyHemisphereLetters(std::string& text, const HemisphereLetters& letters) {
    const size_t minus = text.find('-');
    const bool negative = minus != std::string::npos;
    if (negative)
        text.erase(std::remove(text.begin() + std::ptrdiff_t(minus), text.end(), '-'), text.end());
    text += ' ';
    text += negative ? letters.negative : letters.positive;
}

bool writeLatLon(LatLonBuffers& texts, double angle1, double angle2, double elevation, const char* pattern,
                 const LatLonOpts& opts) {
    const PatternFormat& chosen = patternFormat(pattern);
    const AngleFormat& format = chosen.format;
    if (format.style == AngleStyle::None)
        return false;
    // Finite angles in range, each with its letters, are written whole in
    // room of their own and assigned at once: the readouts write two on
    // every cursor move. The steps are those below, on that room.
    if (opts.longitudeLetters && opts.latitudeLetters && std::isfinite(angle1) && std::isfinite(angle2) &&
        std::fabs(angle1) < kLargestSplitAngle && std::fabs(angle2) < kLargestSplitAngle) {
        AngleChars longitude, latitude;
        writeAngle(longitude, angle1, format);
        writeAngle(latitude, angle2, format);
        if (chosen.from == '.') {
            longitude.replaceAll(chosen.from, chosen.to);
            latitude.replaceAll(chosen.from, chosen.to);
        }
        if (longitude.applyLetters(*opts.longitudeLetters) && latitude.applyLetters(*opts.latitudeLetters)) {
            longitude.assignTo(texts.longitude);
            latitude.assignTo(texts.latitude);
            texts.elevation.clear();
            if (opts.elevation) {
                appendNumber(texts.elevation, elevation, 2);
                if (chosen.from == '.')
                    replaceAll(texts.elevation, chosen.from, chosen.to);
            }
            return true;
        }
    }
    std::string* all[3] = {&texts.longitude, &texts.latitude, &texts.elevation};
    for (std::string* text : all)
        text->clear();
    appendAngle(texts.longitude, angle1, format);
    appendAngle(texts.latitude, angle2, format);
    if (opts.elevation)
        appendNumber(texts.elevation, elevation, 2);
    // The texts are written with '.' alone: only a pattern of decimal
    // commas changes them.
    if (chosen.from == '.')
        for (std::string* text : all)
            replaceAll(*text, chosen.from, chosen.to);
    if (opts.longitudeLetters)
        applyHemisphereLetters(texts.longitude, *opts.longitudeLetters);
    if (opts.latitudeLetters)
        applyHemisphereLetters(texts.latitude, *opts.latitudeLetters);
    return true;
}

namespace {

using textbytes::putTwoDigits;

// Whole degrees (below 1000) as AngleChars::putWhole writes them: at least
// width digits, zeros in front.
inline char* putDegrees(char* to, unsigned degrees, size_t width) {
    if (degrees >= 100 || width == 3) {
        *to++ = char('0' + degrees / 100);
        return putTwoDigits(to, degrees % 100);
    }
    if (degrees >= 10 || width == 2)
        return putTwoDigits(to, degrees);
    *to++ = char('0' + degrees);
    return to;
}

// The degree sign after the degrees of a marked format.
inline char* putDegreeSign(char* to) {
    to[0] = kDegreeUtf8[0];
    to[1] = kDegreeUtf8[1];
    return to + 2;
}

// Below this the split formats' degrees, carried or not, stay below 1000
// and are written here; larger angles take the general path.
constexpr double kLargestDirectAngle = 999;

} // namespace

LatLonWriter::LatLonWriter(const char* pattern, const HemisphereLetters& longitudeLetters,
                           const HemisphereLetters& latitudeLetters)
    : pattern_(pattern ? pattern : ""),
      longitude_{longitudeLetters.negative, longitudeLetters.positive},
      latitude_{latitudeLetters.negative, latitudeLetters.positive} {
    if (!pattern)
        return;
    const PatternFormat chosen = classifyPattern(pattern);
    style_ = int(chosen.format.style);
    marked_ = chosen.format.marked;
    degreeSuffix_ = chosen.format.degreeSuffix;
    // writeLatLon changes the texts' separator only for a pattern of
    // decimal commas.
    decimal_ = chosen.from == '.' ? chosen.to : '.';
}

size_t LatLonWriter::writeAngle(char* out, double value, const Letters& letters) const {
    const double magnitude = std::fabs(value);
    const AngleStyle style = AngleStyle(style_);
    // Decimal degrees have no fields to carry into; their bound is
    // writeLatLon's own.
    const double bound = style == AngleStyle::DecimalDegrees ? kLargestSplitAngle : kLargestDirectAngle;
    if (!(magnitude < bound))
        return 0; // not a number, or too large
    const std::string& letter = value < 0 || (style == AngleStyle::DecimalDegrees && std::signbit(value))
                                    ? letters.negative
                                    : letters.positive;
    // The longest text here, the 22 characters of decimal degrees below
    // kLargestSplitAngle, leaves room for a letter of this size.
    if (letter.size() > kRoom - 32)
        return 0;
    char* to = out;
    switch (style) {
    case AngleStyle::DecimalDegrees: {
        // to_chars writes the magnitude's digits as it writes the value's
        // after its minus sign.
        to = std::to_chars(to, out + kRoom, magnitude, std::chars_format::fixed, 5).ptr;
        to[-6] = decimal_;
        if (degreeSuffix_)
            to = putDegreeSign(to);
        break;
    }
    case AngleStyle::DecimalMinutes: {
        // The fields, below 1000 and 60000, as 32-bit numbers: their
        // divisions by constants are the shorter.
        const SplitAngle a = splitMinutes(magnitude);
        const unsigned units = unsigned(a.fractionUnits);
        to = putDegrees(to, unsigned(a.degrees), 2);
        if (marked_)
            to = putDegreeSign(to);
        *to++ = ' ';
        to = putTwoDigits(to, units / 1000);
        *to++ = decimal_;
        const unsigned thousandths = units % 1000;
        *to++ = char('0' + thousandths / 100);
        to = putTwoDigits(to, thousandths % 100);
        if (marked_)
            *to++ = '\'';
        break;
    }
    case AngleStyle::WholeSeconds:
    case AngleStyle::ThreeDigitDegrees:
    case AngleStyle::DecimalSeconds: {
        const bool decimals = style == AngleStyle::DecimalSeconds;
        const SplitAngle a = splitSeconds(magnitude, decimals ? 2 : 0);
        const unsigned units = unsigned(a.fractionUnits);
        to = putDegrees(to, unsigned(a.degrees), style == AngleStyle::ThreeDigitDegrees ? 3 : 2);
        if (marked_)
            to = putDegreeSign(to);
        *to++ = ' ';
        to = putTwoDigits(to, unsigned(a.minutes));
        if (marked_)
            *to++ = '\'';
        *to++ = ' ';
        if (decimals) {
            to = putTwoDigits(to, units / 100);
            *to++ = decimal_;
            to = putTwoDigits(to, units % 100);
        } else {
            to = putTwoDigits(to, units);
        }
        if (marked_)
            *to++ = '"';
        break;
    }
    default:
        return 0;
    }
    *to++ = ' ';
    if (letter.size() == 1)
        *to++ = letter[0];
    else
        to = std::copy(letter.begin(), letter.end(), to);
    return size_t(to - out);
}

bool LatLonWriter::write(LatLonBuffers& texts, double longitude, double latitude, double elevation,
                         bool withElevation) const {
    if (!valid())
        return false;
    char longitudeChars[kRoom], latitudeChars[kRoom];
    const size_t longitudeSize = writeAngle(longitudeChars, longitude, longitude_);
    const size_t latitudeSize = longitudeSize ? writeAngle(latitudeChars, latitude, latitude_) : 0;
    if (latitudeSize == 0) {
        const HemisphereLetters longitudeLetters{longitude_.negative.c_str(), longitude_.positive.c_str()};
        const HemisphereLetters latitudeLetters{latitude_.negative.c_str(), latitude_.positive.c_str()};
        LatLonOpts opts;
        opts.longitudeLetters = &longitudeLetters;
        opts.latitudeLetters = &latitudeLetters;
        opts.elevation = withElevation;
        return writeLatLon(texts, longitude, latitude, elevation, pattern_.c_str(), opts);
    }
    textbytes::assignOutside(texts.longitude, longitudeChars, longitudeSize);
    textbytes::assignOutside(texts.latitude, latitudeChars, latitudeSize);
    texts.elevation.clear();
    if (withElevation) {
        appendNumber(texts.elevation, elevation, 2);
        if (decimal_ != '.')
            replaceAll(texts.elevation, '.', decimal_);
    }
    return true;
}

void formatLatLon(String& text1, String& text2, String& elevationText, double angle1, double angle2,
                  double elevation, const char* pattern) {
    LatLonBuffers texts;
    if (!writeLatLon(texts, angle1, angle2, elevation, pattern))
        return;
    text1 = String(texts.longitude.data(), unsigned(texts.longitude.size()));
    text2 = String(texts.latitude.data(), unsigned(texts.latitude.size()));
    elevationText = String(texts.elevation.data(), unsigned(texts.elevation.size()));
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
