#include "testsupport/OgrInfoFeatures.h"

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace vantorel::testing {

namespace {

// "  name (String) = value"; the type may carry a subtype: "(String(JSON))".
const std::regex kFieldLine(R"(^  (\S.*?) \(([A-Za-z0-9]+(\([A-Za-z0-9]+\))?)\) = (.*)$)");
// "  POINT (1 2)", "  LINESTRING M (1 2 0,3 4 0)", "  POINT EMPTY".
const std::regex kGeometryLine(R"(^  ([A-Z]+( (Z|M|ZM))? (\(.*|EMPTY))$)");

// The vertices of one innermost group's text, "1 2 3,4 5 6".
std::vector<std::vector<double>> verticesOf(const std::string& group, size_t numbers, const std::string& wkt) {
    std::vector<std::vector<double>> vertices;
    std::istringstream items(group);
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream in(item);
        std::vector<double> vertex;
        for (double n; in >> n;)
            vertex.push_back(n);
        if (vertex.size() != numbers)
            throw std::runtime_error("a vertex of " + std::to_string(vertex.size()) + " numbers in WKT: " + wkt);
        vertices.push_back(vertex);
    }
    return vertices;
}

} // namespace

OgrInfoListing ogrInfoListing(const std::string& path, const OgrInfoOpts& opts) {
    // Standard error goes to a file of its own: the warnings are wanted
    // apart from the listing, and neither stream can block the other.
    const TempFolder folder("ogrinfo");
    const std::string errorFile = folder.pathOf("stderr");
    const std::string what = opts.layer.empty() ? std::string("-al") : shellQuoted(opts.layer);
    const CommandResult result = runCommand("ogrinfo -ro -q " + shellQuoted(path) + " " + what + " 2>" +
                                            shellQuoted(errorFile));
    OgrInfoListing listing;
    listing.warnings = readFile(errorFile);
    if (!result.ok())
        throw std::runtime_error("ogrinfo failed on " + path + (opts.layer.empty() ? "" : " layer " + opts.layer) +
                                 ": " + result.output + listing.warnings + missingTool("ogrinfo"));
    std::istringstream lines(result.output);
    std::smatch match;
    std::vector<OgrInfoFeature>& features = listing.features;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        if (features.empty())
            continue;
        if (std::regex_match(line, match, kFieldLine)) {
            features.back().fields[match[1]] = match[4];
            features.back().types[match[1]] = match[2];
        } else if (std::regex_match(line, match, kGeometryLine)) {
            features.back().geometry = match[1];
        }
    }
    return listing;
}

std::vector<OgrInfoFeature> ogrInfoFeatures(const std::string& path, const OgrInfoOpts& opts) {
    return ogrInfoListing(path, opts).features;
}

WktShape parseWkt(const std::string& wkt) {
    WktShape shape;
    std::istringstream words(wkt);
    words >> shape.kind;
    std::string next;
    words >> next;
    if (next == "Z" || next == "M" || next == "ZM")
        shape.dimensions = next;
    const size_t numbers = 2 + shape.dimensions.size();
    const size_t open = wkt.find('(');
    if (open == std::string::npos) {
        if (wkt.find("EMPTY") == std::string::npos)
            throw std::runtime_error("no coordinates in WKT: " + wkt);
        return shape;
    }
    // Every innermost group "( ... )" is a part.
    size_t start = std::string::npos;
    for (size_t i = open; i < wkt.size(); ++i) {
        if (wkt[i] == '(') {
            start = i + 1;
        } else if (wkt[i] == ')' && start != std::string::npos) {
            shape.parts.push_back(verticesOf(wkt.substr(start, i - start), numbers, wkt));
            start = std::string::npos;
        }
    }
    // "MULTIPOINT (1 2,3 4)": one group holds all the points.
    if (shape.kind == "MULTIPOINT" && shape.parts.size() == 1 && shape.parts[0].size() > 1) {
        const std::vector<std::vector<double>> points = shape.parts[0];
        shape.parts.clear();
        for (const std::vector<double>& point : points)
            shape.parts.push_back({point});
    }
    return shape;
}

std::vector<std::pair<double, double>> xyVertices(const WktShape& shape) {
    std::vector<std::pair<double, double>> vertices;
    for (const std::vector<std::vector<double>>& part : shape.parts) {
        for (const std::vector<double>& vertex : part)
            vertices.emplace_back(vertex[0], vertex[1]);
    }
    return vertices;
}

} // namespace vantorel::testing
