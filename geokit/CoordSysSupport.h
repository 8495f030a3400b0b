#pragma once
// The tables coordinate systems consult, found in the common data folder
// (VANTOREL_COMMON_DIR): utm.csv, stateplaneCR.csv, preferred_towgs84.csv and
// datums.csv. Answer only after CoordSys::supportFilesPresent() returned true.

#include <string>

namespace vantorel::geokit {

// The path of a table in the common data folder; empty when
// VANTOREL_COMMON_DIR is not set. GDAL's CSV look-ups take this path: the
// folders GDAL searches by file name are kept per thread.
std::string commonDataFile(const char* name);

// Whether utm.csv lists the EPSG code with a name.
bool isUtmCode(long epsgCode);
// Whether stateplaneCR.csv lists the EPSG code with a name; 3088 and 3089
// (Kentucky's single zone) never are.
bool isStatePlaneCode(long epsgCode);
// The preferred TOWGS84 (dx, dy, dz metres, rx, ry, rz arc-seconds, scale
// ppm) of an EPSG geographic system; false when the table has none.
bool preferredTowgs84(long geogcsCode, double shift[7]);

} // namespace vantorel::geokit
