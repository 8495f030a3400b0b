// Plain number texts and the user's number separators.

#include "geokit/CoordText.h"

#include "geokit/TextBytes.h"
#include "toolkit/NumberText.h"

#include <atomic>
#include <cmath>
#include <string>

namespace vantorel::geokit {

namespace {

// Set during locale set-up and read whenever an angle text is parsed; atomics
// keep a late change from being a data race.
std::atomic<uint32_t> thousandsSeparator_{0};
std::atomic<uint32_t> decimalSeparator_{'.'};

} // namespace

const String& degreeSign() {
    static const String sign("\xC2\xB0");
    return sign;
}

void setNumberSeparators(const char* pattern) {
    thousandsSeparator_ = 0;
    decimalSeparator_ = '.';
    const std::u32string chars = textbytes::codePoints(textbytes::utf8OrLatin1(pattern));
    if (chars.size() < 6 || chars[0] != 'N')
        return;
    if (chars[1] != 'N')
        thousandsSeparator_ = chars[1];
    if (chars[chars.size() - 2] != 'N')
        decimalSeparator_ = chars[chars.size() - 2];
}

uint32_t thousandsSeparator() { return thousandsSeparator_; }
uint32_t decimalSeparator() { return decimalSeparator_; }

String formatNumber(int decimals, bool trim, double value) {
    // 309 integer digits of the largest double, a sign, a point and 16
    // decimals fit.
    char buffer[400];
    if (decimals > 16)
        toolkit::sprintfC(buffer, "%lf", value);
    else
        toolkit::sprintfC(buffer, "%0.*lf", decimals < 0 ? 0 : decimals, value);
    std::string text(buffer);
    const size_t point = text.find('.');
    if (trim && point != std::string::npos) {
        size_t end = text.size();
        while (end > point + 2 && text[end - 1] == '0')
            --end;
        text.resize(end);
    }
    return String(text);
}

bool parseNumber(const char* text, double& value) {
    if (!text)
        text = "";
    bool sign = false, point = false, digit = false, trailingSpace = false, error = false;
    for (const char* p = text; *p && !error; ++p) {
        const char c = *p;
        if (c == ' ') {
            if (sign || point || digit)
                trailingSpace = true;
        } else if (c == '+' || c == '-') {
            error = trailingSpace || sign || digit || point;
            sign = true;
        } else if (c == '.') {
            error = trailingSpace || point;
            point = true;
        } else if (c >= '0' && c <= '9') {
            error = trailingSpace;
            digit = true;
        } else {
            error = true;
        }
    }
    value = toolkit::strtodLocale(text, nullptr);
    if (error)
        return false;
    if (!digit) {
        value = 0;
        return sign || point;
    }
    // Hundreds of digits overflow to infinity, which is no coordinate.
    return std::isfinite(value);
}

} // namespace vantorel::geokit
