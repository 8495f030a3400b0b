// Placing stamps with the stamp tool on the GDAL-made map, with geo's shell
// and exported table in this process; the stamp library is the generated
// "Survey Marks" of the common data folder. The saved map is read back by
// qpdf and drawn by pdftoppm.
#include "pinlore/StampTool.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "host/Activity.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/Driver.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/MarkupTool.h"
#include "pinlore/MarkupToolText.h"
#include "pinlore/RecentStamps.h"
#include "pinlore/StampCatalogue.h"
#include "pinlore/tests/InProcessGeoFixture.h"
#include "platform/UserIdentity.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/notification/ToolHooks.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "testsupport/ScopedEnv.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace pl = vantorel::pinlore;
namespace pn = plotwise::notification;
using vantorel::libacro::AVDocManager;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// The generated library's first stamp: 200 x 80 points, a red outline and a
// red triangle from (16, 24) over (40, 56) to (64, 24).
constexpr double kStampWidth = 200;
constexpr double kStampHeight = 80;

// The entry's fields come back in the saved annotation: the placement test reads the name as Name,
// the label as Subj and the title as Category. Without VANTOREL_COMMON_DIR the path starts at
// /GeoStamps.
vantorel::acrokit::StampCatalogEntry surveyMark() {
    const char* common = std::getenv("VANTOREL_COMMON_DIR");
    vantorel::acrokit::StampCatalogEntry entry;
    entry.title = "Survey Marks";
    entry.label = vantorel::toolkit::String("Bench Mark");
    entry.name = vantorel::toolkit::String("Benchmark");
    entry.path = vantorel::toolkit::String(std::string(common ? common : "") + "/GeoStamps/SurveyMarks.pdf");
    entry.page = 0;
    return entry;
}

// pdftoppm's drawing of page 1 at 72 dpi; (x, y) in page units, y upwards.
struct Raster {
    int width = 0;
    int height = 0;
    // Three bytes a pixel in the order red, green, blue, the rows running from the top of the page
    // down.
    std::string pixels;

    std::array<int, 3> at(double x, double y) const {
        // Rows count down from the top while y counts up from the bottom, hence the flip. In a 600
        // x 400 picture the point (140, 205) is in row 399 - 205 = 194, so its bytes start at (194
        // * 600 + 140) * 3 = 349620. The point must lie within the picture.
        const std::size_t offset = (std::size_t(height - 1 - int(y)) * width + std::size_t(x)) * 3;
        // A plain char may be signed, and a bright byte such as 200 would then come out as -56.
        return {(unsigned char)pixels[offset], (unsigned char)pixels[offset + 1], (unsigned char)pixels[offset + 2]};
    }
};

// At 72 dpi a pixel is one point, so page coordinates serve as pixel coordinates. The base is
// given without an extension: pdftoppm adds .ppm, and with -singlefile no page number.
Raster render(const std::string& pdf, const std::string& base) {
    const CommandResult result =
        runCommand("pdftoppm -r 72 -singlefile " + shellQuoted(pdf) + " " + shellQuoted(base) + " 2>&1");
    EXPECT_TRUE(result.ok()) << result.output << vantorel::testing::missingTool("pdftoppm");
    std::istringstream ppm(runCommand("cat " + shellQuoted(base + ".ppm")).output);
    std::string magic;
    int maximum = 0;
    Raster raster;
    ppm >> magic >> raster.width >> raster.height >> maximum;
    // The extraction stops right after the maximum and leaves one whitespace byte before the
    // pixels. Left unread, it would shift every colour by one byte.
    ppm.get();
    raster.pixels.assign(std::istreambuf_iterator<char>(ppm), {});
    EXPECT_EQ(raster.pixels.size(), std::size_t(raster.width) * raster.height * 3);
    return raster;
}

// Opens the map in a document view with a catalogue of one stamp, that stamp selected and the tool
// registered but not yet active. Much of what SetUp changes belongs to the process (tool hooks,
// catalogue, answerer, listener), so TearDown has to undo it before the next test.
class StampToolTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function, so without this
        // check the code below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // The counter is static because gtest makes a new fixture object for each test. The first
        // test gets registry-1, the next registry-2, so values one test stores there do not reach
        // another.
        registryEnv_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++round_)));
        platform::setAnswerer(&answerer_);
        host::activitySetListener([this](const std::string& line) { activity_.push_back(line); });
        // The handler is registered together with the address of the armed flag, the same flag the
        // stamp button test sees go from 1 to 0.
        host::notifyRegister(host::notify::AnnotAdded, kPinlore, &pl::onAnnotCreated, &pl::markupToolArmed);
        pn::restoreDefaultToolHooks();
        pl::markupToolArmed = 0;
        // With a single entry, 0 is the one index that names a stamp.
        pl::stampCatalogue() = {surveyMark()};
        pl::setSelectedStampIndex(0);
        tool_ = pl::registerStampTool();
        ASSERT_TRUE(tool_);
        view_ = openMap();
        // The store hangs in the document's properties, so the map must be open first. The fixture
        // only borrows the pointer and does not delete it.
        store_ = static_cast<vantorel::twx::TwxStore*>(
            AVDocManager::instance().geoDocForAVDoc(view_)->properties().find(pn::kStoreKey));
        ASSERT_NE(store_, nullptr);
    }
    // The listener captures this fixture and the answerer is one of its members, so both are
    // detached here, before the object is destroyed.
    void TearDown() override {
        host::notifyUnregisterOwner(kPinlore);
        host::activitySetListener({});
        pn::restoreDefaultToolHooks();
        platform::setAnswerer(nullptr);
        pl::stampCatalogue().clear();
        InProcessGeoTest::TearDown();
    }
    host::AVPageView pageView() const { return host::avDocGetPageView(view_); }
    host::PDPage page() const { return host::avPageViewGetPage(pageView()); }
    int annotCount() const { return host::pdPageAnnotCount(page()); }
    // Needs at least one annotation on the page; the tests assert the count before they call it.
    host::PDAnnot lastAnnot() const { return host::pdPageAnnot(page(), annotCount() - 1); }
    std::uint32_t markupCount() const { return pl::sessionCollection(*store_, AVDocManager::instance())->count(); }
    // The stamp tool made active after the hand tool, then a click through
    // the host's dispatch at device (x, y).
    void clickWithStampTool(int x, int y) {
        host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
        host::avAppSetActiveTool(tool_, true);
        host::avDispatchClick(pageView(), x, y, 0, 1);
    }
    // Gives left, bottom, right, top, the order of a PDF Rect. Whole points convert exactly from
    // fixed point, so the tests can compare with equality.
    static std::vector<double> rectOf(host::PDAnnot annot) {
        const host::FixedRect r = host::pdAnnotRect(annot);
        return {host::fixedToDouble(r.left), host::fixedToDouble(r.bottom), host::fixedToDouble(r.right),
                host::fixedToDouble(r.top)};
    }
    // The round number keeps the tests' files apart, but a second save within one test goes to the
    // same path.
    std::string saveMap() {
        const std::string path = folder().pathOf("stamped-" + std::to_string(round_) + ".pdf");
        host::driver::saveAs(view_, path);
        return path;
    }

    // Only an identity: the address is not read here, but registering and unregistering must use
    // the same value.
    static inline const host::ExtensionId kPinlore{reinterpret_cast<void*>(0x57a4)};
    static inline int round_ = 0;
    vantorel::testing::ScopedEnv registryEnv_;
    platform::RecordingAnswerer answerer_;
    std::vector<std::string> activity_;
    host::AVTool tool_;
    host::AVDoc view_;
    vantorel::twx::TwxStore* store_ = nullptr;
};

TEST_F(StampToolTest, TheToolRecordIsRegisteredOnceWithItsTypeAndCursor) {
    EXPECT_EQ(pl::registerStampTool(), tool_);
    EXPECT_EQ(host::avToolType(tool_), host::atomFromString("PDFS:GeoStamp"));
    host::avAppSetActiveTool(tool_, false);
    EXPECT_TRUE(host::avAppActiveToolIsPersistent()) << "the tool answers its own persistence";
    // The cursor request goes through the host's dispatch, so the stamp tool has to be active by
    // now.
    EXPECT_TRUE(host::avDispatchAdjustCursor(pageView(), 10, 10));
    EXPECT_EQ(host::avCursorName(host::avSysGetCursor()), pl::kStampCursorName);
}

TEST_F(StampToolTest, AClickPlacesTheStampAsAMarkupWhoseCornerIsTheClickPoint) {
    // Device (100, 150) is page (100, 250) at zoom 1.
    clickWithStampTool(100, 150);
    ASSERT_EQ(annotCount(), 1);
    const host::PDAnnot stamp = lastAnnot();
    // The click is the stamp's top left corner: the rectangle runs from 100 to 100 + 200 = 300
    // across and from 250 - 80 = 170 to 250 upwards.
    EXPECT_EQ(rectOf(stamp), (std::vector<double>{100, 250 - kStampHeight, 100 + kStampWidth, 250}));
    EXPECT_TRUE(answerer_.boxes().empty());

    // In memory: the border and the appearance, the markup, the focus.
    const host::CosObj dict = host::pdAnnotCosObj(stamp);
    // A border width of 0 keeps a viewer from framing the stamp, whose appearance has its own
    // outline.
    EXPECT_EQ(host::cosIntegerValue(host::cosDictGet(host::cosDictGet(dict, "BS"), "W")), 0);
    EXPECT_EQ(host::cosType(host::cosDictGet(host::cosDictGet(dict, "AP"), "N")), host::CosType::Stream);
    EXPECT_EQ(markupCount(), 1u);
    EXPECT_TRUE(host::cosDictKnown(dict, "PXRW:Info"));
    EXPECT_EQ(host::avPageViewGetFocusAnnot(pageView()), stamp);
    // The tool of before is back, and the recent list starts with the stamp.
    EXPECT_EQ(host::avAppGetActiveTool(), tool_);
    // The list holds catalogue indices, and 0 is the Bench Mark's.
    EXPECT_EQ(pl::readRecentStamps()[0], 0);

    // Saved and read back by qpdf; drawn by pdftoppm inside the rectangle.
    const std::string saved = saveMap();
    const CommandResult check = runCommand("qpdf --check " + shellQuoted(saved) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output;
    const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(saved);
    ASSERT_TRUE(read.run.ok()) << read.run.output;
    ASSERT_EQ(read.annotations.size(), 1u);
    const vantorel::testing::PdfAnnotation& annot = read.annotations[0];
    EXPECT_EQ(annot.at("Subtype"), "/Stamp");
    EXPECT_EQ(annot.at("Name"), "/Benchmark");
    EXPECT_EQ(annot.at("Subj"), "Bench Mark");
    EXPECT_EQ(annot.at("Category"), "Survey Marks");
    EXPECT_EQ(annot.at("T"), platform::userName());
    EXPECT_EQ(annot.at("CreationDate").rfind("D:", 0), 0u) << annot.at("CreationDate");
    // The value 4 is the Print flag alone, so the stamp is printed and is neither hidden nor
    // locked.
    EXPECT_EQ(annot.at("F"), "4");
    EXPECT_EQ(annot.count("PXRW:Info/TWX"), 1u);

    const Raster raster = render(saved, folder().pathOf("stamped-" + std::to_string(round_)));
    // The samples below count on one pixel a point, which a picture 600 wide confirms for this
    // map.
    ASSERT_EQ(raster.width, 600);
    const double left = 100;
    const double bottom = 250 - kStampHeight;
    // Page point (140, 205) lies straight under the triangle's tip, 11 points above its base and
    // 21 below the tip, well away from blended edge pixels.
    const std::array<int, 3> inTriangle = raster.at(left + 40, bottom + 35);
    EXPECT_GT(inTriangle[0], 150);
    EXPECT_LT(inTriangle[1], 80);
    EXPECT_LT(inTriangle[2], 80);
    // Page point (320, 205) is 20 points right of the stamp's edge at 300. Equal red and green
    // there mean that no stamp red has spilled out.
    const std::array<int, 3> outside = raster.at(left + kStampWidth + 20, bottom + 35);
    EXPECT_EQ(outside[0], outside[1]) << "the map's own grey";
}

// With x at 0 the click point is not used, not even its y: the rectangle is 0 0 200 80 and not 0
// 170 200 250.
TEST_F(StampToolTest, AClickAtDeviceXZeroKeepsTheStampPagesOwnRectangle) {
    clickWithStampTool(0, 150);
    ASSERT_EQ(annotCount(), 1);
    EXPECT_EQ(rectOf(lastAnnot()), (std::vector<double>{0, 0, kStampWidth, kStampHeight}));
}

// The placement makes a markup without the armed flag too, as the plain click test shows. Here the
// flag is set while the AnnotAdded handler is registered, so a count of 1 shows that the two
// together do not make a second one. The click also disarms the tool.
TEST_F(StampToolTest, ThePlacementMakesOneMarkupEvenWhenTheToolWasArmedByTheStampButton) {
    ASSERT_TRUE(pl::activateMarkupTool(view_, pl::kStampKind));
    ASSERT_EQ(pl::markupToolArmed, 1);
    host::avDispatchClick(pageView(), 100, 150, 0, 1);
    ASSERT_EQ(annotCount(), 1);
    EXPECT_EQ(markupCount(), 1u);
    EXPECT_EQ(pl::markupToolArmed, 0);
}

TEST_F(StampToolTest, APageWithA3DMapFrameShowsTheMessageAndTheDefaultToolReturns) {
    auto* geoPage = vantorel::libacro::geoPageForPageView(AVDocManager::instance(), pageView());
    ASSERT_NE(geoPage, nullptr);
    // Set before the click, since the click is what brings up the message.
    geoPage->mapframe(0).setIs3D(true);
    clickWithStampTool(100, 150);
    EXPECT_EQ(annotCount(), 0);
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].text, "Pinlores are not supported on 3D map frames.");
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
}

TEST_F(StampToolTest, AnIndexThatNamesNoStampMakesTheClickDoNothing) {
    // The catalogue holds one stamp, so these lie on both sides of the valid 0, with 1 the first
    // past the end.
    for (const std::int32_t index : {-1, 1, 2, pl::kNoStampIndex, 99999}) {
        SCOPED_TRACE(index);
        pl::setSelectedStampIndex(index);
        activity_.clear();
        clickWithStampTool(100, 150);
        EXPECT_EQ(annotCount(), 0);
        EXPECT_TRUE(answerer_.boxes().empty());
        EXPECT_EQ(pl::readRecentStamps()[0], pl::kNoStampIndex) << "nothing was remembered";
    }
    // Asked directly, the placement says so.
    EXPECT_FALSE(host::pdAnnotIsValid(pl::placeStampAt(100, 150, pageView())));
    EXPECT_NE(std::find(activity_.begin(), activity_.end(),
                        "alert The application is unable to load the specified stamp!"),
              activity_.end());
}

// Index 0 names a file that does not exist, index 1 a real library with a page number it does not
// have. Either way one message appears, an invalid annotation comes back and the page stays empty.
TEST_F(StampToolTest, ALibraryThatCannotBeOpenedShowsTheHostsErrorAndPlacesNothing) {
    vantorel::acrokit::StampCatalogEntry missing = surveyMark();
    missing.path = vantorel::toolkit::String(folder().pathOf("no-such-library.pdf"));
    vantorel::acrokit::StampCatalogEntry pastTheEnd = surveyMark();
    pastTheEnd.page = 7;
    pl::stampCatalogue() = {missing, pastTheEnd};
    for (const std::int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        // Boxes add up in the answerer, so the first round's would otherwise spoil the second
        // round's count of 1.
        answerer_.clear();
        pl::setSelectedStampIndex(index);
        EXPECT_FALSE(host::pdAnnotIsValid(pl::placeStampAt(100, 150, pageView())));
        EXPECT_EQ(annotCount(), 0);
        ASSERT_EQ(answerer_.boxes().size(), 1u);
        EXPECT_FALSE(answerer_.boxes()[0].text.empty());
    }
}

} // namespace
