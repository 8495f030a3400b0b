#include "geokit/CoordSysSupport.h"

#include "geokit/CoordSys.h"
#include "geokit/ProjContext.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <proj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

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

// The datums of wgs84_links.txt, the table made from PROJ's database when
// the system was built. It holds only for that database: its size and
// every entry of its metadata (the versions of PROJ and of each authority's
// data) are in the table and checked against the database PROJ opened,
// through PROJ's own connection; reading the database ourselves would cost
// more than most first parses. When they differ, or the table is missing,
// every datum may shift and GDAL searches as it would without the table.
class Wgs84Links {
public:
    static const Wgs84Links& instance() {
        static const Wgs84Links* const links = new Wgs84Links;
        return *links;
    }

    bool mayShift(const std::string& datum, const std::string& systemAuthority) const {
        if (!read_)
            return true;
        const auto links = linked_.find(datum);
        if (links == linked_.end())
            return false;
        const std::vector<std::string>& allowed = searchAuthorities(systemAuthority);
        if (allowed.empty() || contains(allowed, "any") || contains(links->second, "*"))
            return true;
        for (const std::string& authority : links->second)
            if (contains(allowed, authority))
                return true;
        return false;
    }

private:
    Wgs84Links() {
        std::ifstream table(commonDataFile("wgs84_links.txt"));
        std::string line;
        bool sameDatabase = table.is_open();
        while (sameDatabase && std::getline(table, line)) {
            const std::vector<std::string> fields = split(line, '\t');
            if (fields[0] == "datum" && fields.size() == 3)
                linked_[fields[1]] = split(fields[2], ',');
            else if (fields[0] == "search-authorities" && fields.size() == 3)
                searchAuthorities_[fields[1]] = fields[2].empty() ? std::vector<std::string>() : split(fields[2], ',');
            else if (fields[0] == "database-size" && fields.size() == 2)
                sameDatabase = databaseSize() == fields[1];
            else if (fields[0] == "metadata" && fields.size() == 3)
                sameDatabase = databaseMetadata(fields[1].c_str()) == fields[2];
            else
                sameDatabase = false;
        }
        read_ = sameDatabase && table.eof() && searchAuthorities_.count("*");
        if (!read_) {
            linked_.clear();
            searchAuthorities_.clear();
        }
    }

    static bool contains(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    static std::vector<std::string> split(const std::string& text, char separator) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
            fields.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        fields.push_back(text.substr(start));
        return fields;
    }

    // The authorities the search takes transformations from for a system of
    // that authority; empty for every authority.
    const std::vector<std::string>& searchAuthorities(const std::string& systemAuthority) const {
        const auto found = searchAuthorities_.find(systemAuthority);
        return found != searchAuthorities_.end() ? found->second : searchAuthorities_.at("*");
    }

    // The size in bytes of the database PROJ opened, as text; empty when
    // unknown.
    static std::string databaseSize() {
        std::string path;
        {
            toolkit::CriticalSectionLock guard(projLock());
            const char* found = proj_context_get_database_path(projContext());
            path = found ? found : "";
        }
        struct stat info;
        if (path.empty() || stat(path.c_str(), &info) != 0)
            return std::string();
        return std::to_string(static_cast<long long>(info.st_size));
    }

    // A metadata entry of the database PROJ opened; a text no entry has
    // when there is none.
    static std::string databaseMetadata(const char* key) {
        toolkit::CriticalSectionLock guard(projLock());
        const char* value = proj_context_get_database_metadata(projContext(), key);
        return value ? value : "\t(none)";
    }

    bool read_ = false;
    // The authorities of the transformations that link each datum, "*" for
    // WGS 84's own.
    std::unordered_map<std::string, std::vector<std::string>> linked_;
    std::unordered_map<std::string, std::vector<std::string>> searchAuthorities_;
};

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

bool datumMayShiftToWgs84(const char* authority, const char* code, const char* systemAuthority) {
    // WGS 84's own datum is answered without reading the table: the most
    // common datum of all need not pay for it.
    if (!authority || !code || (std::strcmp(authority, "EPSG") == 0 && std::strcmp(code, "6326") == 0))
        return true;
    return Wgs84Links::instance().mayShift(std::string(authority) + ":" + code, systemAuthority ? systemAuthority : "");
}

std::string immutableSqliteUri(const std::string& path) {
    std::string uri = "file:";
    // The characters that end or escape a URI path are escaped.
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

std::string gdalOwnDataFolder() {
    const char* found = CPLFindFile("gdal", "gdalvrt.xsd");
    if (!found || !fileExists(found))
        return std::string();
    const std::string path = found;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace vantorel::geokit
