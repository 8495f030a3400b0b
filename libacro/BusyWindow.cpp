/*
 * Shows a small frame with a text and a pulsing bar for as long as a BusyWindow object lives. The
 * constructor builds the frame and has it placed, shown and painted at once; a timer then moves
 * the bar whenever the event loop runs. The destructor stops the timer and hands the frame to wx
 * for deletion. Without a wx application no frame is made and the destructor has nothing to do.
 */
#include "libacro/BusyWindow.h"

#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace vantorel::libacro {

namespace {

// How often the bar moves.
constexpr int kPulseMs = 100;

} // namespace

class BusyWindow::Frame : public wxFrame {
public:
    Frame(const wxString& title, const wxString& text)
        : wxFrame(createHiddenParentFrame(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxFRAME_NO_TASKBAR),
          timer_(this) {
        auto* panel = new wxPanel(this);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(panel, wxID_ANY, text), 0, wxALL, 12);
        gauge_ = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(260, -1));
        column->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        panel->SetSizer(column);
        auto* frameColumn = new wxBoxSizer(wxVERTICAL);
        frameColumn->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(frameColumn);
        // The timer has this frame as its owner, so its ticks arrive here as events, and only
        // while the event loop runs.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { gauge_->Pulse(); });
        // Nothing to close: the window goes when the work is done.
        Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
    }
    ~Frame() override { timer_.Stop(); }

    void showNow() {
        placeOverActivePageView(this);
        fitOnScreen(this);
        setTransientForHostWindow(this, hostWindowForDoc(host::avAppGetActiveDoc()));
        Show();
        gauge_->Pulse();
        // Drawn now: the caller may keep the loop busy a while longer.
        Update();
        timer_.Start(kPulseMs);
    }

    // Destroy only queues a top-level window for deletion, so the timer is stopped and the window
    // hidden first.
    void close() {
        timer_.Stop();
        Hide();
        Destroy();
    }

private:
    wxGauge* gauge_ = nullptr;
    wxTimer timer_;
};

BusyWindow::BusyWindow(const std::string& title, const std::string& text) {
    if (!wxTheApp)
        return;
    frame_ = new Frame(wxString::FromUTF8(title), wxString::FromUTF8(text));
    frame_->showNow();
}

BusyWindow::~BusyWindow() {
    if (frame_)
        frame_->close();
}

bool BusyWindow::shown() const { return frame_ && frame_->IsShown(); }

} // namespace vantorel::libacro
