#pragma once
// The tables coordinate systems consult, found in the common data folder
// (VANTOREL_COMMON_DIR): utm.csv, stateplaneCR.csv, preferred_towgs84.csv and
// datums.csv; and what PROJ's database says of datum shifts to WGS 84.
// Answer only after CoordSys::supportFilesPresent() returned true. Every
// function is thread-safe.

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

// Whether PROJ's database holds any transformation (Helmert, other or
// concatenated, deprecated ones too) between a system on the datum, or on
// a datum of its ensemble, and a system on WGS 84 or a datum of its
// ensemble; true also for WGS 84's own datums. Only such a transformation
// can give a system of that datum the TOWGS84 clause GDAL looks for (with
// an operation search that costs PROJ many database queries) when it writes
// a PROJ string: false means that search finds none. The datum is given by
// its authority and code as GDAL reports them. True when the database
// cannot be read, so that callers search as before. The database is read
// once per process, on the first call.
bool datumMayShiftToWgs84(const char* authority, const char* code);

// An SQLite URI for a database file that nothing writes while the system
// runs, declared immutable: without the declaration every statement would
// lock the file and look for a journal (system calls that cost more than
// most look-ups themselves).
std::string immutableSqliteUri(const std::string& path);

// GDAL's own data folder: the folder where GDAL finds one of its data files
// (gdalvrt.xsd), through GDAL_DATA or its built-in folder; empty when GDAL
// finds none.
std::string gdalOwnDataFolder();

} // namespace vantorel::geokit
