#pragma once
// Texts crossing between the toolkit's UTF-8 strings and wx: the two
// conversions every window of the plug-ins makes. Pure functions on text;
// the translation reads wx's catalogue, so it is for the user-interface
// thread once wx has started.

#include "toolkit/String.h"

#include <wx/string.h>

namespace vantorel::guikit {

// The catalogue's translation of a UTF-8 text (the text itself when the
// catalogue has none).
wxString translatedText(const char* text);

// A toolkit string as a wx string.
wxString wxFromString(const toolkit::String& text);

} // namespace vantorel::guikit
