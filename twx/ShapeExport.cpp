// Writing a store as shapefile sets.

#include "twx/ShapeImpExp.h"
#include "twx/ShpConverter.h"
#include "twx/TwxStore.h"

#include "toolkit/Translate.h"

namespace vantorel::shpkit {

using toolkit::String;

// Returns false in two ways. An exception from a step is turned into a message by
// answerFailureInstead, while a false from createShapefiles gets its text inside the lambda.
bool ShapeImpExp::exportStore(twx::TwxExporter::Opts& options, twx::TwxStore& store) {
    return twx::answerFailureInstead(options.message, "The shapefile set could not be written: ", [&] {
        // ExportConfig copies the options, so the reason must go into options, which the caller
        // sees. The converter keeps using config until it is destroyed, so config is declared
        // first and outlives it.
        ShpConverter::ExportConfig config(options);
        ShpConverter converter;
        if (converter.createShapefiles(config, store))
            return true;
        // The steps log their reasons; the user learns where and why.
        options.message = String::format(toolkit::translate("The shapefile set %s could not be written: %s"),
                                         config.outputPath(toolkit::Path(store.getSourcePath())).c_str(),
                                         converter.lastFailure().c_str());
        return false;
    });
}

bool ShapeImpExp::canExport(twx::TwxExporter::Opts& options) {
    if (options.formatKey != "shm" && options.formatKey != "shp")
        return false;
    options.formatKey = "shp";
    return true;
}

} // namespace vantorel::shpkit
