// The page renderer against gdalinfo (image size) and pdftoppm (pixels).

#include "pdfgeo/Render.h"

#include "host/PDDoc.h"
#include "testsupport/Command.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vt = vantorel::testing;
using vantorel::acrokit::Render;
using vantorel::toolkit::String;

namespace {

// Two US Letter pages: the first with a red lower-left quarter, a blue
// upper-right quarter and a green square in the upper-left quarter.
std::string letterPages() {
    const std::string content = "1 0 0 rg 0 0 306 396 re f 0 0 1 rg 306 396 306 396 re f "
                                "0 0.5 0 rg 100 500 100 100 re f";
    return vt::pdfText({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                            "\nendstream",
                        "<< /Type /Page /Parent 2 0 R >>"},
                       "/Root 1 0 R");
}

void expectTools(std::initializer_list<std::string> tools) {
    for (const std::string& tool : tools)
        ASSERT_TRUE(vt::toolAvailable(tool)) << vt::missingTool(tool);
}

// The image's width and height as gdalinfo reports them.
std::pair<int, int> gdalSize(const std::string& image) {
    const vt::CommandResult info = vt::runCommand(
        "gdalinfo -json " + vt::shellQuoted(image) +
        " | " + vt::systemPython() + " -c 'import json,sys; s=json.load(sys.stdin)[\"size\"]; print(s[0], s[1])'");
    std::istringstream in(info.output);
    int width = -1, height = -1;
    in >> width >> height;
    return {width, height};
}

// The red, green and blue values of a pixel, from gdallocationinfo.
std::vector<int> pixelAt(const std::string& image, int x, int y) {
    const vt::CommandResult values = vt::runCommand("gdallocationinfo -valonly " + vt::shellQuoted(image) + " " +
                                                    std::to_string(x) + " " + std::to_string(y));
    std::istringstream in(values.output);
    std::vector<int> rgb;
    for (int value; in >> value;)
        rgb.push_back(value);
    return rgb;
}

TEST(Render, DrawsLetterPageLikePdftoppm) {
    expectTools({"gdalinfo", "gdallocationinfo", "pdftoppm", vt::systemPython()});
    vt::TempFolder folder("render");
    const std::string pdf = folder.write("page.pdf", letterPages());
    const std::string image = folder.pathOf("temp.jpg");
    Render render;
    ASSERT_TRUE(render.init(String(pdf.c_str()), 0));
    ASSERT_TRUE(render.drawPage(String(image.c_str())));
    EXPECT_EQ(gdalSize(image), std::make_pair(613, 793));

    const vt::CommandResult reference = vt::runCommand("pdftoppm -r 72 -jpeg -singlefile -f 1 -l 1 " +
                                                       vt::shellQuoted(pdf) + " " +
                                                       vt::shellQuoted(folder.pathOf("reference")) + " 2>&1");
    ASSERT_TRUE(reference.ok()) << reference.output;
    const std::string expectedImage = folder.pathOf("reference.jpg");
    // Inside each coloured area and the white one, some a few pixels from
    // their edges, where a misplaced drawing shows. Each lies in a 16 x 16
    // block that no edge crosses: pdftoppm's JPEG subsamples colour, which
    // smears it over such a block.
    const int points[][2] = {{150, 600}, {450, 200}, {150, 240}, {450, 600}, {114, 210}, {186, 284},
                             {300, 380}, {324, 380}, {300, 404}, {324, 404}};
    for (const auto& point : points) {
        const std::vector<int> got = pixelAt(image, point[0], point[1]);
        const std::vector<int> expected = pixelAt(expectedImage, point[0], point[1]);
        ASSERT_EQ(got.size(), 3u);
        ASSERT_EQ(expected.size(), 3u);
        for (int band = 0; band < 3; ++band)
            EXPECT_NEAR(got[band], expected[band], 8) << "at " << point[0] << "," << point[1] << " band " << band;
    }
}

TEST(Render, SetPageAsksTheHostOnlyForANewNonNegativeIndex) {
    vt::TempFolder folder("render");
    const std::string pdf = folder.write("page.pdf", letterPages());
    Render render;
    EXPECT_FALSE(render.setPage(0));  // no document yet
    ASSERT_TRUE(render.init(String(pdf.c_str()), 0));
    EXPECT_FALSE(render.setPage(-1));
    // A page the host refused is asked for again, never taken as current.
    EXPECT_FALSE(render.setPage(5));
    EXPECT_FALSE(render.setPage(5));
    EXPECT_TRUE(render.setPage(1));
    EXPECT_TRUE(render.setPage(0));
    // With the document closed under it, every question to the host fails:
    // the current page is still answered, another one no longer.
    host::pdDocClose(render.document());
    EXPECT_TRUE(render.setPage(0));
    EXPECT_FALSE(render.setPage(1));
}

TEST(Render, EmptyImagePathIsRefused) {
    vt::TempFolder folder("render");
    const std::string pdf = folder.write("page.pdf", letterPages());
    Render render;
    ASSERT_TRUE(render.init(String(pdf.c_str()), 0));
    EXPECT_FALSE(render.drawPage(String()));
    Render::ImageRequest request;
    EXPECT_FALSE(render.writePageImage(request));
}

TEST(Render, InitFailuresThrow) {
    vt::TempFolder folder("render");
    const std::string pdf = folder.write("page.pdf", letterPages());
    const std::vector<std::pair<std::string, int>> cases = {
        {folder.pathOf("absent.pdf"), 0},
        {folder.write("garbage.pdf", "not a PDF"), 0},
        {pdf, 2},
        {pdf, -1},
    };
    for (const auto& [path, page] : cases) {
        Render render;
        try {
            render.init(String(path.c_str()), page);
            ADD_FAILURE() << path << " page " << page << " did not throw";
        } catch (const vantorel::common::AdHocException& e) {
            EXPECT_STREQ(e.what(), "Unable to open PDF document or page in Render::init()");
        }
    }
}

} // namespace
