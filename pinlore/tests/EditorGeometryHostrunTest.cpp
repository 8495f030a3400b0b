// The markup editor's Geometry page driven by a hostrun script over geo and
// pinlore: a click on a polygon markup of the sample map opens the editor,
// whose vertex rows (as `show windows` lists them) agree with cs2cs of the
// polygon's page points taken onto the map. The sample map is UTM zone 33
// north with page point (x, y) at easting 500000 + 25 x, northing
// 5392500 + 25 y.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/OutputText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

// The polygon's page points, its ring closed as the markup commands store
// polygons.
const std::vector<std::pair<double, double>> kPolygon = {{100, 100}, {200, 100}, {220, 180}, {120, 200}};

// The sample map with a Polygon markup annotation through kPolygon.
void writeMapWithPolygon(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        const host::CosObj dict = hr::markupAnnot(cos, "alice", 0, 1);
        host::cosDictPut(dict, "Subtype", host::cosNewName(cos, false, host::atomFromString("Polygon")));
        const host::CosObj vertices = host::cosNewArray(cos, false);
        std::vector<std::pair<double, double>> ring = kPolygon;
        ring.push_back(kPolygon.front());
        for (const auto& [x, y] : ring) {
            host::cosArrayAppend(vertices, host::cosNewReal(cos, false, x));
            host::cosArrayAppend(vertices, host::cosNewReal(cos, false, y));
        }
        host::cosDictPut(dict, "Vertices", vertices);
        const host::CosObj rect = host::cosNewArray(cos, false);
        for (double v : {100.0, 100.0, 220.0, 200.0})
            host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
        host::cosDictPut(dict, "Rect", rect);
        return std::vector<host::CosObj>{dict};
    });
}

// The vertex rows `show windows` listed: "item \"1 | 15.00000 E | 48.00000 N\"".
std::vector<std::vector<std::string>> vertexItems(const std::string& output) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : vantorel::testing::linesOf(output)) {
        const std::size_t start = line.find("item \"");
        if (start == std::string::npos)
            continue;
        std::string text = line.substr(start + 6);
        text = text.substr(0, text.rfind('"'));
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t bar; (bar = text.find(" | ", from)) != std::string::npos; from = bar + 3)
            cells.push_back(text.substr(from, bar - from));
        cells.push_back(text.substr(from));
        if (cells.size() == 3 && cells[1].size() > 2 && cells[1].substr(cells[1].size() - 2) == " E")
            rows.push_back(cells);
    }
    return rows;
}

TEST(EditorGeometryHostrun, TheGeometryPageListsThePolygonsVerticesAsCs2csFindsThem) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        // Decimal degrees, so that the rows compare with cs2cs as numbers.
        vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "display_format", int32_t(0));
        writeMapWithPolygon(session.folder.pathOf("map.pdf"));
        const std::string script = session.folder.write("geometry.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                            "click 150 150\n"
                                                                            "show windows\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        std::ostringstream utm;
        utm.precision(17);
        for (const auto& [x, y] : kPolygon)
            utm << 500000 + 25 * x << ' ' << 5392500 + 25 * y << '\n';
        const vantorel::testing::CommandResult oracle = vantorel::testing::runCommand(
            "cs2cs -f %.9f +proj=utm +zone=33 +datum=WGS84 +to +proj=longlat +datum=WGS84", utm.str());
        problems.check("cs2cs ran: " + oracle.output, oracle.ok());
        const std::vector<std::string> expected = vantorel::testing::linesOf(oracle.output);

        const auto rows = vertexItems(run.output);
        problems.equal("vertex rows listed\n" + run.output, rows.size(), kPolygon.size());
        for (std::size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
            const std::vector<double> lonLat = vantorel::testing::numbersOf(expected[i]);
            problems.equal("row number", rows[i][0], std::to_string(i + 1));
            problems.check("longitude " + rows[i][1] + " against " + expected[i],
                           lonLat.size() >= 2 && std::fabs(std::strtod(rows[i][1].c_str(), nullptr) - lonLat[0]) < 5.1e-6);
            problems.check("latitude " + rows[i][2] + " against " + expected[i],
                           lonLat.size() >= 2 && std::fabs(std::strtod(rows[i][2].c_str(), nullptr) - lonLat[1]) < 5.1e-6 &&
                               rows[i][2].substr(rows[i][2].size() - 2) == " N");
        }
    });
}

} // namespace
