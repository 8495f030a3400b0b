/*
 * Builds shell command lines for the GDAL and PROJ tools and runs them through runCommand, so a
 * fixture is a file another process wrote and an answer is the text it printed. Composition XML
 * and GeoJSON are saved beside the target first, because the tools read them by path. GDAL's
 * system queries pass through gdalSrsInfo, which shares a map of earlier answers under a mutex;
 * gdalWkt1 and gdalProjParameters turn its failures into exceptions, while projinfoParameters
 * starts its own tool on each call.
 */
#include "testsupport/GdalFixtures.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>

namespace vantorel::testing {

CommandResult makeGeoPdf(const std::string& pdfPath, const std::string& createArguments,
                         const std::string& pdfOptions) {
    const std::string tif = shellQuoted(pdfPath + ".tif");
    // The && keeps gdal_translate from running when the GeoTIFF was not made, and each command has
    // its own 2>&1 since a redirection covers one command. createArguments and pdfOptions go in
    // unquoted so that the shell splits them into separate options.
    return runCommand("gdal_create -q -of GTiff " + createArguments + " " + tif +
                      " 2>&1 && gdal_translate -q -of PDF -co GEO_ENCODING=ISO32000 " + pdfOptions + " " + tif + " " +
                      shellQuoted(pdfPath) + " 2>&1");
}

CommandResult makeComposedGeoPdf(const std::string& pdfPath, const std::string& compositionXml) {
    const std::string xml = pdfPath + ".xml";
    // The unnamed stream is closed at the end of this statement, so the XML is written out before
    // the tool opens it.
    std::ofstream(xml, std::ios::binary | std::ios::trunc) << compositionXml;
    return runCommand("gdal_create -q -of PDF -co COMPOSITION_FILE=" + shellQuoted(xml) + " " + shellQuoted(pdfPath) +
                      " 2>&1");
}

namespace {

// Whether the definition is a catalogue code ("EPSG:4326"), a PROJ text or
// a WKT text, and no file of that name: only these name the same system
// whenever they are asked for (a file may be written again, or made later).
bool isFixedDefinition(const std::string& definition) {
    // The whole text must match: "EPSG:4326" does, while "EPSG:4326+5773" does not and is
    // therefore asked for anew each time.
    static const std::regex catalogueCode("[A-Za-z]+:[0-9]+");
    const bool text = definition.rfind('+', 0) == 0 || definition.find('[') != std::string::npos ||
                      std::regex_match(definition, catalogueCode);
    struct stat info {};
    // A text that also names an existing file counts as a file. Texts of 4096 bytes or more are
    // too long for a Linux path, so stat is skipped for them.
    return text && (definition.size() >= 4096 || stat(definition.c_str(), &info) != 0);
}

} // namespace

CommandResult gdalSrsInfo(const std::string& format, const std::string& definition, bool singleLine) {
    // The answer for a code or a system's text is kept for the program's
    // run: tests ask for the same few codes and the same built texts case
    // after case, and each answer starts the tool (a quarter of a CPU second
    // for its libraries alone). A file's answer is never kept.
    static std::mutex keptMutex;
    static std::map<std::tuple<std::string, std::string, bool>, CommandResult> kept;
    const bool keep = isFixedDefinition(definition);
    const auto key = std::make_tuple(format, definition, singleLine);
    if (keep) {
        // The lock covers the lookup and not the tool's run, so threads do not wait for each
        // other's processes. Two may then ask the same question at once; emplace below leaves the
        // first stored answer in place.
        const std::lock_guard<std::mutex> lock(keptMutex);
        const auto found = kept.find(key);
        if (found != kept.end())
            return found->second;
    }
    if (!toolAvailable("gdalsrsinfo"))
        return CommandResult{-1, missingTool("gdalsrsinfo")};
    CommandResult result = runCommand("gdalsrsinfo " + std::string(singleLine ? "--single-line " : "") + "-o " +
                                      shellQuoted(format) + " " + shellQuoted(definition) + " 2>&1");
    const std::string::size_type first = result.output.find_first_not_of(" \n");
    const std::string::size_type last = result.output.find_last_not_of(" \n");
    // For "\n+proj=utm \n" first is 1 and last is 9, which leaves the 9 characters "+proj=utm".
    // Blank output is handled apart because substr throws when it starts at npos.
    result.output = first == std::string::npos ? std::string() : result.output.substr(first, last - first + 1);
    // A failed run is kept like a good one; a missing tool has returned above and is looked for
    // again on the next call.
    if (keep) {
        const std::lock_guard<std::mutex> lock(keptMutex);
        kept.emplace(key, result);
    }
    return result;
}

void makeUtm33GeoPdf(const std::string& pdfPath) {
    // 1000 metres over 100 pixels and 800 over 80 give square pixels of 10 metres, and at 72 DPI a
    // pixel is one point. -a_ullr takes the upper left corner first, hence northing 5000800 before
    // 5000000.
    const CommandResult made = makeGeoPdf(
        pdfPath, "-outsize 100 80 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5000800 501000 5000000", "-co DPI=72");
    if (!made.ok())
        throw std::runtime_error("the UTM 33N PDF " + pdfPath + " was not made: " + made.output);
}

std::string gdalWkt1(const std::string& definition, bool singleLine) {
    const CommandResult run = gdalSrsInfo("wkt1", definition, singleLine);
    if (!run.ok())
        throw std::runtime_error("gdalsrsinfo cannot write " + definition + ": " + run.output);
    return run.output;
}

namespace {

// A PROJ definition's words by name ("+lat_0" -> "10.25", flags -> "").
std::map<std::string, std::string> projWords(const std::string& definition) {
    std::map<std::string, std::string> parameters;
    std::istringstream words(definition);
    for (std::string word; words >> word;) {
        const std::string::size_type equals = word.find('=');
        // "+lat_0=10.25" is cut at index 6; without an '=' the count is npos and the whole word
        // becomes the name. A repeated name keeps its last value.
        parameters[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    return parameters;
}

} // namespace

std::map<std::string, std::string> gdalProjParameters(const std::string& definition) {
    const CommandResult run = gdalSrsInfo("proj4", definition, true);
    if (!run.ok())
        throw std::runtime_error("gdalsrsinfo cannot write " + definition + ": " + run.output);
    return projWords(run.output);
}

std::map<std::string, std::string> projinfoParameters(const std::string& definition) {
    if (!toolAvailable("projinfo"))
        throw std::runtime_error(missingTool("projinfo"));
    const CommandResult run = runCommand("projinfo -q -o PROJ " + shellQuoted(definition) + " 2>&1");
    if (!run.ok())
        throw std::runtime_error("projinfo cannot write " + definition + ": " + run.output);
    std::map<std::string, std::string> parameters = projWords(run.output);
    parameters.erase("+type");
    return parameters;
}

const char* const kEsriPerspectiveWkt =
    "PROJCS[\"Perspective\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Vertical_Near_Side_Perspective\"],PARAMETER[\"False_Easting\",1000.0],"
    "PARAMETER[\"False_Northing\",-2000.0],PARAMETER[\"Longitude_Of_Center\",20.0],"
    "PARAMETER[\"Latitude_Of_Center\",10.0],PARAMETER[\"Height\",35786000.0],UNIT[\"Meter\",1.0]]";

CommandResult writeOgrPoints(const std::string& path, const char* driver, const std::vector<LonLat>& points) {
    std::ostringstream json;
    // The default of 6 significant digits would round 15.067975 to 15.068.
    json.precision(12);
    json << R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < points.size(); ++i)
        json << (i ? "," : "") << R"({"type":"Feature","properties":{"name":"P)" << i + 1
             << R"("},"geometry":{"type":"Point","coordinates":[)" << points[i].first << ","
             << points[i].second << "]}}";
    json << "]}";
    const std::string source = path + ".geojson";
    std::ofstream(source) << json.str();
    // GPX keeps points only in its "waypoints" layer.
    const std::string layer = std::string(driver) == kOgrGpx ? " -nln waypoints" : "";
    return runCommand("ogr2ogr -f " + shellQuoted(driver) + layer + " " + shellQuoted(path) + " " +
                      shellQuoted(source) + " 2>&1");
}

std::string withoutWhiteSpace(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // The cast matters for bytes above 127: isspace is undefined for negative values other
        // than EOF.
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

} // namespace vantorel::testing
