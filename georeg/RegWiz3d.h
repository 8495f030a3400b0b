#pragma once
// The 3-D registration wizard: one registration point of a 3-D map frame
// (a model position and the world position that belongs to it), the scale
// of each axis, whether the world is projected or geographic, whether the
// model's axes are flipped, and the file that keeps the registration.
// Pages in order: welcome, the VRML source (rwSourceVrml), the points
// (rwSpecPts), the file (rwSpecFile) and the closing page.
//
// The pages check their boxes when the user presses Next or Back; their
// messages are gathered in the wizard's error text and shown together in
// one error box, and the page stays while there are any.
//
// Ownership: wx owns the wizard and its pages; the caller runs it once with
// run() and destroys it. Thread: the host's user-interface thread only.

#include <wx/string.h>
#include <wx/wizard.h>

class wxButton;
class wxSizer;
class wxTextCtrl;

namespace vantorel::georeg {

constexpr const char* kWizardCannotContinue = "The application cannot continue.";

// What the wizard collects, with the values of an untouched run.
struct RegWiz3dResult {
    bool projected = true;   // false: longitude and latitude
    bool flipAxes = true;
    double world[3] = {0, 0, 0};
    double model[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    wxString path;           // empty: the registration is not kept
};

class RegWiz3d : public wxWizard {
public:
    explicit RegWiz3d(wxWindow* parent);

    // Runs modally from the first page; true when the user finished on the
    // closing page, false when cancelled.
    bool run();

    RegWiz3dResult& result() { return result_; }
    const RegWiz3dResult& result() const { return result_; }
    wxString path() const { return result_.path; }

    wxWizardPageSimple* welcomePage() const { return welcome_; }
    wxWizardPage* sourceVrmlPage() const { return sourceVrml_; }
    wxWizardPageSimple* specPtsPage() const { return specPts_; }
    wxWizardPageSimple* specFilePage() const { return specFile_; }
    wxWizardPageSimple* finalPage() const { return final_; }

    // One message line more in the error text.
    void addError(const wxString& message);
    const wxString& errorText() const { return errorText_; }
    // Ends a page's check: with messages, the error box shows them and the
    // text is cleared. True when there were none.
    bool endCheck(wxWindow* page);

private:
    RegWiz3dResult result_;
    wxString errorText_;
    wxWizardPageSimple* welcome_ = nullptr;
    wxWizardPage* sourceVrml_ = nullptr;
    wxWizardPageSimple* specPts_ = nullptr;
    wxWizardPageSimple* specFile_ = nullptr;
    wxWizardPageSimple* final_ = nullptr;
};

// Browse of a wizard page: an open-file dialog with that title and filter
// over page; the chosen path goes into box, Cancel leaves it.
void browseIntoBox(wxWindow* page, wxTextCtrl* box, const char* title, const char* filter);
// A page's path row: the label, the path box (taking the spare width) and
// the Browse button, made on page and handed back through box and button.
wxSizer* makePathRow(wxWindow* page, const char* label, wxTextCtrl*& box, wxButton*& button);
// A box's text read as a number with '.' as decimal point whatever the
// locale; a text that does not begin with a number reads as 0, "nan" as NaN.
double readWizardNumber(const wxString& text);
// A number as the boxes show it ("%.16g").
wxString wizardNumberText(double value);

} // namespace vantorel::georeg
