#pragma once

#include <cstdint>

namespace vantorel::toolkit::codecs {

// The code points of the NEXTSTEP bytes 80-FF, 0 for a byte without one.
extern const uint16_t kNextstepUpperHalf[128];

} // namespace vantorel::toolkit::codecs
