#pragma once
// Shared set-up of libxml2 for the XML writer and reader.

namespace vantorel::toolkit::xmlsetup {

// Initialises libxml2 once per process, before its first use, so that
// threads never race on its global set-up.
void ensureInitialised();

} // namespace vantorel::toolkit::xmlsetup
