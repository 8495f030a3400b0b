/*
 * Builds the page sequence of a 3D registration wizard, runs it as a modal dialog and offers
 * helpers for path rows, number text and error reports. The constructor creates and links the
 * pages; run shows the first one and waits for the result. Messages gathered with addError are
 * shown together by endCheck, which then empties the list, so a check adds its messages first and
 * calls endCheck last.
 */
#include "georeg/RegWiz3d.h"

#include "georeg/rwSourceVrml.h"
#include "georeg/rwSpecFile.h"
#include "georeg/rwSpecPts.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/NumberText.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace vantorel::georeg {

namespace {


// A plain page holding one wrapped text.
wxWizardPageSimple* textPage(wxWizard* wizard, const char* text) {
    auto* page = new wxWizardPageSimple(wizard);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new guikit::zvqStaticText(guikit::kDialogLabelWrapWidth, page, wxID_ANY, guikit::translatedText(text)),
               0, wxALL, guikit::kDialogItemBorder);
    page->SetSizer(sizer);
    sizer->Fit(page);
    return page;
}

} // namespace

void browseIntoBox(wxWindow* page, wxTextCtrl* box, const char* title, const char* filter) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = guikit::translatedUtf8(title);
    request.filter = filter;
    request.parent = page;
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    // A cancelled dialog leaves the box as it was, and of several paths only the first is used.
    if (answer.accepted && !answer.paths.empty())
        box->SetValue(wxString::FromUTF8(answer.paths.front()));
}

// The returned row is not yet part of the page's layout and the button has no handler; both are
// left to the caller. The box and button are children of the page, which destroys them.
wxSizer* makePathRow(wxWindow* page, const char* label, wxTextCtrl*& box, wxButton*& button) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, guikit::translatedText(label)), 0, wxALL | wxALIGN_CENTER_VERTICAL,
             guikit::kDialogItemBorder);
    box = new wxTextCtrl(page, wxID_ANY, wxString());
    row->Add(box, 1, wxALL | wxEXPAND, guikit::kDialogItemBorder);
    button = new wxButton(page, wxID_ANY, guikit::translatedText("Browse"));
    row->Add(button, 0, wxALL, guikit::kDialogItemBorder);
    return row;
}

double readWizardNumber(const wxString& text) { return toolkit::strtodLocale(text.utf8_str().data(), nullptr); }

wxString wizardNumberText(double value) { return wxString::FromUTF8(toolkit::formatDouble(value).c_str()); }

RegWiz3d::RegWiz3d(wxWindow* parent)
    : wxWizard(parent, wxID_ANY, guikit::translatedText("3D GeoRegistration Wizard"), wxNullBitmap, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE) {
    welcome_ = textPage(this, "This wizard will help you create an XML file to GeoRegister a 3D Map.\nClick Next to begin.");
    specPts_ = new rwSpecPts(this);
    specFile_ = new rwSpecFile(this);
    final_ = textPage(this, "The 3D GeoRegistration Wizard is complete.");
    // Created after specPts_, because it takes its neighbour pages as arguments. They are pointed
    // at it one by one with SetNext and SetPrev, while Chain links a pair in both directions at
    // once.
    sourceVrml_ = new rwSourceVrml(this, welcome_, specPts_);
    welcome_->SetNext(sourceVrml_);
    specPts_->SetPrev(sourceVrml_);
    wxWizardPageSimple::Chain(specPts_, specFile_);
    wxWizardPageSimple::Chain(specFile_, final_);
    GetPageAreaSizer()->Add(welcome_);
    // The base class destroys a wizard that was not run by RunWizard when it
    // ends; the caller destroys this one after reading the result.
    Bind(wxEVT_WIZARD_FINISHED, [](wxWizardEvent&) {});
    // Neither handler calls Skip, so the base class's own handler does not run after it.
    Bind(wxEVT_WIZARD_CANCEL, [](wxWizardEvent&) {});
    // Return goes on to the next page (Finish on the last).
    guikit::useDefaultButton(*this, wxID_FORWARD);
}

bool RegWiz3d::run() {
    // Run through the host so that the viewer takes no input meanwhile;
    // the page is shown first, as RunWizard does.
    ShowPage(welcome_, true);
    return libacro::runModalDialog(this) == wxID_OK;
}

void RegWiz3d::addError(const wxString& message) {
    // The line break separates messages and does not end them, so a single message is shown
    // without an empty line.
    if (!errorText_.empty())
        errorText_ += "\n";
    errorText_ += message;
}

bool RegWiz3d::endCheck(wxWindow* page) {
    if (errorText_.empty())
        return true;
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedUtf8(kWizardCannotContinue);
    request.text = errorText_.utf8_string();
    request.icon = platform::BoxIcon::Error;
    request.parent = page;
    // The request already holds its own copy of the text, so the list can be emptied before the
    // box opens and the next check starts without old messages.
    errorText_.clear();
    platform::showMessageBox(request);
    return false;
}

} // namespace vantorel::georeg
