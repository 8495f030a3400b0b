#pragma once
// The tables coordinate systems consult, found in the common data folder
// (VANTOREL_COMMON_DIR): utm.csv, stateplaneCR.csv, preferred_towgs84.csv,
// datums.csv and wgs84_links.txt (which datums may shift to WGS 84).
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

// Whether GDAL's search of PROJ's database for a WGS 84 shift, which it runs
// (with many database queries) when it writes a system that has an
// authority code but no shift as a PROJ text, may find one for a system on
// the datum; false means the search finds none. The datum is given by its
// authority and code as GDAL reports them, and the system's own authority
// (GDAL's authority of the whole system, empty or null for none): the
// search takes transformations only from the authorities PROJ prefers for
// it. Answered from wgs84_links.txt (data/generate_crs_tables.py says what
// it lists), read on the first call; true for every datum when the table
// is missing or was made from another database than the one PROJ opened,
// so that callers search.
bool datumMayShiftToWgs84(const char* authority, const char* code, const char* systemAuthority);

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
