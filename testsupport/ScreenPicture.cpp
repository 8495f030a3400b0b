#include "testsupport/ScreenPicture.h"

#include "testsupport/Command.h"

#include <algorithm>
#include <chrono>
#include <utility>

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

ScreenPicture captureScreen(int left, int top, int width, int height) {
    ScreenPicture picture;
    picture.left = left;
    picture.top = top;
    if (width <= 0 || height <= 0 || left < 0 || top < 0) {
        picture.error = "no rectangle to capture: " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                        std::to_string(left) + "+" + std::to_string(top);
        return picture;
    }
    if (!toolAvailable("import")) {
        picture.error = missingTool("import");
        return picture;
    }
    const std::string geometry =
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" + std::to_string(top);
    // Raw 8-bit RGB on standard output: three bytes a pixel.
    const CommandResult shot = runCommand("import -silent -window root -crop " + geometry + " +repage -depth 8 rgb:-");
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (!shot.ok() || shot.output.size() != expected) {
        picture.error = "import " + geometry + " ended with status " + std::to_string(shot.status) + " after " +
                        std::to_string(shot.output.size()) + " of " + std::to_string(expected) + " bytes";
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.reserve(expected / 3);
    for (std::size_t i = 0; i < expected; i += 3) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(shot.output[k])); };
        picture.rgb.push_back((byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2));
    }
    return picture;
}

ScreenPicture captureScreenWhen(int left, int top, int width, int height,
                                const std::function<bool(const ScreenPicture&)>& condition, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    ScreenPicture previous;
    for (;;) {
        ScreenPicture picture = captureScreen(left, top, width, height);
        if (!picture.ok() || std::chrono::steady_clock::now() >= deadline)
            return picture;
        if (condition(picture) && previous.ok() && picture.differingPixels(previous) == 0)
            return picture;
        previous = std::move(picture);
    }
}

} // namespace vantorel::testing
