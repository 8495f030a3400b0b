#include "guikit/WxText.h"

#include <wx/intl.h>

namespace vantorel::guikit {

wxString translatedText(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

wxString wxFromString(const toolkit::String& text) { return wxString::FromUTF8(text.c_str()); }

} // namespace vantorel::guikit
