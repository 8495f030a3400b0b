// What a serial GPS receiver (or line noise, or a hostile device) sends:
// the bytes go through the reader's line assembly and field split, and
// every line is read as a position under each sentence filter. Besides not
// crashing, lines must stay within 256 characters, fields within 11, and
// every reading must come back as a value with a status the reader knows.
#include "fuzz/FuzzTarget.h"
#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/NmeaSentence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vantorel::viewtools;

[[noreturn]] void nmeaFail(const char* what, const char* text) {
    std::fprintf(stderr, "NmeaReader: %s: %s\n", what, text);
    std::abort();
}

void nmeaCheckReading(int32_t value, int32_t status, const char* text) {
    const bool known = status == 0 || status == kGpsEmptyField || status == kGpsBadNumber ||
                       status == kGpsBadUnit || status == kGpsNoValue;
    if (!known)
        nmeaFail("unknown status", text);
    if (status != 0 && status != kGpsEmptyField && value != status)
        nmeaFail("a failed reading passed as a value", text);
}

void nmeaReadLine(const nmea::LineAssembler& line) {
    if (line.length() > kGpsSentenceMax)
        nmeaFail("line over 256 characters", line.line());
    nmea::SentenceBuffer buffer;
    nmea::setText(buffer, line.line(), line.length());
    if (std::strncmp(buffer.text, line.line(), kGpsSentenceMax) != 0)
        nmeaFail("text differs from its line", line.line());
    nmea::splitFields(buffer);
    for (const auto& field : buffer.fields) {
        if (strnlen(field, nmea::kFieldSlot) > kGpsFieldMax)
            nmeaFail("field over 11 characters", buffer.text);
        const int32_t minutes = gpsParseMinutes(field);
        if (minutes < 0 && minutes != kGpsBadNumber)
            nmeaFail("negative angle", field);
        (void)gpsParseTenths(field);
    }
    (void)gpsIsNmeaSentence(buffer.text);
    (void)gpsNmeaChecksumOk(buffer.text);
    for (int32_t filter = kGpsFilterRaw; filter <= kGpsFilterGsv; ++filter) {
        (void)nmea::sentenceWanted(buffer.text, filter);
        const nmea::FieldPositions at = nmea::fieldPositions(filter);
        int32_t status = 0;
        int32_t value = nmea::readAngle(buffer, at.latitude, at.north, 'S', &status);
        nmeaCheckReading(value, status, buffer.text);
        value = nmea::readAngle(buffer, at.longitude, at.east, 'W', &status);
        nmeaCheckReading(value, status, buffer.text);
        for (int32_t unit : {'F', 'M'}) {
            value = nmea::readAltitude(buffer, at.altitude, at.unit, unit, &status);
            nmeaCheckReading(value, status, buffer.text);
        }
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(NmeaReader) {
    nmea::LineAssembler line;
    for (size_t i = 0; i < size; ++i) {
        if (line.take(static_cast<char>(data[i])))
            nmeaReadLine(line);
    }
    return 0;
}
