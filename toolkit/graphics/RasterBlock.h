#pragma once
// Blocks of raster samples and the ordered stacks that hold them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vantorel::common {

// Band-interleaved by pixel: the samples of one pixel side by side (for RGB
// data, three samples per pixel). Other values name other layouts.
constexpr int32_t kInterleaveBip = 0;

template <typename T>
class RasterBlock {
public:
    RasterBlock() = default;
    // A block of zeroed samples.
    RasterBlock(int32_t columns, int32_t rows, int32_t bands, int32_t interleave = kInterleaveBip)
        : interleave(interleave) {
        allocate(columns, rows, bands);
    }
    RasterBlock(const RasterBlock&) = delete;
    RasterBlock& operator=(const RasterBlock&) = delete;
    virtual ~RasterBlock() = default;

    // Frees the samples and empties the block.
    virtual void reset() {
        samples.reset();
        columns = rows = 0;
        bands = 1;
    }

    // Replaces the samples by zeroed ones for the new size.
    void allocate(int32_t newColumns, int32_t newRows, int32_t newBands) {
        reset();
        columns = newColumns;
        rows = newRows;
        bands = newBands;
        samples.reset(new T[sampleCount()]());
    }

    // Samples per row times the magnitude of rows times bands.
    size_t sampleCount() const {
        if (columns <= 0 || bands <= 0)
            return 0;
        return static_cast<size_t>(columns) * static_cast<size_t>(std::llabs(rows)) * static_cast<size_t>(bands);
    }

    int32_t columns = 0;
    // May be negative; its magnitude counts.
    int32_t rows = 0;
    int32_t bands = 1;
    int32_t interleave = kInterleaveBip;
    std::unique_ptr<T[]> samples;
};

// An ordered list of owned blocks and their interleave mode.
template <typename T>
class RasterStack {
public:
    explicit RasterStack(int32_t interleave = kInterleaveBip) : interleave(interleave) {}

    int32_t interleave;
    std::vector<std::unique_ptr<RasterBlock<T>>> blocks;
};

} // namespace vantorel::common
