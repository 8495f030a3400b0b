#pragma once
// Finding a typed coordinate on the map: the locate window's "GO". The texts
// are read in the window's display system; the document model finds every
// place of the document where that coordinate lies (any page, any map
// frame); the displays freeze, the place is marked and brought into view.
// "GO" again with the same texts shows the next place, cycling through all
// of them from the page shown onwards; a changed text searches again.
//
// The search state lives in the geo document's property map under the five
// keys below (made at the first search, removed by forgetLocateState).
//
// Failure: a refused text or a place that cannot be worked out is told in
// the product's information box ("The application cannot initialize the
// coordinate."), nothing found or a failure while searching or showing
// ("The requested zoom coordinate was not found."); an invalid display
// system ends the search silently. Nothing throws.
// Thread: the host's user-interface thread only; nothing is locked.

#include "toolkit/String.h"

namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}
namespace vantorel::plugin {
class CoordinateReadout;
}

namespace vantorel::viewtools {

// The per-document search state.
extern const char* const kLocateResultsKey;      // "geolocator_coord_key": the found places
extern const char* const kLocateIndexKey;        // "geolocator_coord_index_key": the place "GO" shows next
extern const char* const kLocateSearchXKey;      // "geolocator_search_coord_x_key": Lon or grid text searched
extern const char* const kLocateSearchYKey;      // "geolocator_search_coord_y_key": Lat text searched
extern const char* const kLocateSearchZKey;      // "geolocator_search_coord_z_key": Ele text searched

// Longest text a field may hold for a search.
constexpr int kLocateTextLimit = 35;

// What a search takes from the locate window.
struct LocateRequest {
    // The window's document; its view's page view is where places are shown.
    geokit::GeoDoc* document = nullptr;
    // The fields' texts, full-width characters already folded to ASCII.
    toolkit::String lonText;
    toolkit::String latText;
    toolkit::String eleText;
    // The readout the window shows: its system name and coordinate-system
    // label choose and describe the search. Not owned.
    const plugin::CoordinateReadout* readout = nullptr;
    // The window's map frame of the last cursor location or the view centre;
    // null when none. Not owned.
    geokit::Mapframe* currentMapframe = nullptr;
    // "Maintain Zoom Level": centring keeps the view's zoom.
    bool keepZoom = false;
};

enum class LocateOutcome {
    Shown,           // a place was marked and shown
    Refused,         // "The application cannot initialize the coordinate." was shown
    NotFound,        // "The requested zoom coordinate was not found." was shown
    NothingToSearch  // no document, no readout or no valid display system
};

// The handler of "GO" and of Enter in the locate window's fields.
LocateOutcome locateTypedCoordinate(const LocateRequest& request);

// Removes the five entries of the document's search state and frees their
// values; nothing for a null document.
void forgetLocateState(geokit::GeoDoc* document);

} // namespace vantorel::viewtools
