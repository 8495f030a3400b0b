#pragma once
// Fills the converter registries with the markup converters of the system,
// the PDF one included: the one list every import, export and share uses.
// It lives beside the PDF converter because the markup store must not
// depend on the PDF layer.
//
// Each converter is registered unless one of its format name (ASCII case
// ignored) is registered already, so a second call adds nothing and a call
// after the registry was cleared fills it afresh.
//
// Threads: user-interface thread, like the registries.

namespace vantorel::twx {

// Registers the TWX XML, KML, TWZ package, shapefile, PDF and GPX importers
// in this order (importers only; the exporter registry is left alone).
void registerConverters();

// Whether registerConverterExporters offers the shapefile exporter.
enum class ShapefileExport { Included, Left };

// Registers the TWX XML, KML, TWZ package, shapefile (unless left) and PDF
// exporters in this order (exporters only).
void registerConverterExporters(ShapefileExport shapefile = ShapefileExport::Included);

} // namespace vantorel::twx
