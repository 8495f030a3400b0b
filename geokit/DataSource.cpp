#include "geokit/DataSource.h"

#include "toolkit/NumberText.h"
#include "toolkit/files/Path.h"

#include <cinttypes>

namespace vantorel::geokit {

namespace {

struct NamedCode {
    const char* name;
    int code;
};

int codeOf(const String& name, const NamedCode* table, size_t count, int otherwise) {
    for (size_t i = 0; i < count; ++i) {
        if (name == table[i].name)
            return table[i].code;
    }
    return otherwise;
}

bool equalsIgnoringAsciiCase(const String& a, const String& b) {
    const char* p = a.c_str();
    const char* q = b.c_str();
    for (; *p && *q; ++p, ++q) {
        const char x = (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
        const char y = (*q >= 'A' && *q <= 'Z') ? char(*q + 32) : *q;
        if (x != y)
            return false;
    }
    return *p == *q;
}

// "%.12f" without trailing zeros, and without the point when nothing
// follows it.
String realText(double value) {
    char buffer[512];
    toolkit::sprintfC(buffer, "%.12f", value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return String(text);
}

} // namespace

int DsColumn::typeCodeOf(const String& declaredType) {
    static const NamedCode codes[] = {
        {"TEXT", 1},        {"INTEGER", 2},         {"REAL", 3},     {"POINT", 8},
        {"MULTIPOINT", 9},  {"LINESTRING", 10},     {"MULTILINESTRING", 11},
        {"POLYGON", 12},    {"MULTIPOLYGON", 13},   {"GEOMETRYCOLLECTION", 14},
    };
    return codeOf(declaredType, codes, sizeof codes / sizeof codes[0], 16);
}

int DsColumn::geometryKindOf(const String& geometryTypeName) {
    static const NamedCode kinds[] = {
        {"POINT", 1},           {"MULTIPOINT", 2}, {"LINESTRING", 3},         {"MULTILINESTRING", 4},
        {"POLYGON", 5},         {"MULTIPOLYGON", 6}, {"GEOMETRYCOLLECTION", 7},
    };
    return codeOf(geometryTypeName, kinds, sizeof kinds / sizeof kinds[0], 8);
}

DsColumnRef DsTable::column(const String& columnName) const {
    DsColumnRef found;
    for (const DsColumnRef& candidate : columns) {
        if (candidate && candidate->name == columnName)
            found = candidate;
    }
    return found;
}

void DsTable::selectDisplayColumn(const String& columnName) {
    displayColumn = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] && equalsIgnoringAsciiCase(columns[i]->name, columnName))
            displayColumn = int(i);
    }
}

DsValue::DsValue() : display_("<Null>") {}

DsValue DsValue::integer(int64_t value) {
    DsValue v;
    v.type_ = kInteger;
    v.integer_ = value;
    char buffer[32];
    toolkit::sprintfC(buffer, "%" PRId64, value);
    v.display_ = buffer;
    return v;
}

DsValue DsValue::real(double value) {
    DsValue v;
    v.type_ = kReal;
    v.real_ = value;
    v.display_ = realText(value);
    return v;
}

DsValue DsValue::text(const String& value) {
    DsValue v;
    v.type_ = kText;
    v.bytes_ = value.toStdString();
    v.display_ = value;
    return v;
}

DsValue DsValue::blob(const void* bytes, size_t length) {
    DsValue v;
    v.type_ = kBlob;
    if (length)
        v.bytes_.assign(static_cast<const char*>(bytes), length);
    v.display_ = String(v.bytes_);
    return v;
}

DataSource::DataSource(const String& path, const String& type, const String& name)
    : name_(name), path_(path), type_(type) {}

DataSource::~DataSource() {
    tables_.clear();
    geometryColumns_.clear();
}

DsQueryResultsRef DataSource::query(const DsTable&, const String&, int, int) { return nullptr; }

DsQueryResultsRef DataSource::newResults() { return nullptr; }

bool DataSource::update(const DsQueryResults&) { return false; }

void DataSource::close() {}

void DataSource::open() {}

bool DataSource::isSameSource(const DataSource& other) const {
    return toolkit::Path(path_).baseName() == toolkit::Path(other.path_).baseName() && name_ == other.name_;
}

bool DataSource::tableDescription(const String& tableName, DsTable& out) const {
    for (const DsTable& table : tables_) {
        if (table.name == tableName) {
            out = table;
            return true;
        }
    }
    return false;
}

} // namespace vantorel::geokit
