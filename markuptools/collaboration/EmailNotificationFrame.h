#pragma once
// The "Peer-to-peer Notification" popup: announces one received package
// (its file name and the sender's comment, or why it cannot be read) in the
// bottom-right corner of the work area of the display that holds its
// parent, for 15 seconds. "View" imports the package (disabled while it is
// read, and for an unreadable one) and leaves the popup open; "Suppress Notifications"
// stores DismissImportNotifications. Closing it, by its timer or by the
// user, only hides it and lets the next queued package show
// (showNextReceivedPackage, markuptools/collaboration/ReceivedPackages.h).
//
// Ownership: made by showReceivedPackageNotification under its parent and
// destroyed with it (closeReceivedPackagePopup). User-interface thread only.

#include "markuptools/collaboration/InboxItem.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

namespace vantorel::markuptools {

class EmailNotificationFrame : public wxDialog {
public:
    static constexpr int kShowMilliseconds = 15000;
    // Characters of the file name the file label shows at most.
    static constexpr int kFileLabelLength = 32;
    static constexpr int kWidth = 300;

    explicit EmailNotificationFrame(wxWindow* parent);
    ~EmailNotificationFrame() override;

    // Keeps a copy of the item, fills the labels (an unreadable item's
    // comment box says why; one not read yet says "Reading the
    // package...") and the check box, enables View for an item read as
    // readable, places the popup anew for its texts (placeInWorkArea) and
    // starts the one-shot timer. Does not show the popup.
    void showItem(const InboxItem& item);
    // The reading of the item shown came back: the item takes it and the
    // comment box and View show it, the timer running on.
    void takeReading(const PackageReading& reading);

    // Width 300 (wider where its contents want more), height 300 x h / w of
    // the work area (x, y, w, h) of the parent's display (or the contents'
    // height where more), in its bottom-right corner one pixel from the
    // edges.
    void placeInWorkArea();

    const InboxItem& item() const { return item_; }
    // The controls and the timer, for tests (which fire the timer directly).
    wxStaticText* fileLabel() const { return fileLabel_; }
    wxTextCtrl* commentText() const { return comment_; }
    wxCheckBox* suppressBox() const { return suppress_; }
    wxButton* viewButton() const { return view_; }
    wxTimer& timer() { return timer_; }

private:
    void buildControls();
    // The comment box and View as the item stands, the popup placed anew.
    void showItemState();
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnView(wxCommandEvent& event);
    void OnSuppressNotifications(wxCommandEvent& event);

    InboxItem item_;
    wxStaticText* fileLabel_ = nullptr;
    wxTextCtrl* comment_ = nullptr;
    wxCheckBox* suppress_ = nullptr;
    wxButton* view_ = nullptr;
    wxTimer timer_;
};

} // namespace vantorel::markuptools
