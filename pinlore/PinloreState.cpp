/*
 * Holds one process-wide byte flag that stays zero until a caller writes through the returned
 * reference.
 */
#include "pinlore/PinloreState.h"

namespace vantorel::pinlore {

std::uint8_t& markupToolArmed() {
    static std::uint8_t armed = 0;
    return armed;
}

} // namespace vantorel::pinlore
