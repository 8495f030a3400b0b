// Test plug-in "a": at import acquires "TEST:B:HFT" (exported by "b", which
// loads after it) and registers a menu item, a toolbar button, notification
// ViewOpened, a cursor procedure and an idle procedure, each of which logs
// when it runs. It unregisters nothing when unloaded.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/HFT.h"
#include "host/Notify.h"
#include "host/PlugIn.h"
#include "host/tests/plugins/TestLog.h"

namespace {

using testplugins::logLine;

// Each callback in this group is registered with nullptr as client data, so its void* argument
// carries nothing and is not read.
void itemRun(void*) { logLine("a", "menu item"); }
void buttonRun(void*) { logLine("a", "button"); }
void viewOpened(const host::Notification&, void*) { logLine("a", "view opened"); }
void idle(void*) { logLine("a", "idle"); }
// The coordinates are logged as given: x 3 and y 7 produce the text "cursor 3 7".
bool adjustCursor(host::AVPageView, int x, int y, void*) {
    logLine("a", "cursor " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

// Publishes no table; the line only records when the export phase reached this plug-in.
bool exportTables() {
    logLine("a", "export");
    return true;
}

bool importReplaceAndRegister() {
    // The acquire depends on plug-in "b" having run its exportTables already, since that is where
    // the table's server is registered. Asking for it in this plug-in's own exportTables would
    // make the result depend on load order.
    const host::HFT table = host::hftAcquire(host::atomFromString("TEST:B:HFT"), 1);
    if (!table) {
        logLine("a", "import: no TEST:B:HFT");
        // Leaves before the first registration, so a failed import adds no menu item, button or
        // callback.
        return false;
    }
    // Table entries carry no type, so this cast must repeat the exact signature of answer() in
    // plug-in "b"; the logged line then reads "answers 42".
    auto answer = reinterpret_cast<int (*)()>(host::hftGetEntry(table, 1));
    logLine("a", "import: TEST:B:HFT answers " + std::to_string(answer()) + ", atom TEST:SHARED is " +
                     std::to_string(host::atomFromString("TEST:SHARED").id));

    const host::AVMenu tools = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), "Tools");
    const host::AVMenuItem item = host::avMenuItemNew("Test A", "TEST:A:Item", host::AVMenu{}, false, host::AVIcon{});
    host::avMenuItemSetExecuteProc(item, &itemRun, nullptr);
    host::avMenuAddMenuItem(tools, item, 0x7fff);
    // The item and menu handles are given back after the add, which needs them both.
    host::avMenuItemRelease(item);
    host::avMenuRelease(tools);

    const host::AVToolBar bar = host::avToolBarNew("TEST:A:Bar", "Test A");
    const host::AVToolButton button =
        host::avToolButtonNew(host::atomFromString("TEST:A:Button"), host::AVIcon{}, false, false);
    host::avToolButtonSetExecuteProc(button, &buttonRun, nullptr);
    host::avToolBarAddButton(bar, button, false, host::AVToolButton{});

    host::notifyRegister(host::notify::ViewOpened, host::plugInExtension(), &viewOpened, nullptr);
    host::avAppRegisterForPageViewAdjustCursor(&adjustCursor, nullptr);
    host::avAppRegisterIdleProc(&idle, nullptr, 1);
    logLine("a", "import");
    return true;
}

bool initialise() {
    logLine("a", "initialise");
    return true;
}

bool unload() {
    // Leaves everything registered: the loader drops what the module registered.
    logLine("a", "unload");
    return true;
}

} // namespace

// A version mismatch returns before data is touched. On a match the version is echoed back, and
// the four callbacks are handed over as pointers, so they can stay in the unnamed namespace.
bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("TEST:A");
    data->exportTables = &exportTables;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &initialise;
    data->unload = &unload;
    return true;
}
