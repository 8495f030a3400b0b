#pragma once
// The zoom level of a square-tiled web map (256-pixel tiles, the whole
// world of 360 degrees in one tile at zoom 0) that best matches an extent.

namespace vantorel::geokit {

// The extent spans latitude1 to latitude2 (degrees) over pixel1 to pixel2
// (pixels along the same axis). Its degrees per pixel, taken back to the
// equator through the cosine of the middle latitude, are matched to the
// nearest zoom level. scale receives those degrees per pixel divided by
// the level's degrees per pixel and once more by that cosine. An extent
// without height in degrees or pixels, or whose middle latitude is not
// within -90 to 90 degrees, has no zoom level: 0 with scale 0.
int tileZoomLevel(double latitude1, double latitude2, double pixel1, double pixel2, double& scale);

} // namespace vantorel::geokit
