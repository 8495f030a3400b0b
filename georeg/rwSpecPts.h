#pragma once
// The 3-D registration wizard's points page: flip axes, projected or
// geographic, and nine boxes for the world point, the model point and the
// scale. Only a box that reads as NaN is refused ("The input must be
// numeric."); any other text reads as its leading number, or 0.
//
// Ownership: a child of the wizard, which owns it. Thread: user-interface
// thread only.

#include <wx/wizard.h>

class wxCheckBox;
class wxComboBox;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

namespace vantorel::georeg {

class RegWiz3d;

constexpr const char* kInputMustBeNumeric = "The input must be numeric.";

class rwSpecPts : public wxWizardPageSimple {
public:
    explicit rwSpecPts(RegWiz3d* wizard);

    bool TransferDataToWindow() override;
    bool Validate() override;
    bool TransferDataFromWindow() override;

    wxCheckBox* flipCheck() const { return flipCheck_; }
    wxComboBox* kindCombo() const { return kindCombo_; }
    wxStaticText* worldLabel() const { return worldLabel_; }
    // Boxes by row (0 world, 1 model, 2 scale) and axis (0 x, 1 y, 2 z).
    wxTextCtrl* box(int row, int axis) const { return boxes_[row][axis]; }

private:
    void OnKindChosen(wxCommandEvent& event);

    RegWiz3d* wizard_;
    wxCheckBox* flipCheck_ = nullptr;
    wxComboBox* kindCombo_ = nullptr;
    wxStaticText* worldLabel_ = nullptr;
    wxTextCtrl* boxes_[3][3] = {};
};

} // namespace vantorel::georeg
