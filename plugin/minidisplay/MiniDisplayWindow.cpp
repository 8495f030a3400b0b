#include "plugin/minidisplay/MiniDisplayWindow.h"

#include "libacro/WindowHelpers.h"
#include "plugin/minidisplay/DirectPaint.h"
#include "plugin/minidisplay/FrameSync.h"
#include "plugin/minidisplay/MCDlgController.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace vantorel::orvanta::MiniDisplays {

HostWindowWrapper* HostWindowWrapper::create(void* hostWindow) {
    if (!wxTheApp || !hostWindow)
        return nullptr;
    return new HostWindowWrapper(hostWindow);
}

namespace {

int scaledWidth(int pixels) { return static_cast<int>(pixels * libacro::screenScaleX()); }
int scaledHeight(int pixels) { return static_cast<int>(pixels * libacro::screenScaleY()); }

constexpr ReadoutText::Alignment kLabelAlignment = ReadoutText::Alignment::Left;
constexpr ReadoutText::Alignment kValueAlignment = ReadoutText::Alignment::Right;
const char* const kNoValue = "-- --";
// Room beside a text's own width, so that a text that just fits is not cut.
constexpr int kTextPadding = 2;

} // namespace

miniDlg::miniDlg(int layoutType, wxWindow* parent, wxWindowID id, const wxPoint& position)
    : wxFrame(parent, id, wxString(), position, wxDefaultSize, wxFRAME_NO_TASKBAR), layoutType_(layoutType) {
    elevationRow_ = layoutType == 1 || layoutType == 3;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(0, 0, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    const bool grid = gridLayout();
    labels_[0] = addText(sizer, wxGetTranslation(grid ? "MGRS:" : "Lon:"), grid ? 45 : 30, 15, kLabelAlignment);
    values_[0] = addText(sizer, kNoValue, grid ? 125 : 100, 15, kValueAlignment);
    sizer->AddStretchSpacer(1);
    if (!grid) {
        labels_[1] = addText(sizer, wxGetTranslation("Lat:"), 30, 15, kLabelAlignment);
        values_[1] = addText(sizer, kNoValue, 100, 15, kValueAlignment);
        sizer->AddStretchSpacer(1);
    }
    if (elevationRow_) {
        sizer->AddStretchSpacer(1);
        labels_[2] = addText(sizer, wxGetTranslation("Ele:"), 30, 15, kLabelAlignment);
        values_[2] = addText(sizer, kNoValue, 100, 15, kValueAlignment);
    }
    fitMadeTexts();
    sizer->SetSizeHints(this);
    SetSizer(sizer);
    // GTK draws the background from the colour's style; with wx's default
    // style every redraw of a changed text would first make a drawing
    // context for an erase event nobody handles, which asks the window
    // system for the frame's default font and colours each time.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    holdSize();
    paintWithoutFrameSync(GetHandle());
    Bind(wxEVT_LEFT_UP, &miniDlg::onClick, this);
    if (position.x >= 0 && position.y >= 0)
        Show();
}

ReadoutText* miniDlg::addText(wxSizer* sizer, const wxString& text, int width, int height,
                              ReadoutText::Alignment alignment) {
    auto* control = new ReadoutText(this, text, wxSize(scaledWidth(width), scaledHeight(height)), alignment);
    sizer->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    control->Bind(wxEVT_LEFT_UP, &miniDlg::onClick, this);
    control->onTextWidthChange([this, control] { widenToFit(*control); });
    return control;
}

// The texts the controls were made with (a translated label may be wider
// than its control) widen them before the window takes its size.
void miniDlg::fitMadeTexts() {
    for (int i = 0; i < 3; ++i)
        for (ReadoutText* control : {labels_[i], values_[i]})
            if (control && control->textWidth() + kTextPadding > control->GetMinSize().x)
                control->SetMinSize(wxSize(control->textWidth() + kTextPadding, control->GetMinSize().y));
}

// GTK lays out a window that may not be resized from a guess at its
// default size, which asks the window system for the window's monitor and
// its work area (round trips to the X server) at every layout: at every
// changed text. The frame is made resizable instead, its size held by
// geometry hints of equal minimum and maximum, so that it still keeps the
// size it is given and lays out without asking.
void miniDlg::holdSize() {
    const wxSize size = GetSize();
    GdkGeometry hints{};
    hints.min_width = hints.max_width = size.x;
    hints.min_height = hints.max_height = size.y;
    GtkWindow* window = GTK_WINDOW(GetHandle());
    gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_set_resizable(window, TRUE);
}

ReadoutText* miniDlg::labelControl(int row) const { return row >= 1 && row <= 3 ? labels_[row - 1] : nullptr; }
ReadoutText* miniDlg::valueControl(int row) const { return row >= 1 && row <= 3 ? values_[row - 1] : nullptr; }

void miniDlg::setCoordinateTexts(const wxString& label1, const wxString& value1, const wxString& label2,
                                 const wxString& value2, const wxString& label3, const wxString& value3) {
    const wxString* given[6] = {&label1, &value1, &label2, &value2, &label3, &value3};
    for (int i = 0; i < 6; ++i)
        texts_[i] = *given[i];
    const int first = longitudeFirst_ ? 0 : 1;
    const int second = 1 - first;
    const int rowPair[3] = {first, second, 2};
    void* changed[6];
    std::size_t count = 0;
    const bool grownBefore = grown_;
    grown_ = false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            if (ReadoutText* control = showText(2 * row + column, texts_[2 * rowPair[row] + column]))
                changed[count++] = control->GetHandle();
    paintTexts(changed, count);
    grown_ = grown_ || grownBefore;
}

// The changed texts of a window that keeps its size are painted at once,
// in one buffer (DirectPaint.h); a window that grew is laid out and
// painted whole by GTK in its next frame anyway.
void miniDlg::paintTexts(void* const* controls, std::size_t count) {
    if (count == 0)
        return;
    if (!grown_ && paintNow(GetHandle(), controls, count))
        return;
    for (std::size_t i = 0; i < count; ++i)
        gtk_widget_queue_draw(GTK_WIDGET(controls[i]));
}

// A control lays a changed text out; the window is laid out again only
// when the text needs more room than the control has.
ReadoutText* miniDlg::showText(int control, const wxString& text) {
    ReadoutText* shownIn = control % 2 ? values_[control / 2] : labels_[control / 2];
    if (!shownIn || !shownIn->setText(text))
        return nullptr;
    widenToFit(*shownIn);
    return shownIn;
}

void miniDlg::widenToFit(ReadoutText& control) {
    const int needed = control.textWidth() + kTextPadding;
    const wxSize size = control.GetMinSize();
    if (needed <= size.x)
        return;
    control.SetMinSize(wxSize(needed, size.y));
    GetSizer()->SetSizeHints(this);
    holdSize();
    grown_ = true;
}

bool miniDlg::takeGrown() {
    const bool grown = grown_;
    grown_ = false;
    return grown;
}

void miniDlg::updateReadout(bool longitudeFirst) {
    if (layoutType_ > 1 || longitudeFirst == longitudeFirst_)
        return;
    longitudeFirst_ = longitudeFirst;
    const wxString t[6] = {texts_[0], texts_[1], texts_[2], texts_[3], texts_[4], texts_[5]};
    setCoordinateTexts(t[0], t[1], t[2], t[3], t[4], t[5]);
}

void miniDlg::refreshColours() {
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    if (frozen_) {
        background = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    } else if (outside_) {
        background = wxColour("RED");
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    }
    // wx sets a colour (and GTK restyles the control) only when it changes;
    // the window is drawn again only then.
    bool changed = SetBackgroundColour(background);
    for (int i = 0; i < 3; ++i) {
        if (values_[i])
            changed = values_[i]->SetForegroundColour(text) || changed;
        if (labels_[i])
            changed = labels_[i]->SetForegroundColour(text) || changed;
    }
    if (changed)
        Refresh();
}

void miniDlg::onClick(wxMouseEvent& event) {
    event.Skip();
    MCDlgControllerFactory::instance().displayClicked(GetId());
}

MiniDisplayHolder::MiniDisplayHolder(wxWindow* parentWindow)
    : windowId(wxWindow::NewControlId()), parent(parentWindow) {}

void showReadoutWindow(MiniDisplayHolder& holder, bool show) {
    miniDlg* window = holder.window;
    if (!window)
        return;
    if (!show) {
        window->Hide();
        return;
    }
    if (window->IsShown())
        return;
    window->Hide();
    window->Show();
}

} // namespace vantorel::orvanta::MiniDisplays
