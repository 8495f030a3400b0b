#include "markuptools/ServiceWiring.h"

#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/EmailView.h"
#include "markuptools/collaboration/PeerShareCommand.h"
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/exchange/DeleteAnnotations.h"
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/filter/PinloreFilter.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"

namespace vantorel::markuptools {

namespace {

// The markup filter: the factory made while the shell registers its
// notifications, the front document's dialog, and the current user admitted
// again after a markup was placed or changed.
void wireMarkupFilter(plugin::ShellServices& services) {
    using orvanta::PinloreFiltering::PinloreFilterFactory;
    services.makeMarkupFilterFactory = [] { PinloreFilterFactory::instance(); };
    services.openMarkupFilter = [](host::PDDoc document) {
        if (auto* controller = PinloreFilterFactory::instance().controllerFor(document))
            controller->showDialog();
    };
    services.showCurrentUserMarkups = [](host::PDPage page) {
        if (auto* controller = PinloreFilterFactory::instance().controllerFor(host::pdPageDoc(page)))
            controller->includeCurrentUser();
    };
}

// The import command, made for one run: selector 16 and the opening of a
// package document pass a path, an empty one lets the user choose files.
void wireMarkupImport(plugin::ShellServices& services) {
    services.importAnnotations = [](const toolkit::String& path) {
        markuptools::ImportAnnotations command;
        command.runImport(path);
    };
}

// The inbox indicator's press opens the received-packages dialog.
void wireReceivedPackages(plugin::ShellServices& services) {
    services.showReceivedPackages = &markuptools::showReceivedPackagesDialog;
    services.closeReceivedPackageWindows = &markuptools::closeReceivedPackageWindows;
}

// The share command of selector 38 runs only while the mail manager exists.
void wirePeerShare(plugin::ShellServices& services) {
    services.shareWithPeers = [] {
        if (markuptools::EMailManager* manager = markuptools::mailManager())
            markuptools::shareWithPeers(*manager);
    };
}

// The delete command of selector 18, and the page it works on kept from the
// shell's own removal handling meanwhile.
void wireDeleteCommand(plugin::ShellServices& services) {
    services.runDeleteAnnotations = &markuptools::runDeleteAnnotations;
    services.pageInDeleteCommand = &markuptools::pageInDeleteCommand;
}

// The export command, made for one run: selector 17 passes an empty path
// (the user chooses the file), a package document's re-save its archive.
void wireMarkupExport(plugin::ShellServices& services) {
    services.exportAnnotations = [](host::PDPage page, const toolkit::String& target) {
        markuptools::ExportAnnotations command(page);
        command.runExport(target);
    };
}

// The mail manager lives from initialisation to unload; the shell shows
// what its start throws.
void wireMailManager(plugin::ShellServices& services) {
    services.startMailManager = [](const toolkit::Config& collaboration) {
        markuptools::startMailManager(collaboration);
    };
    // The received packages' windows close at unload through their own slot,
    // also when no manager ran.
    services.stopMailManager = [] { markuptools::stopMailManager(); };
}

} // namespace

// The markup editor kept under "__gme_key": its host hooks, and what the
// shell does with it when the annotation leaves, the page view is drawn, the
// locator changes a preference or the document leaves the cache.
void wireMarkupEditor(plugin::ShellServices& services) {
    using markuptools::PinloreEditor;
    using plugin::UserPreferences;
    services.registerMarkupEditorHooks = &PinloreEditor::registerHostHooks;
    services.unregisterMarkupEditorHooks = &PinloreEditor::unregisterHostHooks;
    services.hideMarkupEditor = [](void* editor) { static_cast<PinloreEditor*>(editor)->Hide(); };
    services.invalidateEditorHighlight = [](void* editor, host::AVPageView view) {
        static_cast<PinloreEditor*>(editor)->drawHighlight(view);
    };
    services.markupEditorPreferencesChanged = [](void* editor) {
        plugin::PreferencesSaved saved;
        static_cast<PinloreEditor*>(editor)->update(&UserPreferences::instance(), &saved);
    };
    services.closeMarkupEditor = [](void* editor) { PinloreEditor::closeEditor(static_cast<PinloreEditor*>(editor)); };
}

void wireShellServices(plugin::ShellServices& services) {
    wireMarkupFilter(services);
    wireMarkupEditor(services);
    wireMarkupImport(services);
    wireReceivedPackages(services);
    wirePeerShare(services);
    wireDeleteCommand(services);
    wireMarkupExport(services);
    wireMailManager(services);
}

} // namespace vantorel::markuptools
