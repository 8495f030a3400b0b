#pragma once
// Six pages of which the second and the fifth carry the GDAL-made map of
// MapViewFixture.h (page (x, y) is UTM 33 N (500000 + 10 x, 5000000 +
// 10 y)), the others the product's blank page: qpdf --empty --pages. A
// coordinate on the map lies on two pages of one document. Built once per
// suite beside the map; the geo tool's fixture runs each test.

#include "testsupport/Command.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <string>

namespace viewtools_test {

class SixPageMapTest : public GeoToolTest {
protected:
    // Page numbers as the host counts them, from 0.
    static constexpr int kFirstMapPage = 1;
    static constexpr int kSecondMapPage = 4;

    static void SetUpTestSuite() {
        GeoToolTest::SetUpTestSuite();
        sixPagePath_ = folder().pathOf("six.pdf");
        using vantorel::testing::shellQuoted;
        const std::string blank =
            shellQuoted(std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo/blank.pdf");
        const std::string map = shellQuoted(mapPath());
        const vantorel::testing::CommandResult made =
            vantorel::testing::runCommand("qpdf --empty --pages " + blank + " " + map + " " + blank + " " + blank +
                                          " " + map + " " + blank + " -- " + shellQuoted(sixPagePath_) + " 2>&1");
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("qpdf");
    }

    static const std::string& sixPagePath() { return sixPagePath_; }
    // The GeoTIFF GDAL made the map from.
    static std::string mapRasterPath() { return mapPath() + ".tif"; }

private:
    static inline std::string sixPagePath_;
};

} // namespace viewtools_test
