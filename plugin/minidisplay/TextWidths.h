#pragma once
// The widths of the texts one static text control shows, each measured once
// by shape: when the control's font draws the ten digits equally wide (as
// user-interface fonts do), texts that differ only in their digits are
// equally wide, so that a readout's values, whose digits change from move
// to move, are measured once per shape ("00 00.000 E") instead of on every
// move. With a font whose digits differ in width every distinct text is
// measured once (at most kKeptWidths of them are kept).
//
// A measurement asks GTK for the control's style and lays the text out with
// pango: the cost this record saves. The control's font must not change
// while the record is used for it.
// Thread: the user-interface thread, with wx running.

#include <wx/string.h>

#include <map>

class wxWindow;

namespace vantorel::orvanta::MiniDisplays {

class TextWidths {
public:
    // The width in pixels control gives text (wxWindow::GetTextExtent).
    int widthOf(const wxWindow& control, const wxString& text);

private:
    static constexpr std::size_t kKeptWidths = 256;

    bool digitsEquallyWide(const wxWindow& control);

    std::map<wxString, int> widths_;
    enum class Digits { Unknown, EquallyWide, Proportional } digits_ = Digits::Unknown;
};

} // namespace vantorel::orvanta::MiniDisplays
