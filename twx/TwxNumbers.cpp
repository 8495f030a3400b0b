/*
 * Reads a text as one number, refusing it when anything is left over.
 */
#include "twx/TwxNumbers.h"

#include "toolkit/NumberText.h"

namespace vantorel::twx {

bool parseWholeNumber(const toolkit::String& text, double& value) {
    if (text.isEmpty())
        return false;
    char* end = nullptr;
    value = toolkit::strtodSafe(text.c_str(), end);
    // "12" passes; "12m" stops at "m" and fails, with value already overwritten.
    return end && end != text.c_str() && *end == '\0';
}

} // namespace vantorel::twx
