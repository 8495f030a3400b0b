// Page drawing compared with poppler's own command-line renderer.
#include "PdfFixtures.h"

#include "host/Cos.h"
#include "host/Error.h"
#include "host/PDOptionalContent.h"
#include "host/PDRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace host;
using namespace hosttest;

namespace {

// A binary PPM ("P6") as pdftoppm writes it.
RgbRaster readPpm(const std::string& path) {
    // The header and the pixels are read from one string in memory: the stream parses the text
    // fields, and the pixels are then copied by byte offset, because formatted reads would skip
    // pixel bytes that look like white space.
    const std::string bytes = readFile(path);
    std::istringstream header(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    header >> magic >> w >> h >> max;
    RgbRaster raster(w, h);
    // Exactly one white-space byte stands between the maximum value and the pixels. After reading
    // that value the stream stands on this byte, so the pixels start one further on.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    // A file that is no P6 or is cut short gives an empty raster, which the tests catch by
    // asserting a width above zero.
    if (magic != "P6" || bytes.size() < start + raster.pixels.size())
        return RgbRaster();
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(start),
              bytes.begin() + static_cast<std::ptrdiff_t>(start + raster.pixels.size()), raster.pixels.begin());
    return raster;
}

// Renders the first page only. The resolution is part of the file name, so the pictures at 72 and
// 150 dpi don't overwrite each other, and -singlefile keeps pdftoppm from adding a page number, so
// the result is exactly base plus ".ppm".
RgbRaster pdftoppm(const std::string& pdf, int dpi) {
    bool ok = false;
    const std::string base = scratchPath("oracle-" + std::to_string(dpi));
    tool("pdftoppm -r " + std::to_string(dpi) + " -singlefile " + pdf + " " + base, ok);
    return ok ? readPpm(base + ".ppm") : RgbRaster();
}

// The scale is applied after m, so m's translation grows with it: at k = 2 an offset of 100
// becomes 200. That keeps the page's corner at the raster's corner at any resolution.
FixedMatrix scaled(const FixedMatrix& m, double k) {
    return matrixConcat(m, FixedMatrix{fixedFromDouble(k), 0, 0, fixedFromDouble(k), 0, 0});
}

// Averages over colour channels, not pixels. Both rasters must have the same size and not be
// empty, since b is indexed by a's length and the sum is divided by it; callers make their raster
// in the oracle's size after checking that one.
int meanDifference(const RgbRaster& a, const RgbRaster& b) {
    long long sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    // The division drops the fraction, so a limit of 2 in a test accepts any mean below 3.
    return static_cast<int>(sum / static_cast<long long>(a.pixels.size()));
}

// The green value of the pixel at a device point; -1 outside the raster.
int green(const RgbRaster& r, FixedPoint p) {
    const int x = fixedToInt(p.h), y = fixedToInt(p.v);
    // Green tells the red block (0) from white paper (255). As -1 equals neither, a point mapped
    // off the page fails both expectations.
    return x >= 0 && y >= 0 && x < r.width && y < r.height ? r.at(x, y)[1] : -1;
}

} // namespace

TEST(PDRender, GeoreferencedPageMatchesPdftoppm) {
    const std::string path = geoPdf();
    ASSERT_FALSE(path.empty()) << "GDAL's tools (gdal_create, gdal_translate) are missing";
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    for (int dpi : {72, 150}) {
        const RgbRaster oracle = pdftoppm(path, dpi);
        ASSERT_GT(oracle.width, 0);
        // The size comes from pdftoppm's picture, so its rounding of a page side that is no whole
        // number of pixels holds for both.
        RgbRaster ours(oracle.width, oracle.height);
        pdPageDrawToRaster(page, scaled(pdPageDefaultMatrix(page), dpi / 72.0), ours, pdDocOCContext(doc));
        EXPECT_LE(meanDifference(ours, oracle), 2) << dpi;
        // The colour at the centre is checked by value too, since two blank pictures would also
        // agree with each other.
        const std::uint8_t* centre = ours.at(ours.width / 2, ours.height / 2);
        EXPECT_NEAR(centre[0], 90, 3);
        EXPECT_NEAR(centre[1], 160, 3);
        EXPECT_NEAR(centre[2], 60, 3);
    }
    pdPageRelease(page);
    pdDocClose(doc);
}

TEST(PDRender, TurnedPagesWithMovedBoxesMatchPdftoppm) {
    // A box away from the origin, wider than high; a red block in its
    // lower-left quarter shows where each turn puts that corner.
    std::string kids, pages;
    // Objects 10 to 13 are the same page at 0, 90, 180 and 270 degrees. They share content stream
    // 3 and inherit the media box from the page tree node.
    for (int i = 0; i < 4; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        pages += std::to_string(10 + i) + " 0 obj << /Type /Page /Parent 2 0 R /Rotate " + std::to_string(90 * i) +
                 " /Contents 3 0 R >> endobj\n";
    }
    const std::string path = writePdf(
        "turned.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                      "2 0 obj << /Type /Pages /MediaBox [50 100 250 200] /Count 4 /Kids [" + kids + "] >> endobj\n"
                      "3 0 obj << >> stream\n1 0 0 rg 50 100 100 50 re f\nendstream endobj\n" + pages);
    PDDoc doc = openDoc(path);
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const std::string base = scratchPath("turned-" + std::to_string(i));
        // pdftoppm counts pages from 1, pdDocAcquirePage from 0, hence i + 1 here and i below.
        tool("pdftoppm -r 72 -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) + " -singlefile " + path +
                 " " + base, ok);
        const RgbRaster oracle = readPpm(base + ".ppm");
        ASSERT_GT(oracle.width, 0) << i;
        // A quarter turn swaps the sides of the 200 x 100 box, so pages 1 and 3 are 100 wide.
        EXPECT_EQ(oracle.width, i % 2 ? 100 : 200) << i;
        PDPage page = pdDocAcquirePage(doc, i);
        RgbRaster ours(oracle.width, oracle.height);
        pdPageDrawToRaster(page, pdPageDefaultMatrix(page), ours);
        EXPECT_LE(meanDifference(ours, oracle), 2) << "rotation " << 90 * i;
        // The default matrix puts user-space points where pdftoppm shows
        // them: inside the red block near the box's lower-left corner, and
        // white near the opposite corner.
        const FixedMatrix m = pdPageDefaultMatrix(page);
        // Both points lie 5 units inside opposite corners of the box. Unturned, (55, 105) lands at
        // (5, 95) and (245, 195) at (195, 5), as the box's origin is subtracted and the vertical
        // axis flipped.
        const FixedPoint red = matrixTransformPoint(m, {fixedFromInt(55), fixedFromInt(105)});
        const FixedPoint white = matrixTransformPoint(m, {fixedFromInt(245), fixedFromInt(195)});
        // The points are looked up in pdftoppm's picture, not in ours, so the matrix is tested
        // apart from the drawing that uses it.
        EXPECT_EQ(green(oracle, red), 0) << "rotation " << 90 * i;
        EXPECT_EQ(green(oracle, white), 255) << "rotation " << 90 * i;
        pdPageRelease(page);
    }
    pdDocClose(doc);
}

TEST(PDRender, DrawsUnsavedChangesAndRegions) {
    const std::string path = writePagesPdf("draw.pdf", 1, "", "");
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    const CosDoc cos = pdDocCosDoc(doc);
    // Page of 200 x 100: left half red.
    const CosObj content = cosNewStream(cos, ScopedStream("1 0 0 rg 0 0 100 100 re f"), -1, StreamData::Decoded, CosObj{});
    // The new content exists only in the open document and is never saved, so drawing from the
    // file on disk would miss it.
    cosDictPut(pdPageCosObj(page), "Contents", content);

    RgbRaster whole(200, 100);
    pdPageDrawToRaster(page, pdPageDefaultMatrix(page), whole);
    EXPECT_EQ(whole.at(50, 50)[0], 255);
    EXPECT_EQ(whole.at(50, 50)[1], 0);
    EXPECT_EQ(whole.at(150, 50)[1], 255) << "right half white";

    // The right half only, at twice the size: white throughout.
    RgbRaster region(200, 200);
    // Doubling makes the page 400 x 200, and the shift by -200 brings its right half to columns 0
    // to 199. Pixel (10, 10) then shows user point (105, 95); without the shift it would show (5,
    // 95), which is red.
    const FixedMatrix moved = matrixConcat(scaled(pdPageDefaultMatrix(page), 2.0),
                                           FixedMatrix{FixedOne, 0, 0, FixedOne, fixedFromInt(-200), 0});
    pdPageDrawToRaster(page, moved, region);
    EXPECT_EQ(region.at(10, 10)[1], 255);
    EXPECT_EQ(region.at(190, 190)[1], 255);

    // The page keeps its reference to this stream and only the data changes, so a rendering
    // remembered from the earlier call would still show red.
    cosStreamReplaceData(content, "0 0 1 rg 0 0 100 100 re f");
    // The raster still holds the red picture, so the zero in its red channel below also shows that
    // drawing replaces what was there.
    pdPageDrawToRaster(page, pdPageDefaultMatrix(page), whole);
    EXPECT_EQ(whole.at(50, 50)[2], 255);
    EXPECT_EQ(whole.at(50, 50)[0], 0) << "the changed content is drawn";

    // A quarter turn leaves zero in both scale terms of the matrix, while the factor -1 below
    // reverses the sign of both. The last case has a usable matrix but a raster without pixels.
    const FixedMatrix turned = matrixConcat(pdPageDefaultMatrix(page), FixedMatrix{0, FixedOne, -FixedOne, 0, 0, 0});
    const struct { const char* name; FixedMatrix m; int w, h; std::int32_t code; } bad[] = {
        {"rotation", turned, 10, 10, errors::NotSupported},
        {"mirror", scaled(pdPageDefaultMatrix(page), -1.0), 10, 10, errors::NotSupported},
        {"empty raster", pdPageDefaultMatrix(page), 0, 0, errors::BadParameter},
    };
    for (const auto& c : bad) {
        RgbRaster r(c.w, c.h);
        CallFailure failure;
        // guardedRun returns false when the call raises an error and puts its code in failure, so
        // each case checks both the refusal and its reason.
        EXPECT_FALSE(guardedRun([&] { pdPageDrawToRaster(page, c.m, r); }, &failure)) << c.name;
        EXPECT_EQ(failure.code, c.code) << c.name;
    }
    pdPageRelease(page);
    pdDocClose(doc);
}

TEST(PDRender, OptionalContentFollowsTheContext) {
    // Left half red in group Roads (on by default), right half blue in Rivers (off).
    const std::string path = writePdf(
        "draw-oc.pdf",
        "1 0 obj << /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >> >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Properties << /R 5 0 R /W 6 0 R >> >> >> endobj\n"
        "4 0 obj << >> stream\n/OC /R BDC 1 0 0 rg 0 0 100 100 re f EMC /OC /W BDC 0 0 1 rg 100 0 100 100 re f EMC\nendstream endobj\n"
        "5 0 obj << /Type /OCG /Name (Roads) >> endobj\n"
        "6 0 obj << /Type /OCG /Name (Rivers) >> endobj\n");
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    const std::vector<PDOCG> groups = pdDocOCGs(doc);
    // The cases below index the groups directly, in the order of /OCGs: Roads first, then Rivers.
    ASSERT_EQ(groups.size(), 2u);
    const PDOCContext context = pdOCContextNew(doc);
    // The expected colours are those at (50, 50) and (150, 50), one in each group's rectangle. A
    // hidden group leaves white paper there.
    struct Case { bool roads, rivers; std::uint8_t left[3], right[3]; } cases[] = {
        {true, false, {255, 0, 0}, {255, 255, 255}},
        {false, true, {255, 255, 255}, {0, 0, 255}},
        {true, true, {255, 0, 0}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        pdOCGSetState(groups[0], context, c.roads);
        pdOCGSetState(groups[1], context, c.rivers);
        RgbRaster raster(200, 100);
        pdPageDrawToRaster(page, pdPageDefaultMatrix(page), raster, context);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(raster.at(50, 50)[i], c.left[i]) << c.roads << c.rivers;
            EXPECT_EQ(raster.at(150, 50)[i], c.right[i]) << c.roads << c.rivers;
        }
    }
    // Switching groups in a context of its own must not mark the document as changed.
    EXPECT_EQ(pdDocFlags(doc) & DocNeedsSave, 0u);
    RgbRaster plain(200, 100);
    // The last case left both groups on in the context. White in the right half shows that this
    // state did not reach a drawing made without it.
    pdPageDrawToRaster(page, pdPageDefaultMatrix(page), plain);
    EXPECT_EQ(plain.at(150, 50)[0], 255) << "without a context: the default configuration";
    pdOCContextFree(context);
    pdPageRelease(page);
    pdDocClose(doc);
}

namespace {

// Pixels of the raster inside the page rectangle (user space at 72 dpi on
// a 200 x 100 page) whose colour is near the one given.
int pixelsNear(const RgbRaster& r, int left, int bottom, int right, int top, int red, int green, int blue) {
    int count = 0;
    // Page coordinates grow upwards and raster rows downwards on a page 100 high, so bottom 60 and
    // top 80 become rows 20 to 39. The rectangle must lie within the raster, as at() is called for
    // every pixel in it.
    for (int y = 100 - top; y < 100 - bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint8_t* p = r.at(x, y);
            if (std::abs(p[0] - red) < 40 && std::abs(p[1] - green) < 40 && std::abs(p[2] - blue) < 40)
                ++count;
        }
    return count;
}

} // namespace

// Notes without an appearance of their own show as their icon in their
// colour, the icons poppler has no picture for included (a markup file's
// point is an "UpLeftArrow"), while the document, saved, stays without the
// pictures lent for drawing.
TEST(PDRender, NotesWithoutAppearanceShowInTheirColour) {
    const std::string notes =
        "20 0 obj << /Type /Annot /Subtype /Text /Name /UpLeftArrow /C [1 0 0] /Rect [20 60 40 80] >> endobj\n"
        "21 0 obj << /Type /Annot /Subtype /Text /Name /Star /C [0 0 1] /Rect [100 20 120 40] >> endobj\n"
        "22 0 obj << /Type /Annot /Subtype /Text /C [0 1 0] /Rect [160 60 180 80] >> endobj\n";
    const std::string path = writePdf(
        "notes.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [10 0 R] >> endobj\n"
                     "10 0 obj << /Type /Page /Parent 2 0 R /Annots [20 0 R 21 0 R 22 0 R] >> endobj\n" + notes);
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    RgbRaster drawn(200, 100);
    pdPageDrawToRaster(page, pdPageDefaultMatrix(page), drawn);
    // The rectangle holds 400 pixels. An icon need not fill it, so more than a tenth in the note's
    // colour is enough.
    EXPECT_GT(pixelsNear(drawn, 20, 60, 40, 80, 255, 0, 0), 40);
    EXPECT_GT(pixelsNear(drawn, 100, 20, 120, 40, 0, 0, 255), 40);
    // A plain note is poppler's own picture, in its colour.
    EXPECT_GT(pixelsNear(drawn, 160, 56, 184, 80, 0, 255, 0), 20);
    // The strip between the notes must be white in all its 4000 pixels, so an icon drawn outside
    // its rectangle would show here.
    EXPECT_EQ(pixelsNear(drawn, 50, 0, 90, 100, 255, 255, 255), 40 * 100);
    pdPageRelease(page);

    const std::string saved = scratchPath("notes-saved.pdf");
    // The save has to follow the drawing: before it, no pictures would have been lent and the
    // check below would prove nothing.
    saveDoc(doc, saved);
    pdDocClose(doc);
    bool ok = false;
    // The QDF form without object streams leaves dictionaries as plain text, and "-" sends it to
    // the output that tool returns, so keys can be searched for in it. The second command runs
    // only if the check succeeds.
    const std::string shown = tool("qpdf --check " + saved + " && qpdf --qdf --object-streams=disable " + saved +
                                   " -",
                                   ok);
    ASSERT_TRUE(ok) << shown;
    EXPECT_EQ(shown.find("/AP"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("/Form"), std::string::npos) << shown;
}
