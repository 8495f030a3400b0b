#pragma once
// The received-packages dialog "Inbox": a notebook with the pages "Inbox"
// and "History", each listing its folder's packages (name and the sender's
// comment), the "Suppress Notifications" box and the buttons Refresh, View
// (imports the selected package), Delete (after a question) and Cancel.
// Comments are read on the package reading worker (PackageReadingWorker.h),
// Inbox rows first, each row filled in as its reading comes back, so that a
// long inbox opens at once and no package holds up the user-interface
// thread; a package that cannot be read shows "Unreadable: " and the reason
// instead, and can be deleted like any other.
//
// At most one exists at a time (showReceivedPackagesDialog). It is modeless:
// registered in the host's window table from construction to destruction.
// The first opening in a process takes its fitted size, which becomes the
// minimum size of every opening; later openings take the position and size
// the dialog had when it was last closed.
//
// Ownership: Cancel or closing the window destroys it (with the container it
// was made under); it owns its rows' InboxItem records.
// User-interface thread only.

#include "markuptools/collaboration/InboxItem.h"
#include "toolkit/StringVec.h"

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <vector>

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxBookCtrlEvent;

namespace vantorel::markuptools {

class EmailView : public wxDialog {
public:
    // parent: the container the dialog is made under, or null; a container
    // given is destroyed with the dialog.
    explicit EmailView(wxWindow* parent);
    ~EmailView() override;

    // The dialog open now; null when none.
    static EmailView* current();

    // Disables View and Delete, fills both lists afresh from the folders,
    // comments not yet read, and asks the worker for their readings (those
    // asked for an earlier listing are dropped).
    void fillLists();
    // Whether a row's comment has not come back yet.
    bool commentsPending() const;

    // The selected item of the page shown; null when no row is selected.
    InboxItem* selectedItem() const;

    wxNotebook* notebook() const { return notebook_; }
    wxListCtrl* inboxList() const { return lists_[0]; }
    wxListCtrl* historyList() const { return lists_[1]; }
    wxCheckBox* suppressBox() const { return suppress_; }
    wxButton* viewButton() const { return view_; }
    wxButton* deleteButton() const { return delete_; }

    // The handlers, public so that tests drive them as the buttons do.
    void OnRefresh(wxCommandEvent& event);
    void OnView(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

private:
    void buildControls();
    wxListCtrl* addListPage(const wxString& title);
    void fillList(int page, const toolkit::StringVec& paths, bool inHistory);
    void requestComments(int page);
    // The reading of the item index of the page came back.
    void takeReading(int page, size_t index, const PackageReading& reading);
    wxListCtrl* currentList() const;
    void updateButtons(bool anyRow);
    void OnClose(wxCloseEvent& event);
    void OnSuppressNotifications(wxCommandEvent& event);
    void OnListItemSelected(wxListEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    wxWindow* container_;
    // The worker's tag of the current listing's readings.
    uint64_t readings_ = 0;
    void* registeredHandle_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    wxListCtrl* lists_[2] = {nullptr, nullptr};
    // The rows' records of each list, in row order (a row's item data is
    // its index here).
    std::vector<std::unique_ptr<InboxItem>> items_[2];
    wxCheckBox* suppress_ = nullptr;
    wxButton* view_ = nullptr;
    wxButton* delete_ = nullptr;
};

// Makes the dialog when none is open (under a container of the active
// document's page view, or without parent when no document is open), then
// shows it without a modal loop and raises it. Nothing while wx does not run.
void showReceivedPackagesDialog();

// Destroys the received-packages dialog (as Cancel does) and the
// notification popup (closeReceivedPackagePopup), so that no window of
// theirs outlives the plug-in: unload calls it before wx is cleaned up.
void closeReceivedPackageWindows();

} // namespace vantorel::markuptools
