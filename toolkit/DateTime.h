#pragma once
// Date and time texts.

#include "toolkit/String.h"

namespace vantorel::toolkit {

// "yyyy-MM-ddThh:mm:ss" on the 24-hour clock, for example
// 2026-12-10T14:05:09. The empty string when the month is not 1 to 12, the
// day not within the month (leap years by the Gregorian rule), the hour not
// 0 to 23, the minute or second not 0 to 59, or the year not 0 to 9999 (the
// text has room for four year digits).
String formatDateTime(int year, int month, int day, int hour, int minute, int second);

} // namespace vantorel::toolkit
