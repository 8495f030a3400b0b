/*
 * Opens a tip window for a picture button once the pointer has rested on it. Entering starts a
 * one-shot timer, whose event checks the pointer position again before opening a wxTipWindow. That
 * window is given the address of tipWindow_ and nulls it on closing, so the pointer also tells
 * whether a tip is open.
 */
#include "plugin/minidisplay/ToolTipBitmapButton.h"

#include <gtk/gtk.h>
#include <wx/tipwin.h>
#include <wx/utils.h>

namespace vantorel::plugin {

namespace {

constexpr int kTipMaxWidth = 200;

// Taken when the library loads, as the owner binds presses to it.
const wxWindowID kSharedButtonId = wxNewId();

} // namespace

wxWindowID ToolTipBitmapButton::buttonId() {
    return kSharedButtonId;
}

ToolTipBitmapButton::ToolTipBitmapButton(wxWindow* parent, const wxBitmap& picture)
    : wxBitmapButton(parent, kSharedButtonId, picture, wxDefaultPosition, wxDefaultSize, 0), timer_(this) {
    Bind(wxEVT_ENTER_WINDOW, &ToolTipBitmapButton::onPointerEnter, this);
    Bind(wxEVT_TIMER, &ToolTipBitmapButton::onTimer, this, timer_.GetId());
}

ToolTipBitmapButton::~ToolTipBitmapButton() {
    timer_.Stop();
    if (tipWindow_) {
        // The tip must not write into this button once it is gone.
        tipWindow_->SetTipWindowPtr(nullptr);
        tipWindow_->Close();
        tipWindow_ = nullptr;
    }
}

void ToolTipBitmapButton::setTipText(const wxString& text) {
    tipText_ = text;
    if (GtkWidget* widget = GetHandle())
        atk_object_set_name(gtk_widget_get_accessible(widget), text.utf8_str());
}

void ToolTipBitmapButton::onPointerEnter(wxMouseEvent& event) {
    // Starting a running timer restarts it, so entering again counts the whole delay from zero.
    timer_.StartOnce(delayMs_);
    event.Skip();
}

void ToolTipBitmapButton::onTimer(wxTimerEvent& event) {
    timer_.Stop();
    wxRect area = GetScreenRect();
    // While a tip is still open tipWindow_ is set, which prevents a second one.
    if (area.Contains(wxGetMousePosition()) && !tipWindow_)
        tipWindow_ = new wxTipWindow(this, tipText_, kTipMaxWidth, &tipWindow_, &area);
    event.Skip();
}

} // namespace vantorel::plugin
