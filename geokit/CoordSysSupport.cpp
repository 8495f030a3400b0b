#include "geokit/CoordSysSupport.h"

#include "geokit/CoordSys.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <proj.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace vantorel::geokit {

namespace {

bool fileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joinPath(std::string folder, const char* name) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + name;
}

// The folder of our generated tables; empty when VANTOREL_COMMON_DIR is unset.
const std::string& commonFolder() {
    static const std::string folder = [] {
        const char* value = std::getenv("VANTOREL_COMMON_DIR");
        return std::string(value ? value : "");
    }();
    return folder;
}


// GDAL's own data files, wherever GDAL finds them (GDAL_DATA or its built-in
// folder).
bool gdalFilePresent(const char* name) {
    const char* found = CPLFindFile("gdal", name);
    return found && fileExists(found);
}

// PROJ's data files, in any folder PROJ searches.
bool projFilePresent(const char* name) {
    const PJ_INFO info = proj_info();
    const std::string paths = info.searchpath ? info.searchpath : "";
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        if (end > start && fileExists(joinPath(paths.substr(start, end - start), name)))
            return true;
        start = end + 1;
    }
    return false;
}

bool checkSupportFiles() {
    bool present = true;
    for (const char* table : {"utm.csv", "stateplaneCR.csv", "preferred_towgs84.csv", "datums.csv"})
        present = fileExists(commonDataFile(table)) && present;
    for (const char* file : {"stateplane.csv", "gt_datum.csv"})
        present = gdalFilePresent(file) && present;
    for (const char* file : {"proj.db", "world"})
        present = projFilePresent(file) && present;
    return present;
}

bool listedWithName(const char* table, const char* keyField, long code, const char* nameField) {
    const std::string path = commonDataFile(table);
    const std::string key = std::to_string(code);
    const char* name = CSVGetField(path.c_str(), keyField, key.c_str(), CC_Integer, nameField);
    return name && *name;
}

} // namespace

std::string commonDataFile(const char* name) {
    return commonFolder().empty() ? std::string() : joinPath(commonFolder(), name);
}

bool CoordSys::supportFilesPresent() {
    static const bool present = checkSupportFiles();
    return present;
}

bool isUtmCode(long epsgCode) {
    return listedWithName("utm.csv", "COORD_REF_SYS_CODE", epsgCode, "COORD_REF_SYS_NAME");
}

bool isStatePlaneCode(long epsgCode) {
    if (epsgCode == 3088 || epsgCode == 3089)
        return false;
    return listedWithName("stateplaneCR.csv", "EPSG_CODE", epsgCode, "COORD_SYS_NAME");
}

bool preferredTowgs84(long geogcsCode, double shift[7]) {
    const std::string path = commonDataFile("preferred_towgs84.csv");
    const std::string key = std::to_string(geogcsCode);
    static const char* const fields[7] = {"DX", "DY", "DZ", "RX", "RY", "RZ", "DS"};
    for (int i = 0; i < 7; ++i) {
        const char* value = CSVGetField(path.c_str(), "GEOGCS_CODE", key.c_str(), CC_Integer, fields[i]);
        if (!value || !*value)
            return false;
        shift[i] = CPLAtof(value);
    }
    return true;
}

} // namespace vantorel::geokit
