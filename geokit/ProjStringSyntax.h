#pragma once
// The form of a PROJ string, checked before a text that GDAL would take for
// one (SystemTextForm.h) reaches GDAL: GDAL hands PROJ any such text, and
// PROJ searches its whole database for an object named like a text it
// cannot read as a PROJ string, which costs a large fraction of a second of
// CPU per text.

#include <string_view>

namespace vantorel::geokit {

// Whether text is a well-formed PROJ string: tokens separated by white
// space, each "+key" or "+key=value" with a key of letters, digits and '_'
// and a non-empty value, one of them "+proj=...". Pure; thread-safe.
bool isWellFormedProjString(std::string_view text);

} // namespace vantorel::geokit
