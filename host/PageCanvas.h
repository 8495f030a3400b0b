#pragma once
// The picture a page view shows on screen, kept between paints as a classic
// window's backing store: the page, with what was drawn over it since that
// part of the page was last painted. The window's draw handler only copies
// it to the screen.
//
// Pixels are 32-bit words 0x00RRGGBB, rows without padding (cairo's RGB24
// layout). Device coordinates are the page view's (host/AVPageView.h); a
// rectangle covers the pixels left <= x < right, top <= y < bottom, whichever
// way round its corners are given. Everything drawn is clipped to the
// canvas, so figures far outside cost no more than the canvas holds.
//
// Figures are 1-pixel wide and exact (no antialiasing): inverting is XOR
// with white, so inverting the same figure twice restores every pixel.
//
// This header includes no toolkit. User-interface thread only.

#include "host/AVPageView.h"

#include <cstdint>
#include <vector>

namespace host {

// The grey of the page view around the page.
constexpr std::uint32_t PageViewBackground = 0x808080;
// The longest side of a canvas (past any screen): a page view larger than
// that shows the background beyond it.
constexpr int MaxCanvasSide = 8192;

class PageCanvas {
public:
    // Makes the canvas width × height pixels of the background, each side
    // cut to MaxCanvasSide; a size below 1 makes it empty.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels, row by row; null while empty. Valid until the next reset.
    const std::uint32_t* pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // The pixel at (x, y); the background outside the canvas.
    std::uint32_t pixel(int x, int y) const;

    void fill(const AVDevRect& rect, std::uint32_t rgb);
    // A raster of 3 (RGB) or 4 (RGBA, alpha ignored) bytes a pixel, rows
    // without padding, whose top-left pixel lands at (x, y).
    void put(const std::uint8_t* raster, int rasterWidth, int rasterHeight, int channels, int x, int y);
    // The pixels listed, in the colour or inverted; each pixel listed more
    // than once is inverted once. Pixels outside the canvas are ignored.
    void paint(const std::vector<AVDevPoint>& points, std::uint32_t rgb);
    void invert(std::vector<AVDevPoint> points);
    // A picture with transparent parts over what is there, its top-left at
    // (x, y): the same picture drawn on black and on white paper (RGB, the
    // same size) tells per channel how much of the pixel below shows through.
    void composite(const std::uint8_t* overBlack, const std::uint8_t* overWhite, int pictureWidth,
                   int pictureHeight, int x, int y);

    // Until clearClip, the calls above change only pixels within the
    // rectangle (as well as within the canvas).
    void setClip(const AVDevRect& rect);
    void clearClip();

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Inside the canvas and the clip.
    bool paintable(int x, int y) const {
        return inside(x, y) && (!clipping_ || (x >= clip_.left && y >= clip_.top && x < clip_.right && y < clip_.bottom));
    }
    AVDevRect withinClip(const AVDevRect& part) const;
    std::uint32_t& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // The part of the canvas the rectangle covers, normalised; may be empty.
    AVDevRect clipped(const AVDevRect& rect) const;
    // The part of the canvas a w × h picture at (x, y) covers; may be empty.
    AVDevRect placedPart(int x, int y, int w, int h) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    bool clipping_ = false;
    AVDevRect clip_;
};

// The pixels of 1-pixel figures that fall inside a width × height canvas.
// A line covers both its ends; a polyline the lines between consecutive
// points (not closed); an outline the border pixels of the rectangle.
std::vector<AVDevPoint> linePixels(AVDevPoint from, AVDevPoint to, int width, int height);
std::vector<AVDevPoint> polylinePixels(const std::vector<AVDevPoint>& points, int width, int height);
std::vector<AVDevPoint> outlinePixels(const AVDevRect& rect, int width, int height);

// The rectangle with its corners in order (left <= right, top <= bottom).
AVDevRect normalisedRect(const AVDevRect& rect);
// The part two normalised rectangles both cover; see coversNothing.
AVDevRect overlapOf(const AVDevRect& a, const AVDevRect& b);
// Whether a normalised rectangle covers no pixel.
inline bool coversNothing(const AVDevRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The 0x00RRGGBB of a view colour (components 0..1, rounded).
std::uint32_t rgbOf(const AVColor& color);

} // namespace host
