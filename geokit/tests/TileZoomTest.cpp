#include "geokit/TileZoom.h"

#include <gtest/gtest.h>

#include <cmath>

using vantorel::geokit::tileZoomLevel;

TEST(TileZoomTest, NearestLevelAndScale) {
    struct Case {
        double latitude1, latitude2, pixel1, pixel2;
        int zoom;
        double scale;
    } cases[] = {
        // One zoom-0 pixel's span over one pixel: an exact match.
        {-0.703125, 0.703125, 0, 1, 0, 1},
        // A tile of zoom 3 (45 degrees) at the equator, pixels in either order.
        {22.5, -22.5, 256, 0, 3, 1},
        // One degree over 256 pixels: 360 times finer than zoom 0, nearest 2^8.
        {-0.5, 0.5, 0, 256, 8, (1.0 / 256) / (1.40625 / 256)},
        // At 60 degrees the same span is twice as coarse on the equator.
        {59.5, 60.5, 0, 256, 7, (2.0 / 256) / (1.40625 / 128 * 0.5)},
        {-60.5, -59.5, 0, 256, 7, (2.0 / 256) / (1.40625 / 128 * 0.5)},
        // Wider than the world's tile: below zoom 0.
        {-80, 80, 0, 10, -4, 16 / (1.40625 * 16)},
    };
    for (const Case& c : cases) {
        double scale = -1;
        EXPECT_EQ(tileZoomLevel(c.latitude1, c.latitude2, c.pixel1, c.pixel2, scale), c.zoom)
            << c.latitude1 << " " << c.latitude2;
        EXPECT_NEAR(scale, c.scale, 1e-9) << c.latitude1 << " " << c.latitude2;
    }
}

TEST(TileZoomTest, ExtentsWithoutSizeHaveNoLevel) {
    const double nan = std::nan("");
    const double cases[][4] = {
        {10, 20, 5, 5}, {10, 10, 0, 256}, {nan, 10, 0, 256}, {10, 20, nan, 256}, {100, 120, 0, 256},
    };
    for (const auto& c : cases) {
        double scale = -1;
        EXPECT_EQ(tileZoomLevel(c[0], c[1], c[2], c[3], scale), 0) << c[0] << " " << c[1];
        EXPECT_EQ(scale, 0);
    }
}
