#pragma once
// The inbox indicator beside a document's coordinate displays: a small
// floating frame with one picture button whose picture tells whether
// collaboration packages (files ending in ".twz", any case) wait in the
// folder of the P2PImportInboxDirectory setting. A press on the button asks
// the collaboration tools for their received-packages dialog
// (ShellServices::showReceivedPackages; nothing while that slot is empty).
//
// The pictures are "geoinfo_on.bmp" (empty inbox) and "geoinfo_on_bold.bmp"
// (packages waiting) from the install folder's archive; when neither loads
// the frame has no button and shows as an empty frame.
//
// Every indicator is in a process-wide list, in the order made, from its
// construction to its destruction, and its native window is registered in
// the host's window table as a modeless window for that time.
//
// The frame is made without wx's float-on-parent (which would tie it to the
// parent wrapper's hidden child window): its parent, a wrapper of the host
// toplevel (guikit/HostWindowContainer.h), makes it transient for that
// toplevel instead.
//
// Ownership: the parent (or whoever destroys the frame) owns it; delete or
// Destroy() it like any wx frame. User-interface thread only: the list is
// not locked, and refreshAll changes window pictures, so a notice arriving
// on another thread must be handed to the user-interface thread first.

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <vector>

namespace vantorel::plugin {

class ToolTipBitmapButton;

class MiniEMailFrame : public wxFrame {
public:
    static constexpr const char* kEmptyInboxPicture = "geoinfo_on.bmp";
    static constexpr const char* kWaitingPackagesPicture = "geoinfo_on_bold.bmp";

    explicit MiniEMailFrame(wxWindow* parent);
    ~MiniEMailFrame() override;

    // Sets the button's tip text; nothing without a button.
    void setTipText(const wxString& text);
    // Puts the empty-inbox picture (inboxIsEmpty) or the waiting-packages
    // picture on the button; nothing without a button.
    void setInboxState(bool inboxIsEmpty);

    // Looks at the inbox folder once and gives every indicator its state;
    // an indicator that throws does not keep the others from theirs.
    // Nothing while no indicator exists.
    static void refreshAll();
    // True when the inbox folder holds no ".twz" file (a missing or
    // unreadable folder counts as empty).
    static bool inboxEmpty();
    // Every indicator that exists, oldest first.
    static const std::vector<MiniEMailFrame*>& indicators();

    // Null when neither picture loaded.
    ToolTipBitmapButton* button() const { return button_; }
    // The picture now on the button: one of the two below, or null.
    const wxBitmap* currentPicture() const { return currentPicture_; }
    const wxBitmap& emptyInboxPicture() const { return emptyInboxPicture_; }
    const wxBitmap& waitingPackagesPicture() const { return waitingPackagesPicture_; }

private:
    void onButtonPress(wxCommandEvent& event);

    ToolTipBitmapButton* button_ = nullptr;
    wxBitmap emptyInboxPicture_;
    wxBitmap waitingPackagesPicture_;
    const wxBitmap* currentPicture_ = nullptr;
    void* registeredHandle_ = nullptr;
};

} // namespace vantorel::plugin
