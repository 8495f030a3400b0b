#include "geokit/CoordSysSupport.h"

#include "geokit/CoordSys.h"
#include "geokit/ProjContext.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <proj.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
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

// Datums linked to WGS 84 by a transformation of PROJ's database, read at
// once: a few thousand rows, fewer milliseconds than one operation search.
class Wgs84Links {
public:
    static const Wgs84Links& instance() {
        static const Wgs84Links* const links = new Wgs84Links;
        return *links;
    }

    bool mayShift(const std::string& datum) const {
        if (!read_)
            return true;
        for (const std::string& relative : family(datum))
            if (linked_.count(relative))
                return true;
        return false;
    }

private:
    Wgs84Links() {
        std::string path;
        {
            toolkit::CriticalSectionLock guard(projLock());
            const char* found = proj_context_get_database_path(projContext());
            path = found ? found : "";
        }
        sqlite3* db = nullptr;
        if (!path.empty() &&
            sqlite3_open_v2(immutableSqliteUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                SQLITE_OK)
            read_ = read(db);
        sqlite3_close(db);
    }

    // "authority:code" of the columns of every row.
    static bool rows(sqlite3* db, const char* sql, const std::function<void(const std::string*)>& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        const int keys = sqlite3_column_count(statement) / 2;
        std::string key[2];
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int i = 0; i < keys && i < 2; ++i) {
                const auto* authority = sqlite3_column_text(statement, 2 * i);
                const auto* code = sqlite3_column_text(statement, 2 * i + 1);
                key[i] = std::string(authority ? reinterpret_cast<const char*>(authority) : "") + ":" +
                         (code ? reinterpret_cast<const char*>(code) : "");
            }
            row(key);
        }
        sqlite3_finalize(statement);
        return result == SQLITE_DONE;
    }

    bool read(sqlite3* db) {
        bool ok = rows(db,
                       "SELECT ensemble_auth_name, ensemble_code, member_auth_name, member_code "
                       "FROM geodetic_datum_ensemble_member",
                       [this](const std::string* key) {
                           members_[key[0]].push_back(key[1]);
                           ensembles_[key[1]].push_back(key[0]);
                       });
        std::unordered_map<std::string, std::string> datumOf;
        ok = ok && rows(db, "SELECT auth_name, code, datum_auth_name, datum_code FROM geodetic_crs",
                        [&datumOf](const std::string* key) { datumOf[key[0]] = key[1]; });
        std::unordered_set<std::string> wgs84;
        for (const std::string& datum : family("EPSG:6326"))
            wgs84.insert(datum);
        linked_ = wgs84;
        auto link = [&](const std::string* key) {
            const auto source = datumOf.find(key[0]);
            const auto target = datumOf.find(key[1]);
            if (source == datumOf.end() || target == datumOf.end())
                return;
            if (wgs84.count(target->second))
                linked_.insert(source->second);
            if (wgs84.count(source->second))
                linked_.insert(target->second);
        };
        for (const char* table : {"helmert_transformation_table", "other_transformation", "concatenated_operation"}) {
            const std::string sql = std::string("SELECT source_crs_auth_name, source_crs_code, target_crs_auth_name, "
                                                "target_crs_code FROM ") +
                                    table;
            ok = ok && rows(db, sql.c_str(), link);
        }
        return ok;
    }

    // The datum, its members when it is an ensemble, the ensembles it
    // belongs to and their other members.
    std::vector<std::string> family(const std::string& datum) const {
        std::vector<std::string> out{datum};
        auto add = [&out](const std::unordered_map<std::string, std::vector<std::string>>& map,
                          const std::string& key) {
            const auto found = map.find(key);
            if (found != map.end())
                out.insert(out.end(), found->second.begin(), found->second.end());
        };
        add(members_, datum);
        const auto ensembles = ensembles_.find(datum);
        if (ensembles != ensembles_.end()) {
            for (const std::string& ensemble : ensembles->second) {
                out.push_back(ensemble);
                add(members_, ensemble);
            }
        }
        return out;
    }

    bool read_ = false;
    std::unordered_map<std::string, std::vector<std::string>> members_;
    std::unordered_map<std::string, std::vector<std::string>> ensembles_;
    std::unordered_set<std::string> linked_;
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

bool datumMayShiftToWgs84(const char* authority, const char* code) {
    // WGS 84's own datum is answered without reading the database: the
    // most common datum of all need not pay for it.
    if (!authority || !code || (std::strcmp(authority, "EPSG") == 0 && std::strcmp(code, "6326") == 0))
        return true;
    return Wgs84Links::instance().mayShift(std::string(authority) + ":" + code);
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
