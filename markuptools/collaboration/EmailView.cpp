/*
 * Lists the received packages on an inbox page and a history page and lets the user import or
 * delete the selected one. Each refresh rebuilds both lists, then asks the reading worker for the
 * packages' comments under a fresh tag; a reply carries that tag with its page and index, and is
 * dropped once the tag is out of date. The open dialog is found through one process-wide pointer,
 * which the replies use too. Closing runs through OnCancel, which keeps the placement, clears the
 * pointer and forgets the queued readings before the window is destroyed.
 */
#include "markuptools/collaboration/EmailView.h"

#include "guikit/DefaultButton.h"
#include "guikit/WxText.h"
#include "host/AVTools.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/PackageReadingWorker.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "toolkit/files/Path.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace vantorel::markuptools {

using plugin::UserPreferences;
using toolkit::String;

namespace {

const wxWindowID kEmailViewNotebookId = wxNewId();
const wxWindowID kEmailViewInboxListId = wxNewId();
const wxWindowID kEmailViewHistoryListId = wxNewId();
const wxWindowID kEmailViewSuppressId = wxNewId();
const wxWindowID kEmailViewRefreshId = wxNewId();
const wxWindowID kEmailViewViewId = wxNewId();
const wxWindowID kEmailViewDeleteId = wxNewId();

// These serve both as notebook page numbers and as indexes into lists_ and items_, so they must
// match the order in which buildControls adds the pages.
constexpr int kInboxPage = 0;
constexpr int kHistoryPage = 1;
constexpr int kCommentColumn = 1;

// Returns a reference so that the constructor, the destructor and OnCancel can change the pointer
// as well as read it.
EmailView*& openDialog() {
    static EmailView* dialog = nullptr;
    return dialog;
}

// Where the dialog was when last closed, and the size it first fitted to.
struct EmailViewPlacement {
    // Set by OnCancel only. Until a dialog has been closed once, each new one fits itself and
    // records its minimum again.
    bool known = false;
    wxRect rect;
    wxSize minimum;
};

EmailViewPlacement& placement() {
    static EmailViewPlacement kept;
    return kept;
}

} // namespace

EmailView::EmailView(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, guikit::translatedText("Inbox"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      container_(parent) {
    buildControls();
    EmailViewPlacement& kept = placement();
    if (kept.known) {
        SetMinSize(kept.minimum);
        SetSize(kept.rect);
    } else {
        // The fit comes before the lists have rows, so the minimum size reflects the controls and
        // not how many packages there are.
        Fit();
        kept.minimum = GetSize();
        SetMinSize(kept.minimum);
    }
    // Must precede the first refresh: the readings requested there find their dialog through this
    // pointer and would be dropped without it.
    openDialog() = this;
    // Kept so that the destructor unregisters exactly the value registered here, without asking a
    // window that is being torn down.
    registeredHandle_ = GetHandle();
    if (registeredHandle_)
        host::avWinRegisterModeless(registeredHandle_);
    wxCommandEvent initial;
    OnRefresh(initial);
}

EmailView::~EmailView() {
    libacro::unregisterModelessQuietly(registeredHandle_);
    // OnCancel has usually cleared the pointer already, and a new dialog may have registered
    // itself before this one is deleted. The comparison keeps the old dialog from wiping out the
    // new one's entry.
    if (openDialog() == this)
        openDialog() = nullptr;
}

EmailView* EmailView::current() { return openDialog(); }

void EmailView::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(this, kEmailViewNotebookId, wxDefaultPosition, wxSize(300, 300));
    lists_[kInboxPage] = addListPage(guikit::translatedText("Inbox"));
    lists_[kHistoryPage] = addListPage(guikit::translatedText("History"));
    top->Add(notebook_, 1, wxEXPAND | wxALL, 4);

    suppress_ = new wxCheckBox(this, kEmailViewSuppressId, guikit::translatedText("Suppress Notifications"));
    top->Add(suppress_, 0, wxALL, 4);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);

    auto* buttons = new wxFlexGridSizer(4, 4, 4);
    buttons->Add(new wxButton(this, kEmailViewRefreshId, guikit::translatedText("Refresh")));
    view_ = new wxButton(this, kEmailViewViewId, guikit::translatedText("View"));
    buttons->Add(view_);
    delete_ = new wxButton(this, kEmailViewDeleteId, guikit::translatedText("Delete"));
    buttons->Add(delete_);
    buttons->Add(new wxButton(this, wxID_CANCEL, guikit::translatedText("Cancel")));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizer(top);
    // Return views the chosen package (never ticks "Suppress Notifications").
    guikit::useDefaultButton(*this, view_);

    Bind(wxEVT_BUTTON, &EmailView::OnRefresh, this, kEmailViewRefreshId);
    Bind(wxEVT_BUTTON, &EmailView::OnView, this, kEmailViewViewId);
    Bind(wxEVT_BUTTON, &EmailView::OnDelete, this, kEmailViewDeleteId);
    Bind(wxEVT_BUTTON, &EmailView::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CHECKBOX, &EmailView::OnSuppressNotifications, this, kEmailViewSuppressId);
    // Bound without an id, so selections in either list rise to the dialog and share one handler.
    Bind(wxEVT_LIST_ITEM_SELECTED, &EmailView::OnListItemSelected, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &EmailView::OnPageChanged, this, kEmailViewNotebookId);
    Bind(wxEVT_CLOSE_WINDOW, &EmailView::OnClose, this);
}

wxListCtrl* EmailView::addListPage(const wxString& title) {
    auto* panel = new wxPanel(notebook_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The page count decides the id: the first page added gets the inbox id and a later one the
    // history id, so the inbox page has to be added first.
    const wxWindowID id = notebook_->GetPageCount() == 0 ? kEmailViewInboxListId : kEmailViewHistoryListId;
    auto* list = new wxListCtrl(panel, id, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    list->AppendColumn(guikit::translatedText("Name"));
    list->AppendColumn(guikit::translatedText("Comment"));
    list->SetColumnWidth(kCommentColumn, wxLIST_AUTOSIZE_USEHEADER);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    notebook_->AddPage(panel, title);
    return list;
}

void EmailView::fillLists() {
    // Rebuilding the rows loses the selection, so View and Delete stay off until a row is selected
    // again.
    updateButtons(false);
    toolkit::StringVec inbox;
    toolkit::StringVec history;
    listReceivedPackages(inbox, history);
    fillList(kInboxPage, inbox, false);
    fillList(kHistoryPage, history, true);
    PackageReadingWorker& worker = packageReadingWorker();
    // Zero means that no listing has outstanding readings. Otherwise the old tag is given up
    // first, since its replies refer to items just freed.
    if (readings_ != 0)
        worker.forget(readings_);
    // Has to be set before the requests, because requestComments copies it into each callback.
    readings_ = worker.newTag();
    requestComments(kInboxPage);
    requestComments(kHistoryPage);
}

void EmailView::requestComments(int page) {
    for (size_t index = 0; index < items_[page].size(); ++index) {
        // The dialog may be gone, or listing afresh, when the reading comes.
        const uint64_t listing = readings_;
        // The callback captures plain numbers, not the dialog or an item, as either may be freed
        // first. The index stays right while the tag matches, because items_ is rebuilt only in
        // fillLists, which also changes the tag. If a refresh moves the tag from 7 to 8, a late
        // reply for 7 fails the comparison and is ignored.
        packageReadingWorker().request(listing, items_[page][index]->path(), PackageReader(),
                                       [listing, page, index](const PackageReading& reading) {
                                           EmailView* dialog = EmailView::current();
                                           if (dialog && dialog->readings_ == listing)
                                               dialog->takeReading(page, index, reading);
                                       });
    }
}

void EmailView::fillList(int page, const toolkit::StringVec& paths, bool inHistory) {
    wxListCtrl* list = lists_[page];
    // The rows go before the items, so that no row is left holding an index into an emptied
    // vector.
    list->DeleteAllItems();
    items_[page].clear();
    for (unsigned i = 0; i < paths.count(); ++i) {
        items_[page].push_back(std::make_unique<InboxItem>(paths[i], inHistory));
        const long row = list->InsertItem(long(i), guikit::wxFromString(toolkit::Path(paths[i]).fileName()));
        // The row carries its item's index; selectedItem and takeReading map between the two
        // through this value and do not assume that row and index are equal.
        list->SetItemData(row, long(i));
    }
}

// True while at least one item on either page has no reading yet; empty lists count as nothing
// pending.
bool EmailView::commentsPending() const {
    for (const auto& items : items_)
        for (const std::unique_ptr<InboxItem>& item : items)
            if (!item->commentLoaded())
                return true;
    return false;
}

void EmailView::takeReading(int page, size_t index, const PackageReading& reading) {
    if (index >= items_[page].size())
        return;
    InboxItem& item = *items_[page][index];
    // The item takes the reading before its row is looked up, so the result is kept even when no
    // row is found to show it.
    item.setReading(reading);
    wxListCtrl* list = lists_[page];
    const long row = list->FindItem(-1, wxUIntPtr(index));
    if (row < 0)
        return;
    const wxString comment =
        item.unreadable()
            ? wxString::Format(guikit::translatedText("Unreadable: %s"), guikit::wxFromString(item.readFailure()))
            : guikit::wxFromString(item.comment());
    list->SetItem(row, kCommentColumn, comment);
    // wxLIST_AUTOSIZE fits the column to its contents, so an empty comment is left out: it could
    // shrink the column below the header width set in addListPage.
    if (!comment.empty())
        list->SetColumnWidth(kCommentColumn, wxLIST_AUTOSIZE);
}

wxListCtrl* EmailView::currentList() const {
    // Anything but the history page counts as the inbox, including a notebook that reports no
    // selection.
    return notebook_->GetSelection() == kHistoryPage ? lists_[kHistoryPage] : lists_[kInboxPage];
}

// The pointer returned belongs to items_ and is valid only until the next fillLists; null means no
// row is selected on the visible page.
InboxItem* EmailView::selectedItem() const {
    const int page = notebook_->GetSelection() == kHistoryPage ? kHistoryPage : kInboxPage;
    const wxListCtrl* list = lists_[page];
    const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return nullptr;
    return items_[page].at(size_t(list->GetItemData(row))).get();
}

void EmailView::updateButtons(bool enabled) {
    view_->Enable(enabled);
    delete_->Enable(enabled);
}

void EmailView::OnRefresh(wxCommandEvent&) {
    suppress_->SetValue(UserPreferences::dismissImportNotifications().value());
    fillLists();
}

void EmailView::OnView(wxCommandEvent& event) {
    if (InboxItem* item = selectedItem())
        item->import();
    // Runs even with nothing selected, and last, because refreshing frees the item that was
    // imported.
    OnRefresh(event);
}

void EmailView::OnDelete(wxCommandEvent& event) {
    InboxItem* item = selectedItem();
    if (!item)
        return;
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedText("Delete Message").utf8_string();
    request.text = wxString::Format(guikit::translatedText("Are you sure you want to delete '%s'?"),
                                    guikit::wxFromString(item->path()))
                       .utf8_string();
    request.buttons = platform::BoxButtons::YesNo;
    request.icon = platform::BoxIcon::Question;
    request.defaultButton = 1;
    request.parent = static_cast<wxWindow*>(this);
    // Any answer other than Yes leaves the file and the lists as they are.
    if (libacro::runModalMessageBox(request) != platform::BoxAnswer::Yes)
        return;
    // The file goes first, so that the indicators and the new listing are built without it.
    // OnRefresh then frees the item, which must not be used afterwards.
    item->deleteFile();
    plugin::MiniEMailFrame::refreshAll();
    OnRefresh(event);
}

void EmailView::OnCancel(wxCommandEvent&) {
    EmailViewPlacement& kept = placement();
    kept.known = true;
    kept.rect = GetRect();
    // Cleared now and not left to the destructor, so that a request to show the dialog from here
    // on builds a new one instead of raising a window about to go.
    openDialog() = nullptr;
    // The readings still queued are for nobody now.
    if (readings_ != 0)
        packageReadingWorker().forget(readings_);
    readings_ = 0;
    Hide();
    // The container goes with the dialog in it.
    if (container_)
        container_->Destroy();
    else
        Destroy();
}

void EmailView::OnClose(wxCloseEvent&) {
    wxCommandEvent event;
    OnCancel(event);
}

void EmailView::OnSuppressNotifications(wxCommandEvent&) {
    UserPreferences::instance().setRegistryBool(UserPreferences::dismissImportNotifications(),
                                                suppress_->GetValue());
    // The box shows what is stored, not what was clicked: if the write did not take effect, the
    // tick goes back.
    suppress_->SetValue(UserPreferences::dismissImportNotifications().value());
}

void EmailView::OnListItemSelected(wxListEvent&) { updateButtons(currentList()->GetItemCount() > 0); }

void EmailView::OnPageChanged(wxBookCtrlEvent& event) {
    const wxListCtrl* list = event.GetSelection() == kHistoryPage ? lists_[kHistoryPage] : lists_[kInboxPage];
    // Each list keeps its own selection, so returning to a page where a row is still selected
    // turns the buttons on again.
    updateButtons(list->GetSelectedItemCount() > 0);
    event.Skip();
}

void showReceivedPackagesDialog() {
    if (!wxTheApp)
        return;
    EmailView* dialog = EmailView::current();
    // A dialog already open is only brought forward; its lists are not read again until the user
    // refreshes.
    if (!dialog) {
        wxWindow* parent = libacro::createAcrobatParentWindow();
        dialog = new EmailView(parent);
        // wx would tie the dialog to its container's own hidden window: it
        // belongs to the document's window instead.
        if (parent)
            libacro::setTransientForHostWindow(dialog, libacro::hostWindowOfPageView(host::AVPageView{}));
    }
    libacro::showOnScreen(dialog);
    dialog->Raise();
}

void closeReceivedPackageWindows() {
    if (EmailView* dialog = EmailView::current()) {
        wxCommandEvent cancel;
        // OnCancel destroys the dialog, so the pointer must not be used after this call. The popup
        // below is closed whether or not a dialog was open.
        dialog->OnCancel(cancel);
    }
    closeReceivedPackagePopup();
}

} // namespace vantorel::markuptools
