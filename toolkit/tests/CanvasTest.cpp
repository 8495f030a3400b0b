#include "toolkit/graphics/CanvasW32.h"

#include "toolkit/Exception.h"

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vantorel::common::AdHocException;
using vantorel::common::kInterleaveBip;
using vantorel::common::RasterStack;
using vantorel::graphics::CanvasW32;

namespace {

std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const AdHocException& exception) {
        return exception.what();
    }
    return "";
}

std::vector<unsigned char> countingRgb(size_t n) {
    std::vector<unsigned char> rgb(n);
    for (size_t index = 0; index < n; ++index)
        rgb[index] = static_cast<unsigned char>(index + 1);
    return rgb;
}

} // namespace

TEST(Canvas, NewCanvasIsWhiteTopDownTwentyFourBit) {
    CanvasW32 canvas(3, 2);
    EXPECT_EQ(canvas.width(), 3);
    EXPECT_EQ(canvas.height(), 2);
    int32_t w = 0, h = 0;
    canvas.size(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(canvas.window(), nullptr);

    const auto& header = canvas.header();
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.height, -2);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bitCount, 24);
    EXPECT_EQ(header.xPelsPerMeter, 10000);
    EXPECT_EQ(header.yPelsPerMeter, 10000);

    EXPECT_EQ(canvas.rgbData(), std::vector<unsigned char>(18, 255));
}

TEST(Canvas, RgbDataRoundTripsThroughPaddedBlueGreenRedRows) {
    CanvasW32 canvas(3, 2);
    const std::vector<unsigned char> rgb = countingRgb(18);
    canvas.setRGBData(rgb.data());
    EXPECT_EQ(canvas.rgbData(), rgb);

    // 9 bytes of pixels padded to 12 per row, each pixel stored blue first.
    const unsigned char* bits = canvas.bits();
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[1], 2);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[12], 12);
    EXPECT_EQ(bits[14], 10);
    EXPECT_EQ(canvas.getBitmap()->bits.size(), 24u);

    canvas.clear();
    EXPECT_EQ(canvas.rgbData(), std::vector<unsigned char>(18, 255));
}

TEST(Canvas, GetBitmapIsAnIndependentCopy) {
    CanvasW32 canvas(2, 2);
    const auto copy = canvas.getBitmap();
    const std::vector<unsigned char> rgb = countingRgb(12);
    canvas.setRGBData(rgb.data());
    EXPECT_EQ(copy->header.height, -2);
    EXPECT_EQ(copy->bits[0], 255);
    EXPECT_EQ(canvas.bits()[0], 3);
}

TEST(Canvas, FillRasterStackMakesOrResizesOneBipBlock) {
    CanvasW32 canvas(5, 3);
    const std::vector<unsigned char> rgb = countingRgb(45);
    canvas.setRGBData(rgb.data());

    const auto created = canvas.fillRasterStack();
    ASSERT_EQ(created->blocks.size(), 1u);
    const auto& block = *created->blocks.front();
    EXPECT_EQ(block.columns, 15);
    EXPECT_EQ(block.rows, 3);
    EXPECT_EQ(block.bands, 1);
    EXPECT_EQ(block.interleave, kInterleaveBip);
    EXPECT_EQ(std::vector<unsigned char>(block.samples.get(), block.samples.get() + block.sampleCount()), rgb);

    // A given block too small for the canvas is resized, not overrun.
    RasterStack<unsigned char> given;
    given.blocks.push_back(std::make_unique<vantorel::common::RasterBlock<unsigned char>>(2, 1, 1));
    canvas.fillRasterStack(given);
    ASSERT_EQ(given.blocks.size(), 1u);
    EXPECT_EQ(given.blocks.front()->columns, 15);
    EXPECT_EQ(given.blocks.front()->samples[44], 45);

    RasterStack<unsigned char> bandSequential(2);
    EXPECT_EQ(thrownText([&] { canvas.fillRasterStack(bandSequential); }),
              ":FIXME: CanvasW32::fillRasterStack : Only BIP raster stacks are currently supported.");
}

TEST(Canvas, ImpossibleSizesAndMissingDataThrow) {
    const std::string cannotCreate =
        "CanvasW32::CanvasW32 : The application is unable to create the bitmap at the specified dimensions.";
    const std::vector<std::pair<int32_t, int32_t>> sizes = {{0, 5}, {5, 0}, {-1, 4}, {100000, 100000}, {INT32_MAX, 1}};
    for (const auto& size : sizes)
        EXPECT_EQ(thrownText([&] { CanvasW32 canvas(size.first, size.second); }), cannotCreate)
            << size.first << " x " << size.second;

    CanvasW32 canvas(2, 2);
    EXPECT_EQ(thrownText([&] { canvas.setRGBData(nullptr); }), "CanvasW32::setRGBData : failed to set DI bits.");
}

namespace {

class CanvasSave : public ::testing::Test {
protected:
    // The folder's path with a file name, as the UTF-16 text save takes.
    std::u16string pathOf(const std::u16string& name) const {
        return std::u16string(folder_.path().begin(), folder_.path().end()) + u"/" + name;
    }

    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder_.path().c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    const vantorel::testing::TempFolder folder_{"canvas-save"};
};

} // namespace

TEST_F(CanvasSave, WithoutAPathOrAWritableFolderNothingIsSaved) {
    CanvasW32 canvas(4, 4);
    EXPECT_FALSE(CanvasW32::save(canvas, nullptr, 100));
    EXPECT_FALSE(CanvasW32::save(canvas, u"", 100));
    EXPECT_FALSE(CanvasW32::save(canvas, pathOf(u"missing/out.jpg").c_str(), 100));
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(CanvasSave, SavedJpegOpensWithItsSizeThreeBandsAndColours) {
    for (const char* program : {"gdalinfo", "gdallocationinfo"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(program)) << vantorel::testing::missingTool(program);
    // 37 x 21: rows of 111 bytes padded to 112. Left half red, right half blue.
    const int32_t width = 37, height = 21;
    CanvasW32 canvas(width, height);
    std::vector<unsigned char> rgb(width * height * 3);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column) {
            unsigned char* pixel = &rgb[(row * width + column) * 3];
            pixel[0] = column < 16 ? 255 : 0;
            pixel[2] = column < 16 ? 0 : 255;
        }
    canvas.setRGBData(rgb.data());

    // Out-of-range qualities are clamped rather than refused; the name is
    // not ASCII, so the UTF-16 path must be converted faithfully.
    for (int32_t quality : {100, 0, 1000}) {
        ASSERT_TRUE(CanvasW32::save(canvas, pathOf(u"Karte-\u00f6.jpg").c_str(), quality)) << quality;
        ASSERT_EQ(folderEntries(), std::vector<std::string>{"Karte-\u00f6.jpg"}) << "no temporary file stays behind";
    }
    ASSERT_TRUE(CanvasW32::save(canvas, pathOf(u"Karte-\u00f6.jpg").c_str(), 100));

    using vantorel::testing::runCommand;
    using vantorel::testing::shellQuoted;
    const std::string file = folder_.pathOf("Karte-\u00f6.jpg");
    const vantorel::testing::CommandResult gdalinfo = runCommand("gdalinfo " + shellQuoted(file) + " 2>&1");
    const std::string& info = gdalinfo.output;
    ASSERT_TRUE(gdalinfo.ok()) << info;
    EXPECT_NE(info.find("Driver: JPEG/"), std::string::npos) << info;
    EXPECT_NE(info.find("Size is 37, 21"), std::string::npos) << info;
    EXPECT_NE(info.find("Band 3 "), std::string::npos) << info;
    EXPECT_EQ(info.find("Band 4 "), std::string::npos) << info;

    const auto sample = [&](int column, int row) {
        const vantorel::testing::CommandResult sampled = runCommand(
            "gdallocationinfo -valonly " + shellQuoted(file) + " " + std::to_string(column) + " " + std::to_string(row));
        const std::string& values = sampled.output;
        EXPECT_TRUE(sampled.ok()) << values;
        int r = -1, g = -1, b = -1;
        std::sscanf(values.c_str(), "%d %d %d", &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    const std::vector<int> red = sample(3, 10), blue = sample(33, 10);
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[2], 15);
    EXPECT_LT(blue[0], 15);
    EXPECT_GT(blue[2], 240);
}
