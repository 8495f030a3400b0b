// The built-in converters, registered on demand before a store is written.

#include "twx/TwxConverter.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <memory>

namespace vantorel::twx {

namespace {

// Only the exporter is looked up: when one is found under the format name, neither half is
// registered. Importer and exporter are two separate objects, and release() gives each up to the
// registration call that takes it.
template <class Converter>
void ensureFormat(const toolkit::String& format) {
    if (findExporterByName(format))
        return;
    auto importer = std::make_unique<Converter>();
    registerImporter(importer.release());
    auto exporter = std::make_unique<Converter>();
    registerExporter(exporter.release());
}

} // namespace

void ensureDefaultConverters() {
    ensureFormat<TwxXmlConverter>(kTwxFormatName);
    ensureFormat<TwxKmlConverter>(kKmlFormatName);
    ensureFormat<TwxTwzConverter>(kTwzFormatName);
}

} // namespace vantorel::twx
