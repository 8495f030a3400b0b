/*
 * Keeps the function tables acquired at import and wraps calls into them. Marker calls fetch their
 * entries through acroInterfaceEntry, while the script call checks the Forms table itself. Each
 * call looks its entry up afresh, so a table stored later takes effect at once.
 */
#include "plugin/HostTables.h"

#include "host/Text.h"

namespace vantorel::plugin {

host::HFT acroInterfaceTable;
host::HFT formsTable;
host::HFT pinloreTable;
std::int32_t documentsInOwnWindows = 1;

host::HFTEntry acroInterfaceEntry(std::uint32_t selector) {
    // Selectors count from 1, so one equal to the count is valid: with 16 entries, 16 passes and
    // 17 gives null.
    if (!acroInterfaceTable || host::hftSelectorCount(acroInterfaceTable) < selector)
        return nullptr;
    return host::hftGetEntry(acroInterfaceTable, selector);
}

bool showLocationMarker3D(const char* mapframeId, double x, double y, double z) {
    if (!acroInterfaceTable)
        return false;
    using namespace acrointerface;
    // Placing comes before showing, so the marker does not appear at its previous point first.
    if (auto place = acroInterfaceProc<ModelPointEntryProc>(kPlaceLocationMarker))
        place(mapframeId, x, y, z);
    if (auto show = acroInterfaceProc<ShownEntryProc>(kShowLocationMarker))
        show(mapframeId, 1);
    // True says only that the table exists; a null entry is skipped without changing the answer.
    return true;
}

bool hideLocationMarker3D(const char* mapframeId) {
    if (!acroInterfaceTable)
        return false;
    if (auto show = acroInterfaceProc<acrointerface::ShownEntryProc>(acrointerface::kShowLocationMarker))
        show(mapframeId, 0);
    return true;
}

bool runFormsScript(host::PDDoc document, const char* script) {
    if (!formsTable || host::hftSelectorCount(formsTable) < host::FormsSelectorExecuteScript)
        return false;
    auto execute = reinterpret_cast<host::FormsExecuteScriptProc>(
        host::hftGetEntry(formsTable, host::FormsSelectorExecuteScript));
    if (!execute)
        return false;
    // The result slot is the host's to fill; it is released however the
    // script ends.
    struct ResultText {
        host::TextObj text = host::textNew();
        ~ResultText() { host::textDestroy(text); }
    } result;
    execute(document, script, result.text);
    return true;
}

} // namespace vantorel::plugin
