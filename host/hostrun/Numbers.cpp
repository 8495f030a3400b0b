/*
 * Converts between script text and numbers in the classic locale, so the decimal point is a dot
 * whatever the process's locale. Both parsers check the first character, then share one template
 * that refuses text not wholly consumed as a number. The formatters keep negative zero out of the
 * output.
 */
#include "host/hostrun/Numbers.h"

#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>

namespace hostrun {

namespace {

template <typename T>
std::optional<T> parse(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    // "12x" and "12 " stop before the end, so eof() is false; a value outside T's range sets
    // fail().
    if (text.empty() || in.fail() || !in.eof())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<long long> parseInteger(const std::string& text) {
    // A leading '+' or blanks would pass the stream; a script writes digits.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return std::nullopt;
    return parse<long long>(text);
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const auto value = parse<double>(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::string formatNumber(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Six significant digits, not decimals: 1234567 prints as 1.23457e+06.
    out.precision(6);
    out << (value == 0 ? 0.0 : value);  // no "-0"
    return out.str();
}

// For example, -0.04 prints "0.0" and -0.06 prints "-0.1".
std::string formatOneDecimal(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(1);
    // What rounds to zero prints without a sign.
    out << (std::fabs(value) < 0.05 ? 0.0 : value);
    return out.str();
}

} // namespace hostrun
