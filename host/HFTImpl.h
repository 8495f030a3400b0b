#pragma once
// Internal to the host: how avAppInitialize starts host/HFT.h afresh.

namespace host::detail {

// Removes every server in creation order (running their destroy
// procedures), forgets the "Forms" calls and installs the "Forms" server.
void resetHFTs();

} // namespace host::detail
