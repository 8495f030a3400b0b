#pragma once
// Numbers as hostrun reads and prints them: always in the C locale, whatever
// locale GTK or a plug-in set, so that scripts and transcripts read the same
// everywhere.

#include <optional>
#include <string>

namespace hostrun {

// The whole text as an integer or a number; nullopt for anything else
// (trailing characters, an empty text, out of range).
std::optional<long long> parseInteger(const std::string& text);
std::optional<double> parseNumber(const std::string& text);

// Up to six significant digits, no trailing zeros: 1, 1.5, 0.333333.
std::string formatNumber(double value);
// Exactly one decimal, rounded: 1.0, 66.7, -0.5 (never "-0.0").
std::string formatOneDecimal(double value);

} // namespace hostrun
