#pragma once
// Test files made by GDAL's command-line tools (the tools only: nothing here
// links GDAL).

#include "testsupport/Command.h"

#include <string>

namespace vantorel::testing {

// A georeferenced PDF at pdfPath, written by GDAL's PDF driver with the ISO
// 32000 encoding from a GeoTIFF that gdal_create makes beside it (pdfPath
// with ".tif" added). createArguments give the raster: size, bands, burn
// values, system and extent; pdfOptions add creation options ("-co DPI=72").
// The tools' result, their error output included; ok() when both succeeded.
CommandResult makeGeoPdf(const std::string& pdfPath, const std::string& createArguments,
                         const std::string& pdfOptions = std::string());

// A PDF at pdfPath written by GDAL's PDF driver from a composition document
// (its XML text, saved beside the PDF as pdfPath with ".xml" added): pages
// of any size, each with any number of georeferenced areas (ISO 32000
// encoding). The tool's result; ok() when it succeeded.
CommandResult makeComposedGeoPdf(const std::string& pdfPath, const std::string& compositionXml);

} // namespace vantorel::testing
