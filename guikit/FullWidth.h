#pragma once
// Full-width ASCII (U+FF01 to U+FF5E, as East Asian keyboards type it)
// folded to ASCII, and numbers read from such text. Pure functions on text:
// safe from any thread, and usable before wx is started.

#include <wx/string.h>

namespace vantorel::guikit {

// A copy of the text with every character U+FF01 to U+FF5E replaced by the
// ASCII character 0xFEE0 below it; every other character stays.
wxString foldFullWidth(const wxString& text);

// Folds the text, then reads it as a base-10 long with wx's parser. Returns
// whether the whole text was a number; when not, `value` holds whatever the
// parser left there.
bool parseLongFolded(const wxString& text, long* value);

} // namespace vantorel::guikit
