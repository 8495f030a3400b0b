/*
 * Compares a text with a kept file byte for byte and, on a difference, saves the new text and
 * reports the first line where the two part. A match leaves actualPath untouched.
 */
#include "testsupport/KeptText.h"

#include <fstream>
#include <sstream>

namespace vantorel::testing {

namespace {

// The line of text that begins at offset (without its newline).
std::string lineAt(const std::string& text, size_t offset) {
    if (offset >= text.size())
        return "<end of text>";
    const size_t end = text.find('\n', offset);
    return text.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

} // namespace

std::string keptTextDifference(const std::string& actual, const std::string& keptPath,
                               const std::string& actualPath) {
    std::ifstream in(keptPath, std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    // Testing the stream as well keeps a missing file from passing as equal to an empty text.
    if (in && kept.str() == actual)
        return std::string();
    std::ofstream(actualPath, std::ios::binary) << actual;
    if (!in)
        return "no kept text at " + keptPath + "; this run's text is in " + actualPath;
    const std::string expected = kept.str();
    size_t line = 1, lineStart = 0, at = 0;
    for (; at < expected.size() && at < actual.size() && expected[at] == actual[at]; ++at) {
        if (expected[at] == '\n') {
            ++line;
            lineStart = at + 1;
        }
    }
    return "line " + std::to_string(line) + " differs from " + keptPath + "\n  kept: " + lineAt(expected, lineStart) +
           "\n  now:  " + lineAt(actual, lineStart) + "\nthis run's text is in " + actualPath;
}

} // namespace vantorel::testing
