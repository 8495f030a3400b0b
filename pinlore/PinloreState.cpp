#include "pinlore/PinloreState.h"

namespace vantorel::pinlore {

PinloreHandles& handles() {
    static PinloreHandles kept;
    return kept;
}

std::uint8_t& markupToolArmed() {
    static std::uint8_t armed = 0;
    return armed;
}

} // namespace vantorel::pinlore
