// Time-stamp texts as markup files and PDF annotations carry them: ISO
// texts of the markup store and PDF dates with their UTC offsets.
//
// Besides not crashing or reading past the text: the PDF date parse gives
// normalised UTC fields, which write back as texts of the fixed lengths
// (years 0 to 9999) and read back as the same fields; the ISO parse gives
// fields whose ISO text always has its fixed length; and the seconds of an
// ISO text write as PDF and ISO texts that read back as the same seconds.
#include "fuzz/FuzzTarget.h"
#include "twx/TwxTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using vantorel::toolkit::String;
namespace twx = vantorel::twx;

constexpr unsigned kIsoLength = 20;  // "2023-02-15T10:30:00Z"
constexpr unsigned kPdfLength = 17;  // "D:20230215103000Z"

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "TwxTimeText: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool yearHasFourDigits(const std::tm& fields) {
    return fields.tm_year >= -1900 && fields.tm_year <= 9999 - 1900;
}

bool sameFields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

void checkPdfParse(const String& text) {
    const std::tm fields = twx::parseTimestamp(text);
    const String iso = twx::formatIsoTimestampFields(fields);
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 ||
        fields.tm_hour < 0 || fields.tm_hour > 23 || fields.tm_min < 0 || fields.tm_min > 59 ||
        fields.tm_sec < 0 || fields.tm_sec > 59)
        fail("parseTimestamp gave fields that are not normalised", iso.toStdString());
    if (!yearHasFourDigits(fields))
        return;
    const String pdf = twx::formatPdfDateFields(fields);
    if (iso.length() != kIsoLength || pdf.length() != kPdfLength)
        fail("normalised fields wrote texts of other lengths", iso.toStdString() + " / " + pdf.toStdString());
    if (!sameFields(twx::parseTimestamp(pdf), fields))
        fail("a PDF date written from parsed fields reads back as others", pdf.toStdString());
    if (twx::formatIsoTimestamp(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                                fields.tm_min, fields.tm_sec) != iso)
        fail("formatIsoTimestamp refuses or writes otherwise normalised fields", iso.toStdString());
    if (twx::formatPdfDate(twx::timestampToTime(iso)) != pdf)
        fail("ISO and PDF texts of the same fields are different times", iso.toStdString());
}

void checkIsoParse(const String& text) {
    const std::tm fields = twx::parseIsoTimestamp(text);
    const String iso = twx::formatIsoTimestampFields(fields);
    const String pdf = twx::formatPdfDateFields(fields);
    if (iso.length() != kIsoLength || pdf.length() != kPdfLength)
        fail("parsed ISO fields wrote texts of other lengths", iso.toStdString() + " / " + pdf.toStdString());
}

void checkSeconds(const String& text) {
    const int64_t seconds = twx::timestampToTime(text);
    const String pdf = twx::formatPdfDate(seconds);
    if (pdf.isEmpty())
        fail("the seconds of a text have no PDF date", std::to_string(seconds));
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (!gmtime_r(&time, &fields) || !yearHasFourDigits(fields))
        return;
    if (pdf.length() != kPdfLength)
        fail("a PDF date of a four-digit year has another length", pdf.toStdString());
    const String iso = twx::formatIsoTimestampFields(fields);
    if (twx::timestampToTime(iso) != seconds)
        fail("seconds written as PDF and ISO texts read back as others", iso.toStdString());
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxTimeText) {
    const String text(reinterpret_cast<const char*>(data), unsigned(size));
    checkPdfParse(text);
    checkIsoParse(text);
    checkSeconds(text);
    return 0;
}
