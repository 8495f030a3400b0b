#pragma once
// The checks of the simple dialog's parameter rows, without a window: which
// rows a kind reads as a longitude, a latitude, a number, a scale factor or
// a UTM zone, and the message of each failed check. Angles are read as the
// rows show them ('.' as the decimal point, degrees, minutes and seconds
// with a hemisphere letter, or decimal degrees). User-interface thread (the
// messages are looked up with wxGetTranslation).

#include "coordsel/SimpleSystemKinds.h"

#include <wx/string.h>

namespace vantorel::coordsel {

// The error text of the kind's rows: one translated message (each ending in
// a line feed) per failed check, in the order of the rows; empty when every
// check passes or the kind has no rows to check. A longitude lies within
// -180 to 360, a latitude within -90 to 90 (both ends included), a scale
// factor is a number above 0 and a UTM zone a decimal integer from 1 to 60.
wxString simpleRowErrors(SimpleKind kind, const SimpleRowTexts& rows);

} // namespace vantorel::coordsel
