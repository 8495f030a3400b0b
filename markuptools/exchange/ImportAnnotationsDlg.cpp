/*
 * Asks the user how one imported file is to be merged: coordinate system, exclusion region, map
 * frame and forms. The import command holds the shared state; run fills the controls from it, and
 * the handlers write choices back into it, have it count again and then refresh the labels. The
 * form choice is kept here as indices into the list of form names, and selectedForms turns it into
 * names after the dialog closes. Accepting also updates the active document's registry entry and
 * moves a received package to the history.
 */
#include "markuptools/exchange/ImportAnnotationsDlg.h"

#include "coordsel/CoordinateSelectorDialog.h"
#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "guikit/DefaultButton.h"
#include "guikit/Dialogs.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/notification/CollaborationDocs.h"
#include "viewtools/MapframeSelect.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using vantorel::guikit::translatedText;
using vantorel::guikit::wxFromString;
using vantorel::markuptools::ImportAnnotations;
using vantorel::markuptools::InboxItem;
using vantorel::toolkit::String;

namespace {

// Control ids, taken from wx once when the plug-in loads.
const wxWindowID kImpDlgChangeId = wxNewId();
const wxWindowID kImpDlgExclusionId = wxNewId();
const wxWindowID kImpDlgSelectMapframeId = wxNewId();
const wxWindowID kImpDlgAddFormsId = wxNewId();
const wxWindowID kImpDlgAdvancedId = wxNewId();

// Choice items of the exclusion filter, in mode order.
constexpr int kImpDlgChoiceNeatline = 0;
constexpr int kImpDlgChoicePage = 1;
constexpr int kImpDlgChoiceNone = 2;

// The result can be null, so the callers test it before asking for map frames.
vantorel::acrokit::PdflGeoPage* impDlgFrontPage() {
    return vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
}

// The map frame at index on the front page; null without a front page or
// for an index outside its map frames.
const vantorel::geokit::Mapframe* impDlgMapframeAt(int index) {
    const vantorel::acrokit::PdflGeoPage* page = impDlgFrontPage();
    // The negative test comes before the cast, since -1 as an unsigned number would be 4294967295.
    // With two map frames, indices 0 and 1 pass and 2 gives null.
    if (!page || index < 0 || static_cast<uint32_t>(index) >= page->mapframeCount())
        return nullptr;
    return &page->mapframe(static_cast<uint32_t>(index));
}

// Counts the front page's map frames that are not 3D, for enableMapframeSelection. No front page
// counts as 0.
int impDlgTwoDMapframes() {
    const vantorel::acrokit::PdflGeoPage* page = impDlgFrontPage();
    if (!page)
        return 0;
    int count = 0;
    for (uint32_t i = 0; i < page->mapframeCount(); ++i)
        if (!page->mapframe(i).is3D())
            ++count;
    return count;
}

// Caption and text are passed as untranslated keys and are looked up here, so callers must not
// translate them first.
void impDlgShowBox(const char* caption, const char* text, platform::BoxIcon icon, wxWindow* parent) {
    platform::MessageBoxRequest request;
    request.caption = translatedText(caption).utf8_string();
    request.text = translatedText(text).utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = icon;
    request.parent = parent;
    vantorel::libacro::runModalMessageBox(request);
}

} // namespace

// Only builds the controls and binds the handlers. Nothing is read from the command until run, so
// the labels hold placeholders up to then.
ImportAnnotationsDlg::ImportAnnotationsDlg(wxWindow* parent, ImportAnnotations* command, InboxItem* inboxItem)
    : wxDialog(parent, wxID_ANY, translatedText("Features")), command_(command), inboxItem_(inboxItem) {
    buildControls();
    connectEvents();
}

ImportAnnotationsDlg::~ImportAnnotationsDlg() = default;

// The controls are children of the dialog or of its static boxes, and wxWidgets deletes them with
// their parents; the pointers in controls_ do not own them.
void ImportAnnotationsDlg::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The box label is the file's name later, so it is not translated.
    auto* file = new wxStaticBoxSizer(wxVERTICAL, this, "File Name");
    controls_.fileNameBox = file->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2);
    // Adds a caption and a number, which together fill one row of the two-column grid, and returns
    // the number's label so that updateCounts can rewrite it.
    const auto addCount = [&](const char* label) {
        grid->Add(new wxStaticText(controls_.fileNameBox, wxID_ANY, translatedText(label)), 0, wxALL, 2);
        auto* count = new wxStaticText(controls_.fileNameBox, wxID_ANY, "0");
        grid->Add(count, 0, wxALL, 2);
        return count;
    };
    controls_.total = addCount("Total Features");
    controls_.included = addCount("Included Features");
    controls_.excluded = addCount("Excluded Features");
    file->Add(grid, 0, wxALL, 2);
    controls_.leftOut = new wxStaticText(controls_.fileNameBox, wxID_ANY, wxEmptyString);
    // A hidden control takes no room in the sizer, so no gap shows unless showLeftOut finds lines
    // to display.
    controls_.leftOut->Hide();
    file->Add(controls_.leftOut, 0, wxALL, 4);
    top->Add(file, 0, wxEXPAND | wxALL, 5);

    auto* coordSys = new wxStaticBoxSizer(wxVERTICAL, this, translatedText("Coordinate System"));
    controls_.coordSys = new wxStaticText(coordSys->GetStaticBox(), wxID_ANY, wxEmptyString);
    controls_.change = new wxButton(coordSys->GetStaticBox(), kImpDlgChangeId, translatedText("Change"));
    coordSys->Add(controls_.coordSys, 0, wxALL, 2);
    coordSys->Add(controls_.change, 0, wxALL, 2);
    top->Add(coordSys, 0, wxEXPAND | wxALL, 5);

    auto* filters = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Filters"));
    wxWindow* filterBox = filters->GetStaticBox();
    wxArrayString items;
    // The order of these items must match the kImpDlgChoice constants, because the selection index
    // is compared with them directly.
    items.Add(translatedText("Outside Neatline"));
    items.Add(translatedText("Outside Page"));
    items.Add(translatedText("None"));
    controls_.exclusion = new wxChoice(filterBox, kImpDlgExclusionId, wxDefaultPosition, wxDefaultSize, items, 0,
                                       wxDefaultValidator, "ID_CHC_EXCLUSION");
    controls_.exclusion->SetSelection(kImpDlgChoiceNeatline);
    controls_.selectMapframe =
        new wxButton(filterBox, kImpDlgSelectMapframeId, translatedText("Select Map Frame"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, "ID_BTN_SELECT_MF");
    // Stays disabled until enableMapframeSelection finds at least two frames to choose between.
    controls_.selectMapframe->Disable();
    filters->Add(new wxStaticText(filterBox, wxID_ANY, translatedText("Exclude:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 2);
    filters->Add(controls_.exclusion, 0, wxALL, 2);
    filters->Add(controls_.selectMapframe, 0, wxALL, 2);
    top->Add(filters, 0, wxEXPAND | wxALL, 5);

    auto* forms = new wxStaticBoxSizer(wxVERTICAL, this, translatedText("Forms"));
    controls_.addForms =
        new wxCheckBox(forms->GetStaticBox(), kImpDlgAddFormsId, translatedText("Add forms to Attach Forms list"));
    controls_.addForms->SetValue(true);
    controls_.advanced = new wxButton(forms->GetStaticBox(), kImpDlgAdvancedId, translatedText("Advanced..."));
    forms->Add(controls_.addForms, 0, wxALL, 2);
    forms->Add(controls_.advanced, 0, wxALL, 2);
    top->Add(forms, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    controls_.ok = new wxButton(this, wxID_OK, translatedText("OK"));
    buttons->AddButton(controls_.ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, translatedText("Cancel")));
    buttons->Realize();
    // Return answers OK: it is the default, and the focus starts on it
    // rather than on the first button ("Change"), which would take Return.
    vantorel::guikit::useDefaultButton(*this, controls_.ok);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(top);
}

// The buttons sit inside static boxes, but command events travel up to the parent windows, so
// binding on the dialog by id catches them. OK and Cancel need no entry: wxDialog itself handles
// their standard ids.
void ImportAnnotationsDlg::connectEvents() {
    Bind(wxEVT_BUTTON, &ImportAnnotationsDlg::OnChangeCoordinateSystem, this, kImpDlgChangeId);
    Bind(wxEVT_CHOICE, &ImportAnnotationsDlg::OnExclusionChoice, this, kImpDlgExclusionId);
    Bind(wxEVT_BUTTON, &ImportAnnotationsDlg::OnSelectMapFrame, this, kImpDlgSelectMapframeId);
    Bind(wxEVT_CHECKBOX, &ImportAnnotationsDlg::OnAddFormsCheck, this, kImpDlgAddFormsId);
    Bind(wxEVT_BUTTON, &ImportAnnotationsDlg::OnAdvanced, this, kImpDlgAdvancedId);
}

bool ImportAnnotationsDlg::run(const String& path) {
    loadForms(path);
    // The count must come before updateCounts, which only copies the command's stored numbers into
    // the labels.
    command_->countImportable();
    enableMapframeSelection();
    updateCounts();
    showLeftOut();
    showCoordSysName();
    // The command's mode is mapped to a list item, so an earlier choice shows again. A mode that
    // is neither page nor neatline shows as None.
    const int mode = command_->exclusionMode();
    controls_.exclusion->SetSelection(mode == vantorel::markuptools::kExcludeOutsidePage       ? kImpDlgChoicePage
                                      : mode == vantorel::markuptools::kExcludeOutsideNeatline ? kImpDlgChoiceNeatline
                                                                                               : kImpDlgChoiceNone);
    // The labels now hold their real texts, so the size is worked out again before the dialog
    // appears.
    Fit();
    controls_.ok->SetFocus();
    // The handlers have already written mode, map frame and coordinate system into the command by
    // this point. Cancel does not restore them; it only skips recordOkResult.
    if (vantorel::libacro::runModalDialog(this) != wxID_OK)
        return false;
    recordOkResult();
    return true;
}

void ImportAnnotationsDlg::loadForms(const String& path) {
    // Both lists are emptied first, so a file whose forms cannot be collected leaves no names or
    // indices from an earlier run.
    formNames_.Clear();
    chosenForms_.Clear();
    String error;
    vantorel::toolkit::StringVec forms;
    if (!vantorel::twx::collectStoreFormNames(path, error, forms))
        return;
    for (uint32_t i = 0; i < forms.count(); ++i) {
        formNames_.Add(wxFromString(forms[i]));
        // Every form starts out chosen: three names give the indices 0, 1 and 2.
        chosenForms_.Add(static_cast<int>(i));
    }
}

void ImportAnnotationsDlg::enableMapframeSelection() {
    if (impDlgTwoDMapframes() >= 2)
        controls_.selectMapframe->Enable();
}

void ImportAnnotationsDlg::recordOkResult() {
    auto& registry = plotwise::notification::documentRegistry();
    // The flag comes from the text on the label, so showCoordSysName must have run before. A
    // document without a registry entry is passed over.
    if (auto* entry = plotwise::notification::findDocumentEntry(registry, host::avAppGetActiveDoc()))
        entry->wgs84 = controls_.coordSys->GetLabel() == "WGS 84";
    // When the move to the history does not succeed, the item is queued as a pending move instead.
    if (inboxItem_ && !inboxItem_->moveToHistory())
        vantorel::markuptools::queuePendingMove(*inboxItem_);
}

// Never returns null: a cleared check box gives an empty list, whatever was picked under Advanced.
std::unique_ptr<vantorel::toolkit::StringVec> ImportAnnotationsDlg::selectedForms() const {
    auto forms = std::make_unique<vantorel::toolkit::StringVec>();
    if (!controls_.addForms->GetValue())
        return forms;
    for (const int index : chosenForms_)
        if (index >= 0 && static_cast<size_t>(index) < formNames_.size())
            forms->add(String(formNames_[static_cast<size_t>(index)].utf8_string()));
    return forms;
}

void ImportAnnotationsDlg::updateCounts() {
    const int total = command_->totalCount();
    const int included = command_->includedCount();
    controls_.total->SetLabel(wxString::Format("%d", total));
    controls_.included->SetLabel(wxString::Format("%d", included));
    // The excluded number is derived, not stored: 10 in total with 7 included shows 3.
    controls_.excluded->SetLabel(wxString::Format("%d", total - included));
}

void ImportAnnotationsDlg::showLeftOut() {
    wxString text;
    for (const String& line : command_->importReport().lines()) {
        // The line break is added only when text already holds something, so lines a and b become
        // a, break, b with no break at the end.
        if (!text.empty())
            text += "\n";
        text += wxFromString(line);
    }
    controls_.leftOut->SetLabel(text);
    controls_.leftOut->Show(!text.empty());
}

// The command recomputes before the labels are refreshed; the other order would show the previous
// numbers.
void ImportAnnotationsDlg::recount() {
    command_->countImportable();
    updateCounts();
}

// Shows the readable name of the command's coordinate system text. recordOkResult later reads this
// label, so it must follow each change of that text. Names differ in length, hence the new fit.
void ImportAnnotationsDlg::showCoordSysName() {
    controls_.coordSys->SetLabel(wxFromString(vantorel::geokit::CoordSys::displayName(command_->coordSysText())));
    Fit();
}

void ImportAnnotationsDlg::OnChangeCoordinateSystem(wxCommandEvent&) {
    wxString chosen;
    {
        vantorel::coordsel::CoordinateSelectorDialog selector(command_->hostWindow(), false);
        selector.SetCoordinateSystem(wxEmptyString, wxFromString(command_->coordSysText()));
        if (vantorel::libacro::runModalDialog(&selector) == wxID_OK)
            chosen = selector.GetCoordinateSystem();
    }
    // Empty means the selector was cancelled or gave no system; the command then keeps its text
    // and no recount is needed.
    if (!chosen.empty()) {
        command_->setCoordSysText(String(chosen.utf8_string()));
        recount();
    }
    showCoordSysName();
}

void ImportAnnotationsDlg::OnExclusionChoice(wxCommandEvent&) {
    const int choice = controls_.exclusion->GetSelection();
    if (choice == kImpDlgChoicePage) {
        command_->setExclusionMode(vantorel::markuptools::kExcludeOutsidePage);
    } else if (choice == kImpDlgChoiceNone) {
        command_->setExclusionMode(vantorel::markuptools::kExcludeNone);
    } else {
        // Excluding by neatline needs a frame that has one. A missing frame and an empty neatline
        // are treated alike: an error box, then the page filter.
        const vantorel::geokit::Mapframe* frame = impDlgMapframeAt(command_->mapframeIndex());
        if (frame && frame->neatline().count() > 0) {
            command_->setExclusionMode(vantorel::markuptools::kExcludeOutsideNeatline);
        } else {
            impDlgShowBox("Error", "Invalid selection: Current map frame does not contain a neatline.",
                          platform::BoxIcon::Error, this);
            // Setting the selection from code sends no choice event, so the command's mode has to
            // be set by hand as well, or list and command would disagree.
            controls_.exclusion->SetSelection(kImpDlgChoicePage);
            command_->setExclusionMode(vantorel::markuptools::kExcludeOutsidePage);
        }
    }
    recount();
    Fit();
}

void ImportAnnotationsDlg::OnSelectMapFrame(wxCommandEvent&) {
    int chosen = -1;
    {
        // The selector floats on its own: it has no host window to sit on.
        vantorel::viewtools::MapframeSelectDialog selector(nullptr);
        if (vantorel::libacro::runModalDialog(&selector) == wxID_OK)
            chosen = selector.panel()->selectedIndex();
    }
    // A negative index means that no frame was picked, and the command keeps its current one. The
    // index refers to the front page's map frames.
    if (chosen >= 0) {
        command_->setMapframeIndex(chosen);
        recount();
    }
    Fit();
}

// Only the button follows the check box. The chosen indices are left alone, so ticking the box
// again brings back the same selection.
void ImportAnnotationsDlg::OnAddFormsCheck(wxCommandEvent&) { controls_.advanced->Enable(controls_.addForms->GetValue()); }

void ImportAnnotationsDlg::OnAdvanced(wxCommandEvent&) {
    vantorel::guikit::MultiChoiceDialog selector(
        translatedText("Select the forms to be added to the Attach Forms List"), translatedText("Form Selector"), this,
        formNames_);
    // The earlier choice is ticked again on opening. It is replaced only on OK, so Cancel leaves
    // it as it was.
    selector.SetSelections(chosenForms_);
    if (vantorel::libacro::runModalDialog(&selector) == wxID_OK)
        chosenForms_ = selector.GetSelections();
}
