#pragma once
// PROJ contexts. PROJ lets a context, and every object made on it, be used
// by one thread at a time; this system keeps two kinds:
//
// - The creation context, one for the process, used only while holding
//   projLock(). The shared definitions' coordinate systems
//   (CoordSys::Cs::projection) live on it, and PROJ objects made from them
//   are made under the lock, since making one reads the shared systems.
// - A context per thread, for the copies of transformations a thread
//   converts with (see CtEngine). Conversions take no process-wide lock.
//
// Lock order, outermost first: a pool's units, the transformation cache,
// projLock(), the thread-context registry (a leaf: taken only inside
// threadProjContext(), never while waiting for another lock).

#include "toolkit/Semaphore.h"

#include <cstdint>

struct pj_ctx;
struct PJconsts;

namespace vantorel::geokit {

// The lock of the creation context.
toolkit::CriticalSection& projLock();
// The creation context; use it only while holding projLock().
pj_ctx* projContext();
// PROJ's text for the creation context's current error, or empty when it
// has none. Call while holding projLock().
const char* projErrorText();

// The calling thread's own context, with a small number that tells it from
// the other contexts (0, 1, 2, ... in order of creation). Use the context on
// the calling thread only. A thread gets one on its first call: one an ended
// thread gave back, else a new one. Contexts are never destroyed, so that
// objects still assigned to them stay valid after their thread ends; there
// are at most as many as threads ever converted at once.
struct ThreadProjContext {
    pj_ctx* context;
    uint32_t number;
};
const ThreadProjContext& threadProjContext();

} // namespace vantorel::geokit
