#include "plugin/exported/ExportedTable.h"

#include "host/Error.h"
#include "plugin/exported/Selectors.h"
#include "plugin/menus/ClientIds.h"

#include <utility>

namespace vantorel::plugin {

host::HFTServer exportedTableServer;
host::HFTServerProvideProc exportedTableProvider = nullptr;

namespace {

template <typename Proc>
host::HFTEntry entry(Proc procedure) {
    return reinterpret_cast<host::HFTEntry>(procedure);
}

// The numbered entries; the numbers left out are served as null.
const std::pair<std::uint32_t, host::HFTEntry>* entries(std::size_t& count) {
    static const std::pair<std::uint32_t, host::HFTEntry> table[] = {
        {1, entry(&libacro::PlotwiseNewClientId)},
        {3, entry(&PlotwiseActivePageIsGeoRegistered)},
        {4, entry(&PlotwiseMapframeAtPoint)},
        {5, entry(&PlotwisePagePointToGeo)},
        {6, entry(&PlotwisePagePointToGeoInMapframe)},
        {7, entry(&PlotwiseMapframeAtPointOnPage)},
        {8, entry(&PlotwisePagePointToGeoOnPage)},
        {9, entry(&PlotwiseGeoToPagePoint)},
        {10, entry(&PlotwiseGetGeoToolPoint)},
        {11, entry(&PlotwiseSetGeoToolPoint)},
        {12, entry(&PlotwiseClearGeoToolPoint)},
        {13, entry(&PlotwiseDefaultMapframeIndex)},
        {14, entry(&PlotwiseAddScriptMenuItem)},
        {15, entry(&PlotwiseDiscardText)},
        {16, entry(&PlotwiseImportCollaborationFile)},
        {17, entry(&PlotwiseExportPinlores)},
        {18, entry(&PlotwiseDeletePinlores)},
        {19, entry(&PlotwiseActivePageHasPinlores)},
        {20, entry(&PlotwiseReturnFalse)},
        {21, entry(&PlotwiseGetDocumentManager)},
        {23, entry(&PlotwiseMouseMove3D)},
        {24, entry(&PlotwiseMouseClick3D)},
        {25, entry(&PlotwiseMeasureRefresh)},
        {26, entry(&PlotwiseMeasureUndoPoint)},
        {27, entry(&PlotwiseMeasureClear)},
        {28, entry(&PlotwiseGeoToolUpdate3D)},
        {29, entry(&PlotwiseSetToolHooks)},
        {30, entry(&PlotwiseResetToolHooks)},
        {31, entry(&PlotwiseFit3DMapframeNeatline)},
        {32, entry(&PlotwiseTranslateToBuffer)},
        {33, entry(&PlotwiseTranslateToString)},
        {34, entry(&PlotwiseTranslateToASText)},
        {35, entry(&PlotwiseMessageBox)},
        {36, entry(&PlotwiseGetCommonDir)},
        {37, entry(&PlotwiseOpenPinloreFilter)},
        {38, entry(&PlotwiseSharePinlores)},
        {39, entry(&PlotwiseLaunchCollaborationManager)},
        {40, entry(&PlotwiseReapplyPinloreFilter)},
        {41, entry(&PlotwiseInit3DMapframeView)},
        {42, entry(&PlotwiseCheckMarkupPrerequisites)},
    };
    count = sizeof(table) / sizeof(table[0]);
    return table;
}

} // namespace

bool createExportedTable() {
    try {
        exportedTableServer = host::hftServerNew(kExportedTableName, &provideExportedTable, nullptr, nullptr);
        exportedTableProvider = &provideExportedTable;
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
        return host::HFT();
    }
}

} // namespace vantorel::plugin
