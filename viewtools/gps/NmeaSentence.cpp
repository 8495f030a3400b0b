/*
 * Turns received bytes into lines, lines into text fields, and fields into scaled integers.
 * LineAssembler gathers a line, sentenceWanted tests it against the filter, and setText followed
 * by splitFields fills a SentenceBuffer; readAngle and readAltitude then take values from it at
 * the indexes fieldPositions gives. Those indexes fit only a buffer whose sentence matches the
 * same filter. Parsers return 0 or a negative code and hand the value back separately. No lock is
 * taken here, so a buffer shared between threads needs the caller's.
 */
#include "viewtools/gps/NmeaSentence.h"

#include <cstring>
#include <limits>

namespace vantorel::viewtools {

namespace {

// The talkers a receiver may send as: GPS alone ("GP"), GLONASS ("GL"),
// Galileo ("GA"), BeiDou ("GB"), or a fix from several systems at once
// ("GN", what most receivers send today). Each sends the same sentences.
constexpr const char* kNmeaTalkers[] = {"GP", "GN", "GL", "GA", "GB"};

// The sentences a receiver may send, each behind "$" and its talker.
constexpr const char* kNmeaKnownCodes[] = {"BOD", "BWC", "GGA", "GLL", "GSA", "GSV", "HDT", "R00", "RMA",
                                           "RMB", "RMC", "RTE", "TRF", "STN", "VBW", "VTG", "WPL", "XTE"};

// Sentence codes of the filters 101 to 104.
constexpr const char* kNmeaFilterCodes[] = {"RMC", "GGA", "GLL", "GSV"};

// Numbers grow digit by digit in 64 bits; a field that passes this bound
// cannot give a 32-bit result and is refused before the sum can overflow.
constexpr int64_t kNmeaDigitBound = int64_t(1) << 40;

bool nmeaIsDigit(char c) { return c >= '0' && c <= '9'; }

int nmeaHexValue(char c) {
    if (nmeaIsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Degrees × 100 + whole minutes into whole minutes.
int64_t nmeaWholeMinutes(int64_t degreesAndMinutes) { return degreesAndMinutes - 40 * (degreesAndMinutes / 100); }

// Narrows to 32 bits; on a refusal out keeps its earlier value.
int32_t nmeaFinish(int64_t value, int32_t& out) {
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return kGpsBadNumber;
    out = static_cast<int32_t>(value);
    return 0;
}

bool nmeaFieldIndexOk(int index) { return index >= 0 && index < static_cast<int>(kGpsFieldCount); }

// Whether the text begins with "$" and a known talker.
bool nmeaTalkerKnown(const char* text) {
    if (text[0] != '$')
        return false;
    for (const char* talker : kNmeaTalkers) {
        if (std::strncmp(text + 1, talker, 2) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace nmea {

bool LineAssembler::take(char byte) {
    // The finished line is cleared here, on the byte after its line feed, so it stays readable
    // between the two calls.
    if (ended_) {
        ended_ = false;
        length_ = 0;
        line_[0] = '\0';
    }
    if (byte == '\n') {
        line_[length_] = '\0';
        ended_ = true;
        return true;
    }
    if (byte == '\r')
        return false;
    if (length_ < kGpsSentenceMax) {
        line_[length_++] = byte;
        return false;
    }
    // The 257th character discards itself and everything gathered. Gathering restarts with the
    // next byte, so the tail of an overlong line is what its line feed delivers.
    length_ = 0;
    return false;
}

// Replaces the text and leaves the fields untouched, so splitFields must run afterwards to bring
// them into step.
void setText(SentenceBuffer& buffer, const char* text, size_t length) {
    size_t n = 0;
    while (n < length && n < kGpsSentenceMax && text[n] != '\0') {
        buffer.text[n] = text[n];
        ++n;
    }
    buffer.text[n] = '\0';
}

void splitFields(SentenceBuffer& buffer) {
    // Zeroing first makes absent fields read as empty and ends each shorter field without writing
    // a terminator.
    std::memset(buffer.fields, 0, sizeof buffer.fields);
    const size_t length = std::strlen(buffer.text);
    size_t field = 0;
    size_t used = 0;
    // The first field starts at index 7, behind "$", two talker letters, three code letters and a
    // comma. Since '*' separates too, the checksum digits land in a field of their own.
    for (size_t at = 7; at < length; ++at) {
        const char c = buffer.text[at];
        if (c == ',' || c == '*') {
            if (++field == kGpsFieldCount)
                return;
            used = 0;
        } else if (used < kGpsFieldMax) {
            buffer.fields[field][used++] = c;
        }
    }
}

const char* filterSentenceCode(int32_t filter) {
    if (filter < kGpsFilterRmc || filter > kGpsFilterGsv)
        return nullptr;
    return kNmeaFilterCodes[filter - kGpsFilterRmc];
}

bool isSentence(const char* text, const char* code) {
    // A known talker proves that three characters exist, so text + 3 stays inside the string.
    return text && code && nmeaTalkerKnown(text) && std::strncmp(text + 3, code, 3) == 0;
}

bool sentenceWanted(const char* text, int32_t filter) {
    if (filter == kGpsFilterRaw)
        return true;
    // An unknown filter yields a null code, which isSentence refuses.
    return isSentence(text, filterSentenceCode(filter));
}

// Indexes count from the field after the sentence name. In GGA field 0 is the time, 1 and 2 the
// latitude and its hemisphere, 3 and 4 the longitude, 8 and 9 the altitude and its unit. The -1
// entries make the readers answer kGpsNoValue.
FieldPositions fieldPositions(int32_t filter) {
    switch (filter) {
    case kGpsFilterRmc:
        return {2, 3, 4, 5, -1, -1};
    case kGpsFilterGga:
        return {1, 2, 3, 4, 8, 9};
    case kGpsFilterGll:
        return {0, 1, 2, 3, -1, -1};
    default:
        return {-1, -1, -1, -1, -1, -1};
    }
}

int32_t parseMinutes(const char* field, int32_t& value) {
    int64_t sum = 0;
    bool point = false;
    int fraction = 0;
    for (const char* c = field; *c; ++c) {
        if (*c == '.' && !point) {
            // Degrees must be folded in before fraction digits join the sum: "4807.038" gives 4807
            // - 40 * 48 = 2887 here, then 2887038.
            sum = nmeaWholeMinutes(sum);
            point = true;
        } else if (nmeaIsDigit(*c)) {
            sum = sum * 10 + (*c - '0');
            if (sum > kNmeaDigitBound)
                return kGpsBadNumber;
            if (point && ++fraction == 3)
                return nmeaFinish(sum, value);
        } else {
            return kGpsBadNumber;
        }
    }
    if (!point)
        sum = nmeaWholeMinutes(sum);
    // Indexed by the fraction digits seen, 0 to 2, because a third one has already returned:
    // "4807.03" ends as 288703 * 10.
    static const int64_t scale[] = {1000, 100, 10};
    return nmeaFinish(sum * scale[fraction], value);
}

// The first fraction digit ends the parse, so "545.46" gives 5454, while "-12" runs to the end and
// gives -120. Status and value are separate because -507 is both kGpsBadNumber and a valid -50.7.
int32_t parseTenths(const char* field, int32_t& value) {
    int64_t sum = 0;
    bool negative = false;
    bool point = false;
    for (const char* c = field; *c; ++c) {
        if (*c == '-') {
            negative = true;
        } else if (*c == '.' && !point) {
            point = true;
        } else if (nmeaIsDigit(*c)) {
            sum = sum * 10 + (*c - '0');
            if (sum > kNmeaDigitBound)
                return kGpsBadNumber;
            if (point)
                return nmeaFinish(negative ? -sum : sum, value);
        } else {
            return kGpsBadNumber;
        }
    }
    sum *= 10;
    return nmeaFinish(negative ? -sum : sum, value);
}

int32_t readAngle(const SentenceBuffer& buffer, int valueField, int hemisphereField, char negative,
                  int32_t* status) {
    int32_t result = kGpsNoValue;
    int32_t state = kGpsNoValue;
    if (nmeaFieldIndexOk(valueField) && nmeaFieldIndexOk(hemisphereField)) {
        const char* text = buffer.fields[valueField];
        const char* hemisphere = buffer.fields[hemisphereField];
        state = parseMinutes(text, result);
        if (state != 0)
            result = state;
        else if (hemisphere[0] == negative)
            result = -result;
        // An empty value field parses as a plain 0, so the state is what tells it from a real
        // zero.
        if (state == 0 && (text[0] == '\0' || hemisphere[0] == '\0'))
            state = kGpsEmptyField;
    }
    if (status)
        *status = state;
    return result;
}

int32_t readAltitude(const SentenceBuffer& buffer, int valueField, int unitField, int32_t wantedUnit,
                     int32_t* status) {
    int32_t result = kGpsNoValue;
    int32_t state = kGpsNoValue;
    if (nmeaFieldIndexOk(valueField) && nmeaFieldIndexOk(unitField)) {
        const char* text = buffer.fields[valueField];
        const char unit = buffer.fields[unitField][0];
        int32_t tenths = 0;
        state = parseTenths(text, tenths);
        if (state == 0) {
            // Feet are taken as 3.28 to the metre in 64-bit integers, cutting the remainder: 5454
            // tenths of a metre become 5454 * 328 / 100 = 17889 tenths of a foot. Equal units pass
            // unchanged. An empty unit matches neither conversion and ends as kGpsBadUnit, even
            // beside an empty altitude.
            int64_t converted = tenths;
            if (unit == 'M' && wantedUnit == 'F')
                converted = converted * 328 / 100;
            else if (unit == 'F' && wantedUnit == 'M')
                converted = converted * 100 / 328;
            else if (unit != wantedUnit)
                state = kGpsBadUnit;
            if (state == 0)
                state = nmeaFinish(converted, result);
        }
        if (state != 0)
            result = state;
        else if (text[0] == '\0')
            state = kGpsEmptyField;
    }
    if (status)
        *status = state;
    return result;
}

} // namespace nmea

bool gpsIsNmeaSentence(const char* text) {
    for (const char* code : kNmeaKnownCodes) {
        if (nmea::isSentence(text, code))
            return true;
    }
    return false;
}

bool gpsNmeaChecksumOk(const char* text) {
    if (!text)
        return false;
    const char* star = std::strchr(text, '*');
    if (!star)
        return true;
    unsigned sum = 0;
    for (const char* c = text[0] == '$' ? text + 1 : text; c < star; ++c)
        sum ^= static_cast<unsigned char>(*c);
    const int high = nmeaHexValue(star[1]);
    // The second digit is read only when the first is valid, which keeps a text ending right after
    // '*' from being read past its terminator.
    const int low = high < 0 ? -1 : nmeaHexValue(star[2]);
    // Nothing may follow the two digits, so a line must arrive without its CR, which LineAssembler
    // drops. "*47" stands for 4 * 16 + 7 = 71.
    return low >= 0 && star[3] == '\0' && static_cast<unsigned>(high * 16 + low) == sum;
}

int32_t gpsParseMinutes(const char* field) {
    int32_t value = 0;
    const int32_t status = nmea::parseMinutes(field ? field : "", value);
    // Parsed minutes are never negative, so a negative result is always an error code.
    return status == 0 ? value : status;
}

int32_t gpsParseTenths(const char* field) {
    int32_t value = 0;
    const int32_t status = nmea::parseTenths(field ? field : "", value);
    return status == 0 ? value : status;
}

} // namespace vantorel::viewtools
