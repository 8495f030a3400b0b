// The transient marks of a page view: their appearances in the blank
// template (read back by qpdf from the template written out), the
// rectangles they are drawn into and erased from in the view's drawing log,
// and their per-document records.
#include "libacro/BlankTemplate.h"
#include "libacro/MarkAppearances.h"
#include "libacro/Marks.h"

#include "geokit/GeoDoc.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vantorel::libacro;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// Draws and erases the three marks on an open map, comparing the host's drawing log with the
// MarkState records in the document's properties; then saves the blank template with the mark
// forms in it and reads their streams and dictionaries through qpdf. The log collects entries
// until it is cleared, so tests clear it just before the step they check. The blank template is
// shared by the whole process, and the outcome of opening it is remembered until
// closeBlankTemplate(), so tests that depend on a fresh start close it first.
const std::string kInstall = std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo";

// The map of the fixture with the install folder published, as the plug-in
// does at start; the mark records are deleted before the documents go.
class MarksTest : public plugin_test::MapViewTest {
protected:
    // The order matters: the install folder is published before the map opens, and the view is
    // drawn before the log is cleared. An area left invalid would make the GPS mark draw it first
    // and add a Draw entry that the expected sequences lack.
    void SetUp() override {
        MapViewTest::SetUp();
        env_.set("CARTELLE_DATA", kInstall);
        view_ = openMap();
        pageView_ = host::avDocGetPageView(view_);
        host::driver::draw(view_);  // nothing left invalid
        host::avPageViewClearDrawLog(pageView_);
    }
    void TearDown() override {
        // Walks all open documents and not just view_, as a test may open a second map and draw a
        // mark there.
        AVDocManager::instance().documents().forEachPair(
            [](const auto&, vantorel::acrokit::PdflGeoDoc* doc) {
                if (doc)
                    forgetMarkStates(*doc);
            });
        MapViewTest::TearDown();
    }

    // The log's entries of these kinds, in order.
    std::vector<host::DrawRecord> logged(std::vector<host::DrawKind> kinds) const {
        // The outer loop runs over the log, so entries of different kinds keep the order in which
        // they happened, whatever the order of the kinds asked for.
        std::vector<host::DrawRecord> out;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView_))
            for (host::DrawKind kind : kinds)
                if (record.kind == kind)
                    out.push_back(record);
        return out;
    }
    std::vector<host::DrawKind> kinds() const {
        std::vector<host::DrawKind> out;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView_))
            out.push_back(record.kind);
        return out;
    }
    // Null until the mark has been drawn in the document of view_. The document is dereferenced
    // unchecked, so view_ must be an open map.
    MarkState* state(const char* key) const {
        return findMarkState(*AVDocManager::instance().geoDocForAVDoc(view_), key);
    }

    // Page point (x, 400 - y) lies at device (x, y) in the fixture's view.
    static host::FixedPoint atDevice(int x, int y) { return {host::fixedFromInt(x), host::fixedFromInt(400 - y)}; }

    // A member and not a local of SetUp(), so that the install folder stays published through the
    // test body.
    vantorel::testing::ScopedEnv env_;
    host::AVDoc view_;
    host::AVPageView pageView_;
};

using host::AVDevRect;
using host::DrawKind;

TEST_F(MarksTest, EachMarkIsDrawnIntoItsRectangleAroundThePoint) {
    struct Case {
        const char* key;
        bool (*draw)(host::FixedPoint, host::AVPageView);
        AVDevRect rect;
        std::vector<DrawKind> sequence;
    };
    // The point is device (100, 90). The location mark reaches 9 left and up and 10 right and
    // down, so 19 on a side; the GPS mark 10 and 11, so 21; the zoom mark 12 and 13, so 25. The
    // forms are all 15 units square and are scaled into these rectangles.
    const std::vector<Case> cases{
        {kLocationMarkStateKey, &drawLocationMark, {91, 81, 110, 100}, {DrawKind::DrawForm}},
        {kGpsTrackStateKey, &drawGpsTrackMark, {90, 80, 111, 101},
         {DrawKind::SuspendOffscreen, DrawKind::DrawForm, DrawKind::ResumeOffscreen}},
        {kZoomToStateKey, &drawZoomMark, {88, 78, 113, 103},
         {DrawKind::SuspendOffscreen, DrawKind::DrawForm, DrawKind::ResumeOffscreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        host::avPageViewClearDrawLog(pageView_);
        // A record comes into being with the first drawing of its own mark; the marks drawn
        // earlier in this loop must not have made it.
        EXPECT_EQ(state(c.key), nullptr);
        ASSERT_TRUE(c.draw(atDevice(100, 90), pageView_));
        EXPECT_EQ(kinds(), c.sequence);
        const auto forms = logged({DrawKind::DrawForm});
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0].rect, c.rect);
        // The form belongs to the template's document, not to the map on which it is drawn.
        EXPECT_EQ(host::cosDocOf(forms[0].form), blankTemplateCosDoc());
        // The record keeps the rectangle in page space: (x, 400 - y).
        const MarkState* record = state(c.key);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->drawn);
        EXPECT_EQ(host::fixedToInt(record->pageRect.left), c.rect.left);
        EXPECT_EQ(host::fixedToInt(record->pageRect.right), c.rect.right);
        // Page y grows upwards, so top is the larger value: for the location mark 400 - 81 = 319,
        // with the bottom at 400 - 100 = 300.
        EXPECT_EQ(host::fixedToInt(record->pageRect.top), 400 - c.rect.top);
        EXPECT_EQ(host::fixedToInt(record->pageRect.bottom), 400 - c.rect.bottom);
    }
}

TEST_F(MarksTest, TheGpsMarkDrawsWhatIsPendingBeforeItself) {
    host::avPageViewInvalidateRect(pageView_, AVDevRect{0, 0, 10, 10});
    ASSERT_TRUE(drawGpsTrackMark(atDevice(100, 90), pageView_));
    // The first entry is the test's own invalidation. The Draw has to come before the offscreen
    // drawing is suspended; with nothing pending it is absent, as in the sequences above.
    EXPECT_EQ(kinds(), (std::vector<DrawKind>{DrawKind::Invalidate, DrawKind::Draw, DrawKind::SuspendOffscreen,
                                              DrawKind::DrawForm, DrawKind::ResumeOffscreen}));
}

TEST_F(MarksTest, AppearancesAreBuiltOnceAndShared) {
    ASSERT_TRUE(drawLocationMark(atDevice(50, 50), pageView_));
    ASSERT_TRUE(drawLocationMark(atDevice(60, 70), pageView_));
    const auto forms = logged({DrawKind::DrawForm});
    ASSERT_EQ(forms.size(), 2u);
    // A result of 0 means both entries refer to the same Cos object, so the second drawing reused
    // the form.
    EXPECT_EQ(host::cosCompare(forms[0].form, forms[1].form), 0);
    // Drawing again keeps the newer rectangle.
    EXPECT_EQ(forms[1].rect, (AVDevRect{51, 61, 70, 80}));
    // There is one record for each mark in a document, so the second point replaces the first: 60
    // - 9 = 51, where the first drawing had 50 - 9 = 41.
    EXPECT_EQ(host::fixedToInt(state(kLocationMarkStateKey)->pageRect.left), 51);
}

TEST_F(MarksTest, ErasingInvalidatesTheStoredRectangleWhereItIsNow) {
    ASSERT_TRUE(drawLocationMark(atDevice(100, 90), pageView_));
    ASSERT_TRUE(drawGpsTrackMark(atDevice(200, 150), pageView_));
    // Scrolled by (20, 10): the marks moved up and left with the page.
    host::driver::scroll(view_, 20, 10);
    host::avPageViewClearDrawLog(pageView_);

    // The return value is 0 here and also when there is nothing to erase, so the log and the
    // record have to show that something happened.
    EXPECT_EQ(eraseLocationMark(pageView_), 0);
    EXPECT_EQ(kinds(), std::vector<DrawKind>{DrawKind::Invalidate});
    // Drawn at {91, 81, 110, 100}; less the scroll of (20, 10) that gives {71, 71, 90, 90}. A
    // rectangle kept in device space would miss the mark after scrolling.
    EXPECT_EQ(logged({DrawKind::Invalidate})[0].rect, (AVDevRect{71, 71, 90, 90}));
    // Erasing keeps the record and clears its flag; state() would return null had it been removed.
    EXPECT_FALSE(state(kLocationMarkStateKey)->drawn);

    host::avPageViewClearDrawLog(pageView_);
    EXPECT_TRUE(eraseGpsTrackMark(pageView_));
    // Drawn around (200, 150) at {190, 140, 211, 161}, then moved by the same scroll.
    EXPECT_EQ(logged({DrawKind::Invalidate})[0].rect, (AVDevRect{170, 130, 191, 151}));
    EXPECT_EQ(logged({DrawKind::Draw}).size(), 1u);  // drawn at once
    EXPECT_FALSE(state(kGpsTrackStateKey)->drawn);

    // Erased once, a mark is no longer drawn: erasing again does nothing.
    host::avPageViewClearDrawLog(pageView_);
    EXPECT_EQ(eraseLocationMark(pageView_), 0);
    EXPECT_FALSE(eraseGpsTrackMark(pageView_));
    EXPECT_TRUE(host::avPageViewDrawLog(pageView_).empty());
}

TEST_F(MarksTest, AMarkNeverDrawnErasesNothing) {
    EXPECT_EQ(eraseLocationMark(pageView_), 0);
    EXPECT_FALSE(eraseGpsTrackMark(pageView_));
    EXPECT_TRUE(host::avPageViewDrawLog(pageView_).empty());
    // Erasing must not create a record as a side effect of looking for one.
    EXPECT_EQ(state(kLocationMarkStateKey), nullptr);
    EXPECT_EQ(state(kGpsTrackStateKey), nullptr);
    // A null view neither draws nor erases.
    EXPECT_FALSE(drawLocationMark(atDevice(1, 1), host::AVPageView()));
    EXPECT_FALSE(eraseGpsTrackMark(host::AVPageView()));
    EXPECT_EQ(eraseLocationMark(host::AVPageView()), 0);
}

TEST_F(MarksTest, TheZoomMarkIsDrawnOnlyInTheActiveView) {
    const host::AVDoc other = openMap();  // now the active view
    host::avPageViewClearDrawLog(pageView_);
    // The refusal comes before any logged step, so no suspended offscreen drawing is left behind.
    EXPECT_FALSE(drawZoomMark(atDevice(100, 90), pageView_));
    EXPECT_TRUE(host::avPageViewDrawLog(pageView_).empty());
    EXPECT_TRUE(drawZoomMark(atDevice(100, 90), host::avDocGetPageView(other)));
}

TEST_F(MarksTest, ForgettingTheRecordsRemovesTheirKeys) {
    ASSERT_TRUE(drawLocationMark(atDevice(10, 10), pageView_));
    ASSERT_TRUE(drawGpsTrackMark(atDevice(10, 10), pageView_));
    ASSERT_TRUE(drawZoomMark(atDevice(10, 10), pageView_));
    vantorel::geokit::GeoDoc& doc = *AVDocManager::instance().geoDocForAVDoc(view_);
    // TearDown() forgets the records of this document once more, so the call has to work when they
    // are already gone.
    forgetMarkStates(doc);
    for (const char* key : {kLocationMarkStateKey, kGpsTrackStateKey, kZoomToStateKey})
        EXPECT_FALSE(doc.properties().contains(key)) << key;
}

TEST(BlankTemplateTest, OpensFromTheInstallFolderOnceItIsKnown) {
    vantorel::testing::TempFolder empty("libacro-no-template");
    vantorel::testing::ScopedEnv env;
    // An earlier test may have left the template open or used up the attempt; closing resets both.
    closeBlankTemplate();

    env.set("CARTELLE_DATA", std::nullopt);  // not known yet: tried again later
    EXPECT_FALSE(openBlankTemplate());
    env.set("CARTELLE_DATA", empty.path());  // known, but without the file
    EXPECT_FALSE(openBlankTemplate());
    EXPECT_FALSE(blankTemplateDoc());
    env.set("CARTELLE_DATA", kInstall);  // one attempt per process
    // The failure with the empty folder is remembered, so even the right folder does not help
    // until closeBlankTemplate(). The unset variable before it did not count as an attempt.
    EXPECT_FALSE(openBlankTemplate());

    closeBlankTemplate();
    ASSERT_TRUE(openBlankTemplate());
    const unsigned generation = blankTemplateGeneration();
    EXPECT_EQ(host::pdDocPageCount(blankTemplateDoc()), 1);
    EXPECT_EQ(host::pdDocCosDoc(blankTemplateDoc()), blankTemplateCosDoc());
    EXPECT_TRUE(openBlankTemplate());  // kept
    // Opening an open template leaves the generation alone; closing and opening again changes it,
    // which tells forms of the closed document from those of the new one.
    EXPECT_EQ(blankTemplateGeneration(), generation);
    closeBlankTemplate();
    EXPECT_FALSE(blankTemplateDoc());
    ASSERT_TRUE(openBlankTemplate());
    EXPECT_NE(blankTemplateGeneration(), generation);
}

// The template written out with the three appearances reachable from its
// catalog, so that the writer keeps them; the object number of each, as
// qpdf reads the file.
class MarkAppearanceTest : public ::testing::Test {
protected:
    // Runs once for the suite, as the tests only read the saved file. The forms come straight from
    // the build functions, so no view or map is needed.
    static void SetUpTestSuite() {
        vantorel::testing::ScopedEnv env;
        env.set("CARTELLE_DATA", kInstall);
        ASSERT_TRUE(openBlankTemplate()) << "blank.pdf missing in " << kInstall;
        const host::CosDoc doc = blankTemplateCosDoc();
        const host::CosObj root = host::cosDocRoot(doc);
        host::cosDictPut(root, "Location", buildMarkAppearance(doc));
        host::cosDictPut(root, "Gps", buildGpsMarkAppearance(doc));
        host::cosDictPut(root, "Zoom", buildZoomMarkAppearance(doc));
        folder_ = std::make_unique<vantorel::testing::TempFolder>("libacro-marks");
        written_ = folder_->pathOf("template.pdf");
        host::IFileSys& fileSys = host::defaultFileSys();
        const host::Path path = host::pathFromText(fileSys, written_);
        host::pdDocSave(blankTemplateDoc(), path);
        fileSys.releasePath(path);
        // The three keys were put into the shared template's catalog; closing it makes the next
        // open read the installed file again.
        closeBlankTemplate();
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // Uses EXPECT because ASSERT needs a function that returns void; after a failure the caller
    // goes on with whatever was printed.
    static std::string qpdf(const std::string& arguments) {
        const auto result = runCommand("qpdf " + arguments + " " + shellQuoted(written_));
        EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("qpdf");
        return result.output;
    }
    // The catalog's reference under the key, shown by qpdf.
    static std::string objectUnder(const std::string& key) {
        // Follows two references: a trailer with /Root 5 0 R leads to object 5, and /Location 9 0
        // R in it gives "9". The forms must be indirect objects of generation 0 to be found.
        const std::string trailer = qpdf("--show-object=trailer");
        std::smatch root;
        EXPECT_TRUE(std::regex_search(trailer, root, std::regex("/Root (\\d+) 0 R")));
        const std::string catalog = qpdf("--show-object=" + root[1].str());
        std::smatch form;
        EXPECT_TRUE(std::regex_search(catalog, form, std::regex("/" + key + " (\\d+) 0 R"))) << catalog;
        return form[1].str();
    }
    static std::string streamOf(const std::string& key) {
        // Asks for the data with its filters undone, so the tests can compare plain drawing
        // operators.
        return qpdf("--show-object=" + objectUnder(key) + " --filtered-stream-data");
    }
    static std::string dictOf(const std::string& key) { return qpdf("--show-object=" + objectUnder(key)); }

    static inline std::unique_ptr<vantorel::testing::TempFolder> folder_;
    static inline std::string written_;
};

TEST_F(MarkAppearanceTest, TheTemplateWithTheAppearancesIsAValidPdf) {
    const auto result = runCommand("qpdf --check " + shellQuoted(written_));
    // Status 0 is stricter than the absence of errors, as qpdf exits with another status for mere
    // warnings.
    EXPECT_EQ(result.status, 0) << result.output << vantorel::testing::missingTool("qpdf");
}

TEST_F(MarkAppearanceTest, TheLocationMarkIsTwoCrossesScreenedThenDarkened) {
    // The wide light strokes go first, so that they remain as a rim around the narrower black
    // ones. The text is compared whole, so number formats count too: four decimals in coordinates,
    // short forms in colours and widths.
    EXPECT_EQ(streamOf("Location"),
              "q\n1 J\n"
              "/screen gs\n0.9 0.9 0.9 RG\n3 w\n"
              " 2.5000 2.5000 m\n 12.5000 12.5000 l\nS\n"
              " 12.5000 2.5000 m\n 2.5000 12.5000 l\nS\n"
              "/normal gs\n0 0 0 RG\n1.5 w\n"
              " 3.0000 3.0000 m\n 12.0000 12.0000 l\nS\n"
              " 12.0000 3.0000 m\n 3.0000 12.0000 l\nS\n"
              "Q\n");
}

TEST_F(MarkAppearanceTest, TheGpsMarkIsTwoPlusesScreenedThenDarkened) {
    // The wide arms span the full 15 units; the dark red ones stop 1 unit short at both ends,
    // leaving the light rim visible there too.
    EXPECT_EQ(streamOf("Gps"),
              "q\n1 J\n"
              "/screen gs\n0.6 0.6 0.6 RG\n3 w\n"
              " 0.0000 7.5000 m\n 15.0000 7.5000 l\nS\n"
              " 7.5000 0.0000 m\n 7.5000 15.0000 l\nS\n"
              "/darken gs\n0.7 0.1 0.1 RG\n1.4 w\n"
              " 1.0000 7.5000 m\n 14.0000 7.5000 l\nS\n"
              " 7.5000 1.0000 m\n 7.5000 14.0000 l\nS\n"
              "Q\n");
}

TEST_F(MarkAppearanceTest, TheZoomMarkIsACircleAndAPlusInFourStrokes) {
    // Checked in pieces, as the curves make the stream long. The groups are joined by (.|\n)*
    // because a dot does not match a line break in this regex grammar. The 9.9853 of the circle is
    // 7.5 + 4.5 * 0.5522847498.
    const std::string stream = streamOf("Zoom");
    // Four stroke groups in order, each with its state, colour and width.
    const std::regex groups("/screen gs\n0.5 0.5 0.5 RG\n2 w\n(.|\n)*"
                            "/darken gs\n0.1 0.1 0.1 RG\n1.2 w\n(.|\n)*"
                            "/screen gs\n0.5 0.5 0.5 RG\n2 w\n(.|\n)*"
                            "/normal gs\n0.1 0.1 1 RG\n1.2 w\n");
    EXPECT_TRUE(std::regex_search(stream, groups)) << stream;
    // The circle of radius 4.5 about (7.5, 7.5): its first quarter, from the
    // rightmost point to the top, with control points 0.5522847498 r away.
    EXPECT_NE(stream.find(" 12.0000 7.5000 m\n 12.0000 9.9853 9.9853 12.0000 7.5000 12.0000 c\n"),
              std::string::npos);
    EXPECT_NE(stream.find(" 0.0000 7.5000 m\n 15.0000 7.5000 l\nS\n"), std::string::npos);
    EXPECT_NE(stream.find(" 7.5000 1.0000 m\n 7.5000 14.0000 l\nS\nQ\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(stream.rfind("q\n1 J\n", 0), 0u);
}

TEST_F(MarkAppearanceTest, EachAppearanceIsAFifteenUnitFormWithItsBlendModes) {
    struct Case {
        const char* key;
        std::vector<std::string> states;  // "/name << ... /BM /Mode"
    };
    // The list holds pairs of state name and blend mode. A name does not fix the mode: /normal is
    // Darken in the location mark but Normal in the zoom mark.
    const std::vector<Case> cases{
        {"Location", {"/normal", "/Darken", "/screen", "/Screen"}},
        {"Gps", {"/darken", "/Darken", "/screen", "/Screen"}},
        {"Zoom", {"/darken", "/Darken", "/normal", "/Normal", "/screen", "/Screen"}},
    };
    for (const Case& c : cases) {
        const std::string dict = dictOf(c.key);
        SCOPED_TRACE(dict);
        EXPECT_NE(dict.find("/BBox [ 0 0 15 15 ]"), std::string::npos);
        EXPECT_NE(dict.find("/Subtype /Form"), std::string::npos);
        for (std::size_t i = 0; i < c.states.size(); i += 2) {
            // Relies on qpdf printing the keys of a dictionary in sorted order with single spaces,
            // and on the states being written directly in the form's resources.
            const std::regex state(c.states[i] + " << /BM " + c.states[i + 1] + " /OPM 0 /Type /ExtGState >>");
            EXPECT_TRUE(std::regex_search(dict, state)) << c.states[i];
        }
    }
}

} // namespace
