#include "toolkit/graphics/CanvasInterface.h"

namespace vantorel::graphics {

CanvasInterface::~CanvasInterface() = default;

std::unique_ptr<common::RasterStack<unsigned char>> CanvasInterface::fillRasterStack() {
    auto stack = std::make_unique<common::RasterStack<unsigned char>>(common::kInterleaveBip);
    fillRasterStack(*stack);
    return stack;
}

} // namespace vantorel::graphics
