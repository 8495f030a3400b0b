#pragma once
// The flag a markup tool's activation sets, kept for the life of the
// process; its address is the client data of pinlore's annotation
// notifications.
//
// Thread: the host's user-interface thread only; nothing is locked.

#include <cstdint>

namespace vantorel::pinlore {

// Set when a markup tool is activated, cleared when the annotation it placed
// became a markup.
std::uint8_t& markupToolArmed();

} // namespace vantorel::pinlore
