#pragma once
// The dialog "Pinlores View" in which the user edits a markup filter's
// settings: which authors' markups are shown (a check list, the login name
// first as "NAME (mine)", an empty author as "empty") and in which
// modification-time window. It edits its own copy of the settings and hands
// the result to the filter (PinloreFilter::setSettings) on Apply and OK;
// Cancel and the close box discard what was not applied.
//
// Two uses:
// - modal (PinloreFilter::showDialog): construct it on the stack or heap,
//   run it through libacro::runModalDialog; OK and Cancel end the run.
// - modeless (PinloreFilterController::showDialog): construct it with new,
//   let the filter remember it (its dialog_ slot), Show() it. OK, Cancel and
//   the close box then destroy it (wx's Destroy, deleted when wx is idle)
//   and make the filter forget it; from then on the dialog never touches
//   the filter again, which may go first. The owner may also delete an open
//   dialog outright (its controller does so when the document closes).
//
// Placement: the stored position (PositionQvmDisplayLeft/Top) relative to
// the active document's page view, or wx's default when that lies off every
// screen. Closing stores the position again the same way.
//
// OK and Apply are enabled only while the time controls hold a valid window
// (whole time texts, start <= end for "Modified between").
//
// Boxes: none. Thread: the host's user-interface thread only, with wx
// running.

#include "host/AVTypes.h"
#include "markuptools/filter/PinloreFilter.h"

#include <wx/dialog.h>

#include <cstdint>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxCloseEvent;
class wxCommandEvent;
class wxDateEvent;
class wxDatePickerCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace vantorel::orvanta::PinloreFiltering {

class PinloreFilterDialog : public wxDialog {
public:
    // Copies settings; filter is not owned and must outlive the dialog.
    // parent: the hidden parent frame (modeless) or the wrapped host window
    // (modal).
    PinloreFilterDialog(const PinloreFilterSettings& settings, wxWindow* parent,
                        PinloreFilter& filter);
    ~PinloreFilterDialog() override;

    // Fills the controls from the copied settings (wx calls it when the
    // dialog is first shown). True.
    bool TransferDataToWindow() override;

    // Enables OK and Apply exactly when the time controls are valid.
    // Returns that validity.
    bool validateControls();
    // Copies the controls into the settings and hands them to the filter;
    // disables OK and Apply.
    void transferToFilter();

    // The settings copy as the dialog holds it now.
    const PinloreFilterSettings& settings() const { return settings_; }
    PinloreFilter& filter() const { return filter_; }

    // The controls, for scripted use and tests.
    struct Controls {
        wxCheckListBox* users = nullptr;
        wxButton* selectAll = nullptr;
        wxButton* clearSelection = nullptr;
        wxButton* invertSelection = nullptr;
        wxCheckBox* includeModified = nullptr;
        wxRadioButton* noDate = nullptr;
        wxRadioButton* before = nullptr;
        wxRadioButton* after = nullptr;
        wxRadioButton* between = nullptr;
        wxStaticText* startDateLabel = nullptr;
        wxDatePickerCtrl* startDate = nullptr;
        wxStaticText* startTimeLabel = nullptr;
        wxTextCtrl* startTime = nullptr;
        wxStaticText* endDateLabel = nullptr;
        wxDatePickerCtrl* endDate = nullptr;
        wxStaticText* endTimeLabel = nullptr;
        wxTextCtrl* endTime = nullptr;
        wxButton* ok = nullptr;
        wxButton* apply = nullptr;
        wxButton* cancel = nullptr;
    };
    const Controls& controls() const { return controls_; }

    // Event handlers (each lets the event go on to wx's default processing).
    void onClose(wxCloseEvent& event);
    void onCancel(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);
    void onOK(wxCommandEvent& event);
    void onControlChanged(wxCommandEvent& event);
    void onDateChanged(wxDateEvent& event);
    void onSelectAll(wxCommandEvent& event);
    void onClearSelection(wxCommandEvent& event);
    void onInvertSelection(wxCommandEvent& event);
    void onNoDateFilter(wxCommandEvent& event);
    void onModifiedBefore(wxCommandEvent& event);
    void onModifiedAfter(wxCommandEvent& event);
    void onModifiedBetween(wxCommandEvent& event);

private:
    void buildControls();
    void placeDialog();
    void storePosition();
    // Ends a modeless run: the filter forgets the dialog, which destroys itself.
    void releaseModeless();

    PinloreFilterSettings settings_;
    PinloreFilter& filter_;
    Controls controls_;
    host::AVDoc documentView_{}; // the active document view at construction
    bool released_ = false;      // destroyed by itself: the filter may be gone
};

} // namespace vantorel::orvanta::PinloreFiltering
