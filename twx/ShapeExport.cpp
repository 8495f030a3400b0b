// Writing a store as shapefile sets.

#include "twx/ShapeImpExp.h"
#include "twx/ShpConverter.h"

namespace vantorel::shpkit {

bool ShapeImpExp::exportStore(twx::TwxExporter::Opts& options, twx::TwxStore& store) {
    ShpConverter::ExportConfig config(options);
    ShpConverter converter;
    return converter.createShapefiles(config, store);
}

bool ShapeImpExp::canExport(twx::TwxExporter::Opts& options) {
    if (options.formatKey != "shm" && options.formatKey != "shp")
        return false;
    options.formatKey = "shp";
    return true;
}

} // namespace vantorel::shpkit
