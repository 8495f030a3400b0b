#pragma once
// The searches behind the locate window's "GO": the typed texts are read in
// the display system of the window's readout and handed to the document
// model, which finds every place of the document where that coordinate
// lies. Which search runs follows the readout's system name: a grid
// reference for "MGRS", "USNG", "BNG" and "GEOREF", coordinates for no name
// and for "Dynamic Zone UTM".
//
// Failure: a search that cannot be worked out says so in its result's stop
// (Refused: no UTM zone for the dynamic-zone search, no current map frame
// where one is needed; NothingToSearch: no valid display system, another
// system name); nothing is shown here. Errors of the document model
// (exceptions) pass to the caller.
// Thread: the host's user-interface thread only.

#include "geokit/GeoDocCoordinate.h"
#include "viewtools/LocateCoordinate.h"

#include <memory>

namespace vantorel::viewtools {

enum class LocateSearchKind {
    GridReference,  // the Lon text alone is a grid reference
    Coordinates,    // Lon, Lat and Ele texts in the display system
    None            // a system name no search knows
};

// The kind of search the readout's system name asks for.
LocateSearchKind locateSearchKindOf(const plugin::CoordinateReadout& readout);

// What a search gives: the places found (a new list, possibly empty), or
// the outcome that ends the "GO" without places.
struct LocateSearchResult {
    std::unique_ptr<geokit::GeoDocCoordinateList> places;
    LocateOutcome stop = LocateOutcome::Shown;
};

// The request's document, readout and texts must be set.
LocateSearchResult searchGridReference(const LocateRequest& request);
LocateSearchResult searchCoordinates(const LocateRequest& request);

} // namespace vantorel::viewtools
