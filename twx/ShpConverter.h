#pragma once
// The work of the shapefile converter: one ShpConverter is made for one
// export or one import and destroyed after it. Writing (ShpExport.cpp):
// shapefile sets per geometry kind, the base table, form tables, the field
// lookup table, the resource table, the manifest. Reading (ShpImport.cpp):
// such sets, found through their ".shm" manifest, and plain shapefiles.
//
// Tables and shapes go through shapelib with its default file hooks; code
// pages are named in ".cpg" files (shapeCodePages).
//
// Threads: one converter per thread.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "twx/TwxConverter.h"

#include <cstddef>
#include <cstdint>

namespace vantorel::twx {
class TwixieCollection;
class TwxSchema;
class TwxSchemaField;
class TwxStore;
}

namespace vantorel::shpkit {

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
    // goes); false after a logged error. Throws common::AdHocException when
    // a text cannot be expressed in the export encoding.
    bool createShapefiles(ExportConfig& config, twx::TwxStore& store);
    // Each table and shapefile set is written under temporary names and
    // renamed over the old files only when whole: a failed export leaves
    // the files of an earlier export as they were.
    // The base table basePath + ".dbf"; false when it cannot be created.
    bool writeBaseDbf(const toolkit::String& basePath, const twx::TwixieCollection& markups);
    // The set basePath + "-point", "-polygon" or "-arc" for shape type 11,
    // 15 or 13; false when it cannot be created.
    bool writeBaseShapes(const twx::TwixieCollection& markups, const toolkit::String& basePath, int shapeType);
    // The table of one form's values, when markups use the form.
    void writeFormTable(const twx::TwxSchema& form);
    // The DBF name of a form field: at most 10 bytes, whole characters, and
    // none of takenNames (upper-cased names already in the table), which
    // gets it. Records it in the folder's "_FieldLookup.dbf".
    toolkit::String makeFieldName(const twx::TwxSchemaField& field, const toolkit::String& cleanedFormId,
                                  const toolkit::String& groupId, toolkit::StringVec& takenNames);
    // basePath + "-resource.dbf"; false when it cannot be created.
    bool writeResourceFile(const toolkit::String& basePath, const twx::TwixieCollection& markups);
    // path + ".prj" in ESRI well-known text; skipped when it cannot be
    // opened.
    void writePrj(const toolkit::String& path, const toolkit::String& srsText);
    // basePath + ".shm": its own name, then every file written.
    bool writeManifest(const toolkit::String& basePath);
    // Characters that cannot be in file names become "_".
    static toolkit::String cleanName(const toolkit::String& text);
    // The store being written; null during an import.
    twx::TwxStore* sourceStore = nullptr;

    // ---- Import steps (ShpImport.cpp) ------------------------------------------

    // The paths written (export) or the file names the manifest lists
    // (import).
    toolkit::StringVec files;
    // The 18 base field names, in order.
    toolkit::StringVec baseFields;
    // Codec id of the texts read (import).
    int32_t encoding = 0;
    // The export's settings; null during an import.
    ExportConfig* config = nullptr;
};

} // namespace vantorel::shpkit
