/*
 * Puts a menu item into the host's menus and carries out its command, which gives the front
 * document's package a new archive path, saves its manifest and exports to that path.
 * SaveAsMenuLocator picks the menu, and insertItem ties the item to two callbacks, one to enable
 * it and one to run it. The command checks the cache and the document's error itself through
 * savablePackageEntry, which the enabling test does not, so an enabled item can still end without
 * doing anything.
 */
#include "webkit/SaveAsCollaboration.h"

#include "guikit/HostWindowGuards.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationDocs.h"
#include "toolkit/files/Path.h"

namespace vantorel::webkit {

namespace {

using libacro::MenuItemRef;
using libacro::MenuRef;
using toolkit::Path;
using toolkit::String;

// The view's package record, when it is cached without an error; else null.
plotwise::notification::CollaborationDocEntry* savablePackageEntry(host::AVDoc view) {
    auto* entry = plotwise::notification::findDocumentEntry(plotwise::notification::documentRegistry(), view);
    if (!entry)
        return nullptr;
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    if (!doc || !manager.isCached(doc))
        return nullptr;
    const acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(doc);
    const char* error = geoDoc ? geoDoc->errorText() : "";
    // Only a non-empty error text refuses the entry: a cached document without a geoDoc, or with a
    // null or empty text, passes.
    return error && *error ? nullptr : entry;
}

// The chosen ".twz" path; empty when the user cancelled.
String askPackagePath(host::AVDoc view, const plotwise::notification::CollaborationDocEntry& entry) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = guikit::translatedUtf8("Save As Vantorel Collaboration File");
    request.folder = Path(entry.manifest.archive).directory().toStdString();
    request.fileName =
        Path(plotwise::notification::documentPathOf(host::avDocGetPDDoc(view))).baseName().toStdString();
    request.filter = guikit::translatedText("Vantorel Collaboration Files (*.twz)|*.twz").utf8_string();
    request.confirmOverwrite = true;
    request.mustExist = false;
    // Must stay in scope until the dialog has answered, since request.parent comes from it.
    const guikit::DisabledHostWindow disabledHost(libacro::hostWindowForDoc(view));
    request.parent = disabledHost.wrapper();
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    // An accepted answer without a path counts as cancelled, which also keeps front() from being
    // called on an empty list.
    if (!answer.accepted || answer.paths.empty())
        return String();
    return String(answer.paths.front());
}

} // namespace

SaveAsMenuLocator::SaveAsMenuLocator(host::AVMenubar menubar) : menubar_(menubar) {
    const MenuItemRef submenuItem = MenuItemRef::byName(menubar, "SaveAsSubmenu");
    if (submenuItem)
        submenu_ = MenuRef(host::avMenuItemAcquireSubmenu(submenuItem.get()));
    // Looked up only when there is no submenu, so at most one of the two handles is set; addItem
    // chooses its place by that.
    if (!submenu_)
        fileMenu_ = MenuRef::byName(menubar, "File");
}

void SaveAsMenuLocator::addItem(const wxString& title) {
    if (submenu_) {
        insertItem(submenu_.get(), title, 9999);
        return;
    }
    if (!fileMenu_)
        return;
    // A negative position_ means that no item was placed yet, so "SaveAs" is looked up until the
    // first insertion. With "SaveAs" at index 5, the first item goes to 6 and the next to 7.
    // Without it, position_ goes from -1 to 0 and the item is inserted at index 0.
    if (position_ < 0) {
        const MenuItemRef saveAs = MenuItemRef::byName(menubar_, "SaveAs");
        if (saveAs)
            position_ = host::avMenuGetMenuItemIndex(fileMenu_.get(), saveAs.get());
    }
    ++position_;
    insertItem(fileMenu_.get(), guikit::translatedText("Save as ") + title, position_);
}

void SaveAsMenuLocator::insertItem(host::AVMenu menu, const wxString& title, int position) {
    const libacro::TextHolder text(title);
    const MenuItemRef item = MenuItemRef::newWithText(text.get(), kSaveAsCollaborationItem, host::AVMenu(),
                                                      host::AVIcon());
    // Both callbacks are set before the item joins the menu, so it is complete when the menu takes
    // it.
    libacro::setMenuItemExecuteProc(item.get(), libacro::guarded<onSaveAsCollaborationFile>);
    libacro::setMenuItemEnabledProc(item.get(), libacro::guarded<isSaveAsCollaborationEnabled>);
    host::avMenuAddMenuItem(menu, item.get(), position);
}

bool isSaveAsCollaborationEnabled(void*) {
    const host::AVDoc view = host::avAppGetActiveDoc();
    // The tests run from left to right, so without a front document neither of the other two calls
    // is made with an empty handle.
    return view && !host::avDocIsRestricted(view) &&
           plotwise::notification::findDocumentEntry(plotwise::notification::documentRegistry(), view);
}

void onSaveAsCollaborationFile(void*) {
    const host::AVDoc view = host::avAppGetActiveDoc();
    if (!view)
        return;
    plotwise::notification::CollaborationDocEntry* entry = savablePackageEntry(view);
    if (!entry)
        return;
    const String chosen = askPackagePath(view, *entry);
    if (chosen.isEmpty())
        return;
    // Reached only once a path was chosen: a cancelled dialog leaves the record as it was. The
    // manifest is saved before the export, so it already names the new archive when the export
    // runs.
    entry->manifest.archive = chosen;
    entry->manifest.save();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // Without a page view the export still runs, with an empty page handle.
    const host::PDPage page = pageView ? host::avPageViewGetPage(pageView) : host::PDPage();
    const auto& exportPackage = plugin::ShellServices::instance().exportAnnotations;
    // The slot may be unset; the manifest is saved by then, and only the export is left out.
    if (exportPackage)
        exportPackage(page, chosen);
}

} // namespace vantorel::webkit
