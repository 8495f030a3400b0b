#pragma once
// Pictures of the display's screen as a person sees it, read from the X
// server's root window over a connection of the test's own, only the
// rectangle asked for (the window tests run on a virtual display without a
// window manager, so what a window shows is what the root window holds
// there). Reading in-process rather than through an image tool keeps the
// tests that wait for the screen to settle cheap: they take many pictures.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::testing {

struct ScreenPicture {
    int left = 0, top = 0;  // the screen point of pixel (0, 0)
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    std::string error;               // why there is no picture; empty when there is

    bool ok() const { return error.empty(); }
    // The pixel at (x, y) of the picture; 0xFF000000 (no colour) outside it.
    std::uint32_t at(int x, int y) const;
    // How many pixels differ from the other picture's at the same place by
    // more than the tolerance in a colour component (pictures of different
    // sizes differ everywhere). A small tolerance lets the shades of an
    // anti-aliased edge drawn in another way pass.
    std::size_t differingPixels(const ScreenPicture& other, int tolerance = 0) const;
    // How many pixels have every colour component below the level: dark
    // text on the light faces of windows and buttons.
    std::size_t darkPixels(int level = 0x70) const;
    // The part of the picture of that size whose top-left is its pixel
    // (x, y), cut to the picture.
    ScreenPicture part(int x, int y, int width, int height) const;
};

// The screen's rectangle of that size whose top-left is (left, top).
ScreenPicture captureScreen(int left, int top, int width, int height);

// Takes pictures of the rectangle until one meets the condition and shows
// the same as the one before it (the screen settled: a window may be drawn
// in parts), or the milliseconds pass: the last picture taken, which meets
// the condition or not.
ScreenPicture captureScreenWhen(int left, int top, int width, int height,
                                const std::function<bool(const ScreenPicture&)>& condition,
                                int milliseconds = 10000);

} // namespace vantorel::testing
