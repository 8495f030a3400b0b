#pragma once
// One text of a mini coordinate display (a row's label or value), drawn by
// the control itself as a GtkLabel of the same font, colour and alignment
// draws it: left- or right-aligned in the control's width, at the top of
// its height.
//
// A GtkLabel whose text changes asks for a new size, and GTK then measures
// and lays out its whole window again, although a display's controls keep
// their sizes: on every cursor move, for each display. This control keeps
// the size it is given whatever its text: a new text is laid out once in
// the pango layout the control keeps (which gives its width, textWidth;
// a text that differs from the one before only in its digits reuses the
// shaping of their shape, ShapedDigits.h) and only the control's own area
// is painted again, at once (DirectPaint.h). Its owner widens it when a
// text needs more room.
//
// The host's window listing shows it as a label with its text
// (host/WindowInspect.h, setDrawnLabelText). It takes no keyboard focus; a
// left-button release on it goes to its window's click handling like one
// on the window itself (the owner binds it).
//
// Ownership: its parent window, as any wx child. Thread: the user-interface
// thread, with wx running.

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _PangoLayout PangoLayout;

namespace vantorel::orvanta::MiniDisplays {

class ShapedDigits;

class ReadoutText : public wxWindow {
public:
    enum class Alignment { Left, Right };

    ReadoutText(wxWindow* parent, const wxString& text, const wxSize& size, Alignment alignment);
    ~ReadoutText() override;
    ReadoutText(const ReadoutText&) = delete;
    ReadoutText& operator=(const ReadoutText&) = delete;

    // Shows the text: laid out and its area painted again when it differs
    // from the one shown; the control's size stays.
    void SetLabel(const wxString& text) override;
    // Takes the text as SetLabel does but leaves the painting to the
    // caller (paintNow, DirectPaint.h); true when it differs from the one
    // shown.
    bool setText(const wxString& text);
    // Paints the control's area now (DirectPaint.h), or asks GTK to when
    // that cannot be done.
    void repaint();
    wxString GetLabel() const override { return text_; }
    // The width in pixels of the text shown, in the control's font.
    int textWidth() const;
    // Called when a new font (a theme's or the desktop's) changed the
    // width of the text shown, so that the owner can widen the control.
    void onTextWidthChange(std::function<void()> changed) { widthChanged_ = std::move(changed); }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void layOut();
    // The width of the text, measured once per shape (see the definition).
    int measure();
    bool digitsEquallyWide();
    static int onDraw(void* widget, void* cairo, ReadoutText* self);
    static void onStyleUpdated(void* widget, ReadoutText* self);

    wxString text_;
    std::string utf8_;
    Alignment alignment_;
    PangoLayout* layout_ = nullptr;
    // What is drawn: layout_ with the text, or the layout of the text's
    // shape from shapes_, the text's digits written in when drawn.
    PangoLayout* drawn_ = nullptr;
    std::unique_ptr<ShapedDigits> shapes_;
    int textWidth_ = 0;
    std::function<void()> widthChanged_;
    // Widths by shape (digits as zeros) while the font draws the ten digits
    // equally wide, else by text; at most kKeptWidths kept.
    static constexpr std::size_t kKeptWidths = 256;
    std::map<wxString, int> widths_;
    enum class Digits { Unknown, EquallyWide, Proportional } digits_ = Digits::Unknown;
};

} // namespace vantorel::orvanta::MiniDisplays
