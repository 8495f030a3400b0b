// The EPSG catalogue look-ups of CtEngine: one read-only SQLite connection
// for the process, and one prepared statement per look-up with every value
// bound as a parameter, so that no name can change the meaning of a query.

#include "geokit/CoordSys.h"
#include "geokit/CoordSysSupport.h"
#include "geokit/CtEngine.h"
#include "platform/SpecialFolders.h"
#include "toolkit/logging/Logger.h"

#include <cpl_csv.h>
#include <sqlite3.h>

#include <string>
#include <sys/stat.h>

namespace vantorel::geokit {

using toolkit::StringVec;

namespace {

const char* const kDatabaseFolder = "epsgdb-6.17";
const char* const kDatabaseFile = "geodb.db3";

// Methods of the transformations to WGS 84 the catalogue offers: geocentric
// translations, position vector and coordinate frame rotation.
const char* const kWgs84Methods =
    "(COORD_OP_METHOD_CODE = 9603 OR COORD_OP_METHOD_CODE = 9606 OR COORD_OP_METHOD_CODE = 9607)";

std::string databasePath() {
    const std::string common = platform::environmentValue("VANTOREL_COMMON_DIR");
    const std::string folder =
        common.empty() ? platform::pathBelow(platform::installPrefix(), "share/vantorel/common") : common;
    return platform::pathBelow(platform::pathBelow(folder, kDatabaseFolder), kDatabaseFile);
}

void logError(const String& message) { toolkit::Logger::root()->error(message, "CtEngine::database", __LINE__); }

// Owns the shared connection; closes it when the process exits.
class Connection {
public:
    Connection() {
        const std::string path = databasePath();
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            logError(String("The EPSG catalogue is missing: ") + path.c_str());
            return;
        }
        if (sqlite3_open_v2(immutableSqliteUri(path).c_str(), &handle_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            logError(String("The EPSG catalogue cannot be opened: ") + path.c_str() + ": " +
                     (handle_ ? sqlite3_errmsg(handle_) : "out of memory"));
            sqlite3_close(handle_);
            handle_ = nullptr;
        }
    }
    ~Connection() { sqlite3_close(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

// One prepared statement; without a connection, or when the SQL does not
// prepare, it simply has no rows.
class Query {
public:
    explicit Query(const char* sql) {
        sqlite3* db = CtEngine::database();
        if (db && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters are numbered from 1 in the order of the SQL's "?".
    Query& bind(int index, const String& value) {
        if (statement_)
            sqlite3_bind_text(statement_, index, value.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int index, int value) {
        if (statement_)
            sqlite3_bind_int(statement_, index, value);
        return *this;
    }
    Query& bind(int index, double value) {
        if (statement_)
            sqlite3_bind_double(statement_, index, value);
        return *this;
    }

    bool step() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }

    String text(int column) const {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value ? String(reinterpret_cast<const char*>(value)) : String();
    }
    int integer(int column) const { return sqlite3_column_int(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

    // Column 0 of every row.
    StringVec texts() {
        StringVec result;
        while (step())
            result.add(text(0));
        return result;
    }
    std::vector<int> integers() {
        std::vector<int> result;
        while (step())
            result.push_back(integer(0));
        return result;
    }
    // Column 0 of the first row, 0 when none.
    int firstInteger() { return step() ? integer(0) : 0; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// A text with its sign turned: a leading '-' removed, else one put in front.
String negated(const String& value) {
    return value.startsWith("-") ? value.substring(1) : String("-") + value;
}

// datums.csv of the common data folder, present once the coordinate support
// files have been checked.
String datumsField(const char* keyField, const String& key, const char* field) {
    if (key.isEmpty() || !CoordSys::supportFilesPresent())
        return String();
    const std::string path = commonDataFile("datums.csv");
    const char* value = CSVGetField(path.c_str(), keyField, key.c_str(), CC_ExactString, field);
    return value ? String(value) : String();
}

} // namespace

sqlite3* CtEngine::database() {
    static const Connection connection;
    return connection.handle();
}

StringVec CtEngine::findStatePlaneSystems(const String& text, int code) {
    Query query("SELECT COORD_REF_SYS_NAME FROM [Coordinate Reference System] "
                "WHERE (COORD_REF_SYS_NAME LIKE '%' || ?1 || '%' OR COORD_REF_SYS_CODE = ?2) AND ("
                "COORD_REF_SYS_CODE BETWEEN 26721 AND 26813 OR COORD_REF_SYS_CODE BETWEEN 32001 AND 32058 OR "
                "COORD_REF_SYS_CODE BETWEEN 26929 AND 26998 OR COORD_REF_SYS_CODE BETWEEN 32100 AND 32161 OR "
                "COORD_REF_SYS_CODE BETWEEN 2759 AND 2920 OR COORD_REF_SYS_CODE BETWEEN 2924 AND 2930 OR "
                "COORD_REF_SYS_CODE BETWEEN 2967 AND 2968 OR COORD_REF_SYS_CODE BETWEEN 2993 AND 2994 OR "
                "COORD_REF_SYS_CODE BETWEEN 3069 AND 3091 OR COORD_REF_SYS_CODE BETWEEN 3309 AND 3311 OR "
                "COORD_REF_SYS_CODE BETWEEN 3358 AND 3365 OR COORD_REF_SYS_CODE = 3404 OR "
                "COORD_REF_SYS_CODE BETWEEN 3417 AND 3438 OR COORD_REF_SYS_CODE BETWEEN 3441 AND 3446 OR "
                "COORD_REF_SYS_CODE BETWEEN 3452 AND 3459 OR COORD_REF_SYS_CODE BETWEEN 3463 AND 3560 OR "
                "COORD_REF_SYS_CODE BETWEEN 3566 AND 3570 OR COORD_REF_SYS_CODE BETWEEN 3582 AND 3705 OR "
                "COORD_REF_SYS_CODE BETWEEN 3728 AND 3738 OR COORD_REF_SYS_CODE BETWEEN 3753 AND 3760 OR "
                "COORD_REF_SYS_CODE = 3991) AND SHOW_CRS = 1 ORDER BY COORD_REF_SYS_NAME");
    return query.bind(1, text).bind(2, code).texts();
}

StringVec CtEngine::findProjectedSystems(const String& text1, const String& kind, const String& text2, int code) {
    // Geographic systems have no projection conversion: the left join keeps
    // them, and the method filter applies to projected systems only.
    Query query("SELECT COORD_REF_SYS_NAME FROM [Coordinate Reference System] LEFT JOIN [Coordinate_operation] "
                "ON [Coordinate Reference System].PROJECTION_CONV_CODE = [Coordinate_operation].COORD_OP_CODE "
                "WHERE (COORD_REF_SYS_NAME LIKE '%' || ?1 || '%' OR COORD_REF_SYS_CODE = ?4) "
                "AND (COORD_REF_SYS_NAME LIKE '%' || ?2 || '%') "
                "AND (COORD_REF_SYS_KIND LIKE '%' || ?3 || '%') "
                "AND (COORD_REF_SYS_NAME NOT LIKE '%(deg)%') AND (COORD_REF_SYS_NAME NOT LIKE '%3D%') "
                "AND (COORD_REF_SYS_NAME NOT LIKE '%(geocentric)%') AND (COORD_REF_SYS_NAME NOT LIKE '%example%') "
                "AND (COORD_REF_SYS_NAME NOT LIKE '%ITRF%') AND (COORD_REF_SYS_NAME NOT LIKE '%UTM Grid System%') "
                "AND (COORD_REF_SYS_KIND = 'projected' OR COORD_REF_SYS_KIND = 'geographic 2D') "
                "AND SHOW_CRS = 1 "
                "AND (COORD_OP_METHOD_CODE IS NULL "
                "OR COORD_OP_METHOD_CODE NOT IN (9826, 9828, 9830, 9831, 9832, 9833, 9834, 9841)) "
                "ORDER BY COORD_REF_SYS_NAME");
    return query.bind(1, text1).bind(2, text2).bind(3, kind).bind(4, code).texts();
}

StringVec CtEngine::findDatumNames(const String& text) {
    // Names and aliases form one list in byte order (SQLite's binary
    // collation compares UTF-8 bytes), an alias equal to a name kept twice.
    // Aliases of other objects (systems, operations) may carry a datum's
    // code: only the datums' own aliases count.
    Query query("SELECT DATUM_NAME FROM DATUM WHERE DATUM_TYPE = 'geodetic' "
                "AND DATUM_NAME NOT LIKE '%International Terrestrial Reference Frame%' "
                "AND DATUM_NAME NOT LIKE '%Not Specified%' "
                "AND DATUM_NAME LIKE '%' || ?1 || '%' "
                "UNION ALL "
                "SELECT ALIAS.ALIAS FROM ALIAS INNER JOIN DATUM ON ALIAS.OBJECT_CODE = DATUM.DATUM_CODE "
                "WHERE ALIAS.OBJECT_TABLE_NAME = 'Datum' AND DATUM.DATUM_TYPE = 'geodetic' "
                "AND DATUM.DATUM_NAME NOT LIKE '%International Terrestrial Reference Frame%' "
                "AND DATUM.DATUM_NAME NOT LIKE '%Not Specified%' "
                "AND ALIAS.ALIAS LIKE '%' || ?1 || '%' ORDER BY 1");
    return query.bind(1, text).texts();
}

StringVec CtEngine::findDatumShifts(const String& text) {
    Query query("SELECT gt_code, gt_desc FROM gt_datums WHERE gt_desc LIKE '%' || ?1 || '%'");
    query.bind(1, text);
    StringVec result;
    while (query.step())
        result.add(query.text(0) + ": " + query.text(1));
    return result;
}

StringVec CtEngine::statePlaneZones(const String& datum) {
    Query query("SELECT DISTINCT description FROM state_plane WHERE datum = ?1 ORDER BY description");
    return query.bind(1, datum).texts();
}

StringVec CtEngine::wgs84TransformationNames(int crsCode) {
    Query query((std::string("SELECT DISTINCT COORD_OP_NAME FROM [COORDINATE_OPERATION] "
                             "WHERE SOURCE_CRS_CODE = ?1 AND TARGET_CRS_CODE = 4326 AND ") +
                 kWgs84Methods)
                    .c_str());
    return query.bind(1, crsCode).texts();
}

StringVec CtEngine::operationParameters(int operationCode) {
    Query query("SELECT PARAMETER_VALUE, COORD_OP_METHOD_CODE, PARAMETER_CODE "
                "FROM [COORDINATE_OPERATION Parameter Value] WHERE COORD_OP_CODE = ?1 ORDER BY PARAMETER_CODE");
    query.bind(1, operationCode);
    StringVec result;
    while (query.step()) {
        const int parameter = query.integer(2);
        const bool rotation = parameter == 8608 || parameter == 8609 || parameter == 8610;
        result.add(query.integer(1) == 9607 && rotation ? negated(query.text(0)) : query.text(0));
    }
    return result;
}

int CtEngine::operationCodeByName(const String& name) {
    return Query("SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION] WHERE COORD_OP_NAME = ?1")
        .bind(1, name)
        .firstInteger();
}

int CtEngine::crsCodeByName(const String& name) {
    return Query("SELECT DISTINCT COORD_REF_SYS_CODE FROM [Coordinate Reference System] "
                 "WHERE COORD_REF_SYS_NAME = ?1")
        .bind(1, name)
        .firstInteger();
}

int CtEngine::crsCodeByExactName(const String& name) {
    return Query("SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System] WHERE COORD_REF_SYS_NAME = ?1")
        .bind(1, name)
        .firstInteger();
}

int CtEngine::datumCodeByName(const String& datumName) {
    const int code = Query("SELECT DATUM_CODE FROM DATUM WHERE DATUM_NAME = ?1").bind(1, datumName).firstInteger();
    return code ? code : objectCodeByAlias(datumName, "Datum");
}

int CtEngine::objectCodeByAlias(const String& alias, const String& tableName) {
    return Query("SELECT OBJECT_CODE FROM ALIAS WHERE ALIAS.ALIAS = ?1 AND OBJECT_TABLE_NAME = ?2")
        .bind(1, alias)
        .bind(2, tableName)
        .firstInteger();
}

int CtEngine::geographicCrsForDatumName(const String& datumName) {
    const int datumCode = datumCodeByName(datumName);
    Query query("SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System] WHERE DATUM_CODE = ?1");
    query.bind(1, datumCode);
    if (query.step()) {
        const int code = query.integer(0);
        if (!query.step())
            return code;
    }
    return datumCode - 2000;
}

int CtEngine::geographic2DCrsForDatumCode(int datumCode) {
    return Query("SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System] "
                 "WHERE DATUM_CODE = ?1 AND COORD_REF_SYS_KIND = 'geographic 2D'")
        .bind(1, datumCode)
        .firstInteger();
}

int CtEngine::geographic2DCrsForDatumName(const String& datumName) {
    const int datumCode = datumCodeByName(datumName);
    return datumCode ? geographic2DCrsForDatumCode(datumCode) : 0;
}

int CtEngine::geographic2DCrsForDatumAndMeridian(const String& datumText, const String& meridianName) {
    return Query("SELECT [Coordinate Reference System].COORD_REF_SYS_CODE "
                 "FROM [Coordinate Reference System], DATUM, [Prime Meridian] "
                 "WHERE [Coordinate Reference System].COORD_REF_SYS_KIND = 'geographic 2D' "
                 "AND [Coordinate Reference System].DATUM_CODE = DATUM.DATUM_CODE "
                 "AND DATUM.DATUM_NAME LIKE '%' || ?1 || '%' "
                 "AND DATUM.PRIME_MERIDIAN_CODE = [Prime Meridian].PRIME_MERIDIAN_CODE "
                 "AND [Prime Meridian].PRIME_MERIDIAN_NAME = ?2")
        .bind(1, datumText)
        .bind(2, meridianName)
        .firstInteger();
}

int CtEngine::areaOfUseCode(int operationCode) {
    return Query("SELECT AREA_OF_USE_CODE FROM [COORDINATE_OPERATION] WHERE COORD_OP_CODE = ?1")
        .bind(1, operationCode)
        .firstInteger();
}

int CtEngine::operationCodeForArea(int crsCode, double east, double west, double north, double south) {
    // Only transformations to WGS 84 by the three methods qualify, also when
    // east and west come exchanged: another target's operation over the same
    // area is not a shift to WGS 84.
    const std::string sql = std::string("SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION], Area "
                                        "WHERE SOURCE_CRS_CODE = ?1 AND TARGET_CRS_CODE = 4326 AND ") +
                            kWgs84Methods +
                            " AND [COORDINATE_OPERATION].AREA_OF_USE_CODE = Area.AREA_CODE "
                            "AND Area.AREA_SOUTH_BOUND_LAT = ?2 AND Area.AREA_NORTH_BOUND_LAT = ?3 "
                            "AND Area.AREA_EAST_BOUND_LON = ?4 AND Area.AREA_WEST_BOUND_LON = ?5";
    const int code =
        Query(sql.c_str()).bind(1, crsCode).bind(2, south).bind(3, north).bind(4, east).bind(5, west).firstInteger();
    if (code || !(east > 0 && west < 0))
        return code;
    return Query(sql.c_str()).bind(1, crsCode).bind(2, south).bind(3, north).bind(4, west).bind(5, east).firstInteger();
}

String CtEngine::statePlaneDescription(int epsgCode) {
    Query query("SELECT description FROM state_plane WHERE EPSG_Code = ?1");
    query.bind(1, epsgCode);
    return query.step() ? query.text(0) : String();
}

std::optional<DatumShift> CtEngine::datumShiftByCode(const String& gtCode) {
    Query query("SELECT gt_deltaX, gt_deltaY, gt_deltaZ, gt_rotX, gt_rotY, gt_rotZ, gt_scale "
                "FROM gt_datums WHERE gt_code = ?1");
    query.bind(1, gtCode);
    if (!query.step())
        return std::nullopt;
    DatumShift shift;
    shift.dx = query.real(0);
    shift.dy = query.real(1);
    shift.dz = query.real(2);
    shift.rx = query.real(3);
    shift.ry = query.real(4);
    shift.rz = query.real(5);
    shift.scale = query.real(6);
    shift.count = 7;
    return shift;
}

std::vector<int> CtEngine::wgs84OperationCodes(int crsCode) {
    const std::string sql = std::string("SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION] "
                                        "WHERE SOURCE_CRS_CODE = ?1 AND TARGET_CRS_CODE = 4326 AND ") +
                            kWgs84Methods;
    return Query(sql.c_str()).bind(1, crsCode).integers();
}

yanal::Polygon CtEngine::areaBox(int areaCode) {
    Query query("SELECT AREA_SOUTH_BOUND_LAT, AREA_NORTH_BOUND_LAT, AREA_WEST_BOUND_LON, AREA_EAST_BOUND_LON "
                "FROM Area WHERE AREA_CODE = ?1");
    query.bind(1, areaCode);
    yanal::Polygon box;
    if (query.step()) {
        box.add(query.real(2), query.real(1));
        box.add(query.real(3), query.real(0));
    }
    return box;
}

std::vector<yanal::Polygon> CtEngine::wgs84AreaBoxes(int crsCode) {
    std::vector<yanal::Polygon> boxes;
    for (int operation : wgs84OperationCodes(crsCode)) {
        yanal::Polygon box = areaBox(areaOfUseCode(operation));
        if (box.count() >= 2)
            boxes.push_back(std::move(box));
    }
    return boxes;
}

std::vector<int> CtEngine::projectedCrsCodesForMethod(int geographicCode, const String& methodName) {
    return Query("SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System], [COORDINATE_OPERATION], "
                 "[coordinate_operation method] WHERE SOURCE_GEOGCRS_CODE = ?1 "
                 "AND [Coordinate Reference System].PROJECTION_CONV_CODE = [COORDINATE_OPERATION].COORD_OP_CODE "
                 "AND [COORDINATE_OPERATION].COORD_OP_METHOD_CODE = "
                 "[coordinate_operation method].COORD_OP_METHOD_CODE "
                 "AND [coordinate_operation method].COORD_OP_METHOD_NAME = ?2")
        .bind(1, geographicCode)
        .bind(2, methodName)
        .integers();
}

std::map<int, double> CtEngine::projectionParameters(int crsCode) {
    Query query("SELECT v.PARAMETER_CODE, v.PARAMETER_VALUE FROM [COORDINATE_OPERATION Parameter Value] v, "
                "[Coordinate Reference System] c WHERE v.COORD_OP_CODE = c.PROJECTION_CONV_CODE "
                "AND c.COORD_REF_SYS_CODE = ?1");
    query.bind(1, crsCode);
    std::map<int, double> parameters;
    while (query.step())
        parameters[query.integer(0)] = query.real(1);
    return parameters;
}

std::vector<std::pair<int, std::map<int, double>>> CtEngine::projectedCrsParametersForMethod(
    int geographicCode, const String& methodName) {
    // projectedCrsCodesForMethod's rows come through the index on the source
    // system, in table order for one source; ordering by rowid keeps that
    // order with the parameters joined in.
    Query query("SELECT c.COORD_REF_SYS_CODE, v.PARAMETER_CODE, v.PARAMETER_VALUE "
                "FROM [Coordinate Reference System] c "
                "JOIN [COORDINATE_OPERATION] o ON c.PROJECTION_CONV_CODE = o.COORD_OP_CODE "
                "JOIN [coordinate_operation method] m ON o.COORD_OP_METHOD_CODE = m.COORD_OP_METHOD_CODE "
                "LEFT JOIN [COORDINATE_OPERATION Parameter Value] v ON v.COORD_OP_CODE = o.COORD_OP_CODE "
                "WHERE c.SOURCE_GEOGCRS_CODE = ?1 AND m.COORD_OP_METHOD_NAME = ?2 ORDER BY c.rowid");
    query.bind(1, geographicCode).bind(2, methodName);
    std::vector<std::pair<int, std::map<int, double>>> systems;
    while (query.step()) {
        const int code = query.integer(0);
        if (systems.empty() || systems.back().first != code)
            systems.emplace_back(code, std::map<int, double>());
        if (!query.isNull(1))
            systems.back().second[query.integer(1)] = query.real(2);
    }
    return systems;
}

int CtEngine::geographicCrsForEllipsoidAndArea(double semiMajor, double semiMinor, double inverseFlattening,
                                               double longitude1, double longitude2, double latitude1,
                                               double latitude2) {
    // A longitude lies in an area that may cross the antimeridian (west > east).
    auto holds = [](const char* longitude) {
        return std::string("((Area.AREA_WEST_BOUND_LON <= Area.AREA_EAST_BOUND_LON AND ") + longitude +
               " BETWEEN Area.AREA_WEST_BOUND_LON AND Area.AREA_EAST_BOUND_LON) OR "
               "(Area.AREA_WEST_BOUND_LON > Area.AREA_EAST_BOUND_LON AND (" +
               longitude + " BETWEEN Area.AREA_WEST_BOUND_LON AND 180 OR " + longitude +
               " BETWEEN -180 AND Area.AREA_EAST_BOUND_LON)))";
    };
    const std::string sql =
        "SELECT c.COORD_REF_SYS_CODE FROM [Coordinate Reference System] c, DATUM d, ellipsoid e, Area "
        "WHERE c.COORD_REF_SYS_NAME NOT LIKE '%datum based%' AND c.DATUM_CODE = d.DATUM_CODE "
        "AND d.ELLIPSOID_CODE = e.ELLIPSOID_CODE AND e.SEMI_MAJOR_AXIS = ?1 "
        "AND (e.SEMI_MINOR_AXIS = ?2 OR e.INV_FLATTENING = ?3) AND c.AREA_OF_USE_CODE = Area.AREA_CODE "
        "AND (?6 BETWEEN Area.AREA_SOUTH_BOUND_LAT AND Area.AREA_NORTH_BOUND_LAT) "
        "AND (?7 BETWEEN Area.AREA_SOUTH_BOUND_LAT AND Area.AREA_NORTH_BOUND_LAT) "
        "AND c.COORD_REF_SYS_KIND = 'geographic 2D' AND " +
        holds("?4") + " AND " + holds("?5");
    Query query(sql.c_str());
    query.bind(1, semiMajor).bind(2, semiMinor).bind(3, inverseFlattening);
    query.bind(4, longitude1).bind(5, longitude2).bind(6, latitude1).bind(7, latitude2);
    if (!query.step())
        return 0;
    const int code = query.integer(0);
    return query.step() ? 0 : code;
}

String CtEngine::gtDatumCodeForShift(const String& datumName, const DatumShift& shift) {
    String name = datumName;
    name.replaceChar(' ', '_');
    const int datumCode = datumCodeByName(name);
    const int geographic = datumCode ? geographic2DCrsForDatumCode(datumCode) : 0;
    const String family = geographic ? gtCodeForCrs(String::format("%d", geographic)) : String();
    if (family.isEmpty())
        return String();
    Query query("SELECT gt_code FROM gt_datums WHERE gt_code LIKE ?1 || '%' "
                "AND gt_deltaX BETWEEN ?2 - 1 AND ?2 + 1 AND gt_deltaY BETWEEN ?3 - 1 AND ?3 + 1 "
                "AND gt_deltaZ BETWEEN ?4 - 1 AND ?4 + 1 AND gt_rotX BETWEEN ?5 - 1 AND ?5 + 1 "
                "AND gt_rotY BETWEEN ?6 - 1 AND ?6 + 1 AND gt_rotZ BETWEEN ?7 - 1 AND ?7 + 1 "
                "AND gt_scale BETWEEN ?8 - 1 AND ?8 + 1");
    query.bind(1, family).bind(2, shift.dx).bind(3, shift.dy).bind(4, shift.dz);
    query.bind(5, shift.rx).bind(6, shift.ry).bind(7, shift.rz).bind(8, shift.scale);
    return query.step() ? query.text(0) : String();
}

bool CtEngine::statePlaneCodes(const String& description, const String& datum, std::vector<int>& fipsCodes,
                               std::vector<int>& epsgCodes) {
    Query query("SELECT FIPS_Code, EPSG_Code FROM state_plane WHERE description = ?1 AND datum = ?2 "
                "ORDER BY EPSG_Code");
    query.bind(1, description).bind(2, datum);
    while (query.step()) {
        fipsCodes.push_back(query.integer(0));
        epsgCodes.push_back(query.integer(1));
    }
    return !fipsCodes.empty() && !epsgCodes.empty();
}

String CtEngine::gtCodeForCrs(const String& crsCode) { return datumsField("EPSG", crsCode, "CODE"); }

String CtEngine::datumEpsgCode(const String& gtCode) { return datumsField("CODE", gtCode, "EPSG"); }

} // namespace vantorel::geokit
