#include "plugin/CursorLocation.h"

namespace vantorel::libacro {

// Every field starts from its initialiser in the declaration.
CursorLocation::CursorLocation() = default;

CursorLocation& sharedCursorLocation() {
    static CursorLocation location;
    return location;
}

} // namespace vantorel::libacro
