#pragma once
// The function tables of other parties that the import phase acquires and
// the shell calls later: the 3-D interface table of the 3-D plug-in
// ("PXRW:ACROINTERFACE:HFT", version 0) and the host's "Forms" table
// (version 0x10002), with the host's document-window setting. The import
// phase stores them; tests fill them with their fakes.
//
// A table may be missing (the 3-D plug-in is not installed): every call
// below then does nothing and answers false, as it does for an entry the
// table leaves null. Host errors raised by an entry pass to the caller.
//
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/HFT.h"
#include "host/PDDoc.h"

#include <cstdint>

namespace vantorel::plugin {

// The 3-D interface table; null when it was not acquired.
extern host::HFT acroInterfaceTable;
// The host's "Forms" table; null when it was not acquired.
extern host::HFT formsTable;
// The markup plug-in pinlore's table ("PXRW:PINLOREAPI:HFT", version 0),
// acquired at import; null when pinlore is not there. Its selector 1
// rebuilds pinlore's recent-note menu (one 32-bit argument, 0).
extern host::HFT pinloreTable;
// 0 when the host shows every document in one window, else 1 (the start).
extern std::int32_t documentsInOwnWindows;

// The 3-D interface table's name and version, its entries and their
// procedure types. Identifier texts are the map frame's identifier as UTF-8
// bytes with a terminator; points are model positions (x, y, z).
constexpr const char* kAcroInterfaceTableName = "PXRW:ACROINTERFACE:HFT";
constexpr std::uint32_t kAcroInterfaceTableVersion = 0;
namespace acrointerface {
// Every entry takes the 3-D map frame's identifier first (its Uuid text with
// dashes); model points are x, y, z in the 3-D model's own coordinates.
using ModelPointEntryProc = void (*)(const char* mapframeId, double x, double y, double z);
using ShownEntryProc = void (*)(const char* mapframeId, std::int32_t shown);
using MapframeEntryProc = void (*)(const char* mapframeId);
// 1: shows the 3-D annotation of that identifier as the chosen model in the
// document's 3-D view of the page (0-based); clicked is 1 when the call
// answers a click in the 3-D view, else 0.
constexpr std::uint32_t kSelectModel = 1;
using SelectModelProc = void (*)(host::AVDoc document, std::int32_t pageNumber, const char* annotId,
                                 std::int32_t clicked);
// 2: centres the 3-D view on a model point.
constexpr std::uint32_t kCenterView = 2;
// 3 and 4: the location marker (the geo tool's and the locate window's
// point) placed at a model point, and shown (1) or hidden (0).
constexpr std::uint32_t kPlaceLocationMarker = 3;
constexpr std::uint32_t kShowLocationMarker = 4;
// 5 and 6: the GPS flag placed at a model point, and shown or hidden.
constexpr std::uint32_t kPlaceGpsFlag = 5;
constexpr std::uint32_t kShowGpsFlag = 6;
// 7 and 8: the start and end point of a measured segment.
constexpr std::uint32_t kSegmentStart = 7;
constexpr std::uint32_t kSegmentEnd = 8;
// 9: a measurement begins on the 3-D annotation; true when it accepts it.
constexpr std::uint32_t kBeginMeasurement = 9;
using BeginMeasurementProc = bool (*)(const char* mapframeId);
// 10: the measurement ends; 11 and 12: the last drawn segment, or every one, removed.
constexpr std::uint32_t kEndMeasurement = 10;
constexpr std::uint32_t kRemoveLastSegment = 11;
constexpr std::uint32_t kRemoveAllSegments = 12;
// 14 and 15: the frame's first and second model point, written into point
// (three doubles); which is 0.
constexpr std::uint32_t kFirstModelPoint = 14;
constexpr std::uint32_t kSecondModelPoint = 15;
using ModelPointProc = void (*)(const char* mapframeId, std::int32_t which, double* point);
// 16: turns the 3-D view of the frame to three angles (radians).
constexpr std::uint32_t kOrientView = 16;
using OrientViewProc = void (*)(const char* mapframeId, double first, double second, double third);
// The entries the table has at least.
constexpr std::uint32_t kSelectorCount = 16;
} // namespace acrointerface

// The entry of the 3-D interface table at the selector; null without the
// table, when the table is shorter, or when it leaves the entry null.
host::HFTEntry acroInterfaceEntry(std::uint32_t selector);
// The same entry as its procedure type.
template <class Proc>
Proc acroInterfaceProc(std::uint32_t selector) {
    return reinterpret_cast<Proc>(acroInterfaceEntry(selector));
}

// Places the location marker of the frame at the model position and shows
// it: entry 3, then entry 4 with 1. False when the table is missing.
bool showLocationMarker3D(const char* mapframeId, double x, double y, double z);
// Hides the location marker of the frame: entry 4 with 0. False when the
// table is missing.
bool hideLocationMarker3D(const char* mapframeId);

// Runs the "Forms" table's script entry for the document with the script
// text (null: none); the result text is made and released here, and not
// used. False when the table is missing or has no script entry; what the
// entry raises (a failing script) passes to the caller.
bool runFormsScript(host::PDDoc document, const char* script = nullptr);

} // namespace vantorel::plugin
