#pragma once
// The maps the PDF georeferencing benchmarks open, made in a scratch folder
// by GDAL's tools or written here byte for byte.

#include <string>

namespace vantorel::bench {

// A map series of `pages` sheets of 20 x 26 km in UTM zone 33 N on WGS 84,
// ten sheets a row, one sheet a page of 612 x 792 points. Each page carries
// both encodings of its sheet: a HYX dictionary and an ISO 32000 viewport
// written as GDAL's PDF driver writes them (EPSG code and ESRI WKT, page
// corners in degrees), so that GDAL reads the same file. False when the
// file cannot be written or a corner does not convert.
bool writeDualSeries(const std::string& path, int pages);

// The same series written by GDAL's PDF driver alone (ISO 32000 encoding,
// gdal_create from a composition document beside the file). False when the
// tool failed.
bool makeIsoSeries(const std::string& path, int pages);

} // namespace vantorel::bench
