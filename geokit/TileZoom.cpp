#include "geokit/TileZoom.h"

#include <cmath>

namespace vantorel::geokit {

namespace {

// Degrees per pixel of a 256-pixel tile that spans the world (zoom 0).
const double kDegreesPerPixelAtZoom0 = 360.0 / 256.0;
const double kPi = 3.141592653589793;

} // namespace

int tileZoomLevel(double latitude1, double latitude2, double pixel1, double pixel2, double& scale) {
    const double cosine = std::cos(std::fabs((latitude1 + latitude2) / 2) * kPi / 180);
    const double degreesPerPixel = std::fabs(latitude1 - latitude2) / std::fabs(pixel1 - pixel2) / cosine;
    // A zero span or a non-number would make the logarithm infinite.
    if (!std::isfinite(degreesPerPixel) || degreesPerPixel <= 0 || cosine <= 0) {
        scale = 0;
        return 0;
    }
    const int zoom = int(std::floor(std::log(kDegreesPerPixelAtZoom0 / degreesPerPixel) / std::log(2.0) + 0.5));
    scale = degreesPerPixel / ((kDegreesPerPixelAtZoom0 / std::pow(2.0, zoom)) * cosine);
    return zoom;
}

} // namespace vantorel::geokit
