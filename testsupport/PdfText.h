#pragma once
// The bytes of a small PDF file written byte for byte, with a correct
// cross-reference table, so that what a test builds (hostile structures
// included) reaches the reader unrepaired.

#include <string>
#include <vector>

namespace vantorel::testing {

// "%PDF-1.7", the objects numbered from 1 in order, the cross-reference
// table, and a trailer holding /Size and trailerEntries (such as
// "/Root 1 0 R").
std::string pdfText(const std::vector<std::string>& objects, const std::string& trailerEntries);

} // namespace vantorel::testing
