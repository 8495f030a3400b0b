#pragma once
// The work of the shapefile converter: one ShpConverter is made for one
// export or one import and destroyed after it. Writing (ShpExport.cpp):
// shapefile sets per geometry kind, the base table, form tables, the field
// lookup table, the resource table, the manifest. Reading (ShpImport.cpp):
// such sets, found through their ".shm" manifest, and plain shapefiles.
//
// Tables and shapes go through shapelib; an export's file hooks send its
// writes to temporary files (see createShapefiles), an import reads
// through buffered hooks (ShpReadFile.h). Code pages are named in ".cpg"
// files (shapeCodePages).
//
// Threads: one converter per thread.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/files/ReplaceFile.h"
#include "twx/TwxConverter.h"
#include "twx/TwxImportReport.h"
#include "twx/TwxTextPool.h"
#include "twx/TwxUuid.h"

#include <shapefil.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantorel::twx {
class Twixie;
class TwixieCollection;
class TwxGeometry;
class TwxSchema;
class TwxSchemaField;
class TwxStore;
} // namespace vantorel::twx

namespace vantorel::shpkit {

class FieldLookupTable;

// One row of the code-page table: the dBASE language-driver byte (-1 for
// none), the ".cpg" name, a description and the toolkit codec id (0: no
// codec; such rows are never chosen).
struct ShapeCodePage {
    int languageDriver;
    const char* cpgName;
    const char* description;
    int32_t codecId;
};

// The 44 rows, in table order.
const ShapeCodePage* shapeCodePages();
size_t shapeCodePageCount();
// The ".cpg" name of the first row of that codec id; empty for 0 or an id
// the table lacks.
toolkit::String codePageNameForCodec(int32_t codecId);
// The codec id of the first row of that ".cpg" name; 0 for an empty or
// unknown name.
int32_t codecIdForCodePage(const toolkit::String& cpgName);
// The codec of a table's code page as shapelib reports it
// (DBFGetCodePage): "LDID/n" through the language-driver byte of the rows,
// anything else as the text of a ".cpg" (a row's name, or a code-set name
// or Windows code-page number the toolkit knows, such as "ISO-8859-1" or
// "1252"; surrounding white space ignored). A Windows code page may also be
// named as other tools write it: "CP1252", "windows-1252", "ANSI 1252"
// (case ignored). 0 for null, an unknown code page or one without a codec.
int32_t codecIdForTableCodePage(const char* codePage);

// Whether an import's encoding leaves the choice of code page to each
// table: 0 (none), ASCII (1, the importer options' own default) and UTF-8
// (4, the portable encoding the preferences give when no local encoding is
// chosen). A table read with such an encoding is decoded in the code page
// its ".cpg" (or language-driver byte) names, when that names one.
bool leavesCodePageToTables(int32_t encoding);

// Whether decoding the n bytes of text (no NUL among them) from codec
// encoding to UTF-8, with UTF-8 as the fallback when that fails (as the
// import reads table values), gives them back unchanged, known without
// converting: ASCII text in a set whose first 128 characters are ASCII,
// and well-formed UTF-8 without a leading byte-order mark (which decoding
// would drop) when the set is ASCII or UTF-8 (ASCII fails on any other
// byte, and UTF-8 takes over). False whenever a conversion might differ,
// also for text that would not decode at all.
bool decodesToItself(int32_t encoding, const char* text, size_t n);

// A dBASE table that closes itself.
struct DbfCloser {
    void operator()(DBFInfo* table) const {
        if (table)
            DBFClose(table);
    }
};
using DbfTable = std::unique_ptr<DBFInfo, DbfCloser>;

class ShpConverter {
public:
    // An export's options with the shapefile settings.
    struct ExportConfig : public twx::TwxExporter::Opts {
        // Copies the options; flat from a given ExportConfig, else from the
        // option word "-flat".
        explicit ExportConfig(const twx::TwxExporter::Opts& options);
        bool flat = false;
        // The ".cpg" name of the export encoding, or empty.
        toolkit::String codePageName;
    };

    ShpConverter();
    ~ShpConverter();
    ShpConverter(const ShpConverter&) = delete;
    ShpConverter& operator=(const ShpConverter&) = delete;

    // ---- Export steps (ShpExport.cpp) ------------------------------------------
    // Writes the whole export (the config is kept until the converter
    // goes). Every file of it (tables, shapefile sets, ".prj", ".cpg",
    // notes, the field lookup table and the manifest) is written under a
    // temporary name, and all are put in place together only when all are
    // whole: a failed export leaves the files of an earlier one as they
    // were, and no temporary file behind. False when there was nothing to
    // write (a flat export without shapes) or after a failure, logged as an
    // error naming the file. Throws common::AdHocException when a text
    // cannot be expressed in the export encoding.
    bool createShapefiles(ExportConfig& config, twx::TwxStore& store);
    // Why the last createShapefiles answered false, for the user; empty
    // when it did not.
    const toolkit::String& lastFailure() const { return failureReason; }
    // Called at each step of putting the files in place (for tests, which
    // change the folder between steps).
    toolkit::FileSetReplacement::StepHook fileStepHook;

    // The steps below run inside createShapefiles and throw
    // twx::TwxException naming the file on a failure to write.
    // Every table, set and file of the export; false when there is nothing
    // to write.
    bool writeFiles(twx::TwxStore& store, const twx::TwixieCollection& markups, const twx::TwixieCollection& points,
                    const twx::TwixieCollection& polygons, const twx::TwixieCollection& polylines);
    // The base table basePath + ".dbf".
    void writeBaseDbf(const toolkit::String& basePath, const twx::TwixieCollection& markups);
    // The set basePath + "-point", "-polygon" or "-arc" for shape type 11,
    // 15 or 13.
    void writeBaseShapes(const twx::TwixieCollection& markups, const toolkit::String& basePath, int shapeType);
    // The table of each form that markups use, then the field lookup table
    // their columns were named in.
    void writeFormTables(twx::TwxStore& store);
    // The table of one form's values, when markups use the form: the
    // form's fields, then those of its groups at every depth.
    void writeFormTable(const twx::TwxSchema& form);
    // The DBF name of a form field: at most 10 bytes, whole characters, and
    // none of takenNames (upper-cased names already in the table), which
    // gets it. Records it in the export's copy of the folder's
    // "_FieldLookup.dbf" (made with the first name), which writeFormTables
    // writes when every form table is written.
    toolkit::String makeFieldName(const twx::TwxSchemaField& field, const toolkit::String& cleanedFormId,
                                  const toolkit::String& groupId, toolkit::StringVec& takenNames);
    // basePath + "-resource.dbf", and the notes too long for it beside it.
    void writeResourceFile(const toolkit::String& basePath, const twx::TwixieCollection& markups);
    // path + ".prj" in ESRI well-known text.
    void writePrj(const toolkit::String& path, const toolkit::String& srsText);
    // basePath + ".shm": its own name, then every file written.
    void writeManifest(const toolkit::String& basePath);
    // Logs that the export failed, and why, and keeps the reason.
    void reportFailure(const toolkit::String& basePath, const char* reason);
    // Characters that cannot be in file names become "_".
    static toolkit::String cleanName(const toolkit::String& text);
    // The store being written; null during an import.
    twx::TwxStore* sourceStore = nullptr;
    toolkit::String failureReason;

    // ---- Import steps (ShpImport.cpp) ------------------------------------------
    // Failures: a missing input or an invalid ".prj" beside it answers false
    // (logged as errors on the logger named after the step, the reason in
    // importFailure); a text no codec can decode throws
    // common::AdHocException, and a markup the store refuses throws
    // twx::TwxException, each with a text naming what failed. Markups added
    // before a failure stay in the store. Tables and shapefiles are opened
    // and closed inside the step that reads them.

    // One import: what is read and where.
    struct ShpImportRecord {
        // A ".shm" or ".shp" path, or a path without either.
        toolkit::String path;
        // Set by readShapefiles.
        toolkit::String manifestPath;
        // File name of path without folder and last extension.
        toolkit::String baseName;
        // Folder of path, ending in "/".
        toolkit::String folder;
        // Codec id of the tables' texts; see leavesCodePageToTables.
        int32_t encoding = 0;
        // The zip archive the set was unpacked from into the folder of
        // path, or empty. Messages then name the archive's member
        // (archive + "/" + its name) instead of the unpacked file.
        toolkit::String archivePath;
    };

    // How a shape set's tables are laid out, decided from their first
    // field names.
    enum class TableLayout { kNormal, kFlat, kOldForm, kUnrecognised };

    // Form id -> the schema this import made or found for it (the store
    // owns the schemas).
    using FormSchemaMap = std::unordered_map<std::string, twx::TwxSchema*>;

    // A set described by its ".shm" manifest, else a plain shapefile.
    bool readShapefiles(ShpImportRecord& record, twx::TwxStore& store);
    // Each shape becomes a markup in the collection "" (a multipoint one
    // markup per point, a multipatch one per patch) with the table's
    // columns as values of a form named after the file. A file whose shapes
    // are all null is a table of attributes: each record becomes a markup
    // without a geometry; a missing table leaves the form without fields.
    // False when the shapefile cannot be opened; when its table is there
    // but cannot be opened, and when it holds shapes of which none could be
    // read (importFailure then says which table, or what was skipped).
    bool importPlainShapefile(ShpImportRecord& record, twx::TwxStore& store);
    // Null shapes held back by readGeometries while every shape read so far
    // was null (their indices), until another shape ends the run.
    struct LeadingNulls {
        std::vector<int> indices;
        bool ended = false;
    };
    // The geometries of shape index (the caller owns them): one point, line
    // or polygon, with or without Z or M (the measure is dropped), one
    // point per point of a multipoint, or one polygon per patch of a
    // multipatch (readPatches). Of a shape of several parts only the first
    // part (a polygon's outer ring) is read, the others are logged: joining
    // them would make one self-intersecting line. None for a null shape, a
    // shape without vertices, one shapelib cannot read and one of another
    // type: each is counted in the import's report, but for null shapes
    // held back in leadingNulls (when given and not ended), which the
    // first shape of another kind reports.
    std::vector<std::unique_ptr<twx::TwxGeometry>> readGeometries(SHPHandle shapes, int index,
                                                                  LeadingNulls* leadingNulls = nullptr);
    // The patches of a multipatch as polygons, as other readers take them:
    // each ring but the holes (inner rings, and the rings after a first
    // ring; they are logged) and each
    // triangle of a triangle strip or fan, closed. At most kMaxPatches of
    // them; those past it are counted in the import's report.
    std::vector<std::unique_ptr<twx::TwxGeometry>> readPatches(const SHPObject& shape, int index);
    // A new markup (the caller owns it) with that geometry: a fresh id, or
    // the "TUID" of the table's record index when its field 0 is "TUID".
    // storeUser is Twixie::storeUser of the store, which a caller making
    // many markups reads once.
    std::unique_ptr<twx::Twixie> newTwixie(DBFHandle table, int index, std::unique_ptr<twx::TwxGeometry> geometry,
                                           twx::TwxStore& store, const toolkit::String& storeUser);
    // The markup of shape index in a set with a manifest: newTwixie of its
    // first geometry (the first point of a multipoint; the others are
    // logged, as one record gives one markup there). Null when
    // readGeometries gives none.
    std::unique_ptr<twx::Twixie> constructTwixie(DBFHandle table, SHPHandle shapes, int index,
                                                 twx::TwxStore& store);
    // A column of a plain shapefile's table that its form has: the column's
    // index, the field's name, the kind of its values (0 text, 1 other) and
    // the texts its records share.
    struct PlainColumn {
        int column;
        // The form's field of the column.
        const twx::TwxSchemaField* field;
        int32_t kind;
        twx::TwxTextPool texts;
    };
    // The columns of table (null: none) that the form schemaId has, in table
    // order; makes the form, with a field per column, when the store lacks
    // it. Columns a stored form of that id lacks are left out.
    std::vector<PlainColumn> preparePlainForm(const toolkit::String& schemaId, twx::TwxStore& store,
                                              DBFHandle table);
    // The values of a plain shapefile's record, one per column; equal
    // values of a column share a text.
    std::vector<toolkit::String> readPlainRecord(std::vector<PlainColumn>& columns, DBFHandle table,
                                                 int record) const;
    // A record's values (readPlainRecord), set by column name, in the
    // markup's data of form schemaId. The markups of one record (the points
    // of a multipoint, the patches of a multipatch) share its texts.
    void applyPlainAttributes(const toolkit::String& schemaId, const std::vector<PlainColumn>& columns,
                              const std::vector<toolkit::String>& values, twx::Twixie& twixie);
    // The column's value of a record as readText reads it, shared through
    // the column's pool.
    toolkit::String readSharedText(DBFHandle table, int record, PlainColumn& column) const;
    // Every shape set, per-kind form table and form table the manifest lists.
    void addTwixiesToStore(ShpImportRecord& record, twx::TwxStore& store);
    // Texts, tags, collection and author of the markup's base record (normal
    // and flat layouts); a markup without one is deleted. Takes the markup.
    void applyBaseRecord(std::unique_ptr<twx::Twixie> twixie, DBFHandle baseTable, twx::TwxStore& store,
                         DBFHandle shapeTable, int record, TableLayout layout);
    // The form (or form group, "parent$group") of a table, with a field per
    // column when it has none yet. Returns the index of the "TUID" column,
    // found by name, or -1.
    int buildFormSchema(const toolkit::String& formName, DBFHandle table, twx::TwxStore& store,
                        FormSchemaMap& forms);
    // The field and display names of a column of form formId: those of the
    // lookup table's record for that name and form, else the column name.
    void resolveFieldName(const toolkit::String& shortName, const toolkit::String& formId,
                          toolkit::String& fieldName, toolkit::String& displayName);
    // A column's field and display names (resolveFieldName of its trimmed
    // name), its decimals and its DBF type.
    DBFFieldType resolveColumn(DBFHandle table, int column, const toolkit::String& formId,
                               toolkit::String& fieldName, toolkit::String& displayName, int& decimals);
    // Every record of a form table onto the markup its "TUID" column names.
    void applyFormTable(DBFHandle table, twx::TwxStore& store, const toolkit::String& formName, int tuidColumn);
    void applyFormRecord(const toolkit::String& formName, DBFHandle table, int record, twx::Twixie& twixie);
    // Inline texts, attached files, icons and links of the resource table.
    // False when the table is missing or a record names no markup or has an
    // unknown disposition (the other records are still applied).
    bool loadResources(const toolkit::String& resourceTablePath, twx::TwxStore& store);
    // A value decoded from the table's codec (valueCodec; UTF-8 as the
    // fallback); empty for a field or record outside the table. Throws common::AdHocException
    // naming the field, the record (counted from 1) and the table's file,
    // with the bytes escaped, when neither decodes.
    toolkit::String readText(DBFHandle table, int record, int field) const;
    // The n bytes of raw (no NUL among them) decoded from codec (encoding
    // when not given), else as UTF-8, through the converters, whatever
    // decodesToItself says of them; false, text untouched, when neither
    // decodes.
    bool convertText(const char* raw, size_t n, toolkit::String& text) const;
    bool convertText(const char* raw, size_t n, int32_t codec, toolkit::String& text) const;
    // The codec a table's values are read in: encoding, unless it leaves
    // the code page to the tables (leavesCodePageToTables) and the table's
    // own code page names a codec; then that codec.
    int32_t valueCodec(DBFHandle table) const;
    // The table at path, opened for reading (null when it does not open);
    // its path is remembered for readText's failure text.
    DbfTable openTable(const toolkit::String& path);
    // A column's name, DBF type, width and decimals. The name is decoded
    // from the table's codec (valueCodec), else from the table's own code
    // page (its ".cpg" or language-driver byte), else kept when it is UTF-8
    // already; otherwise
    // each ill-formed stretch becomes U+FFFD and the column is logged once
    // per table as an error of the readShapefiles logger.
    DBFFieldType readFieldInfo(DBFHandle table, int field, toolkit::String& name, int& width, int& decimals) const;
    // The column has a name, a width above 0 and that name, ASCII case
    // ignored.
    bool fieldNameIs(DBFHandle table, int field, const char* name) const;

    // Why the import step that last answered false failed, for the user.
    toolkit::String importFailure;

    // The open field-name lookup table during addTwixiesToStore, or null.
    DBFHandle fieldLookup = nullptr;

    // The paths written (export) or the file names the manifest lists
    // (import).
    toolkit::StringVec files;
    // The 18 base field names, in order.
    toolkit::StringVec baseFields;
    // Codec id of the texts read (import); see leavesCodePageToTables.
    int32_t encoding = 0;
    // Where an import counts the shapes it leaves out (not owned); null: a
    // report of the converter's own.
    twx::TwxImportReport* report = nullptr;
    // The export's settings; null during an import.
    ExportConfig* config = nullptr;

private:
    // ---- Import indexes (ShpImport.cpp) ------------------------------------------
    // Markup id text -> the store's markup, so that form and resource
    // records find their markup without a search per record.
    void indexStoreTwixies(twx::TwxStore& store);
    twx::Twixie* findIndexedTwixie(const toolkit::String& idText) const;
    // Appends the markup to the store's collection of that name (made when
    // missing) and indexes it. Throws twx::TwxException naming the markup
    // and the collection when the collection refuses it.
    void appendToCollection(std::unique_ptr<twx::Twixie> twixie, const toolkit::String& name,
                            twx::TwxStore& store);
    // The same without indexing it; returns the markup, now the store's.
    twx::Twixie* addToCollection(std::unique_ptr<twx::Twixie> twixie, const toolkit::String& name,
                                 twx::TwxStore& store);
    // Logs message as an error of that logger, keeps it in importFailure
    // and answers false.
    bool refuse(const char* loggerName, const toolkit::String& message);
    // The path as messages show it: a file of a zipped set as the
    // archive's member (see ShpImportRecord::archivePath), else unchanged.
    toolkit::String shownPath(const toolkit::String& path) const;
    // Why a plain import could not open its shapes: the file of the two
    // that shapelib needs (".shp", ".shx") that is missing, else both
    // named as unreadable; as the message of readShapefiles.
    toolkit::String unopenedShapesMessage(const toolkit::String& path) const;
    // The unpacked folder of a zipped set and its archive, while reading.
    toolkit::String unpackedFolder_;
    toolkit::String archivePath_;
    // Counts shape index as left out, of a kind, in the report.
    void skipShape(const char* singular, const char* plural, int index, const toolkit::String& why);
    // The report shapes are counted in: report, else ownReport_.
    twx::TwxImportReport& importReport();
    twx::TwxImportReport ownReport_;
    toolkit::String undecodableTextMessage(DBFHandle table, int record, int field, const char* raw) const;
    // The path openTable opened the table from, else "a table" (translated).
    toolkit::String tableFileName(DBFHandle table) const;
    // The name of a column from its raw bytes, as readFieldInfo says.
    toolkit::String decodedFieldName(DBFHandle table, int field, const char* rawName) const;
    // codecIdForTableCodePage of the table, worked out once per table.
    int32_t tableCodec(DBFHandle table) const;
    // The converter of texts in sourceId to UTF-8, made on first use and
    // kept: one per code page for all the values of an import.
    toolkit::TextConverter& decoderFrom(int32_t sourceId) const;
    // One per source set used: the import's code page and UTF-8, its
    // fallback.
    mutable std::vector<std::unique_ptr<toolkit::TextConverter>> decoders_;
    // The paths of the tables openTable opened, by handle.
    std::unordered_map<DBFHandle, toolkit::String> tablePaths_;
    // The codec of each table's code page (0: none), by handle; openTable
    // forgets what a handle of an earlier table left here.
    mutable std::unordered_map<DBFHandle, int32_t> tableCodecs_;
    // The columns whose undecodable names were logged, by table handle.
    mutable std::unordered_map<DBFHandle, std::vector<int>> loggedNames_;
    std::unordered_map<twx::TwxUuidKey, twx::Twixie*, twx::TwxUuidKeyHash> twixiesById_;
    // (column name, form id) -> (field name, display name) of the lookup
    // table, first record kept.
    std::unordered_map<std::string, std::pair<toolkit::String, toolkit::String>> fieldNames_;
    // Id -> first record of the open base table.
    std::unordered_map<twx::TwxUuidKey, int, twx::TwxUuidKeyHash> baseRecords_;

    // ---- Export state (ShpExport.cpp) ------------------------------------------
    // System text -> its ".prj" text.
    std::unordered_map<std::string, std::string> prjTexts_;
    // The field lookup table while the form tables are written.
    std::unique_ptr<FieldLookupTable> exportLookup_;
};

} // namespace vantorel::shpkit
