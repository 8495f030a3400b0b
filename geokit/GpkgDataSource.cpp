#include "geokit/GpkgDataSource.h"

#include "geokit/GeoDocAttachment.h"
#include "toolkit/FormattedText.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/TempDir.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vantorel::geokit {

namespace {

// ------------------------------------------------------- extraction folder

std::mutex& folderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The process-wide reference; every open GeoPackage source holds another.
std::shared_ptr<toolkit::TempDir>& processFolder() {
    static std::shared_ptr<toolkit::TempDir> folder;
    return folder;
}

std::shared_ptr<toolkit::TempDir> acquireFolder() {
    std::lock_guard<std::mutex> lock(folderMutex());
    std::shared_ptr<toolkit::TempDir>& folder = processFolder();
    if (!folder)
        folder = std::make_shared<toolkit::TempDir>();
    return folder;
}

// Drops a source's reference; when only the process-wide one is left, the
// folder goes with its files and a fresh one takes its place.
void releaseFolder(std::shared_ptr<toolkit::TempDir>& reference) {
    std::lock_guard<std::mutex> lock(folderMutex());
    std::shared_ptr<toolkit::TempDir>& folder = processFolder();
    const bool wasShared = reference == folder;
    reference.reset();
    if (wasShared && folder.use_count() == 1) {
        folder.reset();
        folder = std::make_shared<toolkit::TempDir>();
    }
}

// A sub-folder name no other source of this process has.
String newSubFolderName() {
    static std::mutex mutex;
    static unsigned counter = 0;
    std::lock_guard<std::mutex> lock(mutex);
    return String::format("source%u/", ++counter);
}

// --------------------------------------------------------- SQLite helpers

String resultCodeText(int code) {
    static const char* const texts[] = {
        "",
        "SQL error or missing database. ",
        "Internal logic error in SQLite. ",
        "Access permission denied. ",
        "Callback routine requested an abort. ",
        "The database file is locked. ",
        "A table in the database is locked. ",
        "A malloc() failed. ",
        "Attempt to write a readonly database. ",
        "Operation terminated by sqlite3_interrupt(). ",
        "Some kind of disk I/O error occurred. ",
        "The database disk image is malformed. ",
        "Unknown opcode in sqlite3_file_control(). ",
        "Insertion failed because database is full. ",
        "Unable to open the database file. ",
        "Database lock protocol error. ",
        "Database is empty. ",
        "The database schema changed. ",
        "String or BLOB exceeds size limit. ",
        "Abort due to constraint violation. ",
        "Data type mismatch. ",
        "Library used incorrectly. ",
        "Uses OS features not supported on host. ",
        "Authorization denied. ",
        "Auxiliary database format error. ",
        "2nd parameter to sqlite3_bind out of range. ",
        "File opened that is not a database file. ",
    };
    if (code >= 0 && code < int(sizeof texts / sizeof texts[0]))
        return texts[code];
    return String::format("Unknown Spatialite error: %d. ", code);
}

// A name as an SQL identifier: in double quotes, inner quotes doubled.
std::string quoted(const String& name) {
    std::string text = "\"";
    for (const char* p = name.c_str(); *p; ++p) {
        text += *p;
        if (*p == '"')
            text += '"';
    }
    return text + "\"";
}

// A prepared statement, finalised with its object.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        // An empty text prepares to no statement at all, which counts as an
        // SQL error here.
        result_ = db ? sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) : SQLITE_MISUSE;
        if (result_ == SQLITE_OK && !stmt_)
            result_ = SQLITE_ERROR;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepareResult() const { return result_; }
    sqlite3_stmt* get() const { return stmt_; }

    // Binds the value to the 1-based parameter by its type.
    int bind(int parameter, const DsValue& value) {
        switch (value.type()) {
        case DsValue::kInteger:
            return sqlite3_bind_int64(stmt_, parameter, value.asInteger());
        case DsValue::kReal:
            return sqlite3_bind_double(stmt_, parameter, value.asReal());
        case DsValue::kText:
            return sqlite3_bind_text(stmt_, parameter, value.bytes().data(), int(value.bytes().size()),
                                     SQLITE_TRANSIENT);
        case DsValue::kBlob:
            return sqlite3_bind_blob(stmt_, parameter, value.bytes().data(), int(value.bytes().size()),
                                     SQLITE_TRANSIENT);
        case DsValue::kNull:
            break;
        }
        return sqlite3_bind_null(stmt_, parameter);
    }

    String textAt(int column) const {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        return text ? String(reinterpret_cast<const char*>(text), unsigned(sqlite3_column_bytes(stmt_, column)))
                    : String();
    }

    DsValue valueAt(int column) const {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return DsValue::integer(sqlite3_column_int64(stmt_, column));
        case SQLITE_FLOAT:
            return DsValue::real(sqlite3_column_double(stmt_, column));
        case SQLITE_TEXT:
            return DsValue::text(textAt(column));
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(stmt_, column);
            return DsValue::blob(bytes, size_t(sqlite3_column_bytes(stmt_, column)));
        }
        default:
            return DsValue();
        }
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int result_ = SQLITE_OK;
};

// A column description of a result column the table does not describe.
DsColumnRef columnOfStatement(const Statement& statement, int index, const String& tableName) {
    auto column = std::make_shared<DsColumn>();
    column->index = index;
    column->name = sqlite3_column_name(statement.get(), index);
    const char* declared = sqlite3_column_decltype(statement.get(), index);
    column->declaredType = declared ? declared : "";
    column->typeCode = DsColumn::typeCodeOf(column->declaredType);
    column->isGeometry = column->typeCode >= 8 && column->typeCode <= 15;
    column->tableName = tableName;
    return column;
}

// ------------------------------------------- GeoPackage geometry functions
//
// GeoPackage files keep a spatial index up to date through triggers that
// call ST_IsEmpty and ST_MinX/ST_MaxX/ST_MinY/ST_MaxY on geometry blobs.
// SQLite resolves every function of a table's triggers when an UPDATE is
// prepared, so a connection of our own must provide them.

// The WKB geometry inside a GeoPackage geometry blob: a header of "GP", a
// version, a flags byte (bit 0 byte order, bits 1-3 envelope kind, bit 4
// empty), a 4-byte srs id and 0, 4, 6, 6 or 8 envelope doubles.
struct GpkgBlob {
    const unsigned char* wkb = nullptr;
    size_t wkbLength = 0;
    bool empty = false;
};

bool parseGpkgBlob(sqlite3_value* value, GpkgBlob& blob) {
    if (sqlite3_value_type(value) != SQLITE_BLOB)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const size_t length = size_t(sqlite3_value_bytes(value));
    if (length < 8 || bytes[0] != 'G' || bytes[1] != 'P')
        return false;
    static const size_t envelopeDoubles[] = {0, 4, 6, 6, 8};
    const unsigned kind = (bytes[3] >> 1) & 7;
    if (kind >= sizeof envelopeDoubles / sizeof envelopeDoubles[0])
        return false;
    const size_t header = 8 + 8 * envelopeDoubles[kind];
    if (length < header)
        return false;
    blob.wkb = bytes + header;
    blob.wkbLength = length - header;
    blob.empty = (bytes[3] & 0x10) != 0;
    return true;
}

void sqlIsEmpty(sqlite3_context* context, int, sqlite3_value** arguments) {
    GpkgBlob blob;
    if (!parseGpkgBlob(arguments[0], blob)) {
        sqlite3_result_null(context);
        return;
    }
    bool empty = blob.empty;
    OGRGeometry* geometry = nullptr;
    if (!empty && OGRGeometryFactory::createFromWkb(blob.wkb, nullptr, &geometry, blob.wkbLength) == OGRERR_NONE) {
        empty = geometry->IsEmpty();
        OGRGeometryFactory::destroyGeometry(geometry);
    }
    sqlite3_result_int(context, empty ? 1 : 0);
}

// One side of a geometry's envelope; the user data tells which (0 min x,
// 1 max x, 2 min y, 3 max y).
void sqlEnvelopeSide(sqlite3_context* context, int, sqlite3_value** arguments) {
    GpkgBlob blob;
    OGRGeometry* geometry = nullptr;
    if (!parseGpkgBlob(arguments[0], blob) || blob.empty ||
        OGRGeometryFactory::createFromWkb(blob.wkb, nullptr, &geometry, blob.wkbLength) != OGRERR_NONE) {
        sqlite3_result_null(context);
        return;
    }
    OGREnvelope envelope;
    geometry->getEnvelope(&envelope);
    const bool empty = geometry->IsEmpty();
    OGRGeometryFactory::destroyGeometry(geometry);
    if (empty) {
        sqlite3_result_null(context);
        return;
    }
    const double sides[] = {envelope.MinX, envelope.MaxX, envelope.MinY, envelope.MaxY};
    sqlite3_result_double(context, sides[reinterpret_cast<intptr_t>(sqlite3_user_data(context))]);
}

void registerGeometryFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ST_IsEmpty", 1, flags, nullptr, sqlIsEmpty, nullptr, nullptr);
    const char* const sides[] = {"ST_MinX", "ST_MaxX", "ST_MinY", "ST_MaxY"};
    for (intptr_t i = 0; i < 4; ++i)
        sqlite3_create_function(db, sides[i], 1, flags, reinterpret_cast<void*>(i), sqlEnvelopeSide, nullptr, nullptr);
}

// --------------------------------------------------------- GDAL helpers

GDALDatasetH openWithGdal(const String& path) {
    RegisterOGRGeoPackage();
    const char* const drivers[] = {"GPKG", nullptr};
    return GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
}

// The feature's geometry as OGC WKB (little-endian), or null.
DsBytesRef featureGeometry(OGRLayerH layer, GIntBig featureId) {
    if (!layer)
        return nullptr;
    OGRFeatureH feature = OGR_L_GetFeature(layer, featureId);
    if (!feature)
        return nullptr;
    DsBytesRef bytes;
    if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
        bytes = std::make_shared<std::vector<unsigned char>>(size_t(OGR_G_WkbSize(geometry)));
        if (OGR_G_ExportToWkb(geometry, wkbNDR, bytes->data()) != OGRERR_NONE)
            bytes.reset();
    }
    OGR_F_Destroy(feature);
    return bytes;
}

// The index among the result columns of the column of that name, or -1.
int resultColumnIndex(const DsQueryResults& results, const String& name) {
    for (size_t i = 0; i < results.columns.size(); ++i) {
        if (results.columns[i] && results.columns[i]->name == name)
            return int(i);
    }
    return -1;
}

// The name of the table's first key column; empty when it has none.
String firstKeyName(const DsTable& table) {
    if (table.keyColumns.empty())
        return String();
    const size_t index = size_t(table.keyColumns.front());
    return index < table.columns.size() && table.columns[index] ? table.columns[index]->name : String();
}

// Runs a statement with its parameters and collects its rows; with the
// geometry flag also each row's geometry, found by the row's feature id.
DsQueryResultsRef runStatement(sqlite3* db, const String& path, const DsTable& table, const std::string& sql,
                               const std::vector<DsValue>& parameters, int geometryFlag) {
    auto results = std::make_shared<DsQueryResults>();
    results->table = table;
    Statement statement(db, sql);
    if (statement.prepareResult() != SQLITE_OK) {
        results->error = resultCodeText(statement.prepareResult());
        return results;
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int bound = statement.bind(int(i) + 1, parameters[i]);
        if (bound != SQLITE_OK) {
            results->error = resultCodeText(bound);
            return results;
        }
    }

    GDALDatasetH gdalSource = nullptr;
    OGRLayerH layer = nullptr;
    int keyIndex = -1;
    int stepped;
    while ((stepped = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const int columnCount = sqlite3_column_count(statement.get());
        if (results->columns.empty()) {
            for (int i = 0; i < columnCount; ++i) {
                DsColumnRef column = table.column(sqlite3_column_name(statement.get(), i));
                results->columns.push_back(column ? column : columnOfStatement(statement, i, table.name));
            }
            if (geometryFlag == kWithGeometries) {
                gdalSource = openWithGdal(path);
                layer = gdalSource ? GDALDatasetGetLayerByName(gdalSource, table.name.c_str()) : nullptr;
                keyIndex = resultColumnIndex(*results, firstKeyName(table));
            }
        }
        DsRow row;
        row.reserve(size_t(columnCount));
        for (int i = 0; i < columnCount; ++i)
            row.push_back(statement.valueAt(i));
        if (geometryFlag == kWithGeometries) {
            const bool hasId = keyIndex >= 0 && row[size_t(keyIndex)].type() == DsValue::kInteger;
            results->geometries.push_back(hasId ? featureGeometry(layer, row[size_t(keyIndex)].asInteger())
                                                : nullptr);
        }
        results->rows.push_back(std::move(row));
    }
    if (gdalSource)
        GDALClose(gdalSource);
    if (stepped != SQLITE_DONE)
        results->error = resultCodeText(stepped);
    return results;
}

// Executes a statement without results; its result code.
int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool fileReadable(const String& path) {
    FILE* file = toolkit::openFile(path, "rb");
    if (!file)
        return false;
    toolkit::closeFile(file);
    return true;
}

} // namespace

// ------------------------------------------------------------ the source

GpkgDataSource::GpkgDataSource(GeoDocAttachment* attachment, const String& name)
    : DataSource(String(), "GeoPackage", String()), tempFolder_(acquireFolder()), subFolder_(newSubFolderName()) {
    if (attachment) {
        file_ = attachment;
        path_ = attachment->name();
        open();
    }
    name_ = name;
}

GpkgDataSource::~GpkgDataSource() {
    close();
    releaseFolder(tempFolder_);
}

String GpkgDataSource::extractionFolder() {
    std::lock_guard<std::mutex> lock(folderMutex());
    std::shared_ptr<toolkit::TempDir>& folder = processFolder();
    if (!folder)
        folder = std::make_shared<toolkit::TempDir>();
    return folder->path();
}

// The copy lives in this source's own sub-folder, under the attachment's
// file name (a name that is no file name gets a fixed one).
String GpkgDataSource::extractedPath() const {
    String fileName = toolkit::Path(file_->name()).fileName();
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        fileName = "features.gpkg";
    return tempFolder_->path() + subFolder_ + fileName;
}

void GpkgDataSource::open() {
    close();
    errorText_ = String();
    if (!file_)
        return;
    const String target = extractedPath();
    if (!fileReadable(target)) {
        toolkit::makeDirectories(tempFolder_->path() + subFolder_, true);
        file_->extract(target, String());
    }
    path_ = target;

    const int opened = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        errorText_ = resultCodeText(opened);
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    registerGeometryFunctions(db_);
    ogrSource_ = openWithGdal(path_);
}

void GpkgDataSource::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (ogrSource_) {
        GDALClose(static_cast<GDALDatasetH>(ogrSource_));
        ogrSource_ = nullptr;
    }
}

void GpkgDataSource::readTables() {
    Statement registry(db_, "SELECT * FROM \"gpkg_geometry_columns\"");
    if (registry.prepareResult() != SQLITE_OK)
        return;
    while (sqlite3_step(registry.get()) == SQLITE_ROW) {
        DsTable table;
        table.name = registry.textAt(0);
        const String geometryName = registry.textAt(1);
        const String geometryType = registry.textAt(2);

        Statement info(db_, "PRAGMA table_info(" + quoted(table.name) + ")");
        while (info.prepareResult() == SQLITE_OK && sqlite3_step(info.get()) == SQLITE_ROW) {
            auto column = std::make_shared<DsColumn>();
            column->index = sqlite3_column_int(info.get(), 0);
            column->name = info.textAt(1);
            column->declaredType = info.textAt(2);
            column->typeCode = DsColumn::typeCodeOf(column->declaredType);
            column->primaryKey = sqlite3_column_int(info.get(), 5);
            column->tableName = table.name;
            // The registered geometry column counts as geometry whatever
            // its declared type ("GEOMETRY" included).
            const bool registered = column->name == geometryName;
            column->geometryKind = registered ? DsColumn::geometryKindOf(geometryType) : 0;
            column->isGeometry = registered || (column->typeCode >= 8 && column->typeCode <= 15);
            if (column->primaryKey > 0)
                table.keyColumns.push_back(column->index);
            if (column->isGeometry)
                table.geometryColumn = column->index;
            table.columns.push_back(column);
        }
        tables_.push_back(table);
    }
}

DsQueryResultsRef GpkgDataSource::query(const DsTable& table, const String& text, int geometryFlag, int mode) {
    std::string sql;
    std::vector<DsValue> parameters;
    if (mode == kMatchFeatureId) {
        sql = "SELECT * FROM " + quoted(table.name) + " WHERE fid = ?1";
        parameters.push_back(DsValue::text(text));
    } else if (table.columns.size() >= 2) {
        const char* lead = mode == kMatchWhole || mode == kMatchStart ? "" : "*";
        const char* trail = mode == kMatchWhole || mode == kMatchEnd ? "" : "*";
        // The text is part of a GLOB pattern, so a caller's pattern keeps
        // its meaning; it is bound, never pasted into the statement.
        parameters.push_back(DsValue::text(String(lead) + text + trail));
        sql = "SELECT * FROM " + quoted(table.name) + " WHERE ";
        for (size_t i = 1; i < table.columns.size(); ++i)
            sql += (i > 1 ? " OR " : "") + quoted(table.columns[i]->name) + " GLOB ?1";
    }
    return runStatement(db_, path_, table, sql, parameters, geometryFlag);
}

DsQueryResultsRef GpkgDataSource::newResults() { return std::make_shared<DsQueryResults>(); }

bool GpkgDataSource::update(const DsQueryResults& results) {
    errorText_ = String();
    if (!db_) {
        errorText_ = resultCodeText(SQLITE_MISUSE);
        return false;
    }
    std::vector<int> keyIndices;
    for (int key : results.table.keyColumns) {
        const size_t index = size_t(key);
        const int found = index < results.table.columns.size() && results.table.columns[index]
                              ? resultColumnIndex(results, results.table.columns[index]->name)
                              : -1;
        if (found < 0) {
            keyIndices.clear();
            break;
        }
        keyIndices.push_back(found);
    }
    if (keyIndices.empty()) {
        errorText_ = "Update missing primary key(s). ";
        return false;
    }
    // The first result column, then every further one that is not a
    // geometry: geometries are never written back from results.
    std::vector<int> setIndices;
    for (size_t i = 0; i < results.columns.size(); ++i) {
        if (results.columns[i] && (i == 0 || !results.columns[i]->isGeometry))
            setIndices.push_back(int(i));
    }
    std::string sql = "UPDATE " + quoted(results.table.name) + " SET ";
    for (size_t i = 0; i < setIndices.size(); ++i)
        sql += (i ? ", " : "") + quoted(results.columns[size_t(setIndices[i])]->name) + " = ?";
    sql += " WHERE ";
    for (size_t i = 0; i < keyIndices.size(); ++i)
        sql += (i ? " AND " : "") + quoted(results.columns[size_t(keyIndices[i])]->name) + " = ?";

    int result = execute(db_, "BEGIN;");
    if (result != SQLITE_OK) {
        errorText_ = resultCodeText(result);
        return false;
    }
    Statement statement(db_, sql);
    result = statement.prepareResult();
    for (size_t r = 0; result == SQLITE_OK && r < results.rows.size(); ++r) {
        const DsRow& row = results.rows[r];
        int parameter = 0;
        auto bindValueAt = [&](int index) {
            if (result == SQLITE_OK)
                result = statement.bind(++parameter, size_t(index) < row.size() ? row[size_t(index)] : DsValue());
        };
        for (int index : setIndices)
            bindValueAt(index);
        for (int index : keyIndices)
            bindValueAt(index);
        if (result == SQLITE_OK) {
            const int stepped = sqlite3_step(statement.get());
            result = stepped == SQLITE_DONE ? SQLITE_OK : stepped;
        }
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
    }
    if (result == SQLITE_OK)
        result = execute(db_, "COMMIT;");
    if (result != SQLITE_OK) {
        errorText_ = resultCodeText(result);
        execute(db_, "ROLLBACK;");
        return false;
    }
    return true;
}

} // namespace vantorel::geokit
