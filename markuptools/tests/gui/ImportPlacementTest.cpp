// A whole import into the GDAL-made map, from the file dialog through the
// options dialog (answered OK) to the saved PDF: each KML point lands
// where GDAL puts that longitude and latitude in the map's GeoTIFF
// (gdaltransform -i), and the saved file passes qpdf --check.
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/tests/support/ImportFixtures.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using markuptools_test::LonLat;
using vantorel::toolkit::String;
namespace vt = vantorel::testing;

// Page points of the map: one pixel of its GeoTIFF is one point, the page
// is 400 points high.
constexpr double kPageHeight = 400;

// GDAL's pixel and line of a longitude and latitude in the GeoTIFF.
std::pair<double, double> gdalPixelLine(const std::string& tiff, const LonLat& point) {
    std::ostringstream input;
    input.precision(12);
    input << point.first << " " << point.second << "\n";
    const vt::CommandResult result = vt::runCommand(
        "gdaltransform -i -t_srs '+proj=longlat +datum=WGS84 +no_defs' " + vt::shellQuoted(tiff), input.str());
    std::istringstream output(result.output);
    double pixel = 0;
    double line = 0;
    if (!result.ok() || !(output >> pixel >> line))
        ADD_FAILURE() << "gdaltransform: " << result.output << vt::missingTool("gdaltransform");
    return {pixel, line};
}

std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> values;
    for (double value = 0; in >> value;)
        values.push_back(value);
    return values;
}

class ImportPlacementTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(NotificationsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("placement-registry"));
    }
    vt::ScopedEnv env_;
};

TEST_F(ImportPlacementTest, KmlPointsLandWhereGdalPutsThemAndTheSavedFileIsSound) {
    const std::vector<LonLat> points = {{15.01, 45.16}, {15.05, 45.185}};
    const std::string kml = folder().pathOf("placement.kml");
    const vt::CommandResult made = markuptools_test::writeOgrPoints(kml, markuptools_test::kOgrKml, points);
    ASSERT_TRUE(made.ok()) << made.output << vt::missingTool("ogr2ogr");
    const std::string copy = folder().pathOf("placement-map.pdf");
    std::filesystem::copy_file(mapPath(), copy, std::filesystem::copy_options::overwrite_existing);
    const host::AVDoc view = openMap(copy);
    ASSERT_TRUE(view);

    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    platform::FileDialogAnswer chosen;
    chosen.accepted = true;
    chosen.paths = {kml};
    chosen.filterIndex = vantorel::markuptools::kImportKml;
    answerer.queueFileAnswer(chosen);
    bool optionsShown = false;
    vt::whenModalDialogShown([&](wxDialog& dialog) {
        optionsShown = dialog.GetTitle() == "Features";
        dialog.EndModal(wxID_OK);
    });
    {
        vantorel::markuptools::ImportAnnotations command;
        command.runImport(String());
    }
    EXPECT_TRUE(optionsShown);
    for (const platform::MessageBoxRequest& box : answerer.boxes())
        ADD_FAILURE() << "box " << box.caption << ": " << box.text;

    const std::string saved = folder().pathOf("placement-saved.pdf");
    host::driver::saveAs(view, saved);
    const vt::CommandResult check = vt::runCommand("qpdf --check " + vt::shellQuoted(saved) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output << vt::missingTool("qpdf");
    const vt::PdfAnnotations annotations = vt::pdfAnnotations(saved);
    ASSERT_TRUE(annotations.run.ok()) << annotations.run.output;
    ASSERT_EQ(annotations.annotations.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [pixel, line] = gdalPixelLine(mapPath() + ".tif", points[i]);
        const std::vector<double> rect = numbers(annotations.annotations[i].at("Rect"));
        ASSERT_EQ(rect.size(), 4u);
        // A point markup's annotation has its upper-left corner on the point.
        EXPECT_NEAR(rect[0], pixel, 0.1);
        EXPECT_NEAR(rect[3], kPageHeight - line, 0.1);
        EXPECT_FALSE(annotations.annotations[i].at("PXRW:Info/TWX").empty());
    }
}

} // namespace
