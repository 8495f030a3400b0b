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
    bool createShapefiles(ExportConfig& config, twx::TwxStore& store);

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
