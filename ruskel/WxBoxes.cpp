/*
 * Shows the dialog seam's message boxes as wx windows while a WxBoxes object lives. The
 * constructor starts wx and then installs the one answerer; the destructor withdraws it before wx
 * is shut down. If the start does not complete, started_ stays false and the destructor does
 * nothing.
 */
#include "ruskel/WxBoxes.h"

#include "platform/SpecialFolders.h"
#include "platform/dialogs/Dialogs.h"

#include <cstdlib>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

namespace vantorel::ruskel {

namespace {

class ruskelWxAnswerer : public platform::DialogAnswerer {
public:
    platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override {
        long icon = wxICON_INFORMATION;
        if (request.icon == platform::BoxIcon::Error)
            icon = wxICON_ERROR;
        else if (request.icon == platform::BoxIcon::Warning)
            icon = wxICON_WARNING;
        wxMessageDialog dialog(nullptr, wxString::FromUTF8(request.text), wxString::FromUTF8(request.caption),
                               wxOK | icon | wxCENTRE);
        dialog.ShowModal();
        return platform::BoxAnswer::Ok;
    }
    // Shows no chooser: the request is ignored and the default answer returned.
    platform::FileDialogAnswer fileDialog(const platform::FileDialogRequest&) override {
        return platform::FileDialogAnswer{};
    }
};

// Static, so the pointer handed to the platform outlives each WxBoxes.
ruskelWxAnswerer windowAnswerer;

bool ruskelHasDisplay() {
    return !platform::environmentValue("DISPLAY").empty() || !platform::environmentValue("WAYLAND_DISPLAY").empty();
}

} // namespace

WxBoxes::WxBoxes(int& argc, char** argv) {
    if (!ruskelHasDisplay())
        return;
    // No accessibility bridge unless the environment asks for one: it wants
    // a session bus and keeps allocations it never frees.
    ::setenv("NO_AT_BRIDGE", "1", 0);
    // Must precede wxEntryStart, which uses this instance; wx owns it from then on.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return;
    if (!wxTheApp->CallOnInit()) {
        // Needed here because the destructor skips its cleanup while started_ is false.
        wxEntryCleanup();
        return;
    }
    started_ = true;
    platform::setWindowAnswerer(&windowAnswerer);
}

WxBoxes::~WxBoxes() {
    if (!started_)
        return;
    platform::setWindowAnswerer(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
}

} // namespace vantorel::ruskel
