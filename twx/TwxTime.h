#pragma once
// Time-stamp texts of the markup store. Markups and revisions store their
// times as ISO texts, "2023-02-15T10:30:00Z"; PDF annotations use the PDF
// date form, "D:20230215103000Z". Both are UTC, in whole seconds.
//
// Broken-down times are std::tm fields (year since 1900, month 0-11).
// Seconds are 64-bit everywhere, and nothing here depends on the process's
// local time zone or locale. Nothing here throws.

#include "toolkit/String.h"

#include <cstdint>
#include <ctime>

namespace vantorel::twx {

// The current UTC time, in whole seconds, as ISO text.
toolkit::String nowTimestamp();

// ISO text of the fields: "%04d-%02d-%02dT%02d:%02d:%02dZ" of year + 1900,
// month + 1, day, hour, minute and second. The fields are written as they
// are, not checked: normalised fields of a year 0 to 9999 give 20
// characters.
toolkit::String formatIsoTimestampFields(const std::tm& fields);

// ISO text of year, month (1-12), day, hour, minute and second, or the
// empty text when a field is out of range: the month 1 to 12, the day 1 to
// the month's length (February always allows 29, whatever the year), the
// hour 0 to 23, the minute and the second 0 to 59. The year is not checked.
toolkit::String formatIsoTimestamp(int year, int month, int day, int hour, int minute, int second);

// The fields of an ISO text, with or without its final "Z": only a text of
// 19 or 20 bytes is read, any other gives all fields 0. Each number is the
// decimal digits at its place (year at 0, month at 5, day at 8, hour at 11,
// minute at 14, second at 17), at most 4 for the year and 2 for the others,
// up to the first other character; 0 when there is none. The fields are
// not normalised (month "00" gives -1).
std::tm parseIsoTimestamp(const toolkit::String& text);

// UTC seconds of an ISO text (19 or 20 bytes, read as parseIsoTimestamp
// does, fields out of their ranges carried over: "2023-01-32" is
// February 1). Any other text gives the current time.
int64_t timestampToTime(const toolkit::String& text);

// PDF date text of the UTC time, "D:%04d%02d%02d%02d%02d%02dZ"; the empty
// text when the time lies beyond what a broken-down year holds.
toolkit::String formatPdfDate(int64_t seconds);
// PDF date text of the fields, written as they are (year + 1900, month + 1).
toolkit::String formatPdfDateFields(const std::tm& fields);

// The UTC fields of a PDF date text, "D:YYYYMMDDHHmmSS" and an optional UTC
// offset ("Z", or "+HH'mm'" / "-HH'mm'", the minutes and the apostrophes
// optional); the "D:" may be missing. Fields missing from the end take the
// PDF defaults: month and day 01, hour, minute and second 00. Reading stops
// at the first field that is not complete (4 digits for the year, 2 for the
// others): the fields before it are kept and the rest take the defaults, and
// an offset is read only right after the last complete field. A text
// without a complete year gives 1900-01-01 00:00:00. The offset is
// subtracted (a time at -05'00' is five hours behind UTC, so five hours are
// added), and the fields are then normalised in UTC (month 13 is January of
// the next year), never through the local zone.
std::tm parseTimestamp(const toolkit::String& text);

} // namespace vantorel::twx
