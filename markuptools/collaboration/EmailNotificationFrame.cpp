/*
 * Drives one reusable popup through a cycle: showItem copies a package record, fills the controls
 * and arms the timer, then the timer or the user closes the popup, and the close handler hides it
 * and asks for the next package. A reading that arrives in between comes in through takeReading.
 * Both paths meet in showItemState, which sets the comment text, the View button and the position
 * from the stored item alone. Nothing here makes the popup visible; that is left to whoever calls
 * showItem.
 */
#include "markuptools/collaboration/EmailNotificationFrame.h"

#include "guikit/DefaultButton.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "plugin/UserPreferences.h"
#include "toolkit/files/Path.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace vantorel::markuptools {

using plugin::UserPreferences;

namespace {

constexpr long kPopupStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP;

// The display that holds the window, else the primary one.
unsigned displayOf(const wxWindow* window) {
    // A window that lies on no display also gives wxNOT_FOUND, so it is treated like a null parent
    // and the cast below sees only real indexes.
    const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return index == wxNOT_FOUND ? 0u : unsigned(index);
}

} // namespace

EmailNotificationFrame::EmailNotificationFrame(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, guikit::translatedText("Peer-to-peer Notification"), wxDefaultPosition, wxDefaultSize,
               kPopupStyle),
      timer_(this) {
    // The controls must exist before the Bind calls below, since view_ and suppress_ are null
    // until buildControls has run.
    buildControls();
    placeInWorkArea();
    Bind(wxEVT_TIMER, &EmailNotificationFrame::OnTimer, this, timer_.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &EmailNotificationFrame::OnClose, this);
    view_->Bind(wxEVT_BUTTON, &EmailNotificationFrame::OnView, this);
    suppress_->Bind(wxEVT_CHECKBOX, &EmailNotificationFrame::OnSuppressNotifications, this);
}

EmailNotificationFrame::~EmailNotificationFrame() { timer_.Stop(); }

void EmailNotificationFrame::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* file = new wxStaticBoxSizer(wxHORIZONTAL, this, guikit::translatedText("File"));
    fileLabel_ = new guikit::zvqStaticText(0, file->GetStaticBox(), wxID_ANY, wxString());
    file->Add(fileLabel_, 1, wxEXPAND);
    view_ = new wxButton(file->GetStaticBox(), wxID_ANY, guikit::translatedText("View"));
    file->Add(view_);
    top->Add(file, 0, wxEXPAND | wxALL, 2);

    auto* comment = new wxStaticBoxSizer(wxVERTICAL, this, guikit::translatedText("Comment"));
    comment_ = new wxTextCtrl(comment->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY);
    comment->Add(comment_, 1, wxEXPAND);
    top->Add(comment, 1, wxEXPAND | wxALL, 2);

    suppress_ = new wxCheckBox(this, wxID_ANY, guikit::translatedText("Suppress Notifications"));
    top->Add(suppress_, 0, wxALL, 2);
    SetSizer(top);
    // Return views the package (never ticks "Suppress Notifications").
    guikit::useDefaultButton(*this, view_);
}

void EmailNotificationFrame::placeInWorkArea() {
    const wxRect area = wxDisplay(displayOf(GetParent())).GetClientArea();
    // A display that reports no width would make the height calculation divide by zero; the popup
    // then keeps its present place and size.
    if (area.width <= 0)
        return;
    // The texts shown change the contents' best size.
    InvalidateBestSize();
    const wxSize best = GetBestSize();
    const int width = std::max(kWidth, best.x);
    // Integer arithmetic, so the product comes first: a 1920 x 1040 work area gives 300 * 1040 /
    // 1920 = 162, while 1040 / 1920 alone would be 0. At that size the popup's origin is 1920 -
    // 300 - 1 = 1619 across and 1040 - 162 - 1 = 877 down.
    const int height = std::max(kWidth * area.height / area.width, best.y);
    SetSize(area.x + area.width - width - 1, area.y + area.height - height - 1, width, height);
}

void EmailNotificationFrame::showItem(const InboxItem& item) {
    item_ = item;
    const wxString name = wxString::FromUTF8(toolkit::Path(item.path()).fileName().c_str());
    // The name is the sender's: an '&' in it is shown, not taken as a mnemonic.
    fileLabel_->SetLabel(wxControl::EscapeMnemonics(name.Left(kFileLabelLength)));
    suppress_->SetValue(UserPreferences::dismissImportNotifications().value());
    showItemState();
    // Starting a timer that is still running restarts it, so a new item gets the full time
    // whatever was left for the one before.
    timer_.StartOnce(kShowMilliseconds);
}

// The reading is not compared with the item's path, so the caller must pass the one that belongs
// to the package now shown.
void EmailNotificationFrame::takeReading(const PackageReading& reading) {
    item_.setReading(reading);
    showItemState();
}

void EmailNotificationFrame::showItemState() {
    if (!item_.commentLoaded())
        comment_->SetValue(guikit::translatedText("Reading the package..."));
    else if (item_.unreadable())
        comment_->SetValue(wxString::Format(guikit::translatedText("This package cannot be read: %s"),
                                            wxString::FromUTF8(item_.readFailure().c_str())));
    else
        comment_->SetValue(wxString::FromUTF8(item_.comment().c_str()));
    // Only a package read as readable can be imported; the Inbox deletes an
    // unreadable one.
    view_->Enable(item_.commentLoaded() && !item_.unreadable());
    placeInWorkArea();
}

// Close raises the close event, so running out of time takes the same path through OnClose as the
// user's own closing.
void EmailNotificationFrame::OnTimer(wxTimerEvent&) { Close(); }

// Closing only hides the popup: it is made once and shown again for the
// next package.
void EmailNotificationFrame::OnClose(wxCloseEvent&) {
    Hide();
    timer_.Stop();
    // Comes last because it may fill and show this same popup again; a Hide or Stop after it would
    // undo that.
    showNextReceivedPackage();
}

void EmailNotificationFrame::OnView(wxCommandEvent&) {
    // The import may move the package: the popup keeps its own record.
    InboxItem item(item_);
    item.import();
}

void EmailNotificationFrame::OnSuppressNotifications(wxCommandEvent&) {
    // Stored at once; showItem reads the preference back for each package, so a change made
    // elsewhere appears with the next one.
    UserPreferences::instance().setRegistryBool(UserPreferences::dismissImportNotifications(),
                                                suppress_->GetValue());
}

} // namespace vantorel::markuptools
