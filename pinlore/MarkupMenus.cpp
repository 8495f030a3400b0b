/*
 * Builds the host menus and the toolbar for markups and answers their clicks.
 * installMarkupUserInterface creates the bar and the text menu in the shared MarkupUi, has
 * buildMarkupMenusAndToolbar fill them, and hangs the menu under the product menu. A click reaches
 * markupButtonExecute with the tool's kind, which checks the front document and then exports the
 * page's markups or calls the activator set by setMarkupToolActivator. Translations, messages and
 * the collaboration commands go out through numbered geo calls.
 */
#include "pinlore/MarkupMenus.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pinlore/MarkupIcons.h"
#include "pinlore/MarkupToolText.h"
#include "pinlore/PageShapefileExport.h"
#include "pinlore/PinloreEntry.h"
#include "pinlore/PlotwiseCalls.h"
#include "pinlore/StampMenu.h"

#include <wx/string.h>

#include <stdexcept>

namespace vantorel::pinlore {

namespace {

using libacro::guarded;

// Texts longer than the host reads back from a title buffer are compared
// only as far as it reads.
constexpr std::size_t kMenuTitleBytes = 255;
constexpr int kMarkupLabelPriority = 600;
// Hosts below this version get an extra menu item that shows or hides the toolbar.
constexpr int kFirstModernHostVersion = 10;

host::AVMenu newTranslatedMenu(const char* title, const std::string& name) {
    const host::TextObj text = markupTranslatedText(title);
    const host::AVMenu menu = host::avMenuNewWithText(text, name);
    host::textDestroy(text);
    return menu;
}

// A new item titled with geo's translation; the caller places or releases it.
host::AVMenuItem newTranslatedItem(const char* title, const std::string& name, host::AVMenu submenu, int icon) {
    const host::TextObj text = markupTranslatedText(title);
    const host::AVMenuItem item =
        host::avMenuItemNewWithText(text, name, submenu, false, icon ? loadMarkupIcon(icon) : host::AVIcon());
    host::textDestroy(text);
    return item;
}

// Puts the item at the end of the menu and drops the creator's reference.
void appendAndRelease(host::AVMenu menu, host::AVMenuItem item) {
    host::avMenuAddMenuItem(menu, item, host::avMenuGetNumMenuItems(menu));
    host::avMenuItemRelease(item);
}

// Null stands for both a false answer and a logic_error from the call, so callers need a single
// test.
libacro::AVDocManager* markupDocumentManager() {
    libacro::AVDocManager* manager = nullptr;
    try {
        return geo::call<21>(&manager) ? manager : nullptr;
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

// ---- geo's collaboration commands as item procedures ----------------------

void filterItemExecute(void*) { geo::call<37>(0); }
void deleteItemExecute(void*) { geo::call<18>(0); }
void exportItemExecute(void*) { geo::call<17>(0); }
void shareItemExecute(void*) { geo::call<38>(0); }
void collaborationManagerItemExecute(void*) { geo::call<39>(); }
// The shared enabling test of the delete, export and peer-to-peer items.
bool pageHasMarkupsEnabled(void*) { return geo::call<19>(0); }

struct CollaborationItem {
    const char* name;
    const char* title;
    int icon;
    host::AVExecuteProc execute;
    host::AVComputeEnabledProc enabled;
};

// The collaboration submenu, filled. The button's drop-down menu and the
// markup menu's "Collaboration" item each get one: a host menu has one place.
host::AVMenu newCollaborationMenu() {
    // The order of the rows is the order in the menu.
    const CollaborationItem items[] = {
        {"PXRW:PinloresViewFilter", "Pinlores View &Filter", 111, guarded<&filterItemExecute>.get(),
         guarded<&filterItemEnabled>.get()},
        {"PXRW:KrlqImportData", "&Import as Pinlores", 113, guarded<&importItemExecute>.get(),
         guarded<&markupsAllowedOrNoDocument>.get()},
        {"PXRW:KrlqDelData", "&Delete Pinlores", 114, guarded<&deleteItemExecute>.get(),
         guarded<&pageHasMarkupsEnabled>.get()},
        {"PXRW:KrlqExpData", "&Export Pinlores", 112, guarded<&exportItemExecute>.get(),
         guarded<&pageHasMarkupsEnabled>.get()},
        {"PXRW:P2PC", "&Peer-to-Peer Collaboration", 116, guarded<&shareItemExecute>.get(),
         guarded<&pageHasMarkupsEnabled>.get()},
        {"PXRW:QMZ", "Vantorel &Collaboration Manager", 119, guarded<&collaborationManagerItemExecute>.get(),
         guarded<&alwaysEnabled>.get()},
    };
    const host::AVMenu menu = newTranslatedMenu("Collaboration", kCollaborationMenuName);
    for (const CollaborationItem& entry : items) {
        host::AVMenuItem item;
        try {
            item = newTranslatedItem(entry.title, entry.name, host::AVMenu(), entry.icon);
        } catch (const host::Error&) {
            continue;  // an item the host does not make is left out
        }
        // Both procedures are set while this function still holds its reference to the item, which
        // appendAndRelease gives up.
        host::avMenuItemSetExecuteProc(item, entry.execute, nullptr);
        host::avMenuItemSetComputeEnabledProc(item, entry.enabled, nullptr);
        appendAndRelease(menu, item);
    }
    return menu;
}

void addCollaborationItem(host::AVMenu textMenu) {
    const host::AVMenuItem item = newTranslatedItem("&Collaboration", "PXRW:KrlqInfo", newCollaborationMenu(), 111);
    // Enabled with no document open too, as the import item in the submenu is.
    host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowedOrNoDocument>.get(), nullptr);
    appendAndRelease(textMenu, item);
}

// The client data of a markup button: the kind's text, kept by the host's
// atom table for the whole run.
void* markupKindData(const std::string& kind) {
    // The cast only fits the host's void* parameter; markupButtonExecute reads the string back as
    // const.
    return const_cast<std::string*>(&host::atomToString(host::atomFromString(kind)));
}

// Makes a toolbar button and a menu item from one icon. The page-export tool differs: its button
// gets the collaboration drop-down, and the text menu gets the Collaboration item in place of the
// tool's own. For other tools the button and the item share procedure, kind and enabling test, so
// both act alike. ui.toolbar and ui.textMenu must be set beforehand.
void addMarkupTool(const MarkupToolText& tool) {
    MarkupUi& ui = markupUi();
    const std::string buttonName = std::string(kExtensionName) + "-" + tool.label;
    const host::AVIcon icon = loadMarkupIcon(tool.bitmapId);
    const host::AVToolButton button = host::avToolButtonNew(host::atomFromString(buttonName), icon, true, false);
    const host::AVMenuItem item =
        host::avMenuItemNewWithText(tool.menuTitle, markupMenuItemName(tool.kind), host::AVMenu(), false, icon);
    if (tool.kind == kPageExportKind) {
        host::avToolButtonSetMenu(button, newCollaborationMenu());
        // A click on the button itself exports the front page's markups.
        host::avToolButtonSetExecuteProc(button, guarded<&markupButtonExecute>.get(), markupKindData(tool.kind));
        // Enabled even without a document, when the import and manager items of its drop-down are
        // enabled too.
        host::avToolButtonSetComputeEnabledProc(button, guarded<&alwaysEnabled>.get(), nullptr);
        host::avToolBarAddButton(ui.toolbar, button, false, host::AVToolButton());
        // This item went into no menu, so the creator's reference is dropped here.
        host::avMenuItemRelease(item);
        addCollaborationItem(ui.textMenu);
    } else {
        if (tool.kind == kStampKind) {
            ui.stampMenu = createStampMenu(buttonName);
            host::avToolButtonSetMenu(button, ui.stampMenu);
        }
        void* const kind = markupKindData(tool.kind);
        host::avToolButtonSetExecuteProc(button, guarded<&markupButtonExecute>.get(), kind);
        host::avMenuItemSetExecuteProc(item, guarded<&markupButtonExecute>.get(), kind);
        host::avToolButtonSetComputeEnabledProc(button, guarded<&markupsAllowed>.get(), nullptr);
        host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowed>.get(), nullptr);
        appendAndRelease(ui.textMenu, item);
        host::avToolBarAddButton(ui.toolbar, button, false, host::AVToolButton());
    }
    if (!tool.label.empty()) {
        const host::TextObj label = host::textFromUtf8(tool.label);
        host::avToolButtonSetLabelText(button, label, kMarkupLabelPriority);
        host::textDestroy(label);
    }
    host::avToolButtonSetHelpText(button, host::textUtf8(tool.helpText));
}

void addShowToolbarItems(host::AVMenu textMenu) {
    appendAndRelease(textMenu, host::avMenuItemNew("-", "PXRW:SEP002", host::AVMenu(), false, host::AVIcon()));
    const host::AVMenuItem item = newTranslatedItem("&Show Pinlore Toolbar", kShowToolbarItemName, host::AVMenu(), 0);
    host::avMenuItemSetExecuteProc(item, guarded<&toggleMarkupToolbar>.get(), nullptr);
    // The mark procedure serves as a hook: when the host asks for the mark, updateToolbarMenuTitle
    // sets the title to Hide or Show and answers false, so no check mark appears.
    host::avMenuItemSetComputeMarkedProc(item, guarded<&updateToolbarMenuTitle>.get(), nullptr);
    appendAndRelease(textMenu, item);
}

void showMarkupMessage(const char* text) { showTranslatedMessage(text); }

// Null until setMarkupToolActivator is called; until then a click on a tool that needs the
// activator does nothing.
MarkupToolActivator& markupToolActivatorSlot() {
    static MarkupToolActivator activator = nullptr;
    return activator;
}

} // namespace

// Null when no document is in front, when geo gives no document manager, or when the lookup finds
// no cached entry for the view.
acrokit::PdflGeoDoc* frontCachedGeoDoc() {
    const host::AVDoc front = host::avAppGetActiveDoc();
    libacro::AVDocManager* manager = front ? markupDocumentManager() : nullptr;
    return manager ? libacro::cachedGeoDocOfView(*manager, front) : nullptr;
}

// Falls back to the message id itself when geo has no text or the call throws a logic_error, so
// the ids double as the English wording. The caller must destroy the returned text.
host::TextObj markupTranslatedText(const char* messageId) {
    try {
        if (const host::TextObj text = geo::call<34>(messageId))
            return text;
    } catch (const std::logic_error&) {
    }
    return host::textFromUtf8(messageId);
}

std::string markupTranslatedUtf8(const char* messageId) {
    const host::TextObj text = markupTranslatedText(messageId);
    std::string utf8 = host::textUtf8(text);
    host::textDestroy(text);
    return utf8;
}

// One instance for the whole run: installation fills it, the tool builder adds to it, and
// findToolbarMenuItem reads the title from it.
MarkupUi& markupUi() {
    static MarkupUi ui;
    return ui;
}

void installMarkupUserInterface() {
    MarkupUi& ui = markupUi();
    // A folder set before installation is kept; the one beside the module is just the default.
    if (markupIconFolder().empty())
        setMarkupIconFolder(moduleIconFolder());
    // The tool texts must be ready before buildMarkupMenusAndToolbar loops over them.
    initMarkupToolTexts();
    // Set before the early return below, because findToolbarMenuItem needs the title even when the
    // bar already exists.
    ui.toolbarTitle = markupTranslatedUtf8("Vantorel Pin&lore");
    // A bar of this name means the interface is already there, so a second call adds no duplicate
    // menus or buttons.
    if (host::avAppGetToolBarByName(kExtensionName))
        return;
    ui.toolbar = host::avToolBarNew(kExtensionName, ui.toolbarTitle);
    ui.textMenu = newTranslatedMenu("Vantorel &Pinlore", kMarkupMenuName);
    host::AVToolBarPosition position;
    position.docked = false;
    host::avAppRegisterToolBarPosition(kExtensionName, false, position);
    buildMarkupMenusAndToolbar();
    if (const host::AVMenu product = acquireProductMenu()) {
        const host::AVMenuItem item =
            newTranslatedItem("Pin&lore Toolbar", kMarkupProductItemName, ui.textMenu, 0);
        // In a product menu made by acquireProductMenu, index 1 puts the item right after
        // "PXRW:DummyTop" and moves the separator from 1 to 2.
        host::avMenuAddMenuItem(product, item, 1);
        host::avMenuItemRelease(item);
        host::avMenuRelease(product);
    }
}

void buildMarkupMenusAndToolbar() {
    // The order of the tool texts sets the order of both the buttons and the menu items.
    for (const MarkupToolText& tool : markupToolTexts())
        addMarkupTool(tool);
    if (host::avAppMajorVersion() < kFirstModernHostVersion)
        addShowToolbarItems(markupUi().textMenu);
}

// Returns the existing product menu or builds a new one. In both cases the caller holds a
// reference and must release it, as installMarkupUserInterface does.
host::AVMenu acquireProductMenu() {
    const host::AVMenubar bar = host::avAppGetMenubar();
    if (const host::AVMenu found = host::avMenubarAcquireMenuByName(bar, kProductMenuName))
        return found;
    const host::AVMenu menu = newTranslatedMenu("Vanto&rel", kProductMenuName);
    const host::AVMenu tools = host::avMenubarAcquireMenuByName(bar, "Tools");
    // The new menu takes the place of "Tools": if that stands at 5, the new one becomes 5 and
    // "Tools" moves to 6. Without a "Tools" menu, -1 leads to the end of the bar.
    int index = tools ? host::avMenubarGetMenuIndex(bar, tools) : -1;
    host::avMenuRelease(tools);
    if (index < 0)
        index = host::avMenubarGetNumMenus(bar);
    host::avMenubarAddMenu(bar, menu, index);
    host::avMenuAddMenuItem(menu, host::avMenuItemNew("", "PXRW:DummyTop", host::AVMenu(), false, host::AVIcon()), 0);
    host::avMenuAddMenuItem(menu, host::avMenuItemNew("-", "PXRW:DBSep", host::AVMenu(), false, host::AVIcon()), 1);
    host::avMenuAddMenuItem(menu, host::avMenuItemNew("", "PXRW:BottomTop", host::AVMenu(), false, host::AVIcon()), 2);
    return menu;
}

// The checks run from the cheapest to the most specific: manager and kind, an open document, a
// document the manager knows, then geo's refusal. A missing document and a refusal are reported to
// the user, while the other failures end the click silently.
void markupButtonExecute(void* kindData) {
    libacro::AVDocManager* manager = markupDocumentManager();
    if (!manager || !kindData)
        return;
    const host::AVDoc front = host::avAppGetActiveDoc();
    if (!front) {
        showMarkupMessage("The application cannot invoke the Pinlore Toolbar without a document.");
        return;
    }
    if (!libacro::isKnownAVDoc(*manager, front))
        return;
    // Asked at the click as well, since the enabling test looks only for map frames and the export
    // button has no such test.
    const std::string refusal = markupRefusalText();
    if (!refusal.empty()) {
        showTranslatedMessage(refusal);
        return;
    }
    const std::string& kind = *static_cast<const std::string*>(kindData);
    if (kind == kPageExportKind) {
        exportFrontPageMarkups(front);
        return;
    }
    // The stamp tool is activated as the host's markup tools are; the other
    // "PDFS:" kinds are operations of their own.
    if (kind.find("PDFS:") != std::string::npos && kind != kStampKind)
        return;
    if (const MarkupToolActivator activate = markupToolActivatorSlot())
        activate(front, kind);
}

void setMarkupToolActivator(MarkupToolActivator activator) { markupToolActivatorSlot() = activator; }

// An empty result means that markups are allowed. Otherwise it is the reason that the call wrote
// into the wxString, as UTF-8.
std::string markupRefusalText() {
    wxString refusal;
    if (geo::call<42>(&refusal))
        return std::string();
    return refusal.utf8_string();
}

void showTranslatedMessage(const std::string& text) {
    char buffer[1000] = {};
    geo::call<32>(text.c_str(), buffer, static_cast<std::int32_t>(sizeof buffer));
    // Ends the text even if the translation filled the whole buffer, so a message holds at most
    // 999 bytes.
    buffer[sizeof buffer - 1] = '\0';
    geo::call<35>(static_cast<const char*>(buffer));
}

bool markupsAllowed(void*) {
    const acrokit::PdflGeoDoc* document = frontCachedGeoDoc();
    // Needs a cached geo document with at least one map frame, so a PDF without them leaves the
    // markup tools disabled.
    return document && document->hasMapframes();
}

bool markupsAllowedOrNoDocument(void*) { return !host::avAppGetActiveDoc() || markupsAllowed(); }

bool filterItemEnabled(void*) {
    const host::AVDoc front = host::avAppGetActiveDoc();
    const host::AVPageView view = front ? host::avDocGetPageView(front) : host::AVPageView();
    // The order matters: the page is taken from the view only after the view is known to exist.
    if (!view || !geo::call<3>(geo::clientId(), host::avPageViewGetPage(view)))
        return false;
    const acrokit::PdflGeoDoc* document = frontCachedGeoDoc();
    // A null and an empty error text both count as no error.
    return document && (!document->errorText() || !*document->errorText());
}

void importItemExecute(void*) {
    // Without a document there is nothing to refuse, and the import still starts; this matches
    // markupsAllowedOrNoDocument, which enables the item then.
    if (host::avAppGetActiveDoc()) {
        const std::string refusal = markupRefusalText();
        if (!refusal.empty()) {
            // Shown as it came, without the translation step that markupButtonExecute uses for the
            // same text.
            geo::call<35>(refusal.c_str());
            return;
        }
    }
    const std::uint8_t chooseFile = 0;
    geo::call<16>(&chooseFile);
}

bool alwaysEnabled(void*) { return true; }

// Runs the host's own entry for the bar instead of hiding the bar directly, so the host's check
// mark, which markupToolbarShown reads, remains the one record of the state.
void toggleMarkupToolbar(void*) {
    if (const host::AVMenuItem entry = findToolbarMenuItem()) {
        host::avMenuItemExecute(entry);
        host::avMenuItemRelease(entry);
    }
}

bool markupToolbarShown() {
    const host::AVMenuItem entry = findToolbarMenuItem();
    if (!entry)
        return false;
    const bool shown = host::avMenuItemIsMarked(entry);
    host::avMenuItemRelease(entry);
    return shown;
}

// Searches the submenu of the host's "Toolbars" item for the entry that bears this bar's title.
// The result is an acquired reference that the caller must release; it is null when the item, its
// submenu or a matching entry is missing.
host::AVMenuItem findToolbarMenuItem() {
    const host::AVMenubar bar = host::avAppGetMenubar();
    const host::AVMenuItem toolbars = host::avMenubarAcquireMenuItemByName(bar, "Toolbars");
    const host::AVMenu submenu = toolbars ? host::avMenuItemAcquireSubmenu(toolbars) : host::AVMenu();
    host::avMenuItemRelease(toolbars);
    if (!submenu)
        return host::AVMenuItem();
    // Both sides are cut to 255 bytes, so a title of 300 bytes still matches an entry that the
    // host returns shortened.
    const std::string wanted = markupUi().toolbarTitle.substr(0, kMenuTitleBytes);
    host::AVMenuItem found;
    // The loop stops at the first match and keeps that reference; each item that does not match is
    // released at once.
    for (int index = 0, count = host::avMenuGetNumMenuItems(submenu); index < count && !found; ++index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(submenu, index);
        if (host::avMenuItemGetTitle(item).substr(0, kMenuTitleBytes) == wanted)
            found = item;
        else
            host::avMenuItemRelease(item);
    }
    host::avMenuRelease(submenu);
    return found;
}

bool updateToolbarMenuTitle(void*) {
    const host::AVMenuItem entry = findToolbarMenuItem();
    const host::AVMenuItem showItem = host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), kShowToolbarItemName);
    if (entry && showItem) {
        // The title names what a click will do, so a bar that is shown gives "Hide". If either
        // item is missing, the title stays as it was.
        const bool shown = host::avMenuItemIsMarked(entry);
        const host::TextObj title = markupTranslatedText(shown ? "&Hide Pinlore Toolbar" : "&Show Pinlore Toolbar");
        host::avMenuItemSetTitleWithText(showItem, title);
        host::textDestroy(title);
    }
    host::avMenuItemRelease(showItem);
    host::avMenuItemRelease(entry);
    // The answer is the item's mark, and the title already tells the state.
    return false;
}

} // namespace vantorel::pinlore
