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
// 5: moves the geo tool's 3-D marker of the frame to a model position.
constexpr std::uint32_t kPlaceToolMarker = 5;
using PlaceToolMarkerProc = void (*)(const char* mapframeId, double x, double y, double z);
// 6: shows (1) or hides (0) the geo tool's 3-D marker of the frame.
constexpr std::uint32_t kShowToolMarker = 6;
using ShowToolMarkerProc = void (*)(const char* mapframeId, std::int32_t shown);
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

// Places the geo tool's 3-D marker of the frame at the model position and
// shows it: entry 5, then entry 6 with 1. False when the table is missing.
bool showToolMarker3D(const char* mapframeId, double x, double y, double z);
// Hides the geo tool's 3-D marker of the frame: entry 6 with 0. False when
// the table is missing.
bool hideToolMarker3D(const char* mapframeId);

// Runs the "Forms" table's script entry for the document with no script
// text; the result text is made and released here, and not used. False when
// the table is missing or has no script entry.
bool runFormsScript(host::PDDoc document);

} // namespace vantorel::plugin
