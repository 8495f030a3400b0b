/*
 * Generates a deterministic set of point, line and polygon markups and writes it to disk in
 * several exchange formats. forEachMarkup builds the markups one at a time and hands them to a
 * callback, so the writers share the same names, serials, attributes and coordinates. The TWX, KML
 * and GPX writers assemble their text in memory and save it through saveText. The GML and
 * shapefile writers go through GeoJSON text, which convertGeoJson hands to ogr2ogr. A failure
 * comes back as false, with the reason in why.
 */
#include "testsupport/MarkupMix.h"

#include "testsupport/Command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::testing {

namespace {

// The numeric values index the prefix, folder name, style and shapefile name arrays, so a change
// of order here must be made in all of them.
enum class Shape { kPoint, kLine, kPolygon };

// One markup of the mix: what every writer puts out.
struct MixMarkup {
    Shape shape = Shape::kPoint;
    int index = 0;  // within its shape
    int serial = 0; // within the whole mix, for ids
    std::string name;
    std::string kind;
    // Attributes are kept as finished text, so each format carries the same digits.
    std::string elevation; // two decimals
    std::string visits;
    std::vector<std::pair<double, double>> vertices; // longitude, latitude; rings closed
};

constexpr const char* kKinds[] = {"well", "gate", "fence", "field", "shed"};
constexpr double kPi = 3.14159265358979323846;

// Fixed-point text with the given decimals, whatever the locale.
std::string fixed(double value, int decimals) {
    char text[64];
    // to_chars writes no terminating null, so the string is cut at written.ptr. Trailing zeros
    // stay: 7.9 with two decimals gives "7.90".
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

std::vector<std::pair<double, double>> verticesOf(Shape shape, int index, const MarkupMix& mix) {
    std::vector<std::pair<double, double>> vertices;
    if (shape == Shape::kPoint) {
        // 1000 points to a row, then one row further north: index 1234 lies at longitude 7.234,
        // latitude 46.001.
        vertices.emplace_back(7.0 + (index % 1000) * 0.001, 46.0 + (index / 1000) * 0.001);
    } else if (shape == Shape::kLine) {
        // Lines start 100 to a row, 0.01 degrees apart: index 250 starts at longitude 8.5,
        // latitude 46.02.
        const double lon = 8.0 + (index % 100) * 0.01;
        const double lat = 46.0 + (index / 100) * 0.01;
        // Odd vertices are lifted by 0.00003 degrees, which makes the zigzag. The default 200
        // vertices span 199 * 0.00004 = 0.00796 degrees, inside the 0.01 between line starts; 251
        // vertices would reach the start of the next line.
        for (int k = 0; k < mix.lineVertices; ++k)
            vertices.emplace_back(lon + k * 0.00004, lat + (k % 2) * 0.00003);
    } else {
        const double lon = 9.0 + (index % 100) * 0.01;
        const double lat = 46.0 + (index / 100) * 0.01;
        // polygonVertices counts the closing vertex: 500 means 499 distinct ones and the repeated
        // first. Values of 3 or less still give a triangle, written as four vertices.
        const int distinct = mix.polygonVertices > 3 ? mix.polygonVertices - 1 : 3;
        for (int k = 0; k < distinct; ++k) {
            // kPi makes the whole product a double, so k / distinct is never an integer division.
            // The radii of 0.004 and 0.003 stay under half the 0.01 grid step, which keeps
            // neighbouring rings apart.
            const double angle = 2 * kPi * k / distinct;
            vertices.emplace_back(lon + 0.004 * std::cos(angle), lat + 0.003 * std::sin(angle));
        }
        // Copying the first vertex closes the ring exactly; computing it again at a full turn
        // could differ by rounding.
        vertices.push_back(vertices.front());
    }
    return vertices;
}

// Calls visit for every markup: points, then lines, then polygons.
void forEachMarkup(const MarkupMix& mix, const std::function<void(const MixMarkup&)>& visit) {
    const std::pair<Shape, int> shapes[] = {
        {Shape::kPoint, mix.points}, {Shape::kLine, mix.lines}, {Shape::kPolygon, mix.polygons}};
    const char* const prefixes[] = {"point ", "line ", "area "};
    int serial = 0;
    for (const auto& [shape, count] : shapes) {
        for (int i = 0; i < count; ++i, ++serial) {
            MixMarkup markup;
            markup.shape = shape;
            markup.index = i;
            markup.serial = serial;
            markup.name = prefixes[int(shape)] + std::to_string(i);
            // The 5 must match the length of kKinds. Serial 7 gives index 2, "fence".
            markup.kind = kKinds[serial % 5];
            // Spreads elevations over 0.00 to 999.99 without a random source: serial 1 gives
            // 79.19, and serial 13 gives 102947 % 100000 = 2947, so 29.47. The product fits a
            // 32-bit int up to serial 271181.
            markup.elevation = fixed(((serial * 7919) % 100000) / 100.0, 2);
            // Gives 0 to 96: serial 8 gives 104 % 97 = 7.
            markup.visits = std::to_string((serial * 13) % 97);
            markup.vertices = verticesOf(shape, i, mix);
            visit(markup);
        }
    }
}

// "lon,lat lon,lat ..." as KML and TWX write coordinates.
std::string kmlCoordinates(const MixMarkup& markup) {
    std::string text;
    for (const auto& [lon, lat] : markup.vertices) {
        if (!text.empty())
            text += ' ';
        text += fixed(lon, 6) + ',' + fixed(lat, 6);
    }
    return text;
}

std::string kmlGeometry(const MixMarkup& markup) {
    const std::string coordinates = "<coordinates>" + kmlCoordinates(markup) + "</coordinates>";
    switch (markup.shape) {
    case Shape::kPoint:
        return "<Point>" + coordinates + "</Point>";
    case Shape::kLine:
        return "<LineString>" + coordinates + "</LineString>";
    case Shape::kPolygon:
        break;
    }
    return "<Polygon><outerBoundaryIs><LinearRing>" + coordinates + "</LinearRing></outerBoundaryIs></Polygon>";
}

std::string simpleData(const MixMarkup& markup) {
    // Values go in unescaped. The kinds are plain words from kKinds and the other two are numbers,
    // so none holds a character that XML reserves; a new kind must keep to that.
    return "<SimpleData name=\"kind\">" + markup.kind + "</SimpleData><SimpleData name=\"elevation\">" +
           markup.elevation + "</SimpleData><SimpleData name=\"visits\">" + markup.visits + "</SimpleData>";
}

// A TWX id of the form the format writes: prefix digit, then the number.
std::string twxId(char prefix, int number) {
    char text[64];
    // The number is padded to twelve digits: prefix a and number 42 give
    // "TWXUUID-a0000000-0000-4000-8000-000000000042". Differing prefixes keep the ids of styles,
    // placemarks and schema data apart when their numbers coincide.
    std::snprintf(text, sizeof text, "TWXUUID-%c0000000-0000-4000-8000-%012d", prefix, number);
    return text;
}

const char* const kFolderNames[] = {"points", "lines", "areas"};

// Writes the text a writer produced; false with the reason when it cannot.
bool saveText(const std::string& path, const std::string& text, std::string& why) {
    // Binary mode keeps "\n" as one byte on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next. A failed open shows there too.
    out.close();
    if (!out) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

// The markups in folders, one per shape, with the text before and after
// each folder's markups given.
std::string folders(const MarkupMix& mix, const std::function<std::string(const MixMarkup&)>& placemark) {
    std::string text;
    // -1 means no folder is open yet. Comparing with the last shape is enough because
    // forEachMarkup delivers each shape in one run; a shape without markups gets no folder, and an
    // empty mix gives empty text.
    int open = -1;
    forEachMarkup(mix, [&](const MixMarkup& markup) {
        if (int(markup.shape) != open) {
            if (open >= 0)
                text += "</Folder>\n";
            open = int(markup.shape);
            text += std::string("<Folder><name>") + kFolderNames[open] + "</name>\n";
        }
        text += placemark(markup);
    });
    if (open >= 0)
        text += "</Folder>\n";
    return text;
}

std::string geoJsonGeometry(const MixMarkup& markup) {
    std::string points;
    for (const auto& [lon, lat] : markup.vertices) {
        if (!points.empty())
            points += ',';
        points += '[' + fixed(lon, 6) + ',' + fixed(lat, 6) + ']';
    }
    // The bracket depth follows the geometry: a point is one bare position, a line a list of
    // positions, a polygon a list of rings with a single ring here.
    switch (markup.shape) {
    case Shape::kPoint:
        return "{\"type\":\"Point\",\"coordinates\":" + points + "}";
    case Shape::kLine:
        return "{\"type\":\"LineString\",\"coordinates\":[" + points + "]}";
    case Shape::kPolygon:
        break;
    }
    return "{\"type\":\"Polygon\",\"coordinates\":[[" + points + "]]}";
}

// A GeoJSON collection of the markups that `wanted` takes.
std::string geoJson(const MarkupMix& mix, const std::function<bool(const MixMarkup&)>& wanted) {
    std::string text = "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":"
                       "\"name\",\"properties\":{\"name\":"
                       "\"EPSG:4326\"}},\"features\":[\n";
    bool first = true;
    forEachMarkup(mix, [&](const MixMarkup& markup) {
        if (!wanted(markup))
            return;
        // The comma depends on what was already written, not on the serial, because wanted may
        // skip the first markups.
        text += first ? "" : ",\n";
        first = false;
        // elevation and visits stand without quotes, so they are JSON numbers and ogr2ogr can give
        // them numeric field types.
        text += "{\"type\":\"Feature\",\"properties\":{\"name\":\"" + markup.name + "\",\"kind\":\"" + markup.kind +
                "\",\"elevation\":" + markup.elevation + ",\"visits\":" + markup.visits +
                "},\"geometry\":" + geoJsonGeometry(markup) + "}";
    });
    return text + "\n]}\n";
}

// ogr2ogr converting GeoJSON text to the target; the GeoJSON is written
// beside the target and removed afterwards.
bool convertGeoJson(const std::string& json, const std::string& target, const std::string& options, std::string& why) {
    const std::string source = target + ".source.geojson";
    if (!saveText(source, json, why))
        return false;
    // ogr2ogr takes the target before the source. options reaches the shell as it is, so callers
    // quote within it; 2>&1 brings error messages into result.output for the reason below.
    const CommandResult result =
        runCommand("ogr2ogr " + options + " " + shellQuoted(target) + " " + shellQuoted(source) + " 2>&1");
    // Runs before the result is checked, so a failed conversion leaves no source file behind
    // either.
    std::remove(source.c_str());
    if (!result.ok()) {
        why = "ogr2ogr could not write " + target + ": " + result.output + missingTool("ogr2ogr");
        return false;
    }
    return true;
}

} // namespace

MarkupMix MarkupMix::ofSize(int n) {
    MarkupMix mix;
    // For n = 100 this gives 400 / 45 = 8 lines, 2 polygons and 90 points. Below 12 markups there
    // are only points.
    mix.lines = n * 4 / 45;
    mix.polygons = n / 45;
    mix.points = n - mix.lines - mix.polygons;
    return mix;
}

bool writeMixTwx(const MarkupMix& mix, const std::string& path, std::string& why) {
    // One style per shape, indexed by the Shape value in the placemarks below.
    const std::string styles[] = {twxId('5', 1), twxId('5', 2), twxId('5', 3)};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twx "
                       "version=\"1.2\"><Document>\n"
                       "<Schema id=\"survey\" name=\"Survey\"><SimpleField type=\"xsd:string\" "
                       "name=\"kind\"/>"
                       "<SimpleField type=\"xsd:double\" name=\"elevation\"/>"
                       "<SimpleField type=\"xsd:int\" name=\"visits\"/></Schema>\n"
                       "<Style id=\"" +
                       styles[0] +
                       "\"><IconStyle><scale>1.5</scale></IconStyle></Style>\n"
                       "<Style id=\"" +
                       styles[1] +
                       "\"><LineStyle><color>ff0000ff</color><width>3</width>"
                       "</LineStyle></Style>\n"
                       "<Style id=\"" +
                       styles[2] +
                       "\"><PolyStyle><color>7fff0000</color><fill>1</fill>"
                       "</PolyStyle></Style>\n";
    // Each placemark carries two SchemaData blocks: a constant timestamp, which keeps the output
    // the same from run to run, and the survey attributes, whose schemaUrl refers to the Schema id
    // above.
    text += folders(mix, [&](const MixMarkup& markup) {
        return "<Placemark id=\"" + twxId('a', markup.serial) + "\"><name>" + markup.name +
               "</name><snippet/><description/><Style href=\"#" + styles[int(markup.shape)] + "\"/>" +
               kmlGeometry(markup) +
               "<ExtendedData><SchemaData "
               "schemaUrl=\"#twx/twixie/1.2\"><SimpleData name=\"timestamp\">"
               "2023-05-01T12:00:00Z</SimpleData></SchemaData><SchemaData "
               "schemaUrl=\"#survey\" id=\"" +
               twxId('b', markup.serial) + "\">" + simpleData(markup) + "</SchemaData></ExtendedData></Placemark>\n";
    });
    text += "</Document></twx>\n";
    return saveText(path, text, why);
}

bool writeMixKml(const MarkupMix& mix, const std::string& path, std::string& why) {
    // These must match the Style ids in the header text, as each styleUrl is built from them.
    const char* const styles[] = {"point-style", "line-style", "area-style"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<kml "
                       "xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>mix</name>\n"
                       "<Schema name=\"survey\" id=\"survey\"><SimpleField type=\"string\" "
                       "name=\"kind\"/>"
                       "<SimpleField type=\"double\" name=\"elevation\"/>"
                       "<SimpleField type=\"int\" name=\"visits\"/></Schema>\n"
                       "<Style "
                       "id=\"point-style\"><IconStyle><scale>1.5</scale></IconStyle></Style>\n"
                       "<Style "
                       "id=\"line-style\"><LineStyle><color>ff0000ff</color><width>3</width></"
                       "LineStyle>"
                       "</Style>\n"
                       "<Style "
                       "id=\"area-style\"><PolyStyle><color>7fff0000</color><fill>1</fill></"
                       "PolyStyle>"
                       "</Style>\n";
    text += folders(mix, [&](const MixMarkup& markup) {
        // The "m" is needed because an XML id may not start with a digit.
        return "<Placemark id=\"m" + std::to_string(markup.serial) + "\"><name>" + markup.name + "</name><styleUrl>#" +
               styles[int(markup.shape)] + "</styleUrl><ExtendedData><SchemaData schemaUrl=\"#survey\">" +
               simpleData(markup) + "</SchemaData></ExtendedData>" + kmlGeometry(markup) + "</Placemark>\n";
    });
    text += "</Document></kml>\n";
    return saveText(path, text, why);
}

bool writeMixGpx(const MarkupMix& mix, const std::string& path, std::string& why) {
    // Collected apart because GPX wants waypoints, then routes, then tracks, while the lines,
    // which become tracks, are visited before the polygons, which become routes.
    std::string waypoints, routes, tracks;
    forEachMarkup(mix, [&](const MixMarkup& markup) {
        const std::string fields =
            "<name>" + markup.name + "</name><cmt>" + markup.visits + "</cmt><type>" + markup.kind + "</type>";
        // Vertices hold longitude first, so latitude is the second member. Every vertex repeats
        // the markup's one elevation.
        auto point = [&](const char* element, const std::pair<double, double>& vertex) {
            return std::string("<") + element + " lat=\"" + fixed(vertex.second, 6) + "\" lon=\"" +
                   fixed(vertex.first, 6) + "\"><ele>" + markup.elevation + "</ele></" + element + ">";
        };
        if (markup.shape == Shape::kPoint) {
            const auto& vertex = markup.vertices.front();
            // Not built with point, since the name, comment and type must go inside the element,
            // after ele.
            waypoints += "<wpt lat=\"" + fixed(vertex.second, 6) + "\" lon=\"" + fixed(vertex.first, 6) + "\"><ele>" +
                         markup.elevation + "</ele>" + fields + "</wpt>\n";
        } else if (markup.shape == Shape::kLine) {
            tracks += "<trk>" + fields + "<trkseg>";
            for (const auto& vertex : markup.vertices)
                tracks += point("trkpt", vertex);
            tracks += "</trkseg></trk>\n";
        } else {
            routes += "<rte>" + fields;
            for (const auto& vertex : markup.vertices)
                routes += point("rtept", vertex);
            routes += "</rte>\n";
        }
    });
    return saveText(path,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx "
                    "version=\"1.1\" creator=\"markup mix\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
                        waypoints + routes + tracks + "</gpx>\n",
                    why);
}

bool writeMixGml(const MarkupMix& mix, const std::string& path, std::string& why) {
    // The filter takes every markup, so all three shapes share the one layer that -nln names.
    return convertGeoJson(geoJson(mix, [](const MixMarkup&) { return true; }), path, "-f GML -nln markups", why);
}

bool writeMixShapefiles(const MarkupMix& mix, const std::string& folder, std::string& why) {
    const char* const names[] = {"points", "lines", "polygons"};
    for (int shape = 0; shape < 3; ++shape) {
        // A shapefile holds a single geometry type, so each shape gets its own pass over the mix.
        // The order of names must follow the Shape values compared here.
        const std::string json = geoJson(mix, [shape](const MixMarkup& markup) { return int(markup.shape) == shape; });
        const std::string target = folder + "/" + names[shape] + ".shp";
        // The first failure ends the loop; files of earlier shapes stay in the folder.
        if (!convertGeoJson(json, target, "-f 'ESRI Shapefile' -lco ENCODING=UTF-8", why))
            return false;
    }
    return true;
}

} // namespace vantorel::testing
