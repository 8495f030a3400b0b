#pragma once
// Small helpers between numbers and their texts. Every formatting and
// parsing helper here reads and writes '.' as the decimal point whatever
// locale the process or the calling thread has chosen.

#include "toolkit/String.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <locale.h>

namespace vantorel::toolkit {

// The "C" number locale, made once per process.
locale_t cNumberLocale();

// "%.16g" of value.
String formatDouble(double value);

// snprintf in the "C" number locale. The output is always terminated; the
// result is the number of characters written, or -1 when the expansion did
// not fit (the buffer then holds as much of it as fits).
int sprintfC(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same for a character array, whose size bounds the output.
template <size_t N>
int sprintfC(char (&buffer)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));

// Wide (UTF-32) formatting in the "C" number locale: at most count
// characters into a buffer of size units, always terminated when size is
// not 0. Returns the number of characters written, or -1 when the expansion
// was cut short.
int swprintfC(wchar_t* buffer, size_t size, size_t count, const wchar_t* format, ...);

// strtod in the given locale (null: the "C" number locale). A null text
// gives 0.
double strtodLocale(const char* text, locale_t locale);
// strtod in the "C" number locale; end receives where reading stopped (the
// text itself when nothing was read). A null text gives 0 and a null end.
double strtodSafe(const char* text, char*& end);

// One floating-point number read from the start of text, leading white
// space skipped; 0 when none can be read. length receives the length of the
// whole text in bytes. A null text gives 0 and length 0.
double parseDouble(const char* text, size_t& length);

// value rounded to places decimal places, halves away from zero. Exact for
// places 0 to 9; negative places count as 0.
double roundTo(double value, int places);

// |a - b| <= tolerance; false when a or b is not a number.
bool nearlyEqual(double a, double b, double tolerance);

// True when the whole text is one unsigned 32-bit integer in decimal, octal
// (leading 0) or hexadecimal ("0x") notation. No signs or white space.
bool isWholeNumber(const char* text);

// The decimal digits of value, without terminator; returns their count
// (at most 10).
int writeDecimal(char* buffer, uint32_t value);
String intToString(uint32_t value);

// The unsigned decimal value of the first length characters of text
// (leading white space skipped; reading stops at the first non-digit or
// NUL). 0 when there is no number; UINT32_MAX when the value overflows.
uint32_t parseUnsigned(size_t length, const char* text);

// 8 upper-case hexadecimal digits of value, without terminator.
void writeHex8(char* buffer, uint32_t value);

// The value of a hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);

// ------------------------------------------------------------ implementation

int vsprintfC(char* buffer, size_t size, const char* format, va_list args);

template <size_t N>
int sprintfC(char (&buffer)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsprintfC(buffer, N, format, args);
    va_end(args);
    return n;
}

} // namespace vantorel::toolkit
