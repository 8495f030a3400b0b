/*
 * Forwards a 3-D cursor move to a procedure that a plug-in publishes in a host function table. The
 * entry is looked up afresh for each report, so no pointer is kept from one call to the next.
 */
#include "host/hostrun/ThreeDView.h"

#include "host/Atom.h"
#include "host/HFT.h"

#include <cstdint>

namespace hostrun {

namespace {

constexpr const char* kMouseTableName = "PXRW:PLOTWISE:HFT";
constexpr std::uint32_t kMouseTableVersion = 0;
constexpr std::uint32_t kMouseMove3DSelector = 23;

// The entry's procedure, as the table's publisher declares it.
using MouseMove3DProc = bool (*)(host::AVDoc view, std::int32_t pageNumber, std::string mapframeId, double deviceX,
                                 double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                                 double secondX, double secondY, double secondZ);

MouseMove3DProc mouseMove3DEntry() {
    const host::Atom name = host::atomExisting(kMouseTableName);
    const host::HFT table = name ? host::hftAcquire(name, kMouseTableVersion) : host::HFT();
    // Selectors count from 1, so a table with exactly 23 entries passes and one with 22 does not.
    if (!table || host::hftSelectorCount(table) < kMouseMove3DSelector)
        return nullptr;
    // The cast checks nothing: the type above must match the publisher's declaration exactly.
    return reinterpret_cast<MouseMove3DProc>(host::hftGetEntry(table, kMouseMove3DSelector));
}

} // namespace

std::optional<bool> reportMove3D(host::AVDoc view, const Move3D& move) {
    const MouseMove3DProc moved = mouseMove3DEntry();
    // An absent entry gives no value, which callers must keep apart from a plug-in answering
    // false.
    if (!moved)
        return std::nullopt;
    return moved(view, move.pageNumber, move.mapframeId, move.device.x, move.device.y, move.device.z, move.model.x,
                 move.model.y, move.model.z, move.second.x, move.second.y, move.second.z);
}

} // namespace hostrun
