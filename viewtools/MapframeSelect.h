#pragma once
// The map-frame selector: a panel that lists the map frames of the page the
// front document shows, names the selected frame's coordinate system and
// outlines the selected 2-D frame on the page, and the dialog that wraps it
// in its two forms, "Map frame Selector" (OK and Cancel) and "2D Map frame
// Selector" (selection rules, "Use as Default", Close, 2-D frames only).
// Callers run the dialog modally (libacro::runModalDialog) and, when it
// ends with wxID_OK, read the panel's selectedIndex(): a position in the
// page's map-frame order, -1 (or any position outside the order) for none.
//
// With option kManageFrames the panel also manages the page's map frames:
// New and Modify hand the page to the georegistration window (made through
// IGeoRegistrationWindow.h's factory; without a factory they log an error
// and change nothing), Delete removes the selected frame, Up and Down
// reorder. The registration window reports back through
// closeMapframeSelectorWindow.
//
// Releasing the panel (OK, Cancel, Close, the close box, the destructor)
// erases the outline, closes an open registration window, repaints the
// front page view, makes the host's default tool active and releases the
// georegistration in progress; every step tolerates a second run.
//
// Failure: host errors of the drawing and of the page's document pass to
// the caller (wx's event handlers). A page without map frames, or no front
// geo page at all, lists nothing and names no system.
// Thread: the host's user-interface thread only, with wx running.

#include <wx/dialog.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>
#include <vector>

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxListBox;
class wxRadioButton;
class wxSizer;
class wxStaticText;

namespace vantorel::acrokit {
class PdflGeoPage;
}

namespace vantorel::viewtools {

class AnnotHighlighter;
class IGeoRegistrationWindow;

namespace mapframe_select {
constexpr uint32_t kManageFrames = 1;  // New, Modify, Delete, Up, Down
constexpr uint32_t kOkCancel = 2;      // OK and Cancel; without it one Close button
constexpr uint32_t kRules = 4;         // the selection rules and "Use as Default"
constexpr uint32_t kOnly2D = 8;        // 3-D map frames are refused
} // namespace mapframe_select

class MapframeSelectBase : public wxPanel {
public:
    // A child panel of the parent over the front document's current geo
    // page (none without a front geo document). The owner calls
    // buildControls next.
    MapframeSelectBase(wxWindow* parent, uint32_t options);
    // Erases the outline, deletes the highlighter and repaints the front
    // page view.
    ~MapframeSelectBase() override;

    // Creates the controls the options ask for, lays them out, connects
    // their events and centres the panel in its parent.
    void buildControls();

    // Lists the page again, keeping the selected position (0 when none).
    void refreshList();
    // Takes the list's selection: names its system, outlines a 2-D frame
    // (a 3-D frame leaves the outline as it was) and sets the management
    // buttons. Also the list's selection handler.
    void refreshSelection();
    // See the file comment.
    void release();

    // Lists the page; with the rules, starts from the preferred map frame
    // with its rule button shown selected (no click raised). True.
    bool TransferDataToWindow() override;
    // With kOnly2D, refuses a selected 3-D map frame with a message box
    // ("You may choose only 2D map frames."); true otherwise.
    bool Validate() override;
    // With the rules and "Use as Default" ticked, the user preference
    // mapframe_selection := rule() (in memory). True.
    bool TransferDataFromWindow() override;

    // Management (kManageFrames). Each handler works on the list selection.
    void OnNewFrame(wxCommandEvent& event);
    void OnModifyFrame(wxCommandEvent& event);
    void OnDeleteFrame(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    // Up and Down enabled as the selection and the page's map-frame count
    // allow; only when the options are exactly kManageFrames.
    void updateMoveButtons();

    // Rule buttons, OK/Cancel, Close and the list.
    void OnSelectionRule(wxCommandEvent& event);
    void OnOkCancel(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnListSelect(wxCommandEvent& event);

    int32_t selectedIndex() const { return selectedIndex_; }
    int32_t rule() const { return rule_; }
    uint32_t options() const { return options_; }
    acrokit::PdflGeoPage* page() const { return page_; }
    AnnotHighlighter* highlighter() const { return highlighter_.get(); }
    IGeoRegistrationWindow* registrationDialog() const { return registrationDialog_; }

    // Controls; null when the options leave them out.
    wxListBox* listBox() const { return list_; }
    wxStaticText* summaryText() const { return summaryText_; }
    // The OK button (kOkCancel); an owner may relabel it.
    wxButton* okButton() const { return okButton_; }
    wxButton* cancelButton() const { return cancelButton_; }
    // The Close button (identifier wxID_OK), without kOkCancel.
    wxButton* closeButton() const { return closeButton_; }
    // Rule buttons by rule value 0 to 4.
    wxRadioButton* ruleButton(int rule) const;
    wxCheckBox* useAsDefaultBox() const { return useAsDefault_; }
    wxButton* newButton() const { return newButton_; }
    wxButton* modifyButton() const { return modifyButton_; }
    wxButton* deleteButton() const { return deleteButton_; }
    wxButton* upButton() const { return upButton_; }
    wxButton* downButton() const { return downButton_; }

    friend void closeMapframeSelectorWindow(MapframeSelectBase& panel);

private:
    wxSizer* buildRuleColumn();
    wxSizer* buildListArea();
    wxSizer* buildButtonRow();
    void connectEvents();
    // Modify and Delete follow the page's map-frame count (options exactly
    // kManageFrames).
    void updateFrameButtons();
    bool managesOnly() const;
    // The list's selection as a map-frame position; -1 for none.
    int32_t listSelection() const;
    // The list's selection when the page holds a frame there; -1 otherwise.
    int32_t selectedFrame() const;
    // Selects the entry when the list holds it; clears the selection else.
    void selectEntry(int32_t index);
    void ensureHighlighter();
    // Erases the outline, deletes the highlighter and repaints the front
    // page view; nothing without a highlighter.
    void removeOutline();
    void closeIdentifyWindow();
    // Closes the registration window (out of the host's window table) and
    // forgets it; detached from this panel first when asked.
    void endRegistrationWindow(bool detach);
    // Makes a registration window under the parent, registers it with the
    // host, links it and hides the selector; false (logged) without one.
    bool openRegistrationWindow(wxWindow* parent);
    void moveSelection(int32_t step);

    int32_t selectedIndex_ = -1;
    int32_t rule_ = 2;
    IGeoRegistrationWindow* registrationDialog_ = nullptr;
    void* registeredHandle_ = nullptr;
    // The wrapper of the document window that Modify's window is made in.
    std::unique_ptr<wxWindow> modifyParent_;
    wxWindow* parentWindow_;
    acrokit::PdflGeoPage* page_ = nullptr;
    std::unique_ptr<AnnotHighlighter> highlighter_;
    uint32_t options_;
    std::vector<wxWindowID> ruleIds_;

    wxListBox* list_ = nullptr;
    wxStaticText* summaryText_ = nullptr;
    std::vector<wxRadioButton*> ruleButtons_;
    wxCheckBox* useAsDefault_ = nullptr;
    wxButton* newButton_ = nullptr;
    wxButton* modifyButton_ = nullptr;
    wxButton* deleteButton_ = nullptr;
    wxButton* upButton_ = nullptr;
    wxButton* downButton_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    wxButton* closeButton_ = nullptr;
};

// The registration window ended (its result code set): brings the selector
// back and shows the result. OK lists the page again at the same position;
// Cancel selects the first map frame; Cancel on a page without map frames
// releases the panel and shows the selector again, listing nothing.
void closeMapframeSelectorWindow(MapframeSelectBase& panel);

class MapframeSelectDialog : public wxDialog {
public:
    // "Map frame Selector": OK and Cancel; the close box cancels.
    MapframeSelectDialog(wxWindow* parent, const wxPoint& position, const wxSize& size);
    // "2D Map frame Selector": the rules, "Use as Default", Close, 2-D map
    // frames only; the close box cancels.
    explicit MapframeSelectDialog(wxWindow* parent);
    // Releases the panel.
    ~MapframeSelectDialog() override;

    MapframeSelectBase* panel() const { return panel_; }

    // The panel's, after which the dialog takes the panel's size.
    bool TransferDataToWindow() override;
    bool Validate() override;
    bool TransferDataFromWindow() override;

    // The close box, in both forms: releases the panel and ends the dialog
    // as cancelled.
    void OnClose(wxCloseEvent& event);

private:
    void buildPanel(uint32_t options, int proportion, int flags);

    MapframeSelectBase* panel_ = nullptr;
};

} // namespace vantorel::viewtools
