/*
 * Builds the function table through which other plug-ins call this one. createExportedTable
 * registers a server with the host under the table's name. When a client acquires the table the
 * host calls the provider, which passes the server on to fillExportedTable to make the table and
 * store the numbered entries. Provider and entries alike are wrapped in guards before their
 * addresses are handed out. The server and provider handles are shared state set by
 * createExportedTable.
 */
#include "plugin/exported/ExportedTable.h"

#include "host/Error.h"
#include "libacro/HostCallGuard.h"
#include "plugin/exported/Selectors.h"
#include "plugin/menus/ClientIds.h"

#include <utility>

namespace vantorel::plugin {

host::HFTServer exportedTableServer;
host::HFTServerProvideProc exportedTableProvider = nullptr;

namespace {

// The table's entry for a procedure: the procedure guarded
// (libacro/HostCallGuard.h), since the other plug-ins call it as a
// plain C function pointer. Its failure value is the result type's empty
// value unless one is given (-1 for the index entries).
template <auto Procedure, auto... Failure>
host::HFTEntry entry() {
    // The cast drops the signature, so the compiler cannot check a caller against the procedure:
    // after a changed parameter or result type in Selectors.h, callers still using the old type
    // break without a build error.
    return reinterpret_cast<host::HFTEntry>(libacro::guarded<Procedure, Failure...>.get());
}

constexpr std::int32_t kNoIndex = -1;

// The numbered entries; the numbers left out are served as null.
const std::pair<std::uint32_t, host::HFTEntry>* entries(std::size_t& count) {
    // The numbers are the contract with the callers, so an existing one must keep its procedure.
    // The 40 pairs cover 1, 3 to 21 and 23 to 42; of the 45 selectors, 2, 22, 43, 44 and 45 are
    // therefore left unset. A number above kExportedSelectorCount would not fit the table that
    // fillExportedTable makes.
    static const std::pair<std::uint32_t, host::HFTEntry> table[] = {
        {1, entry<&libacro::PlotwiseNewClientId>()},
        {3, entry<&PlotwiseActivePageIsGeoRegistered>()},
        {4, entry<&PlotwiseMapframeAtPoint, kNoIndex>()},
        {5, entry<&PlotwisePagePointToGeo>()},
        {6, entry<&PlotwisePagePointToGeoInMapframe>()},
        {7, entry<&PlotwiseMapframeAtPointOnPage, kNoIndex>()},
        {8, entry<&PlotwisePagePointToGeoOnPage>()},
        {9, entry<&PlotwiseGeoToPagePoint>()},
        {10, entry<&PlotwiseGetGeoToolPoint>()},
        {11, entry<&PlotwiseSetGeoToolPoint>()},
        {12, entry<&PlotwiseClearGeoToolPoint>()},
        {13, entry<&PlotwiseDefaultMapframeIndex, kNoIndex>()},
        {14, entry<&PlotwiseAddScriptMenuItem>()},
        {15, entry<&PlotwiseDiscardText>()},
        {16, entry<&PlotwiseImportCollaborationFile>()},
        {17, entry<&PlotwiseExportPinlores>()},
        {18, entry<&PlotwiseDeletePinlores>()},
        {19, entry<&PlotwiseActivePageHasPinlores>()},
        {20, entry<&PlotwiseReturnFalse>()},
        {21, entry<&PlotwiseGetDocumentManager>()},
        {23, entry<&PlotwiseMouseMove3D>()},
        {24, entry<&PlotwiseMouseClick3D>()},
        {25, entry<&PlotwiseMeasureRefresh>()},
        {26, entry<&PlotwiseMeasureUndoPoint>()},
        {27, entry<&PlotwiseMeasureClear>()},
        {28, entry<&PlotwiseGeoToolUpdate3D>()},
        {29, entry<&PlotwiseSetToolHooks>()},
        {30, entry<&PlotwiseResetToolHooks>()},
        {31, entry<&PlotwiseFit3DMapframeNeatline>()},
        {32, entry<&PlotwiseTranslateToBuffer>()},
        {33, entry<&PlotwiseTranslateToString>()},
        {34, entry<&PlotwiseTranslateToASText>()},
        {35, entry<&PlotwiseMessageBox>()},
        {36, entry<&PlotwiseGetCommonDir>()},
        {37, entry<&PlotwiseOpenPinloreFilter>()},
        {38, entry<&PlotwiseSharePinlores>()},
        {39, entry<&PlotwiseLaunchCollaborationManager>()},
        {40, entry<&PlotwiseReapplyPinloreFilter>()},
        {41, entry<&PlotwiseInit3DMapframeView>()},
        {42, entry<&PlotwiseCheckMarkupPrerequisites>()},
    };
    count = sizeof(table) / sizeof(table[0]);
    return table;
}

} // namespace

bool createExportedTable() {
    try {
        // The provider runs when another plug-in acquires the table: guarded too.
        const host::HFTServerProvideProc provider = libacro::guarded<&provideExportedTable>.get();
        // The provider is recorded only after this call has returned; if it throws, the catch
        // block sets both handles to null and the result is false.
        exportedTableServer = host::hftServerNew(kExportedTableName, provider, nullptr, nullptr);
        exportedTableProvider = provider;
    } catch (const host::Error&) {
        exportedTableServer = host::HFTServer();
        exportedTableProvider = nullptr;
    }
    return static_cast<bool>(exportedTableServer);
}

host::HFT provideExportedTable(host::HFTServer server, std::uint32_t /*version*/, void* /*clientData*/) {
    return fillExportedTable(server);
}

host::HFT fillExportedTable(host::HFTServer server) {
    try {
        const host::HFT table = host::hftNew(server, kExportedSelectorCount);
        if (!table)
            return host::HFT();
        std::size_t count = 0;
        const auto* numbered = entries(count);
        for (std::size_t index = 0; index < count; ++index)
            host::hftReplaceEntry(table, numbered[index].first, numbered[index].second, 0);
        return table;
    } catch (const host::Error&) {
        // An error halfway through the loop ends here too, so the caller gets null and not a
        // partly filled table.
        return host::HFT();
    }
}

} // namespace vantorel::plugin
