#include "twx/TwxTime.h"

#include "toolkit/NumberText.h"

namespace vantorel::twx {

using toolkit::String;

static_assert(sizeof(std::time_t) >= 8, "time stamps need 64-bit time beyond 2038");

namespace {

// A text's bytes without its terminator; every read below stays under size.
struct Bytes {
    const char* text;
    size_t size;
};

Bytes bytesOf(const String& text) {
    return {text.c_str(), size_t(text.byteLength()) - 1};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the digits at pos, at most width of them, up to the first
// other character; 0 when there is none.
int leadingNumber(const Bytes& bytes, size_t pos, size_t width) {
    int value = 0;
    for (size_t i = pos; i < pos + width && i < bytes.size && isDigit(bytes.text[i]); ++i)
        value = value * 10 + (bytes.text[i] - '0');
    return value;
}

// Exactly width digits at pos: their value in value, pos moved past them.
// Leaves both unchanged when the digits are not all there.
bool readDigits(const Bytes& bytes, size_t& pos, size_t width, int& value) {
    if (pos + width > bytes.size)
        return false;
    int read = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        if (!isDigit(bytes.text[i]))
            return false;
        read = read * 10 + (bytes.text[i] - '0');
    }
    value = read;
    pos += width;
    return true;
}

bool byteIs(const Bytes& bytes, size_t pos, char c) {
    return pos < bytes.size && bytes.text[pos] == c;
}

std::tm zeroFields() {
    std::tm fields{};
    return fields;
}

// The UTC broken-down time of seconds; false when its year overflows the
// fields.
bool utcFields(int64_t seconds, std::tm& fields) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    return gmtime_r(&time, &fields) != nullptr;
}

// Seconds of UTC fields, out-of-range fields carried over.
int64_t utcSeconds(std::tm fields) {
    fields.tm_isdst = 0;
    return static_cast<int64_t>(timegm(&fields));
}

// The fields widened before the year and month are shifted, so that no
// field value can overflow; the buffer holds six 64-bit numbers.
String formatFields(const char* format, const std::tm& fields) {
    char buffer[160];
    toolkit::sprintfC(buffer, sizeof buffer, format, static_cast<long long>(fields.tm_year) + 1900,
                      static_cast<long long>(fields.tm_mon) + 1, static_cast<long long>(fields.tm_mday),
                      static_cast<long long>(fields.tm_hour), static_cast<long long>(fields.tm_min),
                      static_cast<long long>(fields.tm_sec));
    return String(buffer);
}

constexpr const char* kIsoFormat = "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ";
constexpr const char* kPdfFormat = "D:%04lld%02lld%02lld%02lld%02lld%02lldZ";

bool isIsoLength(size_t size) {
    return size == 19 || size == 20;
}

// The UTC offset at pos ("Z", "+HH'mm'", "-HH'mm'", minutes and apostrophes
// optional) taken off the fields; anything else leaves them as they are.
void applyUtcOffset(const Bytes& bytes, size_t pos, std::tm& fields) {
    if (!byteIs(bytes, pos, '+') && !byteIs(bytes, pos, '-'))
        return;
    const int sign = bytes.text[pos] == '+' ? 1 : -1;
    ++pos;
    int hours = 0, minutes = 0;
    if (!readDigits(bytes, pos, 2, hours))
        return;
    if (byteIs(bytes, pos, '\''))
        ++pos;
    readDigits(bytes, pos, 2, minutes);
    fields.tm_hour -= sign * hours;
    fields.tm_min -= sign * minutes;
}

} // namespace

String nowTimestamp() {
    // Every new markup and revision asks, mostly within one second: the
    // text of the last second asked for is kept (per thread, so that no
    // lock is needed) and shared.
    thread_local int64_t lastSecond = INT64_MIN;
    thread_local String lastText;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (now != lastSecond) {
        std::tm fields{};
        utcFields(now, fields);
        lastText = formatIsoTimestampFields(fields);
        lastSecond = now;
    }
    return lastText;
}

String formatIsoTimestampFields(const std::tm& fields) {
    return formatFields(kIsoFormat, fields);
}

String formatIsoTimestamp(int year, int month, int day, int hour, int minute, int second) {
    // February always allows the 29th: the year is not checked.
    static const int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month - 1])
        return String();
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return String();
    char buffer[64];
    toolkit::sprintfC(buffer, kIsoFormat, static_cast<long long>(year), static_cast<long long>(month),
                      static_cast<long long>(day), static_cast<long long>(hour),
                      static_cast<long long>(minute), static_cast<long long>(second));
    return String(buffer);
}

std::tm parseIsoTimestamp(const String& text) {
    const Bytes bytes = bytesOf(text);
    std::tm fields = zeroFields();
    if (!isIsoLength(bytes.size))
        return fields;
    fields.tm_year = leadingNumber(bytes, 0, 4) - 1900;
    fields.tm_mon = leadingNumber(bytes, 5, 2) - 1;
    fields.tm_mday = leadingNumber(bytes, 8, 2);
    fields.tm_hour = leadingNumber(bytes, 11, 2);
    fields.tm_min = leadingNumber(bytes, 14, 2);
    fields.tm_sec = leadingNumber(bytes, 17, 2);
    return fields;
}

int64_t timestampToTime(const String& text) {
    if (!isIsoLength(bytesOf(text).size))
        return static_cast<int64_t>(std::time(nullptr));
    // Markups read from one file mostly share their time stamps, and every
    // revision added is compared with those before it: the last text read
    // is kept with its seconds (per thread, so that no lock is needed).
    thread_local String lastText;
    thread_local int64_t lastSeconds = 0;
    if (text != lastText) {
        lastSeconds = utcSeconds(parseIsoTimestamp(text));
        lastText = text;
    }
    return lastSeconds;
}

String formatPdfDate(int64_t seconds) {
    std::tm fields{};
    if (!utcFields(seconds, fields))
        return String();
    return formatPdfDateFields(fields);
}

String formatPdfDateFields(const std::tm& fields) {
    return formatFields(kPdfFormat, fields);
}

std::tm parseTimestamp(const String& text) {
    const Bytes bytes = bytesOf(text);
    size_t pos = 0;
    if (byteIs(bytes, pos, 'D')) {
        ++pos;
        if (byteIs(bytes, pos, ':'))
            ++pos;
    }
    // The PDF defaults: 1900 only when the text has no year at all.
    std::tm fields = zeroFields();
    fields.tm_mday = 1;
    int year = 1900, month = 1;
    int* const later[] = {&month, &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec};
    if (readDigits(bytes, pos, 4, year)) {
        for (int* field : later) {
            if (!readDigits(bytes, pos, 2, *field))
                break;
        }
        applyUtcOffset(bytes, pos, fields);
    }
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    std::tm normalised = zeroFields();
    if (!utcFields(utcSeconds(fields), normalised))
        return fields;
    return normalised;
}

} // namespace vantorel::twx
