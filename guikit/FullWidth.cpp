/*
 * Maps text character by character into a new string, which the number reader then parses.
 */
#include "guikit/FullWidth.h"

namespace vantorel::guikit {

wxString foldFullWidth(const wxString& text) {
    wxString folded;
    folded.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUniChar::value_type code = c.GetValue();
        // For example, U+FF11 less 0xFEE0 is 0x31, the digit 1.
        folded += (code >= 0xFF01 && code <= 0xFF5E) ? wxUniChar(code - 0xFEE0) : c;
    }
    return folded;
}

bool parseLongFolded(const wxString& text, long* value) {
    return foldFullWidth(text).ToLong(value, 10);
}

} // namespace vantorel::guikit
