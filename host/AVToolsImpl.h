#pragma once
// Internal to the host: how avAppInitialize starts host/AVTools.h afresh.

namespace host::detail {

// Forgets every registration and record of host/AVTools.h and makes the
// default tool, "Hand", the only tool and the active one.
void resetTools();

} // namespace host::detail
