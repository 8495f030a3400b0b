/*
 * Keeps a page view's picture as 32-bit pixels and turns rectangles, rasters and figures into
 * changes of it. Rectangles and pictures are cut to the canvas and the clip before their loops
 * run, which then write through at() unchecked; listed points are tested singly with paintable().
 * The figure functions know no canvas: they take its size and answer points, which paint() or
 * invert() applies. reset() must come first, since a new canvas has no pixels, and a clip outlasts
 * a reset until clearClip().
 */
#include "host/PageCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

namespace {

// Far beyond any screen: line ends further out are first brought back to
// this square, so that the arithmetic below cannot overflow.
constexpr double FarCoordinate = 1 << 20;

std::uint8_t channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>(rgb >> shift); }

// Each part must be 0 to 255; a larger one would spill into the channel above it.
std::uint32_t rgbOfBytes(unsigned red, unsigned green, unsigned blue) { return (red << 16) | (green << 8) | blue; }

// Cuts the segment to the far square (Liang and Barsky); false when none of
// it lies inside.
bool clipToFarSquare(double& x0, double& y0, double& x1, double& y1) {
    // Points of the segment are start + t * (dx, dy), with t from 0 to 1, and each side of the
    // square allows the t where p * t <= q. From (0, 0) to (4194304, 0) the right side gives t =
    // 1048576 / 4194304 = 0.25, so the line ends at x = 1048576.
    double enter = 0, leave = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + FarCoordinate, FarCoordinate - x0, y0 + FarCoordinate, FarCoordinate - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, the line never crosses it (and t would divide by zero): it lies
        // wholly outside or is not limited here.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line comes in across this side, so the latest such crossing
        // counts; going out, the earliest does.
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave)
        return false;
    // The ends are references about to be overwritten, and both new ends are measured from the old
    // start.
    const double sx = x0, sy = y0;
    x0 = std::round(sx + enter * dx);
    y0 = std::round(sy + enter * dy);
    x1 = std::round(sx + leave * dx);
    y1 = std::round(sy + leave * dy);
    return true;
}

// Rounds down below zero too, where plain division rounds towards zero: -7 by 2 gives -4, not -3.
long long floorDiv(long long a, long long b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The pixels of the line whose ends are (major0, minor0) and (major1,
// minor1), major0 <= major1, measured along its longer axis; only those
// whose major coordinate lies in [0, majorEnd) are made. Each major step
// takes the minor coordinate rounded to the nearest pixel, so the pixels do
// not depend on how much of the line is cut off.
template <typename Emit>
void walkLine(long long major0, long long minor0, long long major1, long long minor1, long long majorEnd,
              Emit emit) {
    const long long span = major1 - major0, rise = minor1 - minor0;
    // Only the loop is cut to the canvas; the minor coordinate is still reckoned from the true
    // start major0.
    const long long first = std::max(major0, 0LL), last = std::min(major1, majorEnd - 1);
    for (long long major = first; major <= last; ++major) {
        // This is floor(steps * rise / span + 1/2) in whole numbers, halves going up: with span 4
        // and rise 1, step 1 gives 6 / 8 = 0 and step 2 gives 8 / 8 = 1. A span of 0 is a single
        // point and must not divide.
        const long long minor =
            span == 0 ? minor0 : minor0 + floorDiv(2 * (major - major0) * rise + span, 2 * span);
        emit(major, minor);
    }
}

} // namespace

void PageCanvas::reset(int width, int height) {
    // One bad side empties both, so that the size and the number of pixels agree.
    if (width < 1 || height < 1)
        width = height = 0;
    width = std::min(width, MaxCanvasSide);
    height = std::min(height, MaxCanvasSide);
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * height, PageViewBackground);
}

std::uint32_t PageCanvas::pixel(int x, int y) const {
    return inside(x, y) ? pixels_[static_cast<std::size_t>(y) * width_ + x] : PageViewBackground;
}

AVDevRect PageCanvas::withinClip(const AVDevRect& part) const {
    if (!clipping_)
        return part;
    // Rectangles that do not meet give reversed edges: 0 to 10 cut by 20 to 30 has left 20 and
    // right 10.
    const AVDevRect cut = overlapOf(part, clip_);
    // An empty part stays empty however the loops over it are written.
    if (coversNothing(cut))
        return AVDevRect{part.left, part.top, part.left, part.top};
    return cut;
}

AVDevRect PageCanvas::clipped(const AVDevRect& rect) const {
    return withinClip(overlapOf(normalisedRect(rect), AVDevRect{0, 0, width_, height_}));
}

AVDevRect PageCanvas::placedPart(int x, int y, int w, int h) const {
    // The far edge is added in 64 bits, as x + w may overflow an int. On a canvas 100 wide, a
    // picture 50 wide at x = -30 covers 0 to 20; at x = 120 both edges become 100, which is empty.
    const auto within = [](long long value, int end) { return static_cast<int>(std::clamp(value, 0LL, 0LL + end)); };
    return withinClip(
        AVDevRect{within(x, width_), within(y, height_), within(0LL + x + w, width_), within(0LL + y + h, height_)});
}

void PageCanvas::setClip(const AVDevRect& rect) {
    clipping_ = true;
    // Stored in order because paintable() and overlapOf() compare its edges directly. It replaces
    // an earlier clip rather than narrowing it.
    clip_ = normalisedRect(rect);
}

void PageCanvas::clearClip() { clipping_ = false; }

void PageCanvas::fill(const AVDevRect& rect, std::uint32_t rgb) {
    const AVDevRect part = clipped(rect);
    if (part.right <= part.left)
        return;
    for (int y = part.top; y < part.bottom; ++y)
        std::fill(&at(part.left, y), &at(part.left, y) + (part.right - part.left), rgb);
}

void PageCanvas::put(const std::uint8_t* raster, int rasterWidth, int rasterHeight, int channels, int x, int y) {
    const AVDevRect part = placedPart(x, y, rasterWidth, rasterHeight);
    for (int row = part.top; row < part.bottom; ++row)
        for (int column = part.left; column < part.right; ++column) {
            // Reading starts at the first visible pixel: a picture at x = -30 is read from its
            // column 30.
            const std::uint8_t* p =
                raster + (static_cast<std::size_t>(row - y) * rasterWidth + (column - x)) * channels;
            at(column, row) = rgbOfBytes(p[0], p[1], p[2]);
        }
}

void PageCanvas::paint(const std::vector<AVDevPoint>& points, std::uint32_t rgb) {
    for (const AVDevPoint& p : points)
        if (paintable(p.x, p.y))
            at(p.x, p.y) = rgb;
}

void PageCanvas::invert(std::vector<AVDevPoint> points) {
    // Row, then column: equal points become neighbours, which unique() needs. A point left in
    // twice, such as a corner shared by two lines, would be inverted back to what it was.
    const auto before = [](AVDevPoint a, AVDevPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (const AVDevPoint& p : points)
        if (paintable(p.x, p.y))
            at(p.x, p.y) ^= 0xFFFFFF;
}

void PageCanvas::composite(const std::uint8_t* overBlack, const std::uint8_t* overWhite, int pictureWidth,
                           int pictureHeight, int x, int y) {
    const AVDevRect part = placedPart(x, y, pictureWidth, pictureHeight);
    for (int row = part.top; row < part.bottom; ++row)
        for (int column = part.left; column < part.right; ++column) {
            const std::size_t offset = (static_cast<std::size_t>(row - y) * pictureWidth + (column - x)) * 3;
            std::uint32_t& target = at(column, row);
            unsigned out[3];
            for (int c = 0; c < 3; ++c) {
                // Drawn on black, a pixel is the picture's own colour; the
                // difference white makes is how much of the paper shows.
                const unsigned own = overBlack[offset + c];
                // An opaque pixel is alike on both papers and lets 0 through; a clear one is 0 and
                // 255 and lets all through. With 100 on black, 227 on white and 200 below, 127
                // comes through and the result is 100 + 100 = 200.
                const unsigned through = overWhite[offset + c] > own ? overWhite[offset + c] - own : 0;
                const unsigned below = channel(target, 16 - 8 * c);
                out[c] = std::min(255u, own + (through * below + 127) / 255);
            }
            target = rgbOfBytes(out[0], out[1], out[2]);
        }
}

std::vector<AVDevPoint> linePixels(AVDevPoint from, AVDevPoint to, int width, int height) {
    std::vector<AVDevPoint> pixels;
    double x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    if (width < 1 || height < 1 || !clipToFarSquare(x0, y0, x1, y1))
        return pixels;
    auto a = std::make_pair(static_cast<long long>(x0), static_cast<long long>(y0));
    auto b = std::make_pair(static_cast<long long>(x1), static_cast<long long>(y1));
    // Stepping along the longer axis makes one pixel a step without gaps; an exact diagonal counts
    // as along x.
    const bool alongX = std::llabs(b.first - a.first) >= std::llabs(b.second - a.second);
    if (!alongX) {
        std::swap(a.first, a.second);
        std::swap(b.first, b.second);
    }
    // The same pixels whichever end the line starts at.
    if (b.first < a.first)
        std::swap(a, b);
    // walkLine bounds only the major coordinate, so the other one is tested for each pixel here.
    const long long minorEnd = alongX ? height : width;
    walkLine(a.first, a.second, b.first, b.second, alongX ? width : height, [&](long long major, long long minor) {
        if (minor < 0 || minor >= minorEnd)
            return;
        const int u = static_cast<int>(major), v = static_cast<int>(minor);
        pixels.push_back(alongX ? AVDevPoint{u, v} : AVDevPoint{v, u});
    });
    return pixels;
}

// Points where two lines meet are listed twice, which invert() allows for. Fewer than two points
// give no pixels.
std::vector<AVDevPoint> polylinePixels(const std::vector<AVDevPoint>& points, int width, int height) {
    std::vector<AVDevPoint> pixels;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::vector<AVDevPoint> line = linePixels(points[i - 1], points[i], width, height);
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    return pixels;
}

std::vector<AVDevPoint> outlinePixels(const AVDevRect& rect, int width, int height) {
    const AVDevRect r = normalisedRect(rect);
    if (coversNothing(r))
        return {};
    // The four borders as lines through their end pixels, which clip and
    // stay exact however large the rectangle is.
    const AVDevPoint corners[4] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    return polylinePixels({corners[0], corners[1], corners[2], corners[3], corners[0]}, width, height);
}

AVDevRect normalisedRect(const AVDevRect& r) {
    return AVDevRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom)};
}

AVDevRect overlapOf(const AVDevRect& a, const AVDevRect& b) {
    return AVDevRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

std::uint32_t rgbOf(const AVColor& color) {
    const auto byte = [](Fixed component) {
        // Clamped before scaling to keep within a byte; 0.5 gives 127.5, which rounds to 128.
        const double value = std::clamp(fixedToDouble(component), 0.0, 1.0);
        return static_cast<unsigned>(std::lround(value * 255));
    };
    return rgbOfBytes(byte(color.red), byte(color.green), byte(color.blue));
}

} // namespace host
