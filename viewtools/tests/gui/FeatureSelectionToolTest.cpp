// The FeatureSelection tool and the Identify button over the map with
// embedded feature data on a (virtual) display: what a click selects is
// checked against ogrinfo on the attached GeoPackage, the selection's page
// by the host's page references, the button through the shell's slots as
// the toolbar calls them.
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "pdfgeo/tests/support/FeatureMapFixture.h"
#include "testsupport/Command.h"
#include "testsupport/PdfText.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/FeatureSelectionTool.h"
#include "viewtools/IdentifyWindow.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/gui/FeatureMapViewFixture.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <gtest/gtest.h>
#include <wx/treectrl.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantorel::orvanta::opencartelle::OpenCartelleDlg;
using vantorel::testing::FeatureMapFixture;
using viewtools_gui_test::pageReferences;
namespace opencartelle = vantorel::orvanta::opencartelle;
namespace vt = vantorel::viewtools;

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

// A feature as ogrinfo reads it from the package: its fid and its
// attributes in column order (a null as the empty text).
struct OgrFeature {
    long long fid = -1;
    FieldPairs fields;
};

OgrFeature ogrFeatureNamed(const std::string& package, const std::string& table, const std::string& name) {
    const std::string command = "ogrinfo -ro -sql " +
                                vantorel::testing::shellQuoted("SELECT * FROM " + table + " WHERE name = '" + name +
                                                               "'") +
                                " " + vantorel::testing::shellQuoted(package);
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(command);
    EXPECT_TRUE(run.ok()) << command << "\n" << run.output;
    OgrFeature found;
    std::istringstream lines(run.output);
    const std::regex header(R"(^OGRFeature\(SELECT\):(-?\d+))");
    const std::regex field(R"(^  (\S+) \([^)]*\) = (.*)$)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, header))
            found.fid = std::stoll(match[1]);
        else if (std::regex_match(line, match, field))
            found.fields.emplace_back(match[1], match[2] == "(null)" ? std::string() : std::string(match[2]));
    }
    EXPECT_NE(found.fid, -1) << run.output;
    return found;
}

class FeatureSelectionToolTest : public viewtools_gui_test::FeatureMapViewTest {
protected:
    void SetUp() override {
        FeatureMapViewTest::SetUp();
        ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    }

    host::AVDevPoint deviceOf(double x, double y) const {
        return host::avPageViewPointToDevice(pageView(),
                                             host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
    }
    // The user points at the device point and clicks with the tool active;
    // whether the click was handled.
    bool clickAt(const host::AVDevPoint& point) {
        host::driver::moveCursor(view_, point.x, point.y);
        const bool handled = host::driver::click(view_, point.x, point.y);
        host::windowsServeEvents();
        return handled;
    }
    bool clickNear(const std::string& feature, int dx, int dy) {
        const vantorel::testing::FeatureMapFeature& f = FeatureMapFixture::feature(feature);
        const host::AVDevPoint at = deviceOf(f.x, f.y);
        return clickAt(host::AVDevPoint{at.x + dx, at.y + dy});
    }
    void activateTool() {
        services().identifyExecute();
        host::windowsServeEvents();
        ASSERT_TRUE(services().identifyMarked());
    }
    const vt::FeatureSelectionRecord* selection() const {
        if (host::avViewSelectionType(pageView()) != vt::featureSelectionType())
            return nullptr;
        return static_cast<const vt::FeatureSelectionRecord*>(host::avViewSelectionData(pageView()));
    }
    static FieldPairs gridPairs(const OpenCartelleDlg& window) {
        FieldPairs pairs;
        for (const opencartelle::IdentifyGridRow& row : window.gridRows())
            pairs.emplace_back(row.field.utf8_string(), row.value.utf8_string());
        return pairs;
    }

};

// A click selects the feature whose point lies within five device pixels
// (in x and in y), consumes the click and shows the feature in the window:
// the grid holds its fid, the geometry placeholder and ogrinfo's attributes
// in order, its row is the only result and the current feature. A click
// farther off is left to the host and leaves the window's content alone.
TEST_F(FeatureSelectionToolTest, ClickSelectsFeatureWithinFivePixels) {
    ASSERT_NO_FATAL_FAILURE(activateTool());
    struct Case {
        const char* feature;
        int dx, dy;
        bool found;
    };
    const Case cases[] = {{"well", 0, 0, true},   {"gate ab12", 4, 0, true},    {"well", 7, 0, false},
                          {"gate ab12", 0, -4, true}, {"islands abc", 0, 0, true}, {"gate ab12", -7, 0, false}};
    FieldPairs shown;
    for (const Case& c : cases) {
        const std::string where = std::string(c.feature) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy);
        SCOPED_TRACE(where);
        EXPECT_EQ(clickNear(c.feature, c.dx, c.dy), c.found);
        OpenCartelleDlg* window = opencartelle::frontIdentifyDialog();
        ASSERT_TRUE(window && window->IsShown());
        if (!c.found) {
            EXPECT_EQ(selection(), nullptr);
            EXPECT_EQ(gridPairs(*window), shown);
            continue;
        }
        const vantorel::testing::FeatureMapFeature& feature = FeatureMapFixture::feature(c.feature);
        const OgrFeature expected = ogrFeatureNamed(fixture_->packagePath(), feature.table, feature.name);
        FieldPairs wanted{{"fid", std::to_string(expected.fid)}, {"geom", "garbaage"}};
        wanted.insert(wanted.end(), expected.fields.begin(), expected.fields.end());
        shown = gridPairs(*window);
        EXPECT_EQ(shown, wanted);
        ASSERT_EQ(window->resultRefs().size(), 1u);
        EXPECT_EQ(window->currentLayer(), window->resultRefs().front().layer);
        EXPECT_EQ(window->currentRow(), 0);
        const vantorel::acrokit::IdentifyFeatureRef& listed = window->resultRefs().front();
        ASSERT_TRUE(listed.layer && listed.results);
        EXPECT_EQ(std::string(listed.layer->tableName().c_str()), feature.table);
        EXPECT_EQ(listed.results->rows.size(), 1u);
        const vt::FeatureSelectionRecord* selected = selection();
        ASSERT_NE(selected, nullptr);
        ASSERT_FALSE(selected->groups.empty());
        EXPECT_EQ(std::string(selected->groups.front().layerTable.c_str()), feature.table);
        EXPECT_EQ(host::pdPageNumber(selected->page), 0);
    }
}

// Off the features the click is the host's: outside the map frame nothing
// opens and the selection goes; on the map where nothing lies, the window
// opens with its tables listed, no results and an empty grid.
TEST_F(FeatureSelectionToolTest, ClickOffFeaturesIsLeftToTheHost) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(vt::kFeatureSelectionToolType));
    ASSERT_TRUE(tool);
    host::avAppSetActiveTool(tool, true);
    const host::AVDevPoint pageCorner = deviceOf(FeatureMapFixture::kPageWidth, 0);
    const host::AVDevPoint offMap{pageCorner.x + 40, pageCorner.y + 20};

    EXPECT_FALSE(clickAt(offMap));
    EXPECT_EQ(opencartelle::frontIdentifyDialog(), nullptr);

    EXPECT_FALSE(clickAt(deviceOf(75, 45)));
    OpenCartelleDlg* window = opencartelle::frontIdentifyDialog();
    ASSERT_TRUE(window && window->IsShown());
    EXPECT_GT(window->fieldsTree()->GetCount(), 1u);
    EXPECT_TRUE(window->resultRefs().empty());
    EXPECT_TRUE(window->gridRows().empty());
    EXPECT_EQ(selection(), nullptr);

    ASSERT_TRUE(clickNear("well", 0, 0));
    ASSERT_NE(selection(), nullptr);
    EXPECT_FALSE(clickAt(offMap));
    EXPECT_EQ(selection(), nullptr);
}

// Each click replaces the selection: the earlier record's page is released,
// and the new record holds the page the view shows.
TEST_F(FeatureSelectionToolTest, SecondClickReplacesSelection) {
    ASSERT_NO_FATAL_FAILURE(activateTool());
    const host::PDDoc pdDoc = host::avDocGetPDDoc(view_);
    const int held0 = pageReferences(pdDoc, 0);

    ASSERT_TRUE(clickNear("well", 0, 0));
    EXPECT_EQ(pageReferences(pdDoc, 0), held0 + 1);
    ASSERT_TRUE(clickNear("islands abc", 0, 0));
    EXPECT_EQ(pageReferences(pdDoc, 0), held0 + 1);
    ASSERT_NE(selection(), nullptr);
    EXPECT_EQ(std::string(selection()->groups.front().fields.at(2).value.c_str()), "islands abc");

    // The view now holds page 1 instead of page 0; the selection still
    // holds page 0.
    host::driver::goToPage(view_, 1);
    const int shown0 = pageReferences(pdDoc, 0), shown1 = pageReferences(pdDoc, 1);
    ASSERT_TRUE(clickNear("well", 0, 0));
    EXPECT_EQ(pageReferences(pdDoc, 0), shown0 - 1);
    EXPECT_EQ(pageReferences(pdDoc, 1), shown1 + 1);
    ASSERT_NE(selection(), nullptr);
    EXPECT_EQ(host::pdPageNumber(selection()->page), 1);
}

// The button opens the window and makes the tool active for good, with its
// cursor; pressed while the tool is active it does nothing; it is marked
// only while the tool is active and enabled only on a page with a map
// frame of a front document.
TEST_F(FeatureSelectionToolTest, IdentifyButton) {
    EXPECT_TRUE(services().identifyEnabled());
    EXPECT_FALSE(services().identifyMarked());
    ASSERT_NO_FATAL_FAILURE(activateTool());
    EXPECT_TRUE(opencartelle::isIdentifyDialogShown());
    EXPECT_TRUE(host::avAppActiveToolIsPersistent());
    const host::AVDevPoint well = deviceOf(50, 40);
    host::driver::moveCursor(view_, well.x, well.y);
    EXPECT_EQ(viewtools_test::shownCursorName(), "2098");

    opencartelle::frontIdentifyDialog()->Close();
    host::windowsServeEvents();
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(vt::kFeatureSelectionToolType));
    host::avAppSetActiveTool(tool, true);
    services().identifyExecute();
    host::windowsServeEvents();
    EXPECT_EQ(opencartelle::frontIdentifyDialog(), nullptr) << "inert while the tool is active";
    EXPECT_TRUE(services().identifyMarked());
    host::avAppSetActiveTool(host::avAppGetDefaultTool(), false);
    EXPECT_FALSE(services().identifyMarked());

    const std::string plain = folder().write(
        "plain.pdf", vantorel::testing::pdfText({"<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >>",
                                                 "<< /Type /Page /Parent 2 0 R >>"},
                                                "/Root 1 0 R"));
    host::driver::insertPages(view_, 1, plain, 0, 0);
    const std::pair<int, bool> pages[] = {{2, false}, {1, true}, {0, true}};
    for (const auto& [page, enabled] : pages) {
        host::driver::goToPage(view_, page);
        EXPECT_EQ(services().identifyEnabled(), enabled) << page;
    }
    host::driver::close(view_);
    EXPECT_FALSE(services().identifyEnabled());
}

} // namespace
