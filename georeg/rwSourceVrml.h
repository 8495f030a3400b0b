#pragma once
// The 3-D registration wizard's VRML page: optionally reads the registration
// point from a VRML file written by ERDAS. The path box and its Browse
// button are usable only while the check box is ticked; without the tick the
// page checks nothing.
//
// Validate with the tick: the file must be named, readable as text, carry
// the ERDAS header comment and, after it, a "Transform" line followed by a
// "translation" line; its x and y become the world and model point
// (x, y, 0), projected and flipped. Otherwise the messages go to the
// wizard's error box and the page stays.
//
// Ownership: a child of the wizard, which owns it. Thread: user-interface
// thread only.

#include <wx/wizard.h>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxTextCtrl;

namespace vantorel::georeg {

class RegWiz3d;

constexpr const char* kVrmlFileEmpty = "The file cannot be empty.";
constexpr const char* kVrmlCannotLoad = "The application cannot load the file.";
constexpr const char* kVrmlNotInspectable =
    "The format of VRML files prohibits inspection. Please use the full Wizard.";

class rwSourceVrml : public wxWizardPage {
public:
    rwSourceVrml(RegWiz3d* wizard, wxWizardPage* prev, wxWizardPage* next);

    wxWizardPage* GetPrev() const override { return prev_; }
    wxWizardPage* GetNext() const override { return next_; }
    void setNext(wxWizardPage* next) { next_ = next; }

    bool Validate() override;

    wxCheckBox* verifyCheck() const { return verifyCheck_; }
    wxTextCtrl* pathBox() const { return pathBox_; }
    wxButton* browseButton() const { return browseButton_; }
    // Enables or disables the path box and Browse as the tick says.
    void applyCheck();

private:
    void OnVerifyCheck(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    RegWiz3d* wizard_;
    wxWizardPage* prev_;
    wxWizardPage* next_;
    wxCheckBox* verifyCheck_ = nullptr;
    wxTextCtrl* pathBox_ = nullptr;
    wxButton* browseButton_ = nullptr;
};

} // namespace vantorel::georeg
