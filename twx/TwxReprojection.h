#pragma once
// Re-expressing a store's markups in another spatial reference before an
// export writes them.
//
// Failures: a markup with any coordinate that cannot be transformed (no
// result, or a non-finite one) keeps its coordinates and its system, and
// is logged with its id as an error of "Twx.Conversion". A target text that
// gives no valid system changes nothing.
//
// Threads: the thread that owns the store; transformations come from the
// shared transformation pool, one unit held per markup.

#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::twx {

class TwixieComparer;
class TwxStore;

struct TwxReprojectionResult {
    // False when the target text gives no valid system: nothing was changed.
    bool targetValid = false;
    uint32_t reprojected = 0;
    uint32_t unchanged = 0; // already in the target system
    uint32_t failed = 0;    // left as they were and logged
};

// The markups selection accepts (every markup when null; the comparer gets
// a null argument) transformed to targetSrs, x and y only (heights stay),
// with the target's well-known text as their system; then the store's
// default system becomes the target.
TwxReprojectionResult reprojectTwixies(TwxStore& store, const TwixieComparer* selection,
                                       const toolkit::String& targetSrs);

} // namespace vantorel::twx
