#include "testsupport/ScreenPicture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

// After the standard headers: X11's macros (None, Bool, Status) reach no
// other header.
#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace vantorel::testing {

std::uint32_t ScreenPicture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xFF000000u;
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

std::size_t ScreenPicture::differingPixels(const ScreenPicture& other, int tolerance) const {
    if (width != other.width || height != other.height)
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto differs = [tolerance](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
            if (ca - cb > tolerance || cb - ca > tolerance)
                return true;
        }
        return false;
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i)
        count += differs(rgb[i], other.rgb[i]) ? 1 : 0;
    return count;
}

std::size_t ScreenPicture::darkPixels(int level) const {
    const auto below = [level](std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF) < level; };
    return static_cast<std::size_t>(std::count_if(rgb.begin(), rgb.end(), [&](std::uint32_t pixel) {
        return below(pixel, 16) && below(pixel, 8) && below(pixel, 0);
    }));
}

ScreenPicture ScreenPicture::part(int x, int y, int partWidth, int partHeight) const {
    ScreenPicture cut;
    cut.error = error;
    cut.left = left + x;
    cut.top = top + y;
    const int right = std::min(width, x + partWidth), bottom = std::min(height, y + partHeight);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right <= x || bottom <= y)
        return cut;
    cut.width = right - x;
    cut.height = bottom - y;
    for (int row = y; row < bottom; ++row)
        for (int column = x; column < right; ++column)
            cut.rgb.push_back(at(column, row));
    return cut;
}

namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

std::string geometryText(int left, int top, int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
           std::to_string(top);
}

// A connection to the test's display; an error text when there is none.
DisplayHandle openDisplay(const std::string& geometry, std::string& error) {
    DisplayHandle display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        error = "no display to capture " + geometry + " from: DISPLAY is " + (name ? name : "unset");
    }
    return display;
}

// The rectangle of the root window read over the connection.
ScreenPicture grabScreen(Display* display, int left, int top, int width, int height) {
    ScreenPicture picture;
    picture.left = left;
    picture.top = top;
    const std::string geometry = geometryText(left, top, width, height);
    if (width <= 0 || height <= 0 || left < 0 || top < 0) {
        picture.error = "no rectangle to capture: " + geometry;
        return picture;
    }
    // A rectangle reaching past the screen would be a protocol error that
    // ends the program: it is refused here.
    const int screen = DefaultScreen(display);
    const int screenWidth = DisplayWidth(display, screen), screenHeight = DisplayHeight(display, screen);
    if (left + width > screenWidth || top + height > screenHeight) {
        picture.error = "the rectangle " + geometry + " reaches past the screen of " + std::to_string(screenWidth) +
                        "x" + std::to_string(screenHeight);
        return picture;
    }
    // XDestroyImage is a macro: the deleter calls it.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, RootWindow(display, screen), left, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap),
        destroy);
    if (!image) {
        picture.error = "the display gave no picture of " + geometry;
        return picture;
    }
    if (image->red_mask != 0xFF0000u || image->green_mask != 0xFF00u || image->blue_mask != 0xFFu) {
        picture.error = "the display's pixels are not 8-bit RGB (red mask " + std::to_string(image->red_mask) + ")";
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image.get(), x, y) & 0xFFFFFFu));
    return picture;
}

// Damage reports on the root window: whether the screen changed since the
// last picture, waited for without polling.
class ScreenChanges {
public:
    explicit ScreenChanges(Display* display) : display_(display) {
        int error = 0;
        if (XDamageQueryExtension(display_, &eventBase_, &error))
            damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
    }
    ~ScreenChanges() {
        if (damage_)
            XDamageDestroy(display_, damage_);
    }
    ScreenChanges(const ScreenChanges&) = delete;
    ScreenChanges& operator=(const ScreenChanges&) = delete;

    // Forgets the changes so far: called before each picture, so that any
    // change after it is reported.
    void reset() {
        if (damage_)
            XDamageSubtract(display_, damage_, None, None);
        XSync(display_, False);
        drainEvents();
    }
    // Waits until the screen changes or the deadline passes. Without the
    // extension it returns at once (the caller then reads again).
    void waitUntilChanged(std::chrono::steady_clock::time_point deadline) {
        if (!damage_)
            return;
        for (;;) {
            if (drainEvents())
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
    }

private:
    // Reads the events that came; whether a damage report was among them.
    bool drainEvents() {
        bool changed = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase_ + XDamageNotify)
                changed = true;
        }
        return changed;
    }

    Display* display_;
    int eventBase_ = 0;
    Damage damage_ = 0;
};

} // namespace

ScreenPicture captureScreen(int left, int top, int width, int height) {
    std::string error;
    const DisplayHandle display = openDisplay(geometryText(left, top, width, height), error);
    if (!display) {
        ScreenPicture picture;
        picture.left = left;
        picture.top = top;
        picture.error = error;
        return picture;
    }
    return grabScreen(display.get(), left, top, width, height);
}

// A picture that does not meet the condition is followed by the next once
// the screen changed; one that meets it is read again at once to see that
// it stays.
ScreenPicture captureScreenWhen(int left, int top, int width, int height,
                                const std::function<bool(const ScreenPicture&)>& condition, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string error;
    const DisplayHandle display = openDisplay(geometryText(left, top, width, height), error);
    if (!display)
        return captureScreen(left, top, width, height);
    ScreenChanges changes(display.get());
    ScreenPicture previous;
    for (;;) {
        changes.reset();
        ScreenPicture picture = grabScreen(display.get(), left, top, width, height);
        if (!picture.ok() || std::chrono::steady_clock::now() >= deadline)
            return picture;
        const bool met = condition(picture);
        if (met && previous.ok() && picture.differingPixels(previous) == 0)
            return picture;
        previous = std::move(picture);
        if (!met)
            changes.waitUntilChanged(deadline);
    }
}

} // namespace vantorel::testing
