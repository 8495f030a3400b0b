/*
 * Forwards the host's menu and button callbacks to slots of the shell's service table. Actions go
 * through run and state questions through ask, which also settle what an empty slot means. The
 * table is looked up at each callback, so a slot filled or replaced after the menus were built
 * takes effect at the next call. The about box and the help books bypass the table and first check
 * that wx runs, and the active-document test asks the host directly.
 */
#include "plugin/menus/MenuProcedures.h"

#include "guikit/Dialogs.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "plugin/ShellServices.h"
#include "plugin/app/Help.h"
#include "plugin/app/PluginApp.h"
#include "plugin/menus/ToolbarAbout.h"

#include <wx/app.h>

#include <functional>

namespace vantorel::libacro::procs {

namespace {

using plugin::ShellServices;

// Calling an empty std::function throws std::bad_function_call, so the slot is tested first.
void run(const std::function<void()>& slot) {
    if (slot)
        slot();
}

bool ask(const std::function<bool()>& slot) {
    return slot ? slot() : false;
}

// Returned by reference, so callers see the current slots and not a copy.
ShellServices& services() {
    return ShellServices::instance();
}

// Without a display the plug-in never starts wx, and then shows no window.
bool windowsRun() { return wxTheApp != nullptr; }

// A button that shows its tool marked closes it when pressed again.
void toggle(const std::function<bool()>& marked, const std::function<void()>& close,
            const std::function<void()>& open) {
    // The mark is asked for at the moment of the press. With an empty marked slot the answer is
    // false, so each press opens.
    if (ask(marked))
        run(close);
    else
        run(open);
}

void openHelp(const char* book) {
    if (windowsRun())
        plugin::showHelpTopic(book, false, 0);
}

} // namespace

void geoToolExecute(void*) { run(services().geoToolExecute); }
bool geoToolEnabled(void*) { return ask(services().geoToolEnabled); }
bool geoToolMarked(void*) { return ask(services().geoToolMarked); }
void openGeoLocator(void*) { run(services().openGeoLocator); }
bool geoLocatorMarked(void*) { return ask(services().geoLocatorMarked); }
void identifyExecute(void*) { run(services().identifyExecute); }
bool identifyEnabled(void*) { return ask(services().identifyEnabled); }
bool identifyMarked(void*) { return ask(services().identifyMarked); }
void mapframeManagerExecute(void*) { run(services().openMapframeManager); }
bool mapframeManagerEnabled(void*) { return ask(services().mapframeManagerEnabled); }
void measureLength(void*) { run(services().measureLength); }
void measureArea(void*) { run(services().measureArea); }
bool measureMarked(void*) { return ask(services().measureMarked); }
bool measureLengthMarked(void*) { return ask(services().measureLengthMarked); }
bool measureAreaMarked(void*) { return ask(services().measureAreaMarked); }
void geoLocatorButton(void*) {
    toggle(services().geoLocatorMarked, services().closeGeoLocator, services().openGeoLocator);
}
void identifyButton(void*) { toggle(services().identifyMarked, services().closeIdentify, services().identifyExecute); }
// Pressed while unmarked, the button starts a length measurement; area has its own procedure,
// measureArea.
void measureButton(void*) { toggle(services().measureMarked, services().closeMeasure, services().measureLength); }
void gpsTrackExecute(void*) { run(services().gpsTrackExecute); }
bool gpsEnabled(void*) { return ask(services().gpsEnabled); }
bool gpsMarked(void*) { return ask(services().gpsMarked); }
void toggleGpsFlag(void*) { run(services().toggleGpsFlag); }
void preferencesDialog(void*) { run(services().preferencesDialog); }
void propertiesDialog(void*) { run(services().propertiesDialog); }
// Needs no slot: the host itself knows its active document.
bool hasActiveDocument(void*) { return bool(host::avAppGetActiveDoc()); }
void aboutBox(void*) {
    if (!windowsRun())
        return;
    guikit::AboutDialog* dialog = newToolbarAboutDialog(createHiddenParentFrame(), plugin::buildDate());
    runModalDialog(dialog);
    // A wx dialog that ends its modal loop is merely hidden; Destroy is what gets rid of it.
    dialog->Destroy();
}
void openToolbarHelp(void*) { openHelp(plugin::kToolbarHelpBook); }
void openToolbarWebHelp(void*) { openHelp(plugin::kToolbarWebHelpBook); }

} // namespace vantorel::libacro::procs
