#include "guikit/LabelWrap.h"

#include <cwchar>
#include <cwctype>

namespace vantorel::guikit {

const wchar_t kMayNotBeginLine[] =
    L"\u0021\u0025\u0029\u002C\u002E\u003A\u003B\u003F\u005D\u007D\u00A2\u00B0\u2019\u201D\u2030"
    L"\u2032\u2033\u2103\u3001\u3002\u3005\u3009\u300B\u300D\u300F\u3011\u3015\u3041\u3043\u3045"
    L"\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u309B\u309C\u309D\u309E\u30A1\u30A3\u30A5\u30A7"
    L"\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC\u30FD\u30FE\uFF01\uFF05\uFF09"
    L"\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF61\uFF63\uFF64\uFF65\uFF67\uFF68\uFF69\uFF6A"
    L"\uFF6B\uFF6C\uFF6D\uFF6E\uFF6F\uFF70\uFF9E\uFF9F\uFFE0";
const wchar_t kMayNotEndLine[] =
    L"\u0024\u0028\u005B\u005C\u007B\u00A3\u00A5\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014"
    L"\uFF04\uFF08\uFF3B\uFF5B\uFF62\uFFE1\uFFE5";

namespace {

bool isWhite(wxUniChar c) {
    return std::iswspace(static_cast<wint_t>(c.GetValue())) != 0;
}

bool inTable(const wchar_t* table, wxUniChar c) {
    // wcschr finds the terminator too: a NUL character is in no table.
    return c.GetValue() != 0 && std::wcschr(table, static_cast<wchar_t>(c.GetValue())) != nullptr;
}

// Han ideographs, katakana and hiragana: scripts that break between any
// two characters.
bool isChineseOrJapanese(wxUniChar c) {
    const auto code = c.GetValue();
    return (code >= 0x4E00 && code <= 0x9FBF) || (code >= 0x30A0 && code <= 0x30FF) ||
           (code >= 0x3040 && code <= 0x309F);
}

bool mayBreakAfter(const wxString& label, size_t i) {
    const wxUniChar c = label[i];
    const bool last = i + 1 == label.length();
    if (isWhite(c) || (!last && isWhite(label[i + 1])))
        return true;
    return isChineseOrJapanese(c) && !inTable(kMayNotEndLine, c) && !last &&
           !inTable(kMayNotBeginLine, label[i + 1]);
}

} // namespace

void wrapLabel(wxWindow* control, wxString& result, int width) {
    result.clear();
    if (width < 1)
        return;
    const wxString label = control->GetLabel();
    result.reserve(label.length());
    // The font once: a control without a font of its own makes a fresh GTK
    // widget of its class to look up the theme's font at every call, and
    // the label is measured once a character.
    const wxFont font = control->GetFont();
    int lineWidth = 0;
    wxString line;
    bool skipWhite = false;
    for (size_t i = 0; i < label.length(); ++i) {
        const wxUniChar c = label[i];
        if (!skipWhite || !isWhite(c))
            result += c;
        skipWhite = false;
        if (c == '\n') {
            line.clear();
            continue;
        }
        line += c;
        control->GetTextExtent(line, &lineWidth, nullptr, nullptr, nullptr, &font);
        if (lineWidth <= width || !mayBreakAfter(label, i))
            continue;
        line.clear();
        result += '\n';
        skipWhite = true;
    }
}

zvqStaticText::zvqStaticText(int wrapWidth, wxWindow* parent, wxWindowID id, const wxString& label,
                             const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxStaticText(parent, id, label, pos, size, style, name), wrapWidth_(wrapWidth) {
    SetLabel(label);
}

zvqStaticText::~zvqStaticText() = default;

void zvqStaticText::SetLabel(const wxString& label) {
    wxStaticText::SetLabel(label);
    wxString wrapped;
    wrapLabel(this, wrapped, wrapWidth_);
    if (!wrapped.empty())
        wxStaticText::SetLabel(wrapped);
}

} // namespace vantorel::guikit
