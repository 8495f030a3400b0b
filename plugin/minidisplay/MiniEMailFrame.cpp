/*
 * Shows on small frames whether packages wait in a folder and keeps those frames in step. The
 * constructor loads both pictures, makes the button, sets the first state and only then enters the
 * frame in a process-wide list; the destructor takes it out again. refreshAll asks inboxEmpty once
 * and hands that answer to setInboxState of each listed frame. A press on the button runs the
 * callback held by ShellServices.
 */
#include "plugin/minidisplay/MiniEMailFrame.h"

#include "host/AVTools.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/ResourceBitmap.h"
#include "plugin/minidisplay/ToolTipBitmapButton.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/DirectoryListing.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>
#include <exception>

namespace vantorel::plugin {

namespace {

std::vector<MiniEMailFrame*>& indicatorList() {
    static std::vector<MiniEMailFrame*> list;
    return list;
}

} // namespace

MiniEMailFrame::MiniEMailFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxFRAME_NO_TASKBAR) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const bool emptyLoaded = loadResourceBitmap(kEmptyInboxPicture, emptyInboxPicture_);
    const bool waitingLoaded = loadResourceBitmap(kWaitingPackagesPicture, waitingPackagesPicture_);
    currentPicture_ = emptyLoaded ? &emptyInboxPicture_ : waitingLoaded ? &waitingPackagesPicture_ : nullptr;
    if (currentPicture_) {
        button_ = new ToolTipBitmapButton(this, *currentPicture_);
        sizer->Add(button_, 0, wxEXPAND | wxALL, 0);
        setTipText(wxGetTranslation("Peer-to-Peer Collaboration Inbox"));
        Bind(wxEVT_BUTTON, &MiniEMailFrame::onButtonPress, this, ToolTipBitmapButton::buttonId());
    }
    SetSizerAndFit(sizer);
    setInboxState(inboxEmpty());
    indicatorList().push_back(this);
    // The handle is kept so that the destructor unregisters the very one registered here; when it
    // is null, both calls are skipped.
    registeredHandle_ = GetHandle();
    if (registeredHandle_)
        host::avWinRegisterModeless(registeredHandle_);
}

MiniEMailFrame::~MiniEMailFrame() {
    if (registeredHandle_)
        host::avWinUnregisterModeless(registeredHandle_);
    auto& list = indicatorList();
    // remove closes the gap without reordering, so the remaining frames stay oldest first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MiniEMailFrame::setTipText(const wxString& text) {
    if (button_)
        button_->setTipText(text);
}

void MiniEMailFrame::setInboxState(bool inboxIsEmpty) {
    if (!button_)
        return;
    currentPicture_ = inboxIsEmpty ? &emptyInboxPicture_ : &waitingPackagesPicture_;
    button_->SetBitmapLabel(*currentPicture_);
}

void MiniEMailFrame::refreshAll() {
    auto& list = indicatorList();
    if (list.empty())
        return;
    const bool empty = inboxEmpty();
    // A copy: an indicator's handling must not disturb the walk.
    const std::vector<MiniEMailFrame*> indicators = list;
    for (MiniEMailFrame* indicator : indicators) {
        // Only exceptions derived from std::exception are held here; another kind ends the walk
        // and reaches the caller.
        try {
            indicator->setInboxState(empty);
        } catch (const std::exception& error) {
            wxLogDebug("inbox indicator not refreshed: %s", error.what());
        }
    }
}

// No result is kept: each call reads the setting and lists the folder anew, so a changed setting
// counts from the next call. An unset folder counts as empty.
bool MiniEMailFrame::inboxEmpty() {
    toolkit::String folder = UserPreferences::p2pImportInboxDirectory().value();
    if (folder.isEmpty())
        return true;
    if (!folder.endsWith("/"))
        folder += "/";
    toolkit::StringVec packages;
    toolkit::listFiles("twz", packages, folder);
    return packages.isEmpty();
}

const std::vector<MiniEMailFrame*>& MiniEMailFrame::indicators() {
    return indicatorList();
}

void MiniEMailFrame::onButtonPress(wxCommandEvent& event) {
    if (const auto& showReceivedPackages = ShellServices::instance().showReceivedPackages)
        showReceivedPackages();
    // Skip lets the event go on to further handlers, whether or not a callback was set.
    event.Skip();
}

} // namespace vantorel::plugin
