/*
 * Converts UTF-8 text to wx strings and back, looking it up in wx's catalogue where a translation
 * is asked for.
 */
#include "guikit/WxText.h"

#include <wx/intl.h>

namespace vantorel::guikit {

wxString translatedText(const char* text) {
    // Gettext catalogues keep their header under the empty text, so looking that up could return
    // the header.
    if (!text || !*text)
        return wxString();
    return wxGetTranslation(wxString::FromUTF8(text));
}

std::string translatedUtf8(const char* text) { return translatedText(text).utf8_string(); }

wxArrayString translatedTexts(std::initializer_list<const char*> texts) {
    wxArrayString translations;
    for (const char* text : texts)
        translations.Add(translatedText(text));
    return translations;
}

wxString wxFromString(const toolkit::String& text) { return wxString::FromUTF8(text.c_str()); }

} // namespace vantorel::guikit
