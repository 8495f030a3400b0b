#pragma once
// Texts crossing between the toolkit's UTF-8 strings and wx: the
// conversions and translations every window of the plug-ins makes. Pure
// functions on text; the translations read wx's catalogue, so they are for
// the user-interface thread once wx has started.

#include "toolkit/String.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <initializer_list>
#include <string>

namespace vantorel::guikit {

// The catalogue's translation of a UTF-8 text (the text itself when the
// catalogue has none); the empty text for a null or empty one.
wxString translatedText(const char* text);

// translatedText as UTF-8 bytes, for the toolkit's strings and the seams
// that take UTF-8.
std::string translatedUtf8(const char* text);

// translatedText of each text, in order: the entries of a choice or list.
wxArrayString translatedTexts(std::initializer_list<const char*> texts);

// A toolkit string as a wx string.
wxString wxFromString(const toolkit::String& text);

} // namespace vantorel::guikit
