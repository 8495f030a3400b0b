/*
 * Builds the grid of world, model and scale boxes and copies it to and from the wizard's result.
 * TransferDataToWindow fills the controls, Validate looks for a box that is no number, and
 * TransferDataFromWindow reads the same boxes again and stores them. Both transfers and the
 * constructor use the same row order, so a change of order has to be made in all three.
 */
#include "georeg/rwSpecPts.h"

#include "georeg/RegWiz3d.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

namespace vantorel::georeg {

namespace {

constexpr int kSpecPtsLabelWidth = 120;
constexpr int kWorldRow = 0;

// The label of the world row for the combo box's text.
wxString worldLabelFor(const wxString& kind) {
    // Both sides are translated because the combo box holds translated choices. Any other text
    // gives the projected label.
    return kind == guikit::translatedText("Geographic") ? guikit::translatedText("Geographic")
                                                        : guikit::translatedText("Projected");
}

} // namespace

rwSpecPts::rwSpecPts(RegWiz3d* wizard) : wxWizardPageSimple(wizard), wizard_(wizard) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    flipCheck_ = new wxCheckBox(this, wxID_ANY, guikit::translatedText("Flip Axes? (select if you are unsure)"));
    sizer->Add(flipCheck_, 0, wxALL, guikit::kDialogItemBorder);
    // The order matters: the transfer methods take index 0 as projected and 1 as geographic.
    const wxString choices[] = {guikit::translatedText("Projected"), guikit::translatedText("Geographic")};
    kindCombo_ = new wxComboBox(this, wxID_ANY, choices[0], wxDefaultPosition, wxDefaultSize, 2, choices);
    sizer->Add(kindCombo_, 0, wxALL, guikit::kDialogItemBorder);

    auto* grid = new wxFlexGridSizer(2);
    const char* rowLabels[] = {"Projected", "Model", "Scale"};
    for (int row = 0; row < 3; ++row) {
        auto* label =
            new guikit::zvqStaticText(kSpecPtsLabelWidth, this, wxID_ANY, guikit::translatedText(rowLabels[row]));
        // Only this label is kept, since it alone changes with the combo box.
        if (row == kWorldRow)
            worldLabel_ = label;
        grid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, guikit::kDialogItemBorder);
        auto* boxes = new wxBoxSizer(wxHORIZONTAL);
        for (int axis = 0; axis < 3; ++axis) {
            boxes_[row][axis] = new wxTextCtrl(this, wxID_ANY, wxString());
            boxes->Add(boxes_[row][axis], 1, wxALL, guikit::kDialogItemBorder);
        }
        grid->Add(boxes, 1, wxEXPAND);
    }
    sizer->Add(grid, 0, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);
    kindCombo_->Bind(wxEVT_COMBOBOX, &rwSpecPts::OnKindChosen, this);
}

void rwSpecPts::OnKindChosen(wxCommandEvent&) {
    worldLabel_->SetLabel(worldLabelFor(kindCombo_->GetStringSelection()));
    // The new text can have another width, so the sizer places the controls again.
    Layout();
}

bool rwSpecPts::TransferDataToWindow() {
    const RegWiz3dResult& result = wizard_->result();
    flipCheck_->SetValue(result.flipAxes);
    kindCombo_->SetSelection(result.projected ? 0 : 1);
    // SetSelection sends no combo box event, so OnKindChosen does not run and the label is set
    // here.
    worldLabel_->SetLabel(worldLabelFor(kindCombo_->GetStringSelection()));
    const double* rows[] = {result.world, result.model, result.scale};
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            boxes_[row][axis]->ChangeValue(wizardNumberText(rows[row][axis]));
    return true;
}

bool rwSpecPts::Validate() {
    // Axis by axis, as the user reads the grid column by column; the first
    // box that is no number ends the check.
    for (int axis = 0; axis < 3; ++axis) {
        for (int row = 0; row < 3; ++row) {
            if (std::isnan(readWizardNumber(boxes_[row][axis]->GetValue()))) {
                wizard_->addError(guikit::translatedText(kInputMustBeNumeric));
                // Leaving both loops here gives one message however many boxes are wrong. With bad
                // texts in scale x and world y, scale x is the third box read and world y is never
                // reached.
                return wizard_->endCheck(this);
            }
        }
    }
    return wizard_->endCheck(this);
}

bool rwSpecPts::TransferDataFromWindow() {
    RegWiz3dResult& result = wizard_->result();
    // A typed text that is not one of the choices leaves no selection and
    // counts as geographic.
    result.projected = kindCombo_->GetSelection() == 0;
    result.flipAxes = flipCheck_->GetValue();
    // The rows point into the wizard's result, so the loop below writes straight into it.
    double* rows[] = {result.world, result.model, result.scale};
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            rows[row][axis] = readWizardNumber(boxes_[row][axis]->GetValue());
    return true;
}

} // namespace vantorel::georeg
