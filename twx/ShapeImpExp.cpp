// The shapefile converter's identity; reading and writing are in
// ShapeImport.cpp and ShapeExport.cpp.

#include "twx/ShapeImpExp.h"

namespace vantorel::shpkit {

using toolkit::String;

ShapeImpExp::ShapeImpExp() {
    for (const char* extension : {"shp", "shm", "zip"})
        twx::appendText(extensions, String(extension));
}

ShapeImpExp::~ShapeImpExp() = default;

String ShapeImpExp::getDescription() const {
    return String("SHP file Importer/Exporter");
}

String ShapeImpExp::getFormatName() const {
    return String("SHP");
}

String ShapeImpExp::getOptionsHelp() const {
    return String("[-flat]\n\tcauses export to use backwards compatibility mode, (thereby losing functionality.)");
}

} // namespace vantorel::shpkit
