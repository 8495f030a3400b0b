#pragma once
// Whether the selector may offer OK for a system text: in normal mode the
// system needs a geographic part (or is local); in display mode it also
// needs a defined shift to WGS 84, and the user is told once when there is
// none. Plain rules over the text, the mode and a one-shot flag; the box is
// a sink the caller passes. User-interface thread (the sink shows a box).

#include <functional>
#include <string>

namespace vantorel::coordsel {

// The pseudo-system texts that pass without being read: the page's own
// coordinates, and a 3-D model's as the selector writes them ("3D Model")
// and as a stored system gives them back ("3D MODEL").
inline constexpr const char* kPdfSystemText = "PDF";
inline constexpr const char* kModelSystemText = "3D Model";
inline constexpr const char* kStoredModelSystemText = "3D MODEL";

// A selector text's grid prefix such as "USNG:", with its colon: the text
// up to its first colon when that part holds no WKT bracket (a colon inside
// a WKT name is no prefix); empty when there is none.
std::string gridPrefixOf(const std::string& selectorText);

// The part of a selector text that holds the system: the text after its
// grid prefix, or the whole text when it has none.
std::string systemTextOf(const std::string& selectorText);

// What the catalogue has of a datum's shift to WGS 84, by the datum's name
// or an alias (underscores as GDAL writes them are the caller's to turn
// into blanks).
enum class CatalogueShift { UnknownDatum, None, Available };
CatalogueShift catalogueShiftOf(const std::string& datumName);

// The check. `warnUser` runs when display mode finds a catalogue datum
// without a shift to WGS 84 while `warningShown` is false; `warningShown`
// is then set, so the user hears it once until the caller clears it. A text
// that does not parse, a system without GEOGCS and a GEOGCS name the
// catalogue does not know fail without a warning. Systems are read with
// GDAL's restricted user input: a text never opens a file or a URL.
bool checkWgs84Shift(const std::string& selectorText, bool displayMode, bool& warningShown,
                     const std::function<void()>& warnUser);

// The warning itself: the "Error" box with an OK button and the
// exclamation icon, without parent, modal inside the host, through the
// process's dialog seam (platform/dialogs), texts translated.
void showMissingShiftBox();

} // namespace vantorel::coordsel
