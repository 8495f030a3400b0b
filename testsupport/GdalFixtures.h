#pragma once
// Test files made by GDAL's command-line tools (the tools only: nothing here
// links GDAL).

#include "testsupport/Command.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::testing {

// A georeferenced PDF at pdfPath, written by GDAL's PDF driver with the ISO
// 32000 encoding from a GeoTIFF that gdal_create makes beside it (pdfPath
// with ".tif" added). createArguments give the raster: size, bands, burn
// values, system and extent; pdfOptions add creation options ("-co DPI=72").
// The tools' result, their error output included; ok() when both succeeded.
CommandResult makeGeoPdf(const std::string& pdfPath, const std::string& createArguments,
                         const std::string& pdfOptions = std::string());

// makeGeoPdf's PDF (72 DPI) of one UTM zone 33N map frame over the whole
// 100 x 80 point page, 1000 x 800 metres from (500000, 5000000) at its lower
// left corner. Throws std::runtime_error with the tools' output when they
// fail (a test then fails with that text).
void makeUtm33GeoPdf(const std::string& pdfPath);

// A PDF at pdfPath written by GDAL's PDF driver from a composition document
// (its XML text, saved beside the PDF as pdfPath with ".xml" added): pages
// of any size, each with any number of georeferenced areas (ISO 32000
// encoding). The tool's result; ok() when it succeeded.
CommandResult makeComposedGeoPdf(const std::string& pdfPath, const std::string& compositionXml);

// What gdalsrsinfo prints for a system definition ("EPSG:4326", a WKT or
// PROJ text, a file) in one of its output formats ("wkt1", "wkt_esri",
// "proj4", ...), on one line when asked, blank lines and spaces around it
// removed. The answer for a code or a text is asked for once a program's
// run and kept; a definition that names a file is asked for every time.
// status and output as runCommand gives them; a missing tool gives status
// -1 and missingTool's text as output.
CommandResult gdalSrsInfo(const std::string& format, const std::string& definition, bool singleLine = false);

// GDAL's WKT 1 of a system definition, indented or on one line. Throws
// std::runtime_error naming the definition, with the tool's output, when
// gdalsrsinfo fails (a test then fails with that text).
std::string gdalWkt1(const std::string& definition, bool singleLine = false);

// gdalsrsinfo's PROJ parameters of a system definition by name ("+lat_0" ->
// "10.25"); flags such as "+south" and "+no_defs" map to "". Throws
// std::runtime_error naming the definition, with the tool's output, when
// gdalsrsinfo fails.
std::map<std::string, std::string> gdalProjParameters(const std::string& definition);

// The same from PROJ's projinfo, which reads the definition (a WKT text, a
// code) without GDAL; "+type" is left out. Throws std::runtime_error naming
// the definition, with the tool's output, when projinfo fails.
std::map<std::string, std::string> projinfoParameters(const std::string& definition);

// ESRI's WKT 1 of a vertical near-side perspective on WGS 84, as a .prj
// file holds it: centre 10 N 20 E, viewpoint 35786000 metres up, false
// easting 1000 and northing -2000 metres. GDAL reads that form of the
// projection but writes it only as WKT 2.
extern const char* const kEsriPerspectiveWkt;

// Longitude, latitude (WGS 84 degrees).
using LonLat = std::pair<double, double>;

// Two points inside the sample map's neatline: UTM 33 N (505000, 5396000)
// and (503000, 5395000) (cs2cs).
inline const std::vector<LonLat> kTwoPointsOnSampleMap = {{15.067975, 48.717009}, {15.040778, 48.708026}};

// ogr2ogr's output formats, by their driver names.
inline const char* const kOgrKml = "KML";
inline const char* const kOgrGpx = "GPX";
inline const char* const kOgrShapefile = "ESRI Shapefile";

// The points as a GeoJSON layer (WGS 84) beside path ("<path>.geojson"),
// converted by ogr2ogr with the driver into path (a ".shp" path gets its
// ".shx", ".dbf" and ".prj" beside it). The tool's result.
CommandResult writeOgrPoints(const std::string& path, const char* driver, const std::vector<LonLat>& points);

// The text without any white space: how two WKT texts of one system compare
// whatever their indentation.
std::string withoutWhiteSpace(const std::string& text);

} // namespace vantorel::testing
