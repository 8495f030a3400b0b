#pragma once
// A picture button that opens a tip window when the pointer rests on it:
// entering the button starts a one-shot timer of tipDelayMs; when it fires
// and the pointer is still inside the button's screen rectangle, a tip
// window with the tip text (at most 200 pixels wide) opens and stays open
// while the pointer stays inside that rectangle. Moving off the button
// before the timer fires shows nothing.
//
// Every such button carries the same window id, buttonId(), taken once from
// wx's id allocator, so that its owner can bind presses to that id.
// User-interface thread only. The button owns its timer and closes an open
// tip window when it is destroyed.

#include <wx/bmpbuttn.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxTipWindow;

namespace vantorel::plugin {

class ToolTipBitmapButton : public wxBitmapButton {
public:
    static constexpr int kTipDelayMs = 2000;

    ToolTipBitmapButton(wxWindow* parent, const wxBitmap& picture);
    ~ToolTipBitmapButton() override;

    // The id shared by every button of this kind.
    static wxWindowID buttonId();

    // The tip also names the button as its accessible name, since its
    // picture shows no text: screen readers and the host's window listing
    // read it there.
    void setTipText(const wxString& text);
    const wxString& tipText() const { return tipText_; }
    // The open tip window; null when none is open (the tip window clears it
    // when it closes).
    wxTipWindow* tipWindow() const { return tipWindow_; }
    // The timer whose firing decides about the tip (tests fire it directly).
    wxTimer& tipTimer() { return timer_; }

private:
    void onPointerEnter(wxMouseEvent& event);
    void onTimer(wxTimerEvent& event);

    wxTipWindow* tipWindow_ = nullptr;
    wxString tipText_;
    wxTimer timer_;
    int delayMs_ = kTipDelayMs;
};

} // namespace vantorel::plugin
