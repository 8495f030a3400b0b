/*
 * Connects the plug-in to its host: a handshake, the steps of exporting, importing, starting and
 * unloading, and two functions offered through a table. The handshake gives the host pointers to
 * the steps and keeps the owner id, which the import step needs to register its notifications. The
 * import step also brings in geo's function table and client id. When the plug-in is disabled in
 * the browser, the export, import and start steps do nothing and still report success.
 */
#include "pinlore/PinloreEntry.h"

#include "geokit/CoordSysSupport.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "pinlore/BrowserRule.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/MarkupTool.h"
#include "pinlore/StampTool.h"
#include "pinlore/PlotwiseCalls.h"
#include "pinlore/RecentStamps.h"

#include <cpl_conv.h>

#include <string>

namespace vantorel::pinlore {
namespace {

host::HFTServer& pinloreServer() {
    static host::HFTServer server;
    return server;
}

host::ExtensionId& notificationOwner() {
    static host::ExtensionId owner;
    return owner;
}

// Holds the table built last, for lastPinloreTable; a refused build leaves null here.
host::HFT& builtTable() {
    static host::HFT table;
    return table;
}

// A new two-entry table for the server; null when the host refused.
host::HFT buildPinloreTable(host::HFTServer server) {
    builtTable() = host::guardedCall<host::HFT>(
        [server] {
            const host::HFT table = host::hftNew(server, 2);
            // Entries count from 1, and callers reach them by number and signature, so neither may
            // change for an existing entry.
            host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&PinloreRefreshRecentMenu), 0);
            host::hftReplaceEntry(table, 2, reinterpret_cast<host::HFTEntry>(&PinloreUpdateMarkupData), 0);
            return table;
        },
        host::HFT());
    return builtTable();
}

// GDAL reads its own data files from GDAL's folder, as the shell sets it.
void pointGdalAtItsData() {
    const std::string folder = geokit::gdalOwnDataFolder();
    if (!folder.empty())
        CPLSetConfigOption("GDAL_DATA", folder.c_str());
}

// The annotation of the page whose "NM" equals the name byte for byte; an
// invalid one when none does.
host::PDAnnot annotNamed(host::PDPage page, const std::string& name) {
    const int count = host::pdPageAnnotCount(page);
    for (int index = 0; index < count; ++index) {
        const host::PDAnnot annot = host::pdPageAnnot(page, index);
        if (!host::pdAnnotIsValid(annot))
            continue;
        const host::CosObj dict = host::pdAnnotCosObj(annot);
        // The key is tested before its value is read. When several annotations share the name, the
        // first on the page is taken.
        if (host::cosDictKnown(dict, "NM") && host::cosStringValue(host::cosDictGet(dict, "NM")) == name)
            return annot;
    }
    return host::PDAnnot();
}

// The result says whether the page has annotations, not whether the name was found: a page with
// three of them and no match gives true. False stands for a missing view, document or page, or a
// page without annotations.
bool updateMarkupData(host::AVDoc view, std::int32_t pageNum, const std::string& name) {
    const host::PDDoc document = view ? host::avDocGetPDDoc(view) : host::PDDoc();
    if (!document)
        return false;
    const host::PDPage page = host::guardedCall<host::PDPage>([&] { return host::pdDocAcquirePage(document, pageNum); },
                                                              host::PDPage());
    if (!page)
        return false;
    const bool hasAnnots = host::pdPageAnnotCount(page) > 0;
    if (hasAnnots) {
        const host::PDAnnot found = annotNamed(page, name);
        if (host::pdAnnotIsValid(found))
            fillNewMarkup(found);
    }
    // The page was acquired above, so a new return placed before this line would have to release
    // it too.
    host::pdPageRelease(page);
    return hasAnnots;
}

} // namespace

bool pinloreHandshake(std::uint32_t version, host::HandshakeData* data, host::ExtensionId owner) {
    if (version != host::PlugInHandshakeVersion || !data)
        return false;
    notificationOwner() = owner;
    data->version = version;
    data->extensionName = host::atomFromString(kExtensionName);
    data->exportTables = &pinloreExportTables;
    data->importReplaceAndRegister = &pinloreImportTables;
    data->initialise = &pinloreInit;
    data->unload = &pinloreUnload;
    return true;
}

// Ignores the requested version and builds a new table on each call.
host::HFT providePinloreTable(host::HFTServer server, std::uint32_t, void*) { return buildPinloreTable(server); }

host::HFT lastPinloreTable() { return builtTable(); }

bool pinloreExportTables() {
    if (isDisabledInBrowser())
        return true;
    pinloreServer() = host::guardedCall<host::HFTServer>(
        [] { return host::hftServerNew(kPinloreTableName, &providePinloreTable, nullptr, nullptr); },
        host::HFTServer());
    return bool(pinloreServer());
}

bool acquirePlotwiseTable() {
    const host::HFT table = host::hftAcquire(host::atomFromString(kPlotwiseTableName), 0);
    if (!table)
        return false;
    geo::setTable(table);
    using NewClientId = std::int32_t (*)(const char*, const char*);
    // The cast must match the real signature of entry 1, as the table holds untyped entries.
    geo::setClientId(reinterpret_cast<NewClientId>(host::hftGetEntry(table, 1))("product-id", "key"));
    return true;
}

bool pinloreImportTables() {
    if (isDisabledInBrowser())
        return true;
    try {
        // Comes before the registrations, so that an import without geo's table fails with no
        // handler registered.
        if (!acquirePlotwiseTable())
            return false;
        // Annotations the host places while a markup tool is armed become
        // markups; later changes follow them. Never unregistered.
        host::notifyRegister(host::notify::AnnotAdded, notificationOwner(), &onAnnotCreated, &markupToolArmed);
        host::notifyRegister(host::notify::AnnotChanged, notificationOwner(), &onAnnotChanged, &markupToolArmed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool pinloreInit() {
    if (isDisabledInBrowser())
        return true;
    try {
        pointGdalAtItsData();
        installMarkupUserInterface();
        setMarkupToolActivator(&activateMarkupTool);
        registerStampTool();
        // Shown at start-up through its "Toolbars" entry. The entry flips the
        // toolbar's state, so a toolbar shown already is left alone: running
        // it unconditionally would hide the toolbar at every start.
        if (!markupToolbarShown())
            toggleMarkupToolbar();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool pinloreUnload() {
    MarkupUi& ui = markupUi();
    // Released only while the browser rule is active, and cleared so that a second unload does not
    // release the menu again.
    if (hostBrowserRule().active() && ui.stampMenu) {
        host::avMenuRelease(ui.stampMenu);
        ui.stampMenu = host::AVMenu();
    }
    return true;
}

// Exceptions become false here, so that they do not cross into the code that calls through the
// table.
bool PinloreRefreshRecentMenu(std::int32_t) {
    try {
        refreshRecentStampMenu();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Takes over name: the text is copied and then destroyed before the update starts, so the caller
// must not use it afterwards. A null name becomes an empty string.
bool PinloreUpdateMarkupData(host::AVDoc view, std::int32_t pageNum, host::TextObj name) {
    const std::string wanted = name ? host::textUtf8(name) : std::string();
    host::textDestroy(name);
    try {
        return updateMarkupData(view, pageNum, wanted);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vantorel::pinlore
