#pragma once
// Whether the host shows each document in a window of its own: 0 when it
// shows every document in one window, else 1. Major version 7 always uses
// one window; major version 8 does when the user's host setting
// "bDocumentsInTaskbar" (HKCU) is a 32-bit 0. A missing key or value, or a
// value of another type, leaves the answer at 1.
//
// Thread: the host's user-interface thread (registry reads).

#include <cstdint>

namespace vantorel::plugin {

std::int32_t hostDocumentsInOwnWindows();

} // namespace vantorel::plugin
