// A finished measurement turned into an annotation and a markup through the
// measure window's "Convert to Pinlore" link, pressed as hostrun's `press`
// presses it: the saved file read by qpdf, the markup read back from the
// annotation at the clicked points' world coordinates (gdaltransform), the
// measured page and document kept whatever is shown when the link is
// pressed, and the pages that cannot carry a markup.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/WindowInspect.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/PdfAnnotations.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"
#include "viewtools/MeasureMarkup.h"
#include "viewtools/tests/gui/MeasureModeFixture.h"

#include <wx/hyperlink.h>

#include <memory>
#include <regex>

namespace {

using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using viewtools_gui_test::MeasureModeTest;
namespace twx = vantorel::twx;
namespace vt = vantorel::viewtools;

std::string loginName() {
    const CommandResult result = runCommand("id -un");
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output.substr(0, result.output.find('\n'));
}

// The page numbers (from 1) of the view's document's annotations, in order.
std::vector<int> annotatedPages(host::AVDoc view) {
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    std::vector<int> pages;
    for (int number = 0; number < host::pdDocPageCount(doc); ++number) {
        const host::PDPage page = host::pdDocAcquirePage(doc, number);
        pages.insert(pages.end(), host::pdPageAnnotCount(page), number + 1);
        host::pdPageRelease(page);
    }
    return pages;
}

// The kinds of the page view's drawing records from its first operation's
// beginning to its end.
std::vector<host::DrawKind> firstOperation(host::AVPageView view) {
    std::vector<host::DrawKind> kinds;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(view)) {
        if (kinds.empty() && record.kind != host::DrawKind::BeginOperation)
            continue;
        kinds.push_back(record.kind);
        if (record.kind == host::DrawKind::EndOperation)
            break;
    }
    return kinds;
}

class MeasureMarkupTest : public MeasureModeTest {
protected:
    static void SetUpTestSuite() {
        MeasureModeTest::SetUpTestSuite();
        // Page 1 the UTM map, page 2 the geographic one.
        twoPagePath_ = folder().pathOf("two-page.pdf");
        const CommandResult made =
            runCommand("qpdf --empty --pages " + shellQuoted(utmPath()) + " " + shellQuoted(geographicPath()) +
                       " -- " + shellQuoted(twoPagePath_) + " 2>&1");
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("qpdf");
    }

    // Device points clicked, the last one double-clicked: a finished
    // measurement of three vertices.
    static constexpr int kClicks[3][2] = {{50, 60}, {250, 100}, {150, 250}};

    static void measureThreeVertices(host::AVDoc view) {
        for (const auto& point : kClicks)
            EXPECT_TRUE(clickAt(view, point[0], point[1]));
        EXPECT_TRUE(host::driver::doubleClick(view, kClicks[2][0], kClicks[2][1]));
        host::windowsServeEvents();
    }

    // The link pressed in the window of that title as hostrun's `press`
    // does; the error text when it could not be pressed.
    static std::string pressConvert(const std::string& title) {
        std::string error;
        const bool pressed = host::pressWindowButton(title, "Convert to Pinlore", &error);
        host::windowsServeEvents();
        return pressed ? "pressed" : error;
    }

    static twx::TwxStore& storeOf(host::AVDoc view) {
        return *static_cast<twx::TwxStore*>(
            documentOf(view)->properties().find(vantorel::toolkit::String(plotwise::notification::kStoreKey)));
    }
    // Every markup of the view's document's store.
    static std::vector<twx::Twixie*> storedMarkups(host::AVDoc view) {
        std::vector<twx::Twixie*> markups;
        for (twx::TwixieCollection* collection : storeOf(view).provider().collections())
            markups.insert(markups.end(), collection->begin(), collection->end());
        return markups;
    }

    static std::string twoPagePath() { return twoPagePath_; }

private:
    static inline std::string twoPagePath_;
};

struct ConvertedKind {
    int mode;
    const char* title;
    const char* subtype;
    const char* subject;
    // The clicked points on the page (device y 0 is page y 400).
    const char* vertices;
};

TEST_F(MeasureMarkupTest, FinishedMeasurementIsSavedAsAnnotationAndMarkup) {
    const std::regex pdfDate(R"(D:\d{14}(Z|[+-]\d\d'\d\d'))");
    const ConvertedKind kinds[] = {
        {vt::kMeasureLength, "Measure Length", "/PolyLine", "Polygonal Line", "50 340 250 300 150 150"},
        {vt::kMeasureArea, "Measure Area", "/Polygon", "Polygon", "50 340 250 300 150 150 50 340"},
    };
    for (const ConvertedKind& kind : kinds) {
        SCOPED_TRACE(kind.title);
        const host::AVDoc view = openMeasuring(kind.mode, geographicPath());
        measureThreeVertices(view);
        const host::AVPageView pageView = host::avDocGetPageView(view);
        host::avPageViewClearDrawLog(pageView);
        ASSERT_EQ(pressConvert(kind.title), "pressed");
        // The page is drawn again at the zoom it had.
        EXPECT_EQ(firstOperation(pageView),
                  (std::vector<host::DrawKind>{host::DrawKind::BeginOperation, host::DrawKind::Invalidate,
                                               host::DrawKind::Invalidate, host::DrawKind::EndOperation}));
        EXPECT_EQ(host::avPageViewGetZoom(pageView), 0x10000);
        // One measurement is converted once.
        EXPECT_NE(pressConvert(kind.title).find("insensitive"), std::string::npos);

        const std::vector<twx::Twixie*> markups = storedMarkups(view);
        ASSERT_EQ(markups.size(), 1u);
        // In the collection named by the document manager's identifier.
        const twx::TwixieCollection* named = storeOf(view).provider().getOrCreateCollection(
            vantorel::libacro::AVDocManager::instance().identifier().text(0));
        EXPECT_EQ(named->indexOf(markups[0]), 0);
        const std::string id = markups[0]->getId().toText().toStdString();
        const std::string saved = folder().pathOf(std::string(kind.subtype + 1) + ".pdf");
        host::driver::saveAs(view, saved);
        EXPECT_TRUE(runCommand("qpdf --check " + shellQuoted(saved)).ok());

        const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(saved);
        ASSERT_TRUE(read.run.ok()) << read.run.output << vantorel::testing::missingTool("qpdf");
        ASSERT_EQ(read.annotations.size(), 1u);
        vantorel::testing::PdfAnnotation annotation = read.annotations[0];
        EXPECT_EQ(annotation["page"], "1");
        EXPECT_EQ(annotation["Type"], "/Annot");
        EXPECT_EQ(annotation["Subtype"], kind.subtype);
        EXPECT_EQ(annotation["Subj"], kind.subject);
        EXPECT_EQ(annotation["Vertices"], kind.vertices);
        EXPECT_EQ(annotation["Rect"], "50 150 250 340");
        EXPECT_EQ(annotation["C"], "1 0 0");
        EXPECT_EQ(annotation["CA"], "1");
        EXPECT_EQ(annotation["F"], "132");
        EXPECT_EQ(annotation["T"], loginName());
        EXPECT_TRUE(std::regex_match(annotation["CreationDate"], pdfDate)) << annotation["CreationDate"];
        EXPECT_TRUE(std::regex_match(annotation["M"], pdfDate)) << annotation["M"];
        EXPECT_EQ(annotation["PXRW:Info/TWX"], id);

        // Read back from the saved document through its map frame.
        const host::PDPage page = host::pdDocAcquirePage(host::avDocGetPDDoc(view), 0);
        twx::TwxStore store;
        std::unique_ptr<twx::Twixie> readBack(twx::Twixie::create(&store, false));
        ASSERT_TRUE(vantorel::acrokit::PdflTwxConverter::readAnnotProperties(
            *readBack, &documentOf(view)->page(0)->mapframe(0), nullptr, nullptr, host::pdPageAnnot(page, 0)));
        host::pdPageRelease(page);
        EXPECT_EQ(readBack->getId().toText().toStdString(), id);
        ASSERT_NE(readBack->geometry(), nullptr);
        const twx::TwxCoordCollection& coordinates = readBack->geometry()->coordinates();
        ASSERT_GE(coordinates.count(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            const yanal::Point clicked = wgs84At(geographicPath(), kClicks[i][0], kClicks[i][1]);
            EXPECT_NEAR(coordinates.at(i).x, clicked.x, 1e-7) << "vertex " << i;
            EXPECT_NEAR(coordinates.at(i).y, clicked.y, 1e-7) << "vertex " << i;
        }
        host::driver::close(view);
        host::windowsServeEvents();
    }
}

// A host error ends the conversion with false; what was written stays.
TEST_F(MeasureMarkupTest, HostErrorEndsTheConversion) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    measureThreeVertices(view);
    vt::MeasureTarget target;
    ASSERT_TRUE(vt::collectMeasureTarget(target));
    // The redraw, the last step, finds no page view.
    target.pageView = host::AVPageView();
    const vt::MeasureState& state = vt::measureState();
    EXPECT_FALSE(vt::createMeasureAnnotation(
        target, std::vector<host::FixedPoint>(state.pagePoints.begin(), state.pagePoints.begin() + state.count),
        false));
    EXPECT_EQ(annotatedPages(view), std::vector<int>{1});
    EXPECT_EQ(storedMarkups(view).size(), 1u);
}

// Leaving the measure mode (Escape, or another tool chosen, as choosing a
// stamp does) keeps a finished measurement: the link still converts it.
// A measurement still being drawn goes with the mode: nothing to convert.
TEST_F(MeasureMarkupTest, LeavingTheModeKeepsOnlyAFinishedMeasurementConvertible) {
    for (const auto& [how, leave] : viewtools_gui_test::kModeLeavings) {
        SCOPED_TRACE(how);
        const host::AVDoc view = openMeasuring(vt::kMeasureLength);
        EXPECT_TRUE(clickAt(view, kClicks[0][0], kClicks[0][1]));
        EXPECT_TRUE(clickAt(view, kClicks[1][0], kClicks[1][1]));
        leave(view);
        EXPECT_NE(pressConvert("Measure Length").find("insensitive"), std::string::npos) << "unfinished";

        vt::measureLengthButtonExecute();
        host::windowsServeEvents();
        measureThreeVertices(view);
        leave(view);
        EXPECT_FALSE(measureHooksCurrent());
        ASSERT_EQ(pressConvert("Measure Length"), "pressed");
        EXPECT_EQ(annotatedPages(view), std::vector<int>{1});
        EXPECT_EQ(storedMarkups(view).size(), 1u);
        host::driver::close(view);
        host::windowsServeEvents();
    }
}

// Measured on the first page of one document; when the link is pressed the
// view shows the second page, or another document is in front.
TEST_F(MeasureMarkupTest, MarkupGoesOnTheMeasuredPageOfTheMeasuredDocument) {
    for (const bool otherDocumentInFront : {false, true}) {
        SCOPED_TRACE(otherDocumentInFront ? "another document in front" : "second page shown");
        const host::AVDoc view = openMeasuring(vt::kMeasureLength, twoPagePath());
        measureThreeVertices(view);
        host::AVDoc other;
        if (otherDocumentInFront)
            other = openMap(geographicPath());
        else
            host::driver::goToPage(view, 1);
        ASSERT_EQ(pressConvert("Measure Length"), "pressed");

        EXPECT_EQ(annotatedPages(view), std::vector<int>{1});
        EXPECT_EQ(storedMarkups(view).size(), 1u);
        if (other) {
            EXPECT_EQ(annotatedPages(other), std::vector<int>{});
            EXPECT_EQ(storedMarkups(other).size(), 0u);
            host::driver::close(other);
        }
        host::driver::close(view);
        host::windowsServeEvents();
    }
}

// A page that cannot carry a markup says why; nothing is written and the
// link stays for another try.
TEST_F(MeasureMarkupTest, PagesThatCannotCarryTheMarkupSayWhy) {
    struct Refusal {
        const char* what;
        void (*spoil)(vantorel::geokit::GeoPage& page);
        const char* text;
    };
    const Refusal refusals[] = {
        {"3-D map frame", [](vantorel::geokit::GeoPage& page) { page.mapframe(0).setIs3D(true); },
         "Pinlores are not supported on 3D map frames."},
        {"no map frame", [](vantorel::geokit::GeoPage& page) { page.removeMapframeAt(0); },
         "The current page is not GeoRegistered."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const host::AVDoc view = openMeasuring(vt::kMeasureLength);
        measureThreeVertices(view);
        refusal.spoil(*documentOf(view)->page(0));
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        ASSERT_EQ(pressConvert("Measure Length"), "pressed");
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, refusal.text);
        EXPECT_EQ(annotatedPages(view), std::vector<int>{});
        EXPECT_EQ(storedMarkups(view).size(), 0u);
        EXPECT_TRUE(windowOf(view)->convertLink()->IsEnabled());
        host::driver::close(view);
        host::windowsServeEvents();
    }
}

} // namespace
