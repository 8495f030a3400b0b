/*
 * Builds one converter object per format and hands it to the importer or exporter registry, unless
 * that registry already has an entry for its format name. The two templates hold the test and the
 * hand-over, while the two public functions only fix the list and its order. A format offered in
 * both directions is constructed separately for each.
 */
#include "pdfgeo/RegisterConverters.h"

#include "pdfgeo/PdflTwxConverter.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxConverter.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <memory>

namespace vantorel::twx {

namespace {

template <class Converter>
void registerImporterOnce() {
    auto converter = std::make_unique<Converter>();
    // The name is asked of a finished object, so a converter whose name is taken is destroyed
    // again by the unique_ptr; otherwise release gives up ownership.
    if (!findImporterByName(converter->getFormatName()))
        registerImporter(converter.release());
}

template <class Converter>
void registerExporterOnce() {
    auto converter = std::make_unique<Converter>();
    if (!findExporterByName(converter->getFormatName()))
        registerExporter(converter.release());
}

} // namespace

void registerConverters() {
    registerImporterOnce<TwxXmlConverter>();
    registerImporterOnce<TwxKmlConverter>();
    registerImporterOnce<TwxTwzConverter>();
    registerImporterOnce<shpkit::ShapeImpExp>();
    registerImporterOnce<acrokit::PdflTwxConverter>();
    registerImporterOnce<GpxTwxConverter>();
}

void registerConverterExporters(ShapefileExport shapefile) {
    registerExporterOnce<TwxXmlConverter>();
    registerExporterOnce<TwxKmlConverter>();
    registerExporterOnce<TwxTwzConverter>();
    if (shapefile == ShapefileExport::Included)
        registerExporterOnce<shpkit::ShapeImpExp>();
    registerExporterOnce<acrokit::PdflTwxConverter>();
}

} // namespace vantorel::twx
