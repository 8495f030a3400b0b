// The editor's Geometry page on the georeferenced markups map (UTM zone 33
// north, page point (x, y) at easting 500000 + 10 x, northing
// 5000000 + 10 y): the vertex rows of a square and of a polygon, their
// length and area lines, and the cross a selected row draws on the page.
#include "markuptools/editor/PinloreEditor.h"

#include "host/AVPageView.h"
#include "host/Cos.h"
#include "markuptools/tests/support/EditorFixture.h"
#include "markuptools/tests/support/GeometryPreferences.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantorel::markuptools::PinloreEditor;
namespace editor_id = vantorel::markuptools::editor_id;
using Rows = std::vector<std::vector<std::string>>;
using PagePoints = std::vector<std::pair<double, double>>;

constexpr int kGeometryPageIndex = 4;

std::string geometryUtf8(const wxString& text) { return text.utf8_string(); }

// The numbers an oracle printed, a vector a line.
std::vector<std::vector<double>> oracleNumbers(const std::string& command, const std::string& input) {
    const auto result = vantorel::testing::runCommand(command, input);
    EXPECT_TRUE(result.ok()) << command << ": " << result.output;
    std::vector<std::vector<double>> lines;
    for (const std::string& line : vantorel::testing::linesOf(result.output))
        lines.push_back(vantorel::testing::numbersOf(line));
    return lines;
}

class EditorGeometryPageTest : public markuptools_test::EditorTest {
protected:
    wxGrid* grid() const { return static_cast<wxGrid*>(wxWindow::FindWindowById(editor_id::kVertexGrid, editor())); }

    std::vector<std::string> columnLabels() const {
        std::vector<std::string> labels;
        for (int column = 0; column < grid()->GetNumberCols(); ++column)
            labels.push_back(geometryUtf8(grid()->GetColLabelValue(column)));
        return labels;
    }
    Rows rows() const {
        Rows rows;
        for (int row = 0; row < grid()->GetNumberRows(); ++row) {
            rows.emplace_back();
            for (int column = 0; column < grid()->GetNumberCols(); ++column)
                rows.back().push_back(geometryUtf8(grid()->GetCellValue(row, column)));
        }
        return rows;
    }
    // The length and the area line, in that order.
    std::vector<std::string> measureLines() const {
        std::vector<std::string> lines;
        for (wxWindow* child : grid()->GetParent()->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                lines.push_back(geometryUtf8(label->GetLabel()));
        return lines;
    }

    // The centre of the cross in the page view's last picture after the row
    // was selected; none when there is none.
    std::optional<host::AVDevPoint> crossAfterSelecting(int row) {
        host::avPageViewClearDrawLog(pageView());
        grid()->SetGridCursor(row, 0);
        return lastCross();
    }
    // The cross of the last picture of the drawing log.
    std::optional<host::AVDevPoint> lastCross() const {
        std::optional<host::AVDevPoint> centre;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView()))
            if (record.kind == host::DrawKind::Draw)
                centre.reset(); // a new picture
            else if (record.kind == host::DrawKind::Polygon && !record.inverted && record.points.size() == 2 &&
                record.points[0].y == record.points[1].y)
                centre = host::AVDevPoint{(record.points[0].x + record.points[1].x) / 2, record.points[0].y};
        return centre;
    }
    host::AVDevPoint deviceOf(double x, double y) const {
        return host::avPageViewPointToDevice(
            pageView(), host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
    }

    // A Polygon markup annotation of the first page through the page points.
    host::PDAnnot addPolygonMarkup(const PagePoints& points) {
        const std::string id = addStoreMarkup({"alice", "2024-01-10T10:00:00Z", {}});
        const host::CosObj dict = newAnnotDict("Polygon");
        const host::CosDoc cos = host::cosDocOf(dict);
        const host::CosObj info = host::cosNewDict(cos, false);
        host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
        host::cosDictPut(dict, "PXRW:Info", info);
        const host::CosObj vertices = host::cosNewArray(cos, false);
        double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
        for (const auto& [x, y] : points) {
            host::cosArrayAppend(vertices, host::cosNewReal(cos, false, x));
            host::cosArrayAppend(vertices, host::cosNewReal(cos, false, y));
            left = std::fmin(left, x), right = std::fmax(right, x);
            bottom = std::fmin(bottom, y), top = std::fmax(top, y);
        }
        host::cosDictPut(dict, "Vertices", vertices);
        const host::CosObj rect = host::cosNewArray(cos, false);
        for (double v : {left, bottom, right, top})
            host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
        host::cosDictPut(dict, "Rect", rect);
        return addAnnot(0, dict);
    }

    markuptools_test::GeometryPreferences preferences_;
};

// The fixture's square (page rectangle 100 100 140 140), stored closed with
// five coordinates, in page coordinates; its rows mark the corners
// lower-left, lower-right, upper-right, upper-left, and only while the
// Geometry page is shown.
TEST_F(EditorGeometryPageTest, SquareRowsInPageCoordinatesMarkItsCorners) {
    preferences_.setDisplay("PDF");
    editor()->fillGeometryPage();
    EXPECT_EQ(columnLabels(), (std::vector<std::string>{"Vertex#", "X", "Y"}));
    Rows corners = rows();
    ASSERT_EQ(corners.size(), 4u);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(corners[i].at(0), std::to_string(i + 1));
        corners[i].erase(corners[i].begin());
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (Rows{{"100.00", "100.00"}, {"100.00", "140.00"}, {"140.00", "100.00"}, {"140.00", "140.00"}}));

    editor()->notebook()->SetSelection(kGeometryPageIndex);
    const PagePoints expected = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    for (int row = 0; row < 4; ++row) {
        const std::optional<host::AVDevPoint> cross = crossAfterSelecting(row);
        ASSERT_TRUE(cross) << row;
        const host::AVDevPoint corner = deviceOf(expected[row].first, expected[row].second);
        EXPECT_EQ(cross->x, corner.x) << row;
        EXPECT_EQ(cross->y, corner.y) << row;
    }
    // A fill clears the cross.
    host::avPageViewClearDrawLog(pageView());
    editor()->fillGeometryPage();
    EXPECT_FALSE(lastCross());

    editor()->notebook()->SetSelection(0);
    EXPECT_FALSE(crossAfterSelecting(1));
}

// A polygon's vertices in WGS 84 agree with cs2cs of the map's points, its
// perimeter with GeodSolve and its area with Planimeter; a selected row
// marks that vertex.
TEST_F(EditorGeometryPageTest, PolygonVerticesLengthAndAreaAgreeWithTheOracles) {
    for (const char* tool : {"cs2cs", "GeodSolve", "Planimeter"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
    // Stored closed, as the markup commands write polygons.
    const PagePoints points = {{50, 60}, {250, 60}, {300, 200}, {80, 310}};
    PagePoints closedRing = points;
    closedRing.push_back(points.front());
    const host::PDAnnot polygon = addPolygonMarkup(closedRing);
    ASSERT_TRUE(editor()->loadAnnotation(polygon));

    std::ostringstream utm;
    utm.precision(17);
    for (const auto& [x, y] : points)
        utm << 500000 + 10 * x << ' ' << 5000000 + 10 * y << '\n';
    const auto lonLat =
        oracleNumbers("cs2cs -f %.9f +proj=utm +zone=33 +datum=WGS84 +to +proj=longlat +datum=WGS84", utm.str());
    ASSERT_EQ(lonLat.size(), points.size());

    EXPECT_EQ(columnLabels(), (std::vector<std::string>{"Vertex#", "Lon", "Lat"}));
    const Rows vertices = rows();
    ASSERT_EQ(vertices.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(vertices[i].size(), 3u);
        EXPECT_NEAR(std::strtod(vertices[i][1].c_str(), nullptr), lonLat[i][0], 5.1e-6) << vertices[i][1];
        EXPECT_NEAR(std::strtod(vertices[i][2].c_str(), nullptr), lonLat[i][1], 5.1e-6) << vertices[i][2];
        EXPECT_EQ(vertices[i][1].substr(vertices[i][1].size() - 2), " E");
        EXPECT_EQ(vertices[i][2].substr(vertices[i][2].size() - 2), " N");
    }

    std::ostringstream segments, ring;
    segments.precision(17);
    ring.precision(17);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = lonLat[i];
        const auto& b = lonLat[(i + 1) % points.size()];
        segments << a[1] << ' ' << a[0] << ' ' << b[1] << ' ' << b[0] << '\n';
        ring << a[1] << ' ' << a[0] << '\n';
    }
    double perimeter = 0;
    for (const auto& line : oracleNumbers("GeodSolve -i -p 9", segments.str()))
        perimeter += line.at(2);
    const auto planimeter = oracleNumbers("Planimeter -p 3", ring.str());
    ASSERT_EQ(planimeter.size(), 1u);
    const double area = std::fabs(planimeter[0].at(2));

    const std::vector<std::string> lines = measureLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].rfind("Perimeter: ", 0), 0u) << lines[0];
    EXPECT_NEAR(std::strtod(lines[0].c_str() + 11, nullptr), perimeter, perimeter * 0.002) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " m");
    ASSERT_EQ(lines[1].rfind("Area: ", 0), 0u) << lines[1];
    EXPECT_NEAR(std::strtod(lines[1].c_str() + 6, nullptr), area, area * 0.004) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), " sq m");

    editor()->notebook()->SetSelection(kGeometryPageIndex);
    const std::optional<host::AVDevPoint> cross = crossAfterSelecting(2);
    ASSERT_TRUE(cross);
    const host::AVDevPoint vertex = deviceOf(points[2].first, points[2].second);
    EXPECT_EQ(cross->x, vertex.x);
    EXPECT_EQ(cross->y, vertex.y);

    // A polygon whose ring is only implied keeps its last vertex, and has
    // no area.
    ASSERT_TRUE(editor()->loadAnnotation(addPolygonMarkup(points)));
    EXPECT_EQ(rows().size(), points.size());
    EXPECT_EQ(measureLines().at(1), "Area:");
}

} // namespace
