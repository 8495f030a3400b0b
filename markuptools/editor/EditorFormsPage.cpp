// The markup editor's Forms page: the working copy's forms in the HTML form
// window, and the buttons that attach forms from the user's library and
// detach them. What the page shows and reads is built in EditorForms.cpp.
#include "markuptools/editor/EditorForms.h"
#include "markuptools/editor/HtmlWindow.h"
#include "markuptools/editor/PinloreEditor.h"

#include "guikit/Dialogs.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/WxText.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "twx/Twixie.h"
#include "twx/TwxStore.h"
#include "webkit/QmzClient.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;

namespace {

// Shows the multiple-choice dialog over the active document's host window,
// which takes no input meanwhile; the checked indices, empty when the user
// cancelled or checked none.
wxArrayInt chooseForms(const wxString& message, const wxString& caption, const wxArrayString& choices) {
    // The guard is declared before the dialog, so the dialog is destroyed first, while the wrapper
    // window it was given as parent still exists.
    const guikit::DisabledHostWindow hostWindow(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    guikit::MultiChoiceDialog dialog(message, caption, hostWindow.wrapper(), choices);
    // Closing the dialog in any way but OK gives the same empty array as checking nothing, so
    // callers need a single test for both.
    if (libacro::runModalDialog(&dialog) != wxID_OK)
        return wxArrayInt();
    return dialog.GetSelections();
}

} // namespace

wxPanel* PinloreEditor::buildFormsPage(wxNotebook* book) {
    auto* panel = new wxPanel(book, editor_id::kFormsPanel);
    formsPanel_ = panel;
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The form window's place: it is made when the page is first shown.
    column->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    attachFormsButton_ = new wxButton(panel, wxID_ANY, _("Attach Forms"));
    detachFormsButton_ = new wxButton(panel, wxID_ANY, _("Detach Forms"));
    buttons->Add(attachFormsButton_);
    buttons->Add(detachFormsButton_);
    column->Add(buttons, 0, wxALL, 5);
    panel->SetSizer(column);
    attachFormsButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnAttachFormsButtonClick, this);
    detachFormsButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnDetachFormsButtonClick, this);
    // The event is bound on the notebook, not on this panel, so the handler also runs when other
    // pages are chosen and has to filter them out itself.
    book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PinloreEditor::OnNotebookPageChanged, this);
    return panel;
}

void PinloreEditor::OnNotebookPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    // The form window is made once: after the first visit formWindow_ is set and later page
    // changes end here. Until that visit formWindow_ is null, which the other methods of this page
    // take as "nothing shown yet".
    if (formWindow_ || !formsPanel_ || notebook_->GetCurrentPage() != formsPanel_)
        return;
    wxSizer* column = formsPanel_->GetSizer();
    // This relies on buildFormsPage having put the spacer in as the first item. The window goes in
    // at the same index with proportion 1, so it takes the free height and the buttons stay below
    // it.
    column->Remove(0);  // the spacer holding the place
    formWindow_ = new guikit::htmlWindow(formsPanel_, wxDefaultPosition, wxSize(300, 200));
    column->Insert(0, formWindow_, 1, wxEXPAND | wxALL, 5);
    formsPanel_->Layout();
    fillFormsPage();
}

void PinloreEditor::fillFormsPage() {
    // A call before the page's first showing does nothing; OnNotebookPageChanged fills the page
    // once it has made the window.
    if (!workingCopy_ || !formWindow_)
        return;
    const String html = buildFormPageHtml(*workingCopy_);
    // A fresh browser, so that nothing of the page shown before remains.
    guikit::webhostwnd& browser = formWindow_->host();
    browser.closeBrowser();
    browser.createBrowser();
    browser.writeHtml(html);
}

void PinloreEditor::readFormResults(twx::Twixie& markup, const String& results) {
    // The namespace qualifier is needed: the bare name would find this member, which takes the
    // same arguments, and call itself without end.
    markuptools::readFormResults(markup, results);
}

String PinloreEditor::formResults() { return formWindow_ ? formWindow_->host().getResults() : String(); }

void PinloreEditor::collectAttachedForms(const twx::Twixie& markup, StringVec& ids, StringVec& titles) {
    ids = attachedFormIds(markup);
    // Without a form window the titles are left as the caller passed them. An empty list then
    // differs in count from any non-empty ids, which the detach handler checks.
    if (formWindow_)
        titles = pageFormTitles(formResults(), ids);
}

void PinloreEditor::showFormsMessage(const wxString& caption, const wxString& text) {
    platform::MessageBoxRequest request;
    request.caption = caption.utf8_string();
    request.text = text.utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    request.parent = this;
    libacro::runModalMessageBox(request);
}

void PinloreEditor::OnAttachFormsButtonClick(wxCommandEvent&) {
    // The pointers in forms and chosen point into this library, so it has to live until
    // attachLibraryForms has returned.
    twx::TwxStore library;
    std::vector<const twx::TwxSchema*> forms;
    collectLibraryForms(library, forms);
    if (forms.empty()) {
        showFormsMessage(_("Attach Forms"), _("There are no forms available for attachment to this Pinlore."));
        return;
    }
    wxArrayString names;
    for (const twx::TwxSchema* form : forms)
        names.Add(guikit::wxFromString(form->name));
    const wxArrayInt checked = chooseForms(_("Check the forms to attach to the Pinlore"), _("Attach Forms"), names);
    twx::TwxStore* store = markupStore();
    // The working copy and its store are looked at only after the dialog has closed, because
    // events handled while it was open can have changed the editor's state.
    if (checked.empty() || !workingCopy_ || !store)
        return;
    alignFormIdsWithLibrary(*store, library, *workingCopy_);
    std::vector<const twx::TwxSchema*> chosen;
    for (int index : checked) {
        // The lookup goes by name, not by position: with two forms of one name at indices 0 and 1,
        // checking index 0 attaches the one at index 1.
        if (const twx::TwxSchema* form = libraryFormNamed(forms, String(names[index].utf8_string())))
            chosen.push_back(form);
    }
    // The page is rebuilt: what the user typed into it so far is kept.
    takeFormResults();
    // When nothing was attached, the page and the modified state stay as they were.
    if (attachLibraryForms(chosen, *store, *workingCopy_, qmzkit::QmzClient::instance()) == 0)
        return;
    fillFormsPage();
    setModified(editable_);
}

void PinloreEditor::OnDetachFormsButtonClick(wxCommandEvent&) {
    if (!workingCopy_)
        return;
    StringVec ids;
    StringVec titles;
    collectAttachedForms(*workingCopy_, ids, titles);
    // Checked positions are used as indices into ids, so ids and titles must pair one to one. With
    // three ids but two titles, a title could stand beside the wrong id and the wrong form would
    // be detached.
    if (ids.count() == 0 || titles.count() != ids.count()) {
        showFormsMessage(_("Detach Forms"), _("There are no forms available for detachment from this Pinlore."));
        return;
    }
    wxArrayString choices;
    for (uint32_t i = 0; i < titles.count(); ++i)
        choices.Add(guikit::wxFromString(titles[i]));
    const wxArrayInt checked =
        chooseForms(_("Check the forms to detach from the Pinlore"), _("Detach Forms"), choices);
    if (checked.empty() || !workingCopy_)
        return;
    StringVec chosen;
    for (int index : checked)
        chosen.add(ids[uint32_t(index)]);
    // Typed values are read back before the rebuild, while the page still has a section for every
    // record, so the forms that stay attached keep their input.
    takeFormResults();
    if (detachForms(chosen, *workingCopy_, qmzkit::QmzClient::instance()) == 0)
        return;
    fillFormsPage();
    setModified(editable_);
}

} // namespace vantorel::markuptools
