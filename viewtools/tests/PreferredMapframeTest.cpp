// The preferred map frame of a page by the user's rule, on the page with
// three map frames (the largest known from gdalinfo) and on a page without
// any; the view rule with the page view scrolled over each frame.

#include "viewtools/PreferredMapframe.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/UserPreferences.h"
#include "viewtools/tests/ThreeFrameFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace acrokit = vantorel::acrokit;
namespace libacro = vantorel::libacro;
namespace rule = vantorel::viewtools::mapframe_rule;
using vantorel::viewtools::chooseMapframeByRule;
using vantorel::viewtools::choosePreferredMapframe;
using vantorel::viewtools::mapframeAtViewCentre;

// Runs the map frame rules on the page that a headless view has in front and compares the rule and
// index handed back with the known layout of the three frames. The view rule depends on the scroll
// position, so those tests call openThreeFrames, then centreOn, then ask for the frame. The
// mapframeSelection preference outlives a single test, so SetUp keeps its value and TearDown puts
// it back.
class PreferredMapframe : public viewtools_test::ThreeFrameTest {
protected:
    void SetUp() override {
        ThreeFrameTest::SetUp();
        preferenceBefore_ = vantorel::plugin::UserPreferences::instance().mapframeSelection;
    }
    void TearDown() override {
        // gtest runs TearDown after a failed assertion too, so a test that stops half way doesn't
        // leave its preference to the next one.
        vantorel::plugin::UserPreferences::instance().mapframeSelection = preferenceBefore_;
        ThreeFrameTest::TearDown();
    }

    // The three-frame page in front; its geo page, read through the view.
    acrokit::PdflGeoPage& openThreeFrames() {
        // The map has to be open before activeGeoPage is asked, since that call finds the page
        // through the active view. The handle is kept for centreOn.
        view_ = openMap(threeFramePath());
        acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(page->mapframeCount(), static_cast<uint32_t>(kFrameCount));
        return *page;
    }
    // Scrolls the front page view so that the page point is in the middle.
    void centreOn(double x, double y) { libacro::centerOnPagePoint(host::avDocGetPageView(view_), true, x, y); }

    // A document read from the file apart from any view.
    static std::unique_ptr<acrokit::PdflGeoDoc> readWithoutView(const std::string& path) {
        acrokit::PdflGeoDocOpts opts;
        opts.path = vantorel::toolkit::String(path.c_str());
        return std::make_unique<acrokit::PdflGeoDoc>(opts);
    }

private:
    // Set by openThreeFrames alone; centreOn needs it, so a test must open the three-frame page
    // before it scrolls.
    host::AVDoc view_;
    int32_t preferenceBefore_ = -1;
};

TEST_F(PreferredMapframe, EachRuleOnThePageWithThreeFrames) {
    acrokit::PdflGeoPage& page = openThreeFrames();
    struct Case {
        int32_t rule;
        int32_t handedBack;
        // The boxes measure 240 x 200, 240 x 280 and 100 x 140 points, so by area frame 1 is the
        // largest with 67200 against 48000 and 14000. Top is index 0 and bottom is 3 - 1 = 2. The
        // rule is an in-out argument: kSelected, -1 and 17 all come back as kLargest.
        int32_t index;
    } const cases[] = {
        {rule::kBottom, rule::kBottom, kFrameCount - 1},
        {rule::kTop, rule::kTop, 0},
        {rule::kLargest, rule::kLargest, kLargestFrame},
        {rule::kSelected, rule::kLargest, kLargestFrame},
        {-1, rule::kLargest, kLargestFrame},
        {17, rule::kLargest, kLargestFrame},
    };
    for (const Case& c : cases) {
        int32_t ruleInOut = c.rule;
        // No case expects -7, so an output that is never written fails the comparison.
        int32_t index = -7;
        chooseMapframeByRule(page, ruleInOut, index);
        EXPECT_EQ(ruleInOut, c.handedBack) << "rule " << c.rule;
        EXPECT_EQ(index, c.index) << "rule " << c.rule;
    }
}

TEST_F(PreferredMapframe, ThePreferenceNamesTheRule) {
    acrokit::PdflGeoPage& page = openThreeFrames();
    vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
    struct Case {
        int32_t preference;
        int32_t rule;
        // The two cases expect different frames, 1 and 2, so a choice that ignores the preference
        // fails one of them.
        int32_t index;
    } const cases[] = {{-1, rule::kLargest, kLargestFrame}, {rule::kBottom, rule::kBottom, kSwissFrame}};
    for (const Case& c : cases) {
        preferences.mapframeSelection = c.preference;
        int32_t ruleOut = -7, index = -7;
        choosePreferredMapframe(ruleOut, index, page);
        EXPECT_EQ(ruleOut, c.rule) << "preference " << c.preference;
        EXPECT_EQ(index, c.index) << "preference " << c.preference;
    }
}

TEST_F(PreferredMapframe, APageWithoutFrames) {
    const std::string blank = folder().pathOf("no-frames.pdf");
    // The composition has no Georeferencing element, which leaves the page without a map frame.
    const vantorel::testing::CommandResult made = vantorel::testing::makeComposedGeoPdf(
        blank, "<PDFComposition><Page><DPI>72</DPI><Width>300</Width><Height>200</Height><Content/></Page>"
               "</PDFComposition>");
    ASSERT_TRUE(made.ok()) << made.output;
    openMap(blank);
    acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->mapframeCount(), 0u);
    // With no frames the bottom rule gives 0 - 1 = -1 and the others give 0. Neither is the index
    // of a frame here, so a caller has to look at mapframeCount before using the result. The rule
    // itself comes back unchanged.
    const std::pair<int32_t, int32_t> ruleAndIndex[] = {
        {rule::kBottom, -1}, {rule::kTop, 0}, {rule::kLargest, 0}, {rule::kView, 0}};
    for (const auto& [chosen, expected] : ruleAndIndex) {
        int32_t ruleInOut = chosen, index = -7;
        chooseMapframeByRule(*page, ruleInOut, index);
        EXPECT_EQ(index, expected) << "rule " << chosen;
        EXPECT_EQ(ruleInOut, chosen);
    }
}

TEST_F(PreferredMapframe, TheViewRuleTakesTheFrameUnderTheViewCentre) {
    acrokit::PdflGeoPage& page = openThreeFrames();
    struct Case {
        const char* where;
        double x, y;
        bool found;
        // For the point outside, 0 is the fallback and not a hit. Under the view rule index 0 can
        // thus mean the UTM frame or no frame at all; only the result of mapframeAtViewCentre
        // tells them apart.
        int32_t index;  // of chooseMapframeByRule
    } const cases[] = {
        {"UTM only", 100, 300, true, kUtmFrame},
        {"Mercator only", 360, 100, true, kMercatorFrame},
        {"the overlap: the first in order", kOverlapBox.centreX(), kOverlapBox.centreY(), true, kUtmFrame},
        {"Swiss", kFrameBoxes[kSwissFrame].centreX(), kFrameBoxes[kSwissFrame].centreY(), true, kSwissFrame},
        {"outside every frame", kOutsidePoint[0], kOutsidePoint[1], false, 0},
    };
    for (const Case& c : cases) {
        centreOn(c.x, c.y);
        int32_t found = -7;
        EXPECT_EQ(mapframeAtViewCentre(page, found), c.found) << c.where;
        // The index is compared only on a hit, because c.index holds the fallback of
        // chooseMapframeByRule otherwise.
        if (c.found) {
            EXPECT_EQ(found, c.index) << c.where;
        }
        int32_t ruleInOut = rule::kView, index = -7;
        chooseMapframeByRule(page, ruleInOut, index);
        EXPECT_EQ(ruleInOut, rule::kView);
        EXPECT_EQ(index, c.index) << c.where;
    }
}

TEST_F(PreferredMapframe, AFrameWithAnErrorTextIsNoneForTheViewRule) {
    acrokit::PdflGeoPage& page = openThreeFrames();
    // The point (360, 100) lies in the Mercator frame alone, right of the UTM box that ends at x =
    // 280, so no other frame can take over once this one has an error text.
    page.mapframe(kMercatorFrame).setErrorText("The coordinate system is not known.");
    centreOn(360, 100);
    int32_t found = -7;
    EXPECT_FALSE(mapframeAtViewCentre(page, found));
    int32_t ruleInOut = rule::kView, index = -7;
    chooseMapframeByRule(page, ruleInOut, index);
    // The fallback is the first frame, not the largest, which would be index 1.
    EXPECT_EQ(index, 0);
}

TEST_F(PreferredMapframe, ADocumentWithoutViewHasNoFrameAtTheViewCentre) {
    // The file is open in a view centred on the Mercator frame, but this
    // copy of the document is shown nowhere.
    openThreeFrames();
    centreOn(360, 100);
    // The page pointer below comes from this document, so the document is held until the end of
    // the test.
    const std::unique_ptr<acrokit::PdflGeoDoc> apart = readWithoutView(threeFramePath());
    ASSERT_EQ(apart->pageCount(), 1u);
    auto* page = static_cast<acrokit::PdflGeoPage*>(apart->page(0));
    ASSERT_EQ(page->mapframeCount(), static_cast<uint32_t>(kFrameCount));
    int32_t found = -7;
    EXPECT_FALSE(mapframeAtViewCentre(*page, found));
    int32_t ruleInOut = rule::kView, index = -7;
    chooseMapframeByRule(*page, ruleInOut, index);
    // A view looked up by file path instead of by document would find the Mercator frame and give
    // 1.
    EXPECT_EQ(index, 0);
}

} // namespace
