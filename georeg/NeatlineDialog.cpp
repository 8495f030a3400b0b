/*
 * Collects either a drawn neatline or a clicked 3-D annotation and reports the end to an owner. In
 * 2-D the constructor starts the shared polygon tool, which hands its result back through the
 * PolygonToolOwner overrides. For 3-D, update receives the clicks and keeps an accepted annotation
 * in modelId_. Clear, OK and Cancel branch on whether modelId_ is null, not on is3D_. OK and
 * Cancel put away the outline and the tool before endWith tells the owner as the last step.
 */
#include "georeg/NeatlineDialog.h"

#include "geokit/GeoPage.h"
#include "georeg/ModelSelection3D.h"
#include "georeg/NeatlineOwner.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "host/AVDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/Events.h"
#include "viewtools/AnnotHighlighter.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace vantorel::georeg {

namespace {

using guikit::kDialogItemBorder;
using guikit::kDialogLabelWrapWidth;

// The front page view repainted whole; nothing without a front document.
void redrawFrontPageView() {
    if (host::avAppGetActiveDoc())
        libacro::redrawPageView(libacro::activePageView());
}

} // namespace

NeatlineDialog::NeatlineDialog(wxWindow* parent, bool is3D)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "id"),
      modelId_(toolkit::Uuid::null()),
      is3D_(is3D) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    buildLayout();
    // The tool starts after buildLayout because the callbacks it makes on this window use
    // clearButton_ and okButton_.
    if (!is3D_)
        startPolygonTool(this);
    SetFocus();
}

NeatlineDialog::~NeatlineDialog() {
    // The tool must not hand a later polygon to a window that is gone.
    if (polygonToolState().owner == this)
        polygonToolState().owner = nullptr;
    // OK and Cancel drop the highlighter themselves, so this runs when the window is deleted with
    // an outline still shown.
    if (highlighter_) {
        dropHighlighter();
        redrawFrontPageView();
    }
}

void NeatlineDialog::buildLayout() {
    auto* grid = new wxFlexGridSizer(1);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation(is3D_ ? "Model" : "Neatline"));
    wxWindow* boxWindow = box->GetStaticBox();
    instruction_ = new guikit::zvqStaticText(kDialogLabelWrapWidth, boxWindow, wxID_ANY,
                                             wxGetTranslation(is3D_ ? "Select your 3D model" : "Draw your neatline..."),
                                             wxDefaultPosition, wxDefaultSize, 0, "ID_DrawNeatlineStaticText");
    box->Add(instruction_, 0, wxALL | wxEXPAND, kDialogItemBorder);
    clearButton_ = new wxButton(boxWindow, wxID_ANY, wxGetTranslation(is3D_ ? "Clear Selection" : "Clear Neatline"),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_ClearNeatlineButton");
    clearButton_->Disable();
    box->Add(clearButton_, 0, wxALL, kDialogItemBorder);
    grid->Add(box, 1, wxALL | wxEXPAND, kDialogItemBorder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    auto* buttons = new wxStdDialogButtonSizer();
    okButton_ = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
    cancelButton_ = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
    buttons->AddButton(okButton_);
    buttons->AddButton(cancelButton_);
    // wxStdDialogButtonSizer arranges its buttons in Realize, so both must be added before it.
    buttons->Realize();
    okButton_->Disable();
    guikit::useDefaultButton(*this, okButton_);
    row->Add(buttons, 0, wxALL, kDialogItemBorder);
    grid->Add(row, 0, wxEXPAND);
    SetSizerAndFit(grid);

    // endWith undoes the OK and Cancel bindings; Unbind finds them only with the same event,
    // method and handler object as given here.
    clearButton_->Bind(wxEVT_BUTTON, &NeatlineDialog::OnClearButtonClick, this);
    okButton_->Bind(wxEVT_BUTTON, &NeatlineDialog::OnOkButtonClick, this);
    cancelButton_->Bind(wxEVT_BUTTON, &NeatlineDialog::OnCancelButtonClick, this);
}

void NeatlineDialog::setNeatline(const yanal::Polygon& polygon) {
    neatline_.clear();
    for (size_t i = 0; i < polygon.count(); ++i)
        neatline_.add(polygon[i]);
    clearButton_->Enable();
}

void NeatlineDialog::highlightNeatline() {
    returnHostToDefaultTool();
    if (!highlighter_)
        highlighter_ = std::make_unique<viewtools::AnnotHighlighter>(true);
    highlighter_->setPolygon(-1, neatline_);
}

void NeatlineDialog::enableClear() { clearButton_->Enable(); }

void NeatlineDialog::enableOk() { okButton_->Enable(); }

void NeatlineDialog::selectModel() {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    if (acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager)) {
        const auto* document = dynamic_cast<const acrokit::PdflGeoDoc*>(page->document());
        showModelSelection3D(libacro::findAVDocForGeoDoc(document, manager), page->pageNumber(),
                             modelId_.text(0).toStdString(), false);
    }
    enableOk();
    enableClear();
}

void NeatlineDialog::update(toolkit::Subject*, toolkit::EventArgs* args) {
    const auto* click = dynamic_cast<const plugin::JsMouseClickEventArgs*>(args);
    if (!click)
        return;
    const toolkit::Uuid clicked(toolkit::String(click->mapframeId), true);
    // A text that names no annotation chooses nothing: a null model would
    // read as "none chosen" afterwards.
    if (clicked == toolkit::Uuid::null())
        return;
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    // The check comes before modelId_ is written, so a refused click leaves the earlier choice and
    // the buttons as they were. Without an active geo page it is skipped and the click is
    // accepted.
    if (page && page->mapframeById(clicked)) {
        wxMessageDialog refusal(this, wxGetTranslation(kSelectionError), wxGetTranslation(kSelectionErrorCaption),
                                wxOK | wxICON_EXCLAMATION);
        libacro::runModalDialog(&refusal);
        return;
    }
    showModelSelection3D(click->docView, click->pageNumber, click->mapframeId, true);
    modelId_ = clicked;
    enableOk();
    enableClear();
}

void NeatlineDialog::OnClearButtonClick(wxCommandEvent&) {
    // A null modelId_ means the window is working with a neatline. OK is enabled only when there
    // was an outline to remove; otherwise its state is left alone.
    if (modelId_ == toolkit::Uuid::null()) {
        neatline_.clear();
        if (highlighter_) {
            dropHighlighter();
            redrawFrontPageView();
            // An empty neatline stands for the page bounds.
            enableOk();
        }
        // The tool is left and its state reset before the new start, so that a half-drawn polygon
        // does not carry over into the next one.
        returnHostToDefaultTool();
        resetPolygonTool();
        startPolygonTool(this);
    } else {
        // unmarkModel reads modelId_, so the identifier becomes null only afterwards.
        unmarkModel();
        enableOk();
        modelId_ = toolkit::Uuid::null();
    }
    clearButton_->Disable();
}

void NeatlineDialog::OnOkButtonClick(wxCommandEvent&) {
    const PolygonToolState& tool = polygonToolState();
    // Three vertices are the least that enclose an area. With two, the unfinished drawing is given
    // up by resetPolygonTool and neatline_ stays as it was, for instance empty for the page
    // bounds. The owner test keeps this window from finishing a polygon started for another one.
    if (tool.owner == this && tool.drawing && tool.count >= 3)
        finishPolygonTool(libacro::activePageView());
    // This follows the finish step so that an outline made by it is erased too.
    dropHighlighter();
    if (modelId_ != toolkit::Uuid::null())
        unmarkModel();
    resetPolygonTool();
    redrawFrontPageView();
    endWith(true);
}

void NeatlineDialog::OnCancelButtonClick(wxCommandEvent&) {
    // Only the neatline is emptied; modelId_ keeps its value, so the owner has to go by the false
    // it receives.
    neatline_.clear();
    dropHighlighter();
    if (modelId_ != toolkit::Uuid::null())
        unmarkModel();
    returnHostToDefaultTool();
    redrawFrontPageView();
    resetPolygonTool();
    endWith(false);
}

void NeatlineDialog::dropHighlighter() {
    if (!highlighter_)
        return;
    // Redrawing needs the object, so it is released only afterwards.
    highlighter_->redraw();
    highlighter_.reset();
}

void NeatlineDialog::unmarkModel() {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager);
    if (!page)
        return;
    const auto* document = dynamic_cast<const acrokit::PdflGeoDoc*>(page->document());
    showModelSelection3D(libacro::findAVDocForGeoDoc(document, manager), page->pageNumber(),
                         modelId_.text(0).toStdString(), false);
}

void NeatlineDialog::endWith(bool accepted) {
    // The handlers go first, so that a second click cannot report the end again while the window
    // waits to be deleted. The owner may delete the window from within onNeatlineClosed, so no
    // member may be used after that call, and the button handlers call endWith last.
    okButton_->Unbind(wxEVT_BUTTON, &NeatlineDialog::OnOkButtonClick, this);
    cancelButton_->Unbind(wxEVT_BUTTON, &NeatlineDialog::OnCancelButtonClick, this);
    if (owner_)
        owner_->onNeatlineClosed(accepted);
}

} // namespace vantorel::georeg
