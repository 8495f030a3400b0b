// Writing a store as shapefile sets.

#include "twx/ShapeImpExp.h"
#include "twx/TwxException.h"

namespace vantorel::shpkit {

bool ShapeImpExp::exportStore(twx::TwxExporter::Opts&, twx::TwxStore&) {
    throw twx::TwxException("exportStore: not built yet");
}

bool ShapeImpExp::canExport(twx::TwxExporter::Opts&) {
    return false;
}

} // namespace vantorel::shpkit
