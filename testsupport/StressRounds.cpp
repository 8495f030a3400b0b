/*
 * Multiplies a test's round count by a factor read from the environment. An unusable factor
 * becomes 0 in the parser and an exception in the caller, so it is never taken for a factor of 1.
 */
#include "testsupport/StressRounds.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vantorel::testing {

namespace {

// The scale from the environment; 0 when the text is not a whole number of
// at least 1 written in plain decimal digits.
long scaleFromText(const std::string& text) {
    if (text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    // strtol sets errno on overflow but leaves it alone on success, so an old value would reject a
    // good scale.
    errno = 0;
    const long scale = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 ? scale : 0;
}

} // namespace

int stressRounds(int ciRounds) {
    if (ciRounds < 1)
        throw std::invalid_argument("stressRounds: a test runs at least one round, not " + std::to_string(ciRounds));
    const char* text = std::getenv(kStressScaleVariable);
    if (!text || !*text)
        return ciRounds;
    const std::string variable = kStressScaleVariable;
    const long scale = scaleFromText(text);
    if (scale < 1)
        throw std::invalid_argument(variable + " must be a whole number of at least 1, not \"" + text + "\"");
    // Dividing keeps the check itself from overflowing: for 1000 rounds and a 32-bit int, 2147483
    // passes and 2147484 throws.
    if (scale > INT_MAX / ciRounds)
        throw std::invalid_argument(variable + "=" + text + " makes more than " + std::to_string(INT_MAX) +
                                    " rounds of " + std::to_string(ciRounds));
    return int(scale) * ciRounds;
}

} // namespace vantorel::testing
