#pragma once
// The numbers of a comma-separated text as strtod reads them in the "C"
// locale: the oracle of number readers that must read exactly as it does.

#include <string>

namespace vantorel::testing {

// strtod_l in the "C" locale of the text after the n-th comma (0: from the
// start), read up to the text's first NUL; 0 when the text has fewer
// commas.
double strtodPiece(const std::string& text, int n);
// The same bits, or both NaN with the same sign.
bool sameDouble(double a, double b);

} // namespace vantorel::testing
