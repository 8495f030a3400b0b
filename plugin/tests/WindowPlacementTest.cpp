// Where a floating window goes when no place on the screen is clear of the
// windows already there: the place that covers the least of them, checked
// against every place on the screen below the viewer's bars (the oracle
// tries them all, pixel by pixel), for layouts a person meets: a maximised
// viewer whose left holds the measure window, the default viewer with the
// Identify, locate and measure windows open beside and over it, and a
// screen so full that every place covers the same.
#include "libacro/WindowPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantorel::libacro::chooseFloatingPlace;
using vantorel::libacro::PlacementScene;
using vantorel::libacro::PlacePoint;
using vantorel::libacro::PlaceRect;

long long overlap(const PlaceRect& a, const PlaceRect& b) {
    const long long w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const long long h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

long long covered(const PlacementScene& scene, const PlaceRect& window) {
    long long area = 0;
    for (const PlaceRect& t : scene.taken)
        area += overlap(window, t);
    return area;
}

PlaceRect barsOf(const PlacementScene& scene) {
    return PlaceRect{scene.viewer.x, scene.viewer.y, scene.viewer.width, scene.pageView.y - scene.viewer.y};
}

// The least any place on the screen clear of the bars covers.
long long leastCovered(const PlacementScene& scene, int width, int height) {
    const PlaceRect bars = barsOf(scene);
    long long least = -1;
    for (int y = scene.screen.y; y + height <= scene.screen.bottom(); ++y)
        for (int x = scene.screen.x; x + width <= scene.screen.right(); ++x) {
            const PlaceRect window{x, y, width, height};
            if (window.overlaps(bars))
                continue;
            const long long area = covered(scene, window);
            if (least < 0 || area < least)
                least = area;
        }
    return least;
}

struct Layout {
    std::string name;
    PlacementScene scene;
    int width;
    int height;
    std::optional<PlacePoint> preferred;
};

// The scene with the bars among what is taken, as the windows' placement
// gives it.
PlacementScene scene(PlaceRect screen, PlaceRect viewer, PlaceRect pageView, std::vector<PlaceRect> windows) {
    PlacementScene s{screen, viewer, pageView, std::move(windows)};
    s.taken.push_back(barsOf(s));
    return s;
}

TEST(FloatingPlace, WithNoClearPlaceTheWindowCoversTheLeastOfTheOthers) {
    const PlaceRect screen{0, 0, 1280, 1024};
    const std::vector<Layout> layouts = {
        // The viewer fills the screen, the measure window stands at the
        // page view's top left and the help window is wider than the page
        // view right of it: pushed right against the screen's edge and down
        // below the measure window's top, it covers a strip of it.
        {"maximised viewer", scene(screen, {0, 0, 1280, 1024}, {0, 150, 1280, 874}, {{8, 158, 228, 299}}), 1100,
         800, std::nullopt},
        // The default viewer (800 x 600 page view) with the coordinate
        // displays and the inbox indicator at its bottom right, the
        // Identify window beside it, the locate window below it and the
        // measure window over the page's top left.
        {"default viewer",
         scene(screen, {0, 0, 800, 751}, {0, 151, 800, 600},
               {{594, 726, 202, 21}, {276, 726, 314, 21}, {232, 713, 40, 34}, {808, 151, 259, 726},
                {0, 759, 276, 155}, {0, 159, 228, 299}}),
         700, 480, std::nullopt},
        // Everything below the bars is taken by one window: every place
        // covers the same, and the preferred one is kept.
        {"full screen", scene({0, 0, 1000, 800}, {0, 0, 1000, 800}, {0, 100, 1000, 700}, {{0, 100, 1000, 700}}), 200,
         100, PlacePoint{300, 300}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const PlacePoint place = chooseFloatingPlace(layout.scene, layout.width, layout.height, layout.preferred);
        const PlaceRect window{place.x, place.y, layout.width, layout.height};
        EXPECT_TRUE(layout.scene.screen.contains(window)) << place.x << " " << place.y;
        EXPECT_FALSE(window.overlaps(barsOf(layout.scene))) << place.x << " " << place.y;
        const long long least = leastCovered(layout.scene, layout.width, layout.height);
        EXPECT_GT(least, 0) << "a layout with a clear place";
        EXPECT_EQ(covered(layout.scene, window), least) << "at " << place.x << " " << place.y;
        if (layout.preferred) {
            EXPECT_EQ(place.x, layout.preferred->x);
            EXPECT_EQ(place.y, layout.preferred->y);
        }
    }
}

} // namespace
