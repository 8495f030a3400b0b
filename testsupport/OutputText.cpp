/*
 * Splits printed text into numbers or lines through string streams.
 */
#include "testsupport/OutputText.h"

#include <locale>
#include <sstream>

namespace vantorel::testing {

std::vector<double> numbersOf(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<double> numbers;
    double value;
    // Ends at the first failed read: "1 2 x 3" gives 1 and 2.
    while (in >> value)
        numbers.push_back(value);
    return numbers;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace vantorel::testing
