#pragma once
// Texts of coordinates as the readouts and coordinate dialogs show and read
// them: plain numbers, and latitudes and longitudes in the user's angle
// format. Numbers are always written with '.' and read through the "C"
// number locale, whatever locale the process or the thread has chosen; the
// user's own separators (setNumberSeparators) only matter when angle texts
// typed in that notation are read back.
//
// Grid references (GEOREF, MGRS, USNG, the British grid) have their own
// headers beside this one.

#include "toolkit/String.h"

#include <cstdint>
#include <string>

namespace vantorel::geokit {

using toolkit::String;

// The degree sign U+00B0 in UTF-8.
const String& degreeSign();

// Takes the user's separators from a number pattern: 'N', the thousands
// separator, "NNN", the decimal separator, 'N' ("N,NNN.N", or "NNNN.N"
// without grouping). Both are reset first (no thousands separator, '.'
// decimal separator); a pattern shorter than 6 characters or not starting
// with 'N' changes nothing more. A separator position holding 'N' leaves
// that separator as reset. Meant for locale set-up, before other threads
// read angle texts.
void setNumberSeparators(const char* pattern);
// The separators in use (code points; thousands 0 when there is none).
uint32_t thousandsSeparator();
uint32_t decimalSeparator();

// value with that many decimals ("%.*f"; more than 16 asks for the default
// six), '.' as the decimal point, no grouping. With trim, trailing zeros
// after the point are dropped, keeping at least one digit after it
// (2.000 -> "2.0"). Negative counts count as 0.
String formatNumber(int decimals, bool trim, double value);

// Reads a plain number: optional leading spaces, one optional sign, digits
// with at most one point, optional trailing spaces; nothing else. Returns
// true with the value when the text is such a number. A text of only a
// sign and/or a point reads as 0 and succeeds; an empty or all-space text
// fails. On failure value still receives what strtod (in the "C" locale)
// makes of the text. A number too large for a double fails.
bool parseNumber(const char* text, double& value);

// Writes longitude (angle1) and latitude (angle2) in degrees, and the
// elevation ("%.2f"), in one of the user's angle formats:
//   "DDD.DDDDD", "DDD MM SS", "DD MM SS", "DD MM SS.S", "DD MM.MMM",
//   "DD° MM' SS\"", "DD° MM' SS.S\"", "DD° MM.MMM'"
// (and "DDD° MM' SS\"", "DDD.DDDDD°"). A pattern holding ',' writes decimal
// commas. The pattern may be Latin-1 bytes. Rounding that reaches 60
// seconds or minutes carries into the next unit. A pattern that is none of
// these leaves all three texts unchanged.
void formatLatLon(String& text1, String& text2, String& elevationText, double angle1, double angle2,
                  double elevation, const char* pattern);

// Hemisphere letters that take the place of an angle's sign: a text holding
// a '-' loses every '-' and gets a blank and the negative letter; any other
// text gets a blank and the positive letter.
struct HemisphereLetters {
    const char* negative;
    const char* positive;
};

// The angle text with its sign swapped for a hemisphere letter, as above.
void applyHemisphereLetters(std::string& text, const HemisphereLetters& letters);

// The three texts of one reading, kept by a caller that writes one reading
// after another (a readout on every cursor move), so that their room is
// reused rather than made for each text.
struct LatLonBuffers {
    std::string longitude;
    std::string latitude;
    std::string elevation;
};

// How writeLatLon writes: with letters, the longitude and latitude carry
// hemisphere letters instead of signs (the elevation never); without
// elevation its text is left empty.
struct LatLonOpts {
    const HemisphereLetters* longitudeLetters = nullptr;
    const HemisphereLetters* latitudeLetters = nullptr;
    bool elevation = true;
};

// formatLatLon's texts written into texts, replacing them, as opts say.
// For a pattern that is none of the formats: false, texts unchanged.
bool writeLatLon(LatLonBuffers& texts, double angle1, double angle2, double elevation, const char* pattern,
                 const LatLonOpts& opts = LatLonOpts());

// writeLatLon with hemisphere letters on both angles, prepared for one
// pattern and one pair of letter sets: the pattern's format and decimal
// separator are worked out once, and angles of up to a few hundred degrees
// are written straight into their texts, sign and letter at once. For a
// readout, which writes the angles of one display on every cursor move.
// The texts are writeLatLon's, byte for byte. Copies the pattern and the
// letters; write() is safe from any thread.
class LatLonWriter {
public:
    LatLonWriter(const char* pattern, const HemisphereLetters& longitudeLetters,
                 const HemisphereLetters& latitudeLetters);

    // Whether the pattern is one of the formats; write() fails otherwise.
    bool valid() const { return style_ != 0; }
    const std::string& pattern() const { return pattern_; }
    // writeLatLon(texts, longitude, latitude, elevation, pattern(), opts)
    // with the letters and opts.elevation = withElevation.
    bool write(LatLonBuffers& texts, double longitude, double latitude, double elevation, bool withElevation) const;

private:
    struct Letters {
        std::string negative;
        std::string positive;
    };
    // The angle with its letter written at out, which holds kRoom bytes;
    // its length, or 0 where the general path must write it.
    size_t writeAngle(char* out, double value, const Letters& letters) const;

    static constexpr size_t kRoom = 64;
    std::string pattern_;
    Letters longitude_;
    Letters latitude_;
    // The format, as AngleText.cpp numbers its styles (0: none).
    int style_ = 0;
    bool marked_ = false;
    bool degreeSuffix_ = false;
    // The decimal separator the texts are written with.
    char decimal_ = '.';
};

// Reads a longitude text (text1, hemisphere letters E and W) and a latitude
// text (text2, N and S) as written by formatLatLon or typed by a user:
// decimal degrees, or degrees, minutes and seconds separated by spaces or
// marked with the degree sign (UTF-8 or the Latin-1 byte), apostrophe and
// quotation mark. A west or south letter makes the value negative, or
// positive when the text also carries a minus sign. Unless alreadyC is
// set, the user's separators (setNumberSeparators) are read as such first.
// True with both angles in degrees (finite) when both texts read; otherwise
// false with both angles 0. An empty text reads as 0.
bool parseAngle(const char* text1, const char* text2, double& angle1, double& angle2, bool alreadyC);

} // namespace vantorel::geokit
