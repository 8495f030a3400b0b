#pragma once
// Numbers in markup values: decimal texts with "." as the decimal point,
// whatever the process locale.

#include "toolkit/String.h"

namespace vantorel::twx {

// True when text is a non-empty decimal number read to its end.
bool parseWholeNumber(const toolkit::String& text, double& value);

} // namespace vantorel::twx
