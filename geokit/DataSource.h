#pragma once
// Tabular feature data of a document: a source of tables (the base class),
// the description of its tables and columns, and the results of a query.

#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::geokit {

using toolkit::String;

class GeoDocAttachment;

// One column of a table.
struct DsColumn {
    // Type codes from the declared SQL type.
    static int typeCodeOf(const String& declaredType);
    // Geometry kinds from a geometry type name.
    static int geometryKindOf(const String& geometryTypeName);

    int index = 0;
    // Position in the primary key; 0 when not part of it.
    int primaryKey = 0;
    String name;
    String declaredType;
    // 1 TEXT, 2 INTEGER, 3 REAL, 8 POINT to 14 GEOMETRYCOLLECTION, 16 other.
    int typeCode = 16;
    // Only for the table's geometry column: 1 POINT to 7 GEOMETRYCOLLECTION,
    // 8 any other geometry type; 0 for every other column.
    int geometryKind = 0;
    String tableName;
    bool isGeometry = false;
};

using DsColumnRef = std::shared_ptr<DsColumn>;

// The description of one table. Copies share the column records.
struct DsTable {
    // The column of that name (the last one when several have it), or null.
    DsColumnRef column(const String& name) const;
    // displayColumn becomes the index of the last column whose name equals
    // name ignoring ASCII case; 0 when none does.
    void selectDisplayColumn(const String& name);
    void clearKeyIndices() { keyColumns.clear(); }

    String name = "UNKNOWN";
    String title = "Unknown";
    int kind = 3;
    std::vector<DsColumnRef> columns;
    int geometryColumn = 0;
    int displayColumn = 0;
    // Indices of the primary-key columns.
    std::vector<int> keyColumns;
};

// A geometry column as a document's feature index records it.
struct DsGeometryColumn {
    String tableName;
    String columnName;
    std::vector<String> values;
    bool flag = false;
    String typeName;
};

// One value of a result row: typed as the database stored it, with the
// text shown for it. Values written back keep their type, so a NULL stays
// NULL and numbers and blobs go back exactly.
class DsValue {
public:
    enum Type { kNull, kInteger, kReal, kText, kBlob };

    // NULL.
    DsValue();
    static DsValue integer(int64_t value);
    static DsValue real(double value);
    static DsValue text(const String& value);
    static DsValue blob(const void* bytes, size_t length);

    Type type() const { return type_; }
    bool isNull() const { return type_ == kNull; }
    int64_t asInteger() const { return integer_; }
    double asReal() const { return real_; }
    // The bytes of a text or blob.
    const std::string& bytes() const { return bytes_; }
    // The text shown for the value: an integer in decimal; a real with 12
    // decimals and no trailing zeros (nor a trailing point); a text as it
    // is; a blob's bytes as text; "<Null>" for NULL.
    const String& displayText() const { return display_; }

    // The value becomes that text (or NULL).
    void setText(const String& value) { *this = text(value); }
    void setNull() { *this = DsValue(); }

private:
    Type type_ = kNull;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string bytes_;
    String display_;
};

using DsRow = std::vector<DsValue>;
using DsBytesRef = std::shared_ptr<std::vector<unsigned char>>;

// The rows of one query.
struct DsQueryResults {
    // Each row holds one value per result column.
    std::vector<DsRow> rows;
    std::vector<DsColumnRef> columns;
    // A copy of the queried table's description.
    DsTable table;
    int count = 0;
    // Empty unless the statement failed.
    String error;
    // With geometries asked for: one OGC WKB geometry per row, null for a
    // row whose feature or geometry could not be read.
    std::vector<DsBytesRef> geometries;
};

using DsQueryResultsRef = std::shared_ptr<DsQueryResults>;

// Query modes: how a search text must match a value.
enum DsSearchMode { kMatchWhole = 0, kMatchAnyPart = 1, kMatchEnd = 2, kMatchStart = 3, kMatchFeatureId = 4 };

// The geometry flag that asks a query for the rows' geometries.
constexpr int kWithGeometries = -1;

class DataSource {
public:
    DataSource(const String& path, const String& type, const String& name);
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
    virtual ~DataSource();

    // The rows of the table that match the text in the mode; with the flag
    // kWithGeometries also their geometries. The base finds nothing (null).
    virtual DsQueryResultsRef query(const DsTable& table, const String& text, int geometryFlag, int mode);
    // Empty results to fill for an update; the base gives null.
    virtual DsQueryResultsRef newResults();
    // Writes the rows back to their table by primary key; the base writes
    // nothing and answers false.
    virtual bool update(const DsQueryResults& results);
    virtual void close();
    virtual void open();

    // Both paths have the same base name and the names are equal.
    bool isSameSource(const DataSource& other) const;
    // Copies the first table of that name (byte for byte) into out; false
    // when there is none.
    bool tableDescription(const String& tableName, DsTable& out) const;

    const String& name() const { return name_; }
    const String& path() const { return path_; }
    const String& type() const { return type_; }
    // The attachment that holds the source's file; not owned.
    GeoDocAttachment* file() const { return file_; }
    const std::vector<DsTable>& tables() const { return tables_; }
    std::vector<DsGeometryColumn>& geometryColumns() { return geometryColumns_; }
    const std::vector<DsGeometryColumn>& geometryColumns() const { return geometryColumns_; }

protected:
    String name_;
    String path_;
    String type_;
    GeoDocAttachment* file_ = nullptr;
    std::vector<DsTable> tables_;
    std::vector<DsGeometryColumn> geometryColumns_;
};

} // namespace vantorel::geokit
