// Test plug-in "chooser": its menu item "TEST:Chooser:Save" asks for a file
// to save to in a file dialog of the dialog seam (two filters, the second
// preselected) and its menu item "TEST:Chooser:Ask" asks a Yes/No question
// there; each reports the answer through the host's activity trace, so that
// hostrun prints it. Needs no windows.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/Activity.h"
#include "host/PlugIn.h"
#include "platform/dialogs/Dialogs.h"

#include <string>

namespace {

void saveFromMenu(void*) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save the markups";
    request.filter = "KML File (*.kml)|*.kml|Shape Files (*.shm)|*.shm";
    request.filterIndex = 1;
    const platform::FileDialogAnswer answer = platform::showFileDialog(request);
    if (!answer.accepted || answer.paths.empty()) {
        host::activityReport("chooser plug-in: cancelled");
        return;
    }
    host::activityReport("chooser plug-in: chose " + answer.paths.front() + " with filter " +
                         std::to_string(answer.filterIndex));
}

void askFromMenu(void*) {
    platform::MessageBoxRequest request;
    request.caption = "Chooser";
    request.text = "Keep the markups?";
    request.buttons = platform::BoxButtons::YesNo;
    host::activityReport(std::string("chooser plug-in: answered ") +
                         platform::boxAnswerName(platform::showMessageBox(request)));
}

void addItem(host::AVMenu menu, const char* title, const char* name, void (*run)(void*)) {
    const host::AVMenuItem item = host::avMenuItemNew(title, name, host::AVMenu{}, false, host::AVIcon{});
    host::avMenuItemSetExecuteProc(item, run, nullptr);
    host::avMenuAddMenuItem(menu, item, 0x7fff);
    host::avMenuItemRelease(item);
}

bool importReplaceAndRegister() {
    const host::AVMenu tools = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), "Tools");
    addItem(tools, "Save Markups", "TEST:Chooser:Save", &saveFromMenu);
    addItem(tools, "Keep Markups", "TEST:Chooser:Ask", &askFromMenu);
    host::avMenuRelease(tools);
    return true;
}

bool succeed() { return true; }

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("TEST:Chooser");
    data->exportTables = &succeed;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &succeed;
    data->unload = &succeed;
    return true;
}
