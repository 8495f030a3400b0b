/*
 * Checks the calendar and clock fields and prints them as fixed-width text, so that the results
 * sort in time order as plain strings.
 */
#include "toolkit/DateTime.h"

#include <cstdio>

namespace vantorel::toolkit {

namespace {

// 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

String formatDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before daysInMonth is called, because that function uses it unchecked as
    // a table index.
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return String();
    // Integer conversions do not depend on the locale.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return String(text);
}

} // namespace vantorel::toolkit
