#pragma once
// The test tables of the fake plug-in modules (tests/modules/), shared by
// the modules that serve them and the tests that acquire them through the
// host, version 0.
//
// "TEST:PINLORE:CALLS" (the pinlore stand-in): entry n calls entry n of
// geo's "PXRW:PLOTWISE:HFT" as the stand-in acquired it at its import, with
// the same procedure type (the types below), so that a test reaches geo's
// entries the way pinlore does. Entries geo leaves null stay null.
//
// "TEST:PINLORE:RECORD" (the pinlore stand-in): 1 the record of what the
// stand-in did, one line a call; 2 raises a placed-markup event
// (libacro::AnnotEventArgs, code 0) for the page on the document manager
// geo's entry 21 hands out, built from the stand-in's own copy of the
// shell's classes; false when geo gave no manager.
//
// "TEST:THREED:RECORD" (the 3-D tables stand-in, which publishes the 3-D
// plug-in's interface table and counts the host's "Forms" scripts,
// plugin/tests/support/HostTableFakes.h): 1 its calls, 2 sets its model points,
// 3 resets, 4 the count of Forms scripts.
//
// Thread: the host's user-interface thread only.

#include "plugin/exported/Selectors.h"
#include "plugin/menus/ClientIds.h"
#include "plugin/tests/support/HostTableFakes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace stand_in {

inline constexpr const char* kPinloreCallsTable = "TEST:PINLORE:CALLS";
inline constexpr const char* kPinloreRecordTable = "TEST:PINLORE:RECORD";
inline constexpr const char* kThreeDRecordTable = "TEST:THREED:RECORD";

// Entry types of geo's table by selector.
template <std::uint32_t Selector>
struct Plotwise;
#define STAND_IN_ENTRY(selector, procedure)                                                                          \
    template <>                                                                                                       \
    struct Plotwise<selector> {                                                                                       \
        using Proc = decltype(&procedure);                                                                            \
    }
STAND_IN_ENTRY(1, vantorel::libacro::PlotwiseNewClientId);
STAND_IN_ENTRY(4, vantorel::plugin::PlotwiseMapframeAtPoint);
STAND_IN_ENTRY(5, vantorel::plugin::PlotwisePagePointToGeo);
STAND_IN_ENTRY(6, vantorel::plugin::PlotwisePagePointToGeoInMapframe);
STAND_IN_ENTRY(7, vantorel::plugin::PlotwiseMapframeAtPointOnPage);
STAND_IN_ENTRY(8, vantorel::plugin::PlotwisePagePointToGeoOnPage);
STAND_IN_ENTRY(9, vantorel::plugin::PlotwiseGeoToPagePoint);
STAND_IN_ENTRY(10, vantorel::plugin::PlotwiseGetGeoToolPoint);
STAND_IN_ENTRY(13, vantorel::plugin::PlotwiseDefaultMapframeIndex);
STAND_IN_ENTRY(21, vantorel::plugin::PlotwiseGetDocumentManager);
STAND_IN_ENTRY(28, vantorel::plugin::PlotwiseGeoToolUpdate3D);
STAND_IN_ENTRY(29, vantorel::plugin::PlotwiseSetToolHooks);
STAND_IN_ENTRY(30, vantorel::plugin::PlotwiseResetToolHooks);
STAND_IN_ENTRY(31, vantorel::plugin::PlotwiseFit3DMapframeNeatline);
STAND_IN_ENTRY(32, vantorel::plugin::PlotwiseTranslateToBuffer);
STAND_IN_ENTRY(33, vantorel::plugin::PlotwiseTranslateToString);
STAND_IN_ENTRY(36, vantorel::plugin::PlotwiseGetCommonDir);
STAND_IN_ENTRY(41, vantorel::plugin::PlotwiseInit3DMapframeView);
#undef STAND_IN_ENTRY

// The selectors the calls table forwards.
using ForwardedSelectors =
    std::integer_sequence<std::uint32_t, 1, 4, 5, 6, 7, 8, 9, 10, 13, 21, 28, 29, 30, 31, 32, 33, 36, 41>;
inline constexpr std::uint32_t kCallsTableSize = 45;

// The record tables' entries.
using RecordTextProc = const char* (*)();
using RaiseAnnotEventProc = bool (*)(host::PDPage page);
using ThreeDCallsProc = const std::vector<plugin_test::AcroInterfaceCall>& (*)();
using SetModelPointsProc = void (*)(const plugin_test::ModelPoint&, const plugin_test::ModelPoint&);
using ResetProc = void (*)();
using FormsScriptCountProc = int (*)();

} // namespace stand_in
