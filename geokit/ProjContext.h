#pragma once
// The one PROJ context of the process and the lock that serialises every use
// of it: PROJ objects made here are not used re-entrantly. Lock order: a
// pool's semaphore, then the transformation cache, then this lock.

#include "toolkit/Semaphore.h"

struct pj_ctx;
struct PJconsts;

namespace vantorel::geokit {

// The process-wide PROJ lock.
toolkit::CriticalSection& projLock();
// The process-wide PROJ context; use it only while holding projLock().
pj_ctx* projContext();
// PROJ's text for the context's current error, or empty when it has none.
// Call while holding projLock().
const char* projErrorText();

} // namespace vantorel::geokit
