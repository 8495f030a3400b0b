#pragma once
// The cursor moves and clicks of a 3-D view, reported by the 3-D plug-in
// through the shell's exported table: they fill the shared cursor record,
// raise the hub's events and reach the current tool hooks
// (plugin/notification/ToolHooks.h) as page-view events do.
//
// No exception leaves either procedure: a failure (a closed view, a page
// number the document lacks) is logged and answers false.
//
// Thread: the host's user-interface thread only; the clock's slot and
// lastClick3DClock are not locked.

#include "host/AVTypes.h"
#include "toolkit/String.h"

#include <cstdint>

namespace plotwise::notification {

// Bits of a 3-D click's flags.
enum Click3DFlag : std::uint32_t {
    kClick3DDouble = 0x1,      // a double click
    kClick3DNoHook = 0x4,      // the click hook is not called
    kClick3DScript = 0x8,      // goes to the document's script click subject
    kClick3DModifierA = 0x10,  // Shift for the hooks
    kClick3DModifierB = 0x20,  // Control and Alt for the hooks
};
// Two 3-D clicks closer than this (milliseconds) make a double click.
constexpr std::uint32_t kDoubleClick3DMs = 600;

// The process clock: milliseconds since the process started, from a steady
// clock, in 32 bits (it wraps after 49 days; differences stay right).
using ProcessClock = std::uint32_t (*)();
std::uint32_t processClockMs();
// Replaces the process clock (tests); null puts the steady clock back.
void setProcessClock(ProcessClock clock);
// The clock reading now, through the replacement when one is set.
std::uint32_t currentProcessClock();

// The process clock at the last 3-D click without the script bit. Set at
// library start to the clock minus 2000 ms, so that the first click is
// never a double click.
extern std::uint32_t lastClick3DClock;
// Sets lastClick3DClock as the library start does (tests, after replacing
// the clock).
void initLastClick3DClock();

// The cursor moved over a 3-D view. A null view stands for the view of the
// active geo document (false without one). The record is filled for the
// model position, MouseMove3DEvent raised and the view turned to the page;
// false when documents share one window and the view is not the front
// one, or the document is not cached; else the mouseMove hook's answer
// (false without hook).
bool onMouseMove3D(host::AVDoc docView, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                   double deviceX, double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                   double secondX, double secondY, double secondZ);

// A click on a 3-D view, with the flags above. Without the script bit the
// click goes to the click hook (count 2 for a double click, by the flag or
// by the clock) and answers true when the hook handled it; with the script
// bit it is raised on the document's "3D mouse click" subject (true), or
// answers false when the document has none.
bool onMouseClick3D(host::AVDoc docView, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                    double deviceX, double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                    std::uint32_t flags);

} // namespace plotwise::notification
