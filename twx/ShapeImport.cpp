// Reading shapefile sets into a store.

#include "twx/ShapeImpExp.h"
#include "twx/TwxException.h"

namespace vantorel::shpkit {

bool ShapeImpExp::importStore(twx::TwxImporter::Opts&, twx::TwxStore&) {
    throw twx::TwxException("importStore: not built yet");
}

bool ShapeImpExp::canImport(twx::TwxImporter::Opts&) {
    return false;
}

} // namespace vantorel::shpkit
