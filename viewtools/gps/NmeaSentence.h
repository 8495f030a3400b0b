#pragma once
// The pure parts of the serial NMEA reader, apart from any port or thread:
// line assembly from received bytes, the field split, the sentence filter
// and reading an angle or an altitude from a split sentence. The reader
// thread and the fuzz target share them. Nothing here keeps state beyond
// the objects given; every function is safe on any input text.

#include "viewtools/gps/GpsSerial.h"

#include <cstddef>
#include <cstdint>

namespace vantorel::viewtools::nmea {

constexpr size_t kFieldSlot = kGpsFieldMax + 1;

// One published sentence: its text without CR and LF, and its fields
// behind the sentence name, each cut at kGpsFieldMax characters.
struct SentenceBuffer {
    char text[kGpsSentenceMax + 1] = {};
    char fields[kGpsFieldCount][kFieldSlot] = {};
};

// Collects received bytes into lines: LF ends a line, CR is ignored, and a
// byte that arrives while the line already holds kGpsSentenceMax
// characters is dropped together with the line (collection starts again,
// so the rest of an over-long line arrives as a line of its own).
class LineAssembler {
public:
    // Takes one byte; true when it ended a line, which line() then holds
    // (terminated) until the next byte is taken.
    bool take(char byte);
    const char* line() const { return line_; }
    size_t length() const { return length_; }

private:
    char line_[kGpsSentenceMax + 1] = {};
    size_t length_ = 0;
    bool ended_ = false;
};

// The text into the buffer (cut at kGpsSentenceMax characters or at a NUL
// byte, whichever comes first).
void setText(SentenceBuffer& buffer, const char* text, size_t length);

// Clears the fields and splits the buffer's text from its eighth character
// (behind "$GPxxx," or another talker's name): ',' and '*' end a field, at
// most kGpsFieldCount fields, characters beyond kGpsFieldMax in a field are
// dropped.
void splitFields(SentenceBuffer& buffer);

// The sentence code a filter wants ("RMC" for 101 ...); null for the raw
// filter 100 and for values outside 100 to 104.
const char* filterSentenceCode(int32_t filter);
// Whether the text begins with "$", a known talker (GP, GN, GL, GA, GB) and
// the three-letter code ("GGA" ...); false for a null text or code.
bool isSentence(const char* text, const char* code);
// Whether the filter takes the text: every text under 100, else texts of
// the filter's sentence code from any known talker.
bool sentenceWanted(const char* text, int32_t filter);

// Where a filter's sentences carry the position (fields counted from 0
// behind the name); -1 where the filter offers nothing.
struct FieldPositions {
    int latitude, north, longitude, east, altitude, unit;
};
FieldPositions fieldPositions(int32_t filter);

// The number parsers with their status apart from the value: 0 or
// kGpsBadNumber; the value is set only with status 0.
int32_t parseMinutes(const char* field, int32_t& value);
int32_t parseTenths(const char* field, int32_t& value);

// An angle in thousandths of minutes from the value field, negated when the
// hemisphere field begins with `negative` ('S' or 'W'). Returns the value
// or kGpsBadNumber; *status (when given) gets 0, kGpsBadNumber, or
// kGpsEmptyField when either field is empty (an empty value reads 0).
int32_t readAngle(const SentenceBuffer& buffer, int valueField, int hemisphereField, char negative,
                  int32_t* status);
// An altitude in tenths of `wantedUnit` ('F' or 'M') from the value and unit
// fields: the value, kGpsBadNumber or kGpsBadUnit; status as readAngle's.
int32_t readAltitude(const SentenceBuffer& buffer, int valueField, int unitField, int32_t wantedUnit,
                     int32_t* status);

} // namespace vantorel::viewtools::nmea
