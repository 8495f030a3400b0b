/*
 * Drives a panel that lists the map frames of the active page, outlines the selected one on the
 * page and, as its option bits say, adds selection rules, frame management and either OK and
 * Cancel or a single Close. List rows and page frames share one index, so each change to the
 * page's frames is followed by a fresh listing, which also renews the summary text, the outline
 * and the button states. New and Modify hide the window around the panel while a separate
 * registration window works; closeMapframeSelectorWindow brings the selector back by that window's
 * result. The dialog at the end wraps the same panel for wx's OK and Cancel handling.
 * buildControls must run once before the panel is filled or used.
 */
#include "viewtools/MapframeSelect.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "geokit/SystemTextReader.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "libacro/ActiveRegistration.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/ChoiceTable.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/logging/Logger.h"
#include "viewtools/AnnotHighlighter.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/PreferredMapframe.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::viewtools {

using namespace mapframe_select;

namespace {

// Identifiers of the named controls, taken once when the library loads.
const wxWindowID kFrameListId = wxNewId();
const wxWindowID kFrameSystemTextId = wxNewId();
const wxWindowID kNewFrameId = wxNewId();
const wxWindowID kModifyFrameId = wxNewId();
const wxWindowID kDeleteFrameId = wxNewId();
const wxWindowID kFrameUpId = wxNewId();
const wxWindowID kFrameDownId = wxNewId();
const wxWindowID kSelectorLineId = wxNewId();

using guikit::kDialogLabelWrapWidth;
// Rules are numbered 0 to 4; the number is the label's index, the button's place in ruleButtons_
// and the value stored in the button.
constexpr int kRuleCount = 5;
constexpr int kListWidth = 300;
constexpr int kListHeight = 120;
using guikit::kDialogItemBorder;
constexpr int kWideBorder = 10;

const char* const kSelectorLogger = "vantorel::viewtools::MapframeSelectBase";

// The name of the system as its WKT names it: the PROJCS node of a
// projected system, else the GEOGCS node of a geographic one, else the
// LOCAL_CS node; empty when the text does not parse or has no such node.
wxString systemNameOf(const geokit::Mapframe& frame) {
    const std::string wkt = frame.coordSys().toWkt(false).toStdString();
    OGRSpatialReference reference;
    // An empty text is turned away before the parser sees it.
    if (wkt.empty() || geokit::readSystemTextByForm(reference, wkt) != OGRERR_NONE)
        return wxString();
    const char* node = reference.IsProjected() ? "PROJCS" : reference.IsGeographic() ? "GEOGCS" : "LOCAL_CS";
    // GetAttrValue returns null when the node is absent, and otherwise a pointer into the
    // reference's own storage; the name is therefore copied into the returned string before the
    // local reference goes.
    const char* name = reference.GetAttrValue(node, 0);
    return name ? wxString::FromUTF8(name) : wxString();
}

void makeDefaultToolActive() { host::avAppSetActiveTool(host::avAppGetDefaultTool(), true); }

void logSelectorError(const char* message, const char* function) {
    toolkit::Logger::get(kSelectorLogger)->error(toolkit::String(message), toolkit::String(function), 0);
}

} // namespace

// ---- Construction and layout ------------------------------------------------

MapframeSelectBase::MapframeSelectBase(wxWindow* parent, uint32_t options)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      parentWindow_(parent),
      page_(libacro::activeGeoPage(libacro::AVDocManager::instance())),
      options_(options) {}

// A registration window still open was linked to this panel, so it is detached and closed before
// the panel goes. After release() both the window and the outline are already gone and nothing is
// left to do here.
MapframeSelectBase::~MapframeSelectBase() {
    if (registrationDialog_)
        endRegistrationWindow(true);
    removeOutline();
}

// Kept apart from the constructor, so the owner calls it once before the panel is filled. The
// events are connected last because the rule buttons are bound through the identifiers collected
// while their column is built.
void MapframeSelectBase::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (options_ & kRules)
        row->Add(buildRuleColumn(), 0, wxALL, kWideBorder);
    row->Add(buildListArea(), 0, 0, 0);
    top->Add(row, 0, 0, 0);
    top->Add(new wxStaticLine(this, kSelectorLineId, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                              "ID_STATICLINE1"),
             0, wxALL | wxEXPAND, kDialogItemBorder);
    top->Add(buildButtonRow(), 0, wxALL | wxALIGN_RIGHT, kDialogItemBorder);
    SetSizer(top);
    top->Fit(this);
    top->SetSizeHints(this);
    CentreOnParent();
    connectEvents();
}

wxSizer* MapframeSelectBase::buildRuleColumn() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const plugin::ChoiceTable& labels = plugin::initMapframeSelectionLabels();
    ruleIds_.clear();
    ruleButtons_.clear();
    for (int rule = 0; rule < kRuleCount; ++rule) {
        const wxWindowID id = wxNewId();
        // wxRB_GROUP on the first button starts the group and the others join it, so choosing one
        // rule clears the rest.
        auto* button = new wxRadioButton(this, id, labels.label(rule), wxDefaultPosition, wxDefaultSize,
                                         rule == 0 ? wxRB_GROUP : 0);
        // The pointer holds the rule number itself, not an address; OnSelectionRule casts it back.
        // Nothing is allocated, so nothing has to be freed.
        button->SetClientData(reinterpret_cast<void*>(static_cast<intptr_t>(rule)));
        column->Add(button, 0, wxALL, kDialogItemBorder);
        ruleIds_.push_back(id);
        ruleButtons_.push_back(button);
    }
    useAsDefault_ = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Use as Default"));
    column->Add(useAsDefault_, 0, wxALL, kWideBorder);
    return column;
}

wxSizer* MapframeSelectBase::buildListArea() {
    auto* area = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    summaryText_ = new guikit::zvqStaticText(kDialogLabelWrapWidth, this, kFrameSystemTextId, wxString(),
                                             wxDefaultPosition, wxDefaultSize, 0, "ID_CSStaticText");
    column->Add(summaryText_, 0, wxALL, kDialogItemBorder);
    // Empty at build: sized for a few descriptions rather than none.
    list_ = new wxListBox(this, kFrameListId, wxDefaultPosition, wxSize(kListWidth, kListHeight), 0, nullptr,
                          wxLB_SINGLE | wxLB_ALWAYS_SB, wxDefaultValidator, "ID_MapframeListBox");
    // With rules the list only displays the frame a rule picks; OnSelectionRule enables it when
    // the user takes the rule of free choice.
    if (options_ & kRules)
        list_->Disable();
    column->Add(list_, 0, wxALL | wxEXPAND, kDialogItemBorder);
    if (options_ & kManageFrames) {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // The button is made as a child of the panel, so its click rises to the panel, where
        // connectEvents binds the handler by identifier.
        auto makeButton = [this, buttons](wxWindowID id, const char* label, const char* name) {
            auto* button = new wxButton(this, id, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, name);
            buttons->Add(button, 0, wxALL, kDialogItemBorder);
            return button;
        };
        newButton_ = makeButton(kNewFrameId, "New", "ID_NewFrameButton");
        modifyButton_ = makeButton(kModifyFrameId, "Modify", "ID_ModFrameButton");
        deleteButton_ = makeButton(kDeleteFrameId, "Delete", "ID_DeleteFrameButton");
        column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kDialogItemBorder);
    }
    area->Add(column, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    if (options_ & kManageFrames) {
        auto* moves = new wxBoxSizer(wxVERTICAL);
        upButton_ = new wxButton(this, kFrameUpId, wxGetTranslation("Up"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON1");
        downButton_ = new wxButton(this, kFrameDownId, wxGetTranslation("Down"), wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, "ID_BUTTON2");
        moves->Add(upButton_, 0, wxALL, kDialogItemBorder);
        moves->Add(downButton_, 0, wxALL, kDialogItemBorder);
        area->Add(moves, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    }
    return area;
}

wxSizer* MapframeSelectBase::buildButtonRow() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (options_ & kOkCancel) {
        okButton_ = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
        cancelButton_ = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
        row->Add(okButton_, 0, wxALL, kDialogItemBorder);
        row->Add(cancelButton_, 0, wxALL, kDialogItemBorder);
    } else {
        // Close carries wxID_OK: in a dialog, a click that the panel lets through is handled by wx
        // as acceptance, with validation and transfer.
        closeButton_ = new wxButton(this, wxID_OK, wxGetTranslation("Close"));
        row->Add(closeButton_, 0, wxALL, kDialogItemBorder);
    }
    return row;
}

// All handlers sit on the panel and are told apart by identifier. Command events rise from a
// button to its parents, so the panel sees a click before the dialog does, and event.Skip()
// decides whether the dialog gets it too.
void MapframeSelectBase::connectEvents() {
    for (wxWindowID id : ruleIds_)
        Bind(wxEVT_RADIOBUTTON, &MapframeSelectBase::OnSelectionRule, this, id);
    Bind(wxEVT_LISTBOX, &MapframeSelectBase::OnListSelect, this, kFrameListId);
    if (options_ & kOkCancel) {
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnOkCancel, this, wxID_OK);
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnOkCancel, this, wxID_CANCEL);
    } else {
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnCloseButton, this, wxID_OK);
    }
    if (options_ & kManageFrames) {
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnNewFrame, this, kNewFrameId);
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnModifyFrame, this, kModifyFrameId);
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnDeleteFrame, this, kDeleteFrameId);
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnMoveUp, this, kFrameUpId);
        Bind(wxEVT_BUTTON, &MapframeSelectBase::OnMoveDown, this, kFrameDownId);
    }
}

// Gives null for a number out of range, and for every number when the panel was built without
// kRules, as the vector is then empty.
wxRadioButton* MapframeSelectBase::ruleButton(int rule) const {
    return rule >= 0 && rule < int(ruleButtons_.size()) ? ruleButtons_[rule] : nullptr;
}

// ---- The list and the selection ---------------------------------------------

int32_t MapframeSelectBase::listSelection() const {
    // Before buildControls there is no list, which counts as no selection.
    const int selection = list_ ? list_->GetSelection() : wxNOT_FOUND;
    return selection == wxNOT_FOUND ? -1 : int32_t(selection);
}

// A row counts as a frame only while the page has a frame at that index. A result of 0 or more
// therefore also proves that page_ is set, which the callers rely on when they use page_ without a
// test of their own.
int32_t MapframeSelectBase::selectedFrame() const {
    const int32_t selection = listSelection();
    return page_ && selection >= 0 && uint32_t(selection) < page_->mapframeCount() ? selection : -1;
}

// An index out of range, such as the -1 for no frame, clears the selection. SetSelection raises no
// list event, so the caller has to refresh the summary and the outline itself.
void MapframeSelectBase::selectEntry(int32_t index) {
    if (index >= 0 && uint32_t(index) < list_->GetCount())
        list_->SetSelection(index);
    else
        list_->SetSelection(wxNOT_FOUND);
}

// Rebuilds the rows from the page and keeps the selected row number, not the selected frame: after
// a reordering the same row may name another frame, which is why moveSelection selects again.
void MapframeSelectBase::refreshList() {
    // Read before Clear() drops the selection; with nothing selected the first row is taken.
    const int32_t keep = std::max(listSelection(), 0);
    list_->Clear();
    if (!page_ || page_->mapframeCount() == 0) {
        summaryText_->SetLabel(wxString());
        selectedIndex_ = -1;
        // A frame no longer listed keeps no outline on the page.
        removeOutline();
        updateFrameButtons();
        updateMoveButtons();
        return;
    }
    // Rows are added in the page's frame order, so that a row number can be used directly as a
    // frame index.
    for (uint32_t i = 0; i < page_->mapframeCount(); ++i)
        list_->Append(guikit::wxFromString(page_->mapframe(i).name()));
    // The kept row is held within the new list. With row 2 kept and two frames left, min(2, 1)
    // selects row 1.
    selectEntry(std::min<int32_t>(keep, int32_t(list_->GetCount()) - 1));
    refreshSelection();
    updateFrameButtons();
    Fit();
}

// Brings everything that depends on the selection into line with the list: the stored index, the
// system name, the outline and the move buttons. It must follow each selection made by code, since
// only a user's click reaches it through OnListSelect.
void MapframeSelectBase::refreshSelection() {
    ensureHighlighter();
    selectedIndex_ = listSelection();
    if (page_ && selectedIndex_ >= 0 && uint32_t(selectedIndex_) < page_->mapframeCount()) {
        const geokit::Mapframe& frame = page_->mapframe(uint32_t(selectedIndex_));
        summaryText_->SetLabel(systemNameOf(frame));
        // A 3-D frame has no outline of its own on the page: the last one stays.
        if (!frame.is3D())
            highlighter_->setPolygon(-1, frame.neatline());
    } else {
        summaryText_->SetLabel(wxString());
    }
    updateMoveButtons();
}

void MapframeSelectBase::OnListSelect(wxCommandEvent&) { refreshSelection(); }

// The highlighter is made on demand because removeOutline() and release() drop it, while a later
// selection needs it again.
void MapframeSelectBase::ensureHighlighter() {
    if (!highlighter_)
        highlighter_ = std::make_unique<AnnotHighlighter>(false);
}

// The highlighter redraws while it still exists; the page view is drawn again once it is gone.
// Without a highlighter the page is left undisturbed.
void MapframeSelectBase::removeOutline() {
    if (!highlighter_)
        return;
    highlighter_->redraw();
    highlighter_.reset();
    libacro::redrawPageView(libacro::activePageView());
}

// ---- Rules and the dialog's transfers ---------------------------------------

bool MapframeSelectBase::TransferDataToWindow() {
    // The rows must exist before a rule's frame can be selected among them.
    refreshList();
    if (options_ & kRules) {
        if (page_) {
            // These are the starting values for the choice: the largest-frame rule and no frame,
            // so that an index left at -1 clears the selection.
            int32_t rule = mapframe_rule::kLargest;
            int32_t index = -1;
            choosePreferredMapframe(rule, index, *page_);
            rule_ = rule;
            selectEntry(index);
            refreshSelection();
        }
        // SetValue raises no click: the list stays disabled.
        if (wxRadioButton* button = ruleButton(rule_))
            button->SetValue(true);
    }
    return true;
}

// Applies the clicked rule: the frame it picks is selected and shown, and the rule is remembered
// for TransferDataFromWindow. An event without a window as its source keeps the current rule.
void MapframeSelectBase::OnSelectionRule(wxCommandEvent& event) {
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    int32_t rule = button ? int32_t(reinterpret_cast<intptr_t>(button->GetClientData())) : rule_;
    // Taken before the steps below, because the branch without a page can replace the rule by
    // kLargest; the enabling of the list follows the button that was clicked.
    const bool freeChoice = rule == mapframe_rule::kSelected;
    int32_t index = -1;
    if (page_)
        chooseMapframeByRule(*page_, rule, index);
    else if (rule < mapframe_rule::kBottom || rule > mapframe_rule::kView)
        rule = mapframe_rule::kLargest;
    list_->Enable(freeChoice);
    selectEntry(index);
    useAsDefault_->Enable(!freeChoice);
    refreshSelection();
    rule_ = rule;
}

// Only a panel with kOnly2D refuses anything. Returning false keeps the dialog open, so the user
// can choose another frame.
bool MapframeSelectBase::Validate() {
    if (!(options_ & kOnly2D))
        return true;
    // No selection passes as valid; the test for it comes first because page_ may then be null.
    const int32_t selection = selectedFrame();
    if (selection < 0 || !page_->mapframe(uint32_t(selection)).is3D())
        return true;
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("3D Map frame selected").utf8_string();
    request.text = wxGetTranslation("You may choose only 2D map frames.").utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    libacro::runModalMessageBox(request);
    Layout();
    return false;
}

// The rule becomes the user's preference only when the box is ticked. The option is tested first
// because the check box exists only in a panel built with kRules.
bool MapframeSelectBase::TransferDataFromWindow() {
    if ((options_ & kRules) && useAsDefault_->GetValue())
        plugin::UserPreferences::instance().mapframeSelection = rule_;
    return true;
}

// The outline and any registration window go before the dialog ends. The list and its selection
// stay untouched by release(), so the dialog's validation and transfer can still read them
// afterwards.
void MapframeSelectBase::OnOkCancel(wxCommandEvent& event) {
    release();
    // The dialog ends as usual: OK validates and transfers, Cancel cancels.
    event.Skip();
}

void MapframeSelectBase::OnCloseButton(wxCommandEvent& event) {
    release();
    // The options are compared as one number: from kRules upwards the click goes on to wx, which
    // ends the dialog; below that the panel is only released and its owner has to end the window.
    if (options_ >= kRules)
        event.Skip();
}

// Gives back what the panel holds on the page and in the host. It may run several times for one
// panel, for example from a button and again from the dialog's destructor: the first two steps
// test what is still held, the others simply run again.
void MapframeSelectBase::release() {
    if (highlighter_) {
        highlighter_->redraw();
        highlighter_.reset();
    }
    if (registrationDialog_)
        endRegistrationWindow(false);
    libacro::redrawPageView(libacro::activePageView());
    makeDefaultToolActive();
    libacro::releaseActiveRegistration();
}

// ---- Frame management -------------------------------------------------------

bool MapframeSelectBase::managesOnly() const { return options_ == kManageFrames; }

// Returns before touching the buttons in other forms of the panel, where the pointers may be null.
void MapframeSelectBase::updateFrameButtons() {
    if (!managesOnly())
        return;
    const bool hasFrames = page_ && page_->mapframeCount() > 0;
    modifyButton_->Enable(hasFrames);
    deleteButton_->Enable(hasFrames);
}

// With three frames, row 0 allows only Down, row 2 only Up and row 1 both; a single frame allows
// neither. With several frames and no selection both are enabled, and moveSelection then ignores
// the click.
void MapframeSelectBase::updateMoveButtons() {
    if (!managesOnly())
        return;
    const int32_t count = page_ ? int32_t(page_->mapframeCount()) : 0;
    const int32_t selection = listSelection();
    upButton_->Enable(count > 1 && selection != 0);
    downButton_->Enable(count > 1 && selection != count - 1);
}

void MapframeSelectBase::closeIdentifyWindow() {
    if (page_)
        plotwise::notification::closeIdentifyWindow(page_->document());
}

// On success the window is held in registrationDialog_ and, when it has a native handle,
// registered with the host; it is not yet shown. On failure nothing is held and the caller must
// leave the selector visible.
bool MapframeSelectBase::openRegistrationWindow(wxWindow* parent) {
    IGeoRegistrationWindow* window = createGeoRegistrationWindow(parent);
    if (!window) {
        logSelectorError("No georegistration window could be made.", "openRegistrationWindow");
        return false;
    }
    registrationDialog_ = window;
    if (void* handle = window->nativeWindow()) {
        host::avWinRegisterModeless(handle);
        // Remembered so that endRegistrationWindow can unregister exactly this handle before the
        // window closes.
        registeredHandle_ = handle;
    }
    window->setSelectorLink(this);
    return true;
}

// Requires an open registration window. With detach the window leaves its parent before it is
// closed; a window opened by Modify is detached in either case.
void MapframeSelectBase::endRegistrationWindow(bool detach) {
    // The member is emptied before the window closes, so a call coming back during the closing,
    // such as closeMapframeSelectorWindow, finds no window and does not end it twice.
    IGeoRegistrationWindow* window = std::exchange(registrationDialog_, nullptr);
    if (void* handle = std::exchange(registeredHandle_, nullptr))
        host::avWinUnregisterModeless(handle);
    // A window made over the document's wrapper leaves it before the
    // wrapper goes.
    if (detach || modifyParent_)
        window->detachFromParent();
    window->closeWindow();
    modifyParent_.reset();
}

// The factory is tested first, so that without georegistration neither the outline, the active
// tool nor the frozen display changes.
void MapframeSelectBase::OnNewFrame(wxCommandEvent&) {
    if (!hasGeoRegistrationWindowFactory()) {
        logSelectorError("Georegistration is not available: no map frame can be made.", "OnNewFrame");
        return;
    }
    closeIdentifyWindow();
    removeOutline();
    makeDefaultToolActive();
    unfreezeCoordinateDisplay(libacro::activeGeoDoc(libacro::AVDocManager::instance()));
    makeDefaultToolActive();
    if (!openRegistrationWindow(this))
        return;
    // Hidden only once the registration window exists; after a failed opening nothing would bring
    // the selector back.
    parentWindow_->Hide();
    registrationDialog_->showWindow(true);
}

void MapframeSelectBase::OnModifyFrame(wxCommandEvent&) {
    const int32_t selection = selectedFrame();
    if (selection < 0)
        return;
    if (!hasGeoRegistrationWindowFactory()) {
        logSelectorError("Georegistration is not available: the map frame cannot be modified.", "OnModifyFrame");
        return;
    }
    closeIdentifyWindow();
    unfreezeCoordinateDisplay(libacro::activeGeoDoc(libacro::AVDocManager::instance()));
    removeOutline();
    makeDefaultToolActive();
    // Modify gives the registration window a parent of its own rather than the panel.
    // modifyParent_ owns it and must outlive the window, so it is released here only when no
    // window was made, and otherwise in endRegistrationWindow.
    modifyParent_.reset(libacro::createAcrobatParentWindow());
    if (!openRegistrationWindow(modifyParent_.get())) {
        modifyParent_.reset();
        return;
    }
    // The window is given the chosen frame before it is shown; selection is still valid because
    // neither the list nor the page's frames have changed since it was read.
    registrationDialog_->classifyCoordSysText(page_->mapframe(uint32_t(selection)));
    parentWindow_->Hide();
    registrationDialog_->showWindow(true);
}

void MapframeSelectBase::OnDeleteFrame(wxCommandEvent&) {
    const int32_t selection = selectedFrame();
    if (selection < 0)
        return;
    closeIdentifyWindow();
    if (highlighter_)
        highlighter_->redraw();
    libacro::redrawPageView(libacro::activePageView());
    page_->removeMapframeAt(uint32_t(selection));
    // The list still has its old rows here. Deleting row 2 of three gives 2 + 1 == 3, so row 1 is
    // selected and refreshList keeps it. Deleting row 1 leaves the selection alone, and the frame
    // that moved up into row 1 becomes selected. Deleting the only frame clears the selection.
    if (uint32_t(selection) + 1 == list_->GetCount())
        selectEntry(selection - 1);
    refreshList();
}

void MapframeSelectBase::OnMoveUp(wxCommandEvent&) { moveSelection(-1); }

void MapframeSelectBase::OnMoveDown(wxCommandEvent&) { moveSelection(1); }

// Exchanges the selected frame with its neighbour, above for -1 and below for 1. For frames A, B,
// C with row 1 selected, a step of 1 stores A, C, B and selects row 2, so the selection follows
// the moved frame.
void MapframeSelectBase::moveSelection(int32_t step) {
    const int32_t selection = selectedFrame();
    const int32_t target = selection + step;
    // The selection needs its own test: with none, -1 + 1 gives target 0, which would pass as a
    // row. The test also keeps page_ from being used when it is null.
    if (selection < 0 || target < 0 || uint32_t(target) >= page_->mapframeCount())
        return;
    // The identifiers are copied by value, so the swap works on a separate list and the page
    // changes only through setMapframeOrder. Indexing by row relies on the page's order having an
    // identifier for each listed frame.
    std::vector<toolkit::Uuid> order;
    for (const toolkit::Uuid* id : page_->mapframeOrder())
        order.push_back(*id);
    std::swap(order[size_t(selection)], order[size_t(target)]);
    geokit::UuidList ids;
    for (const toolkit::Uuid& id : order)
        ids.add(id);
    page_->setMapframeOrder(ids);
    refreshList();
    // refreshList has kept the old row number, which now belongs to the neighbour.
    selectEntry(target);
    updateMoveButtons();
    refreshSelection();
}

// Ends a registration and brings the selector back. After OK the list is read anew, since the
// page's frames may have changed; after a cancel on a page with frames the list stands and its
// first row is selected; the last case is a page without frames.
void closeMapframeSelectorWindow(MapframeSelectBase& panel) {
    // The selector's own window (the manager frame or the selector dialog)
    // comes back, fitted to the screen.
    const auto showParentWindow = [&panel] {
        libacro::showOnScreen(wxDynamicCast(panel.parentWindow_, wxTopLevelWindow));
    };
    panel.ensureHighlighter();
    IGeoRegistrationWindow* window = panel.registrationDialog_;
    // Without a registration window there is nothing to return from; this also stops a repeated
    // call made while endRegistrationWindow is closing the window.
    if (!window)
        return;
    if (wxWindow* points = window->registrationPointsWindow()) {
        // The weak reference turns null if closing deletes the window, so Destroy() is called only
        // on a window that still exists.
        wxWeakRef<wxWindow> open(points);
        open->Close(true);
        if (open)
            open->Destroy();
        // The registration window must not keep a pointer to the points window just closed.
        window->clearRegistrationPointsWindow();
    }
    // The result is read before endRegistrationWindow closes the window that holds it.
    if (window->resultCode() == wxID_OK) {
        showParentWindow();
        panel.endRegistrationWindow(true);
        panel.refreshList();
    } else if (panel.page_ && panel.page_->mapframeCount() > 0) {
        showParentWindow();
        panel.selectEntry(0);
        panel.refreshSelection();
        panel.endRegistrationWindow(true);
    } else {
        // A cancelled New on a page without map frames: the registration
        // is let go and the selector comes back empty, so that the user can
        // start again or close it.
        panel.endRegistrationWindow(false);
        // The registration window has already ended, so release() only drops the outline, restores
        // the default tool and lets the active registration go.
        panel.release();
        showParentWindow();
        panel.refreshList();
    }
    // Listing and selecting can change the panel's size, and the window around it does not follow
    // by itself.
    panel.parentWindow_->SetClientSize(panel.GetSize());
}

// ---- The dialog --------------------------------------------------------------

MapframeSelectDialog::MapframeSelectDialog(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Map frame Selector"), position, size, wxDEFAULT_DIALOG_STYLE,
               "id") {
    // This form has OK and Cancel but no rules, so the list is open to the user from the start.
    buildPanel(kOkCancel, 1, wxEXPAND);
    Bind(wxEVT_CLOSE_WINDOW, &MapframeSelectDialog::OnClose, this);
}

MapframeSelectDialog::MapframeSelectDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("2D Map frame Selector"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "id") {
    // Without kOkCancel the panel has only Close, so cancelButton() is null and OnClose has to
    // cancel the dialog itself.
    buildPanel(kRules | kOnly2D, 0, 0);
    Bind(wxEVT_CLOSE_WINDOW, &MapframeSelectDialog::OnClose, this);
}

// The panel is a child window, which wx deletes only after this body has run, so it can still be
// released here.
MapframeSelectDialog::~MapframeSelectDialog() {
    if (panel_)
        panel_->release();
}

void MapframeSelectDialog::buildPanel(uint32_t options, int proportion, int flags) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = new MapframeSelectBase(this, options);
    // The controls must exist before the default button is looked up by wxID_OK and before the
    // sizer measures the panel.
    panel_->buildControls();
    sizer->Add(panel_, proportion, flags, 0);
    SetSizer(sizer);
    // Return answers OK (Close in the selector without Cancel).
    guikit::useDefaultButton(*this, wxID_OK);
    sizer->Fit(this);
    Layout();
}

bool MapframeSelectDialog::TransferDataToWindow() {
    const bool result = panel_->TransferDataToWindow();
    // Filling the list and the summary can resize the panel, so the dialog takes its size
    // afterwards.
    SetClientSize(panel_->GetSize());
    return result;
}

// On OK wx asks the dialog, not the panel: first this check and, only if it passes, the transfer
// below. Both are therefore handed on.
bool MapframeSelectDialog::Validate() { return panel_->Validate(); }

bool MapframeSelectDialog::TransferDataFromWindow() { return panel_->TransferDataFromWindow(); }

void MapframeSelectDialog::OnClose(wxCloseEvent& event) {
    panel_->release();
    if (panel_->cancelButton()) {
        // wx closes the way the Cancel button does.
        event.Skip();
        return;
    }
    // Without a Cancel button wx would press the only button, Close, which
    // accepts the selection (and may store the rule): the close box cancels.
    EndDialog(wxID_CANCEL);
}

} // namespace vantorel::viewtools
