/*
 * Answers width requests from a map filled on demand. widthOf zeroes the digits through shapeOf
 * and uses that shape as the key if the control's font proved to draw digits equally wide, else
 * the text itself; a key not yet present is measured and stored.
 */
#include "plugin/minidisplay/TextWidths.h"

#include <wx/window.h>

namespace vantorel::orvanta::MiniDisplays {

namespace {

// The text with every digit a zero; false when it has none.
bool shapeOf(const wxString& text, wxString& shape) {
    bool digits = false;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            continue;
        if (!digits)
            shape = text;
        digits = true;
        shape.SetChar(i, '0');
    }
    return digits;
}

} // namespace

bool TextWidths::digitsEquallyWide(const wxWindow& control) {
    if (digits_ == Digits::Unknown) {
        const int zero = control.GetTextExtent("0").x;
        digits_ = Digits::EquallyWide;
        for (char digit = '1'; digit <= '9'; ++digit)
            if (control.GetTextExtent(wxString(digit)).x != zero)
                digits_ = Digits::Proportional;
    }
    return digits_ == Digits::EquallyWide;
}

int TextWidths::widthOf(const wxWindow& control, const wxString& text) {
    wxString shape;
    // With equal digits "12 34.5" is kept under "00 00.0", where "98 76.5" finds it too. The font
    // is probed only once a text with a digit arrives.
    const wxString& key = shapeOf(text, shape) && digitsEquallyWide(control) ? shape : text;
    const auto found = widths_.find(key);
    if (found != widths_.end())
        return found->second;
    if (widths_.size() >= kKeptWidths)
        widths_.clear();
    const int width = control.GetTextExtent(text).x;
    widths_.emplace(key, width);
    return width;
}

} // namespace vantorel::orvanta::MiniDisplays
