#include "viewtools/LocateCoordinate.h"

namespace vantorel::viewtools {

const char* const kLocateResultsKey = "geolocator_coord_key";
const char* const kLocateIndexKey = "geolocator_coord_index_key";
const char* const kLocateSearchXKey = "geolocator_search_coord_x_key";
const char* const kLocateSearchYKey = "geolocator_search_coord_y_key";
const char* const kLocateSearchZKey = "geolocator_search_coord_z_key";

LocateOutcome locateTypedCoordinate(const LocateRequest&) { return LocateOutcome::NothingToSearch; }

void forgetLocateState(geokit::GeoDoc*) {}

} // namespace vantorel::viewtools
