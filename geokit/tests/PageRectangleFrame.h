#pragma once
// A map frame registered on a page rectangle, as the map-frame tests make
// one: page and world points at the rectangle's corners, the rectangle as
// neatline, and the page-to-world transform (and its inverse) fitted to the
// corners.

#include "geokit/Mapframe.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

namespace vantorel::testing {

// Registers the frame on the page rectangle (0, 0)-(width, height); world
// points come from worldOfPage(page point).
template <class WorldOfPage>
void registerPageRectangle(geokit::Mapframe& frame, double width, double height, WorldOfPage worldOfPage) {
    yanal::Polygon page, world;
    for (const yanal::Point& p :
         {yanal::Point(0, 0), yanal::Point(width, 0), yanal::Point(width, height), yanal::Point(0, height)}) {
        page.add(p);
        world.add(worldOfPage(p));
    }
    frame.setPagePoints(page);
    frame.setWorldPoints(world);
    frame.setNeatline(page);
    yanal::Transform pageToWorld, worldToPage;
    yanal::fitTransform(page, world, pageToWorld);
    pageToWorld.inverse(worldToPage);
    frame.setPageToWorld(pageToWorld);
    frame.setWorldToPage(worldToPage);
}

} // namespace vantorel::testing
