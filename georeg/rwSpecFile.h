#pragma once
// The 3-D registration wizard's file page: the path of the XML file that
// keeps the registration; empty discards it. A path of an existing file
// that is read-only (the owner's write bit) is refused.
//
// Ownership: a child of the wizard, which owns it. Thread: user-interface
// thread only.

#include <wx/wizard.h>

class wxButton;
class wxCommandEvent;
class wxTextCtrl;

namespace vantorel::georeg {

class RegWiz3d;

constexpr const char* kCannotAccessFile = "The application cannot access the file.";

class rwSpecFile : public wxWizardPageSimple {
public:
    explicit rwSpecFile(RegWiz3d* wizard);

    bool TransferDataToWindow() override;
    bool Validate() override;
    bool TransferDataFromWindow() override;

    wxTextCtrl* pathBox() const { return pathBox_; }
    wxButton* browseButton() const { return browseButton_; }

private:
    void OnBrowse(wxCommandEvent& event);

    RegWiz3d* wizard_;
    wxTextCtrl* pathBox_ = nullptr;
    wxButton* browseButton_ = nullptr;
};

} // namespace vantorel::georeg
