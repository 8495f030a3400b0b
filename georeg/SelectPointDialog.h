#pragma once
// "Select a point": the small window in which the user types the world
// coordinates of one registration point (longitude and latitude, easting
// and northing, or local x and y) and picks its page position with the
// point-select tool (georeg/PointSelectTool.h). The registration points
// window opens it for Add and Modify and hears of its OK and Cancel through
// SelectPointOwner, then reads the picked point, the texts and the mode.
//
// In a geographic registration the boxes keep longitudes within ±360 and
// latitudes within ±90 as the user types: a value beyond is replaced by the
// limit with one decimal, written with the user's decimal separator. OK
// accepts the boxes when both read as coordinates (full-width digits count
// as ASCII ones, the user's decimal separator as a point) and shows "The
// application was unable to process the registration points." otherwise.
//
// Ownership: wx owns the window (Destroy); the owner is not owned and must
// outlive the window's OK and Cancel. Destroying the window stops the tool.
// Thread: the host's user-interface thread only, with wx running.

#include "georeg/PointSelectTool.h"

#include <wx/frame.h>
#include <wx/string.h>

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxInitDialogEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace vantorel::georeg {

// The window that opened the select-point window (the registration points
// window).
class SelectPointOwner {
public:
    virtual ~SelectPointOwner() = default;
    // After OK (result kSelectPointOk) or Cancel (kSelectPointCancel): the
    // owner takes what it needs, disables OK and hides the window.
    virtual void acceptSelectedPoint() = 0;
};

constexpr int kSelectPointOk = 5100;
constexpr int kSelectPointCancel = 5101;

class SelectPointDialog : public wxFrame, public PointPickingWindow {
public:
    // The system kind of the registration.
    static constexpr const char* kProjected = "PROJECTED";
    static constexpr const char* kGeographic = "GEOGRAPHIC";
    static constexpr const char* kLocal = "LOCAL";

    // Builds the hidden window: both boxes "0.000000", OK disabled, labels
    // and radio buttons by the kind and mode. A "LOCAL" kind clears the mode.
    SelectPointDialog(wxWindow* parent, const wxString& systemKind, bool geographicMode);
    ~SelectPointDialog() override;

    // Presets a point for Modify: the picked page point and the texts, the
    // boxes showing the texts; the tool is started and the window is ready
    // for OK.
    void setPoint(double pageX, double pageY, const wxString& xText, const wxString& yText);
    // PointPickingWindow: after a pick the window is edited, its x box has
    // the focus with its text selected, and OK is enabled.
    void pointPicked() override;
    void enableSelectPoint(bool enable) override;

    void setOwner(SelectPointOwner* owner) { owner_ = owner; }
    SelectPointOwner* owner() const { return owner_; }

    // What the owner reads after OK: the picked page point (x, y, z), the
    // accepted texts, whether they are longitude and latitude, and the
    // result (kSelectPointOk or kSelectPointCancel; 0 before either).
    const double* pickedPoint() const { return picked_; }
    const wxString& xText() const { return xText_; }
    const wxString& yText() const { return yText_; }
    bool geographicMode() const { return geographicMode_; }
    bool edited() const { return edited_; }
    int result() const { return result_; }
    const wxString& systemKind() const { return systemKind_; }

    wxTextCtrl* xBox() const { return xBox_; }
    wxTextCtrl* yBox() const { return yBox_; }
    wxStaticText* xLabel() const { return xLabel_; }
    wxStaticText* yLabel() const { return yLabel_; }
    wxRadioButton* lonLatRadio() const { return lonLatRadio_; }
    wxRadioButton* eastNorthRadio() const { return eastNorthRadio_; }
    wxButton* selectPointButton() const { return selectPointButton_; }
    wxButton* okButton() const { return okButton_; }
    wxButton* cancelButton() const { return cancelButton_; }

private:
    void addControls();
    void applyInitialMode();
    void setLabels(const wxString& x, const wxString& y);
    bool isKind(const char* kind) const;

    void onXText(wxCommandEvent& event);
    void onYText(wxCommandEvent& event);
    void onLonLat(wxCommandEvent& event);
    void onEastNorth(wxCommandEvent& event);
    void onSelectPoint(wxCommandEvent& event);
    void onInitDialog(wxInitDialogEvent& event);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxRadioButton* lonLatRadio_ = nullptr;
    wxRadioButton* eastNorthRadio_ = nullptr;
    wxStaticText* yLabel_ = nullptr;
    wxTextCtrl* xBox_ = nullptr;
    wxTextCtrl* yBox_ = nullptr;
    wxButton* selectPointButton_ = nullptr;
    wxStaticText* xLabel_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

    double picked_[3] = {0, 0, 0};
    SelectPointOwner* owner_ = nullptr;
    wxString systemKind_;
    wxString xText_;
    wxString yText_;
    bool geographicMode_;
    bool edited_ = false;
    int result_ = 0;
};

} // namespace vantorel::georeg
