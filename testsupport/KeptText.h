#pragma once
// Comparing what a test writes with a text kept beside the test (a file
// under the folder's tests/data), written once by the code as it was when
// the text was kept. Such a text holds whatever the code did then, faults
// included: keep in it only what no oracle can check (wording and formats
// of this system's own), check the rest against an oracle, and say beside
// the comparison where the text came from and how it was checked. Plain
// C++17: no test framework.

#include <string>

namespace vantorel::testing {

// Empty when actual equals the kept file's bytes. Otherwise a description
// of the first differing line (or of the missing or unreadable file), and
// actual is written to actualPath so that the two can be compared whole.
std::string keptTextDifference(const std::string& actual, const std::string& keptPath,
                               const std::string& actualPath);

} // namespace vantorel::testing
