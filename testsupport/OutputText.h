#pragma once
// Reading what an oracle printed.

#include <string>
#include <vector>

namespace vantorel::testing {

// Every number of the text, read in the C locale whatever the test
// program's locale, up to the first word that is not a number.
std::vector<double> numbersOf(const std::string& text);

// The text's lines without their line ends; a last line without one counts.
std::vector<std::string> linesOf(const std::string& text);

} // namespace vantorel::testing
