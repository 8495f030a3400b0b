#pragma once
// One 600 x 400 point page with three map frames, each in its own projected
// system, written by gdal_create from a composition document:
//   0  UTM zone 33 N (EPSG:32633)          page box ( 40, 160) - (280, 360)
//   1  Pseudo-Mercator (EPSG:3857)         page box (200,  40) - (440, 320)
//   2  Swiss LV95 (EPSG:2056)              page box (480,  60) - (580, 200)
// Frames 0 and 1 overlap in (200, 160) - (280, 320); frame 1 is the largest;
// nothing covers kOutsidePoint. Indexes are positions in the page's
// map-frame order (GeoPage::mapframe). Built once per suite beside the map of
// MapViewTest; gdalinfo (its debug trace of the page's viewports) and the
// systems' EPSG codes in the file confirm the three frames, or the suite
// fails.
//
// Each test gets MapViewTest's headless host; window tests call
// startOnScreen / endOnScreen in their own SetUp and TearDown. openMap(
// threeFramePath()) shows the page at zoom 1 scrolled to its top-left, so
// that device (x, y) is page (x, 400 - y).

#include "plugin/tests/support/OnScreenMapView.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace viewtools_test {

class ThreeFrameTest : public plugin_test::OnScreenMapViewTest {
protected:
    // A map frame's rectangle in page space (points, y upward).
    struct PageBox {
        double left;
        double bottom;
        double right;
        double top;
        double centreX() const { return (left + right) / 2; }
        double centreY() const { return (bottom + top) / 2; }
    };

    static constexpr int kFrameCount = 3;
    static constexpr int kUtmFrame = 0;
    static constexpr int kMercatorFrame = 1;
    static constexpr int kSwissFrame = 2;
    static constexpr int kLargestFrame = kMercatorFrame;
    // In page order.
    static constexpr PageBox kFrameBoxes[kFrameCount] = {
        {40, 160, 280, 360},
        {200, 40, 440, 320},
        {480, 60, 580, 200},
    };
    static constexpr const char* kFrameSystems[kFrameCount] = {"EPSG:32633", "EPSG:3857", "EPSG:2056"};
    // Inside frames 0 and 1 both.
    static constexpr PageBox kOverlapBox = {200, 160, 280, 320};
    // A page point inside no frame (x, y).
    static constexpr double kOutsidePoint[2] = {520, 300};

    static void SetUpTestSuite() {
        OnScreenMapViewTest::SetUpTestSuite();
        threeFramePath_ = folder().pathOf("three-frames.pdf");
        const vantorel::testing::CommandResult made =
            vantorel::testing::makeComposedGeoPdf(threeFramePath_, composition());
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("gdal_create");
        ASSERT_NO_FATAL_FAILURE(confirmThreeFrames());
    }

    static const std::string& threeFramePath() { return threeFramePath_; }

private:
    static std::string number(double value) { return std::to_string(static_cast<long>(value)); }

    // A frame mapping its box linearly onto a world rectangle whose lower
    // left is (geoX, geoY), 10 world units per point.
    static std::string georeferencing(int frame, double geoX, double geoY) {
        const PageBox& box = kFrameBoxes[frame];
        const double width = (box.right - box.left) * 10;
        const double height = (box.top - box.bottom) * 10;
        auto control = [](double x, double y, double gx, double gy) {
            return "<ControlPoint x=\"" + number(x) + "\" y=\"" + number(y) + "\" GeoX=\"" + number(gx) +
                   "\" GeoY=\"" + number(gy) + "\"/>";
        };
        const std::string l = number(box.left), b = number(box.bottom), r = number(box.right), t = number(box.top);
        return "<Georeferencing id=\"frame" + std::to_string(frame) + "\"><SRS>" + kFrameSystems[frame] +
               "</SRS><BoundingBox x1=\"" + l + "\" y1=\"" + b + "\" x2=\"" + r + "\" y2=\"" + t +
               "\"/><BoundingPolygon>POLYGON((" + l + " " + b + "," + l + " " + t + "," + r + " " + t + "," + r +
               " " + b + "," + l + " " + b + "))</BoundingPolygon>" +
               control(box.left, box.bottom, geoX, geoY) + control(box.right, box.bottom, geoX + width, geoY) +
               control(box.left, box.top, geoX, geoY + height) +
               control(box.right, box.top, geoX + width, geoY + height) + "</Georeferencing>";
    }

    static std::string composition() {
        // The page lists its map frames in the reverse of the file's order.
        return "<PDFComposition><Page><DPI>72</DPI><Width>600</Width><Height>400</Height>" +
               georeferencing(kSwissFrame, 2600000, 1200000) + georeferencing(kMercatorFrame, 1700000, 5700000) +
               georeferencing(kUtmFrame, 500000, 5000000) + "<Content/></Page></PDFComposition>";
    }

    // gdalinfo reads the page's three viewports and takes the largest;
    // the file names the three systems, in its own order.
    static void confirmThreeFrames() {
        using vantorel::testing::runCommand;
        using vantorel::testing::shellQuoted;
        const vantorel::testing::CommandResult info =
            runCommand("gdalinfo --debug on " + shellQuoted(threeFramePath_) + " 2>&1");
        ASSERT_TRUE(info.ok()) << info.output << vantorel::testing::missingTool("gdalinfo");
        ASSERT_NE(info.output.find("VP length = 3"), std::string::npos) << info.output;
        const int largestInFile = kFrameCount - 1 - kLargestFrame;
        ASSERT_NE(info.output.find("Largest BBox in VP array is element " + std::to_string(largestInFile)),
                  std::string::npos)
            << info.output;
        const vantorel::testing::CommandResult codes =
            runCommand("qpdf --qdf --object-streams=disable " + shellQuoted(threeFramePath_) +
                       " - | grep -a -o '/EPSG [0-9]*'");
        ASSERT_TRUE(codes.ok()) << codes.output << vantorel::testing::missingTool("qpdf");
        std::string expected;
        for (int frame = kFrameCount - 1; frame >= 0; --frame)
            expected += "/EPSG " + std::string(kFrameSystems[frame]).substr(5) + "\n";
        ASSERT_EQ(codes.output, expected);
    }

    static inline std::string threeFramePath_;
};

} // namespace viewtools_test
