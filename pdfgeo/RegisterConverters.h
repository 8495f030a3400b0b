#pragma once
// Fills the importer registry with every markup importer of the system, the
// PDF one included. It lives beside the PDF converter because the markup
// store must not depend on the PDF layer.
//
// Threads: user-interface thread, like the registry.

namespace vantorel::twx {

// Registers new instances, in this order, of the TWX XML, KML, TWZ package,
// shapefile, PDF and GPX importers (importers only; the exporter registry is
// left alone). The registry keeps every instance it is given, so a second
// call registers a second set: callers run it once per process.
void registerConverters();

} // namespace vantorel::twx
