#include "testsupport/OgrInfoFeatures.h"

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace vantorel::testing {

namespace {

// "  name (String) = value"; the type may carry a subtype: "(String(JSON))".
const std::regex kFieldLine(R"(^  (\S.*?) \(([A-Za-z0-9]+(\([A-Za-z0-9]+\))?)\) = (.*)$)");
// Whether text, from at, is a field's type and what follows it:
// "String) = ", "String(JSON)) = ".
bool startsWithFieldType(const std::string& text, size_t at) {
    const auto alphanumerics = [&] {
        const size_t start = at;
        while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
            ++at;
        return at > start;
    };
    if (!alphanumerics())
        return false;
    if (at < text.size() && text[at] == '(') {
        ++at;
        if (!alphanumerics() || at >= text.size() || text[at] != ')')
            return false;
        ++at;
    }
    return text.compare(at, 4, ") = ") == 0;
}

// A geometry line, "  POINT (1 2)", "  LINESTRING M (1 2 0,3 4 0)",
// "  POINT EMPTY", and not a field line of an upper-case name: its WKT. Read by
// hand, not by a regular expression, whose matcher recurses once a
// character and overflows the stack on the lines of large geometries.
bool isGeometryLine(const std::string& line, std::string& wkt) {
    if (line.compare(0, 2, "  ") != 0)
        return false;
    size_t at = 2;
    while (at < line.size() && std::isupper(static_cast<unsigned char>(line[at])))
        ++at;
    if (at == 2)
        return false;
    for (const char* tag : {" ZM", " Z", " M"}) {
        const size_t length = std::strlen(tag);
        if (line.compare(at, length, tag) == 0 && (at + length == line.size() || line[at + length] == ' ')) {
            at += length;
            break;
        }
    }
    if (line.compare(at, std::string::npos, " EMPTY") != 0 &&
        (line.compare(at, 2, " (") != 0 || startsWithFieldType(line, at + 2)))
        return false;
    wkt = line.substr(2);
    return true;
}

// The vertices of one innermost group's text, "1 2 3,4 5 6".
std::vector<std::vector<double>> verticesOf(const std::string& group, size_t numbers, const std::string& wkt) {
    std::vector<std::vector<double>> vertices;
    std::istringstream items(group);
    for (std::string item; std::getline(items, item, ',');) {
        // Each number as from_chars reads it: whatever the locale, and
        // "inf" and "nan" too, which ogrinfo prints for such values.
        std::istringstream in(item);
        std::vector<double> vertex;
        for (std::string word; in >> word;) {
            double n = 0;
            const char* end = word.data() + word.size();
            if (std::from_chars(word.data(), end, n).ptr != end)
                throw std::runtime_error("a number that is none (\"" + word + "\") in WKT: " + wkt);
            vertex.push_back(n);
        }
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
        std::string wkt;
        if (isGeometryLine(line, wkt)) {
            features.back().geometry = wkt;
        } else if (std::regex_match(line, match, kFieldLine)) {
            features.back().fields[match[1]] = match[4];
            features.back().types[match[1]] = match[2];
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

namespace {

// The index of the ')' that closes the '(' at open.
size_t closingParen(const std::string& wkt, size_t open) {
    int depth = 0;
    for (size_t i = open; i < wkt.size(); ++i) {
        if (wkt[i] == '(')
            ++depth;
        else if (wkt[i] == ')' && --depth == 0)
            return i;
    }
    throw std::runtime_error("unbalanced parentheses in WKT: " + wkt);
}

// The texts between the top-level commas of body.
std::vector<std::string> topLevelItems(const std::string& body) {
    std::vector<std::string> items;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || (body[i] == ',' && depth == 0)) {
            items.push_back(body.substr(start, i - start));
            start = i + 1;
        } else if (body[i] == '(') {
            ++depth;
        } else if (body[i] == ')') {
            --depth;
        }
    }
    return items;
}

// The item without its leading spaces; throws for a blank one.
std::string trimmed(const std::string& item, const std::string& wkt) {
    const size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos)
        throw std::runtime_error("an empty member in WKT: " + wkt);
    return item.substr(first);
}

void appendMembers(const std::string& wkt, std::vector<WktShape>& members) {
    const size_t open = wkt.find('(');
    if (open == std::string::npos) {
        parseWkt(wkt); // EMPTY, or throws
        return;
    }
    // Its kind and dimension tag.
    const WktShape head = parseWkt(wkt.substr(0, open) + " EMPTY");
    const std::string body = wkt.substr(open + 1, closingParen(wkt, open) - open - 1);
    const std::string tag = head.dimensions.empty() ? std::string() : " " + head.dimensions;
    // The simple kind each member of a multi-geometry is.
    const std::pair<const char*, const char*> multis[] = {{"MULTIPOINT", "POINT"},
                                                          {"MULTILINESTRING", "LINESTRING"},
                                                          {"MULTIPOLYGON", "POLYGON"},
                                                          {"TIN", "TRIANGLE"},
                                                          {"POLYHEDRALSURFACE", "POLYGON"}};
    if (head.kind == "GEOMETRYCOLLECTION") {
        for (const std::string& item : topLevelItems(body))
            appendMembers(trimmed(item, wkt), members);
        return;
    }
    for (const auto& [multi, simple] : multis) {
        if (head.kind != multi)
            continue;
        for (std::string item : topLevelItems(body)) {
            item = trimmed(item, wkt);
            // "MULTIPOINT (1 2,3 4)": a point without its own parentheses.
            if (item[0] != '(')
                item = "(" + item + ")";
            members.push_back(parseWkt(std::string(simple) + tag + " " + item));
        }
        return;
    }
    members.push_back(parseWkt(wkt));
}

} // namespace

std::vector<WktShape> wktMembers(const std::string& wkt) {
    std::vector<WktShape> members;
    appendMembers(wkt, members);
    return members;
}

std::vector<std::pair<double, double>> xyVertices(const WktShape& shape) {
    std::vector<std::pair<double, double>> vertices;
    for (const std::vector<std::vector<double>>& part : shape.parts) {
        for (const std::vector<double>& vertex : part)
            vertices.emplace_back(vertex[0], vertex[1]);
    }
    return vertices;
}

int ogrFeatureCount(const std::string& path, std::string& output) {
    const CommandResult read = runCommand("ogrinfo -ro -al -so " + shellQuoted(path) + " 2>&1");
    output = read.output;
    if (!read.ok())
        return -1;
    int total = 0;
    for (std::size_t at = output.find("Feature Count: "); at != std::string::npos;
         at = output.find("Feature Count: ", at + 1))
        total += std::stoi(output.substr(at + 15));
    return total;
}

} // namespace vantorel::testing
