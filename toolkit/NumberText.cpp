/*
 * Converts numbers to text and back with '.' as the decimal point, whatever locale is in force.
 * The sprintf-style functions switch the calling thread's locale just around the C library call,
 * while the strtod variants pass the shared locale object directly and need no switch. The integer
 * helpers work on raw characters without a locale, and the digit writers add no terminator, so a
 * caller takes the length from the returned count or the fixed width.
 */
#include "toolkit/NumberText.h"

#include "toolkit/FormattedText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale>
#include <sstream>

namespace vantorel::toolkit {

namespace {

// Switches the calling thread, and only it, to the "C" number locale for the
// lifetime of the object; other threads keep whatever locale they have.
class CNumberLocaleScope {
public:
    // uselocale returns the thread's former locale, which may be the marker for following the
    // global one; handing the same value back in the destructor restores either case.
    CNumberLocaleScope() : previous_(uselocale(cNumberLocale())) {}
    ~CNumberLocaleScope() { uselocale(previous_); }
    CNumberLocaleScope(const CNumberLocaleScope&) = delete;
    CNumberLocaleScope& operator=(const CNumberLocaleScope&) = delete;

private:
    locale_t previous_;
};

inline bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

locale_t cNumberLocale() {
    // "C.UTF-8" formats numbers exactly as "C" does and also lets the wide
    // formats take UTF-8 narrow arguments; plain "C" where it is missing.
    static const locale_t locale = [] {
        // Runs on the first call only, even when threads race to it. The handle is never freed, so
        // a CNumberLocaleScope on another thread can go on using it.
        locale_t made = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        return made ? made : newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

String formatDouble(double value) {
    String text;
    // 16 significant digits hide the last-bit noise of a sum: 0.1 + 0.2 gives 0.3. A double that
    // needs 17 digits does not read back as the same value.
    printfToString(text, "%.16g", value);
    return text;
}

int vsprintfC(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0 || !format) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return -1;
    }
    int n;
    {
        CNumberLocaleScope scope;
        n = std::vsnprintf(buffer, size, format, args);
    }
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    // vsnprintf returns the full length of the expansion without the terminator, so n equal to
    // size is already cut: "1234" into 4 bytes gives n = 4, leaves "123" and returns -1.
    return size_t(n) < size ? n : -1;
}

int sprintfC(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsprintfC(buffer, size, format, args);
    va_end(args);
    return n;
}

int swprintfC(wchar_t* buffer, size_t size, size_t count, const wchar_t* format, ...) {
    if (!buffer || size == 0)
        return -1;
    buffer[0] = L'\0';
    if (!format)
        return -1;
    // Room for count characters and the terminator, within the buffer.
    const size_t limit = count < size ? count + 1 : size;
    va_list args;
    va_start(args, format);
    int n;
    {
        CNumberLocaleScope scope;
        n = std::vswprintf(buffer, limit, format, args);
    }
    va_end(args);
    // vswprintf reports a cut-short expansion as -1 and may leave the last
    // unit unterminated.
    if (n < 0)
        buffer[limit - 1] = L'\0';
    return n;
}

double strtodLocale(const char* text, locale_t locale) {
    if (!text)
        return 0;
    // LC_GLOBAL_LOCALE is a marker and not a locale object, so strtod_l must not receive it.
    if (!locale || locale == LC_GLOBAL_LOCALE)
        locale = cNumberLocale();
    return strtod_l(text, nullptr, locale);
}

double strtodSafe(const char* text, char*& end) {
    end = nullptr;
    if (!text)
        return 0;
    return strtod_l(text, &end, cNumberLocale());
}

double parseDouble(const char* text, size_t& length) {
    length = 0;
    if (!text)
        return 0;
    length = std::strlen(text);
    try {
        std::istringstream in{std::string(text, length)};
        in.imbue(std::locale::classic());
        double value = 0;
        if (!(in >> value))
            return 0;
        return value;
    } catch (...) {
        return 0;
    }
}

double roundTo(double value, int places) {
    if (!std::isfinite(value))
        return value;
    if (places < 0)
        places = 0;
    // Powers of ten up to 10^22 are exact doubles.
    const double scale = std::pow(10.0, places);
    const double scaled = value * scale;
    // The fraction is cut off first and a whole step added back by sign, so halves move away from
    // zero on both sides: with places 0, 2.5 becomes 3 and -2.5 becomes -3.
    double whole = std::trunc(scaled);
    if (std::fabs(scaled - whole) >= 0.5)
        whole += scaled < 0 ? -1 : 1;
    return whole / scale;
}

bool nearlyEqual(double a, double b, double tolerance) {
    if (std::isnan(a) || std::isnan(b))
        return false;
    return std::fabs(a - b) <= tolerance;
}

bool isWholeNumber(const char* text) {
    if (!text || !(*text >= '0' && *text <= '9'))
        return false;
    uint64_t value = 0;
    unsigned base = 10;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (hexDigitValue(*p) < 0)
            return false; // "0x" with no digits
    } else if (p[0] == '0') {
        base = 8;
    }
    // value is at most UINT32_MAX before each step, so value * 16 + 15 fits in 64 bits and the
    // range test sees the true result: 4294967295 passes, 4294967296 fails.
    for (; *p; ++p) {
        const int digit = hexDigitValue(*p);
        if (digit < 0 || unsigned(digit) >= base)
            return false;
        value = value * base + unsigned(digit);
        if (value > UINT32_MAX)
            return false;
    }
    return true;
}

int writeDecimal(char* buffer, uint32_t value) {
    char reversed[10];
    int n = 0;
    // The body runs before the test, so 0 still gives one digit. Digits come out lowest first (305
    // as 5, 0, 3) and are turned round below.
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        buffer[i] = reversed[n - 1 - i];
    return n;
}

String intToString(uint32_t value) {
    char digits[10];
    const int n = writeDecimal(digits, value);
    return String(digits, unsigned(n));
}

uint32_t parseUnsigned(size_t length, const char* text) {
    if (!text)
        return 0;
    // Reads in place: the text needs no terminator within length.
    size_t i = 0;
    while (i < length && isWhiteSpace(text[i]))
        ++i;
    if (i < length && text[i] == '+')
        ++i;
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + unsigned(text[i] - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return uint32_t(value);
}

void writeHex8(char* buffer, uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    // Filled from the right, lowest four bits first; the fixed count supplies leading zeros, so
    // 0x1A2B becomes 00001A2B.
    for (int i = 7; i >= 0; --i) {
        buffer[i] = digits[value & 15];
        value >>= 4;
    }
}

} // namespace vantorel::toolkit
