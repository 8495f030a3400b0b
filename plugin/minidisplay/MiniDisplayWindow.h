#pragma once
// The mini coordinate display: a small caption-less frame floating over a
// document's page view that shows one coordinate readout's three labelled
// lines, and the record its controller keeps for it.
//
// The frames are parented by a hidden wrapper of the page view's host
// toplevel (HostWindowWrapper), which makes them transient for the host's
// toplevel (guikit/HostWindowContainer.h); they are made without
// float-on-parent, and placed from the host's screen coordinates, never
// from the wrapper's geometry.
//
// A left-button release on a display or one of its texts is handed to the
// controllers' click handling (MCDlgControllerFactory::displayClicked) with
// the display's window id.
//
// Ownership: a holder's window is destroyed by whoever replaces it
// (CoordinateReadout::refreshDisplay) or by the holder's controller.
// Thread: the user-interface thread, with wx running.

#include "guikit/HostWindowContainer.h"
#include "plugin/minidisplay/ReadoutText.h"
#include "toolkit/String.h"

#include <wx/frame.h>
#include <wx/windowid.h>

namespace vantorel::orvanta::MiniDisplays {

// A hidden container adopted into a host toplevel (its GdkWindow*), kept
// referenced while the container lives, and kept with its displays when
// another program destroys the host window (guikit/HostWindowContainer.h).
// Never shown or measured.
class HostWindowWrapper : public guikit::HostWindowContainer {
public:
    // Null when wx does not run or hostWindow is null.
    static HostWindowWrapper* create(void* hostWindow);

private:
    explicit HostWindowWrapper(void* hostWindow) : guikit::HostWindowContainer(hostWindow) {}
};

// The display window. Layouts: 0 two coordinate rows, 1 two rows and an
// elevation row, 2 one grid-reference row, 3 a grid-reference row and an
// elevation row. Each row is a label and a value, drawn by controls of
// their own (ReadoutText.h): a changed text repaints that control alone,
// and the window keeps its size. A left-button release on the window or
// one of its texts is its click.
class miniDlg : public wxFrame {
public:
    // Shown at once only when both coordinates of position are 0 or more.
    miniDlg(int layoutType, wxWindow* parent, wxWindowID id, const wxPoint& position);

    // Row 1 gets the first pair and row 2 the second while longitude comes
    // first, the other way round otherwise; row 3 always the third. Rows
    // the layout lacks are skipped.
    void setCoordinateTexts(const wxString& label1, const wxString& value1, const wxString& label2,
                            const wxString& value2, const wxString& label3, const wxString& value3);
    // Layouts 0 and 1 only: when the order changes, swaps rows 1 and 2.
    void updateReadout(bool longitudeFirst);
    // Whether a text set since the last call (or a new font) was wider than
    // its control, so that the control and the window grew (and the window
    // must be placed again); clears the flag.
    bool takeGrown();
    // Button face and text; frozen: highlight and highlight text; else
    // outside: red with the highlight text.
    void refreshColours();

    bool elevationRow() const { return elevationRow_; }
    bool gridLayout() const { return layoutType_ >= 2; }
    int layoutType() const { return layoutType_; }
    bool longitudeFirst() const { return longitudeFirst_; }
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }
    void setOutside(bool outside) { outside_ = outside; }
    bool outside() const { return outside_; }
    // Row n's label and value controls (1 to 3); null where the layout has none.
    ReadoutText* labelControl(int row) const;
    ReadoutText* valueControl(int row) const;

    // The click on the window or one of its texts.
    void onClick(wxMouseEvent& event);

private:
    // Shows text in the control (0 to 5: label 1, value 1, label 2 ...);
    // the control that took it is returned (null when it was shown already)
    // for the caller to paint.
    ReadoutText* showText(int control, const wxString& text);
    void paintTexts(void* const* controls, std::size_t count);
    // The widths the layouts give suit a narrower font than some desktops'
    // fonts: a text that does not fit widens its control (never narrows
    // it), so that no reference or coordinate is cut off. Once a notation's
    // widest texts were shown, its moves change no size.
    void widenToFit(ReadoutText& control);
    void fitMadeTexts();
    // Keeps the frame at its present size (see the definition).
    void holdSize();
    ReadoutText* addText(wxSizer* sizer, const wxString& text, int width, int height, ReadoutText::Alignment alignment);

    bool elevationRow_ = false;
    bool longitudeFirst_ = true;
    int layoutType_;
    bool frozen_ = false;
    bool outside_ = false;
    bool grown_ = false;
    // value 1..3, label 1..3
    ReadoutText* values_[3] = {nullptr, nullptr, nullptr};
    ReadoutText* labels_[3] = {nullptr, nullptr, nullptr};
    // The texts last set, so that a change of row order can set them again.
    wxString texts_[6];
};

// What a controller keeps for one display.
struct MiniDisplayHolder {
    explicit MiniDisplayHolder(wxWindow* parentWindow);

    miniDlg* window = nullptr;
    // Fresh from wx's id allocator; every window of the holder gets it.
    wxWindowIDRef windowId;
    bool frozen = false;
    wxWindow* parent = nullptr;
    // The readout's six texts last shown and their wx forms: on a move most
    // of them (the labels at least) are as before and need no conversion.
    toolkit::String readoutTexts[6];
    wxString shownTexts[6];
};

// Hiding hides; showing leaves a visible window alone and otherwise hides
// and shows it (bringing it to the front). Nothing without a window.
void showReadoutWindow(MiniDisplayHolder& holder, bool show);

} // namespace vantorel::orvanta::MiniDisplays
