// Markups and annotations through the host: new annotations read back from
// the saved file by qpdf, author values from the host's identity, status
// text on the viewer's progress monitor, the markup region filter and the
// release of the georegistration in progress.
#include "libacro/Annotations.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "libacro/ActiveRegistration.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/UserIdentity.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/Command.h"
#include "twx/Twixie.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::toolkit::String;
namespace libacro = vantorel::libacro;
namespace twx = vantorel::twx;

using AnnotationsTest = plugin_test::MapViewTest;

// One line per annotation of the file's first page, as qpdf --json shows
// it: "/Type /Subtype F [rect]".
std::string annotationsOf(const std::string& pdf) {
    // In qpdf's JSON the second element of "qpdf" holds the objects, keyed "obj:" plus the
    // reference, so val() follows one reference. The first entry of /Kids is read as a page
    // directly, which holds only while the page tree is flat. /Annots may be the array itself or a
    // reference to it, and a reference arrives as a string.
    static const char* script =
        "import json, sys\n"
        "objs = json.load(sys.stdin)['qpdf'][1]\n"
        "def val(ref): return objs['obj:' + ref]['value']\n"
        "root = val(objs['trailer']['value']['/Root'])\n"
        "page = val(val(root['/Pages'])['/Kids'][0])\n"
        "annots = page.get('/Annots', [])\n"
        "annots = val(annots) if isinstance(annots, str) else annots\n"
        "for ref in annots:\n"
        "    a = val(ref)\n"
        "    print(a['/Type'], a['/Subtype'], a['/F'], a['/Rect'])\n";
    // A shell pipe reports the status of its last command, so an absent qpdf shows up as Python
    // failing to parse empty input.
    const CommandResult result =
        runCommand("qpdf --json --json-key=qpdf " + shellQuoted(pdf) + " | " + systemPython() + " -c " + shellQuoted(script));
    // EXPECT is needed here: the ASSERT macros return without a value, which a function returning
    // a string cannot do.
    EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("qpdf");
    return result.output;
}

// Reads the annotations back from the saved file with an independent tool, so the check covers
// what was written and not just the host's objects in memory. The flags value 132 is 128 + 4, in
// PDF terms Locked and Print.
TEST_F(AnnotationsTest, NewAnnotationsAreSavedWithTypeFlagsAndRect) {
    const host::AVDoc view = openMap();
    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    // A page whose /Annots is not an array gets a new one.
    host::cosDictPut(host::pdPageCosObj(page), libacro::annotsAtom(),
                     host::cosNewInteger(host::cosDocOf(host::pdPageCosObj(page)), false, 7));

    // The rectangle is given as left, top, right, bottom, while the PDF lists left, bottom, right,
    // top: {10.5, 90, 60, 20.25} is saved as [10.5, 20.25, 60, 90]. The fractions are exact in
    // binary, so the later comparison of texts cannot fail through rounding.
    const host::FixedRect rect{host::fixedFromDouble(10.5), host::fixedFromDouble(90), host::fixedFromDouble(60),
                               host::fixedFromDouble(20.25)};
    const host::PDAnnot square = libacro::newAnnotation(page, host::atomFromString("Square"), rect);
    ASSERT_TRUE(host::pdAnnotIsValid(square));
    EXPECT_EQ(host::pdAnnotSubtype(square), host::atomFromString("Square"));
    // Fixed numbers carry 16 fraction bits, so 0x10000 is 1.0 and this box is 5 by 5 units. By now
    // /Annots is the array made for the square, and the new entry has to follow it.
    libacro::newAnnotation(page, host::atomFromString("Ink"), host::FixedRect{0, 0x10000 * 5, 0x10000 * 5, 0});
    // A null page is refused with an exception. The saved file must then still list exactly the
    // two annotations made above.
    EXPECT_THROW(libacro::newAnnotation(host::PDPage(), host::atomFromString("Ink"), rect), host::Error);

    const std::string saved = folder().pathOf("annotated.pdf");
    // qpdf reads from disk, so the save has to come before both the listing and the structure
    // check.
    host::driver::saveAs(view, saved);
    // Fixed numbers are written as reals; each annotation is an indirect
    // object (the script follows its reference).
    EXPECT_EQ(annotationsOf(saved), "/Annot /Square 132 [10.5, 20.25, 60.0, 90.0]\n"
                                    "/Annot /Ink 132 [0.0, 0.0, 5.0, 5.0]\n");
    EXPECT_TRUE(runCommand("qpdf --check " + shellQuoted(saved)).ok());
    EXPECT_EQ(libacro::annotsAtom(), host::atomFromString("Annots"));
}

// Two pages that share one indirect /Annots array (as page copiers make
// them) keep the new annotation on the page it was made on.
TEST_F(AnnotationsTest, NewAnnotationGoesOnItsPageOnlyWhenPagesShareAnnots) {
    // The same source page is taken twice, which gives a document with two pages to share an array
    // between.
    const std::string twoPages = folder().pathOf("two-pages.pdf");
    ASSERT_TRUE(runCommand("qpdf --empty --pages " + shellQuoted(mapPath()) + " " + shellQuoted(mapPath()) + " -- " +
                           shellQuoted(twoPages))
                    .ok())
        << vantorel::testing::missingTool("qpdf");
    const host::AVDoc view = openMap(twoPages);
    const host::PDDoc document = host::avDocGetPDDoc(view);
    const host::PDPage first = host::pdDocAcquirePage(document, 0);
    const host::PDPage second = host::pdDocAcquirePage(document, 1);
    // The array is made indirect, so both page dictionaries can refer to one object. With a direct
    // array there would be no sharing to test.
    const host::CosObj shared = host::cosNewArray(host::pdDocCosDoc(document), true);
    for (const host::PDPage page : {first, second})
        host::cosDictPut(host::pdPageCosObj(page), libacro::annotsAtom(), shared);

    // At this point the second page refers to the same array, so adding in place would show the
    // square on both pages. The first page has to get an array of its own.
    libacro::newAnnotation(first, host::atomFromString("Square"), host::FixedRect{0, 0x10000, 0x10000, 0});
    const host::CosObj firstAnnots = host::cosDictGet(host::pdPageCosObj(first), libacro::annotsAtom());
    // One entry on the first page and none in the shared array together prove that the page was
    // given a different array and that the old one was not touched.
    EXPECT_EQ(host::cosArrayLength(firstAnnots), 1u);
    EXPECT_EQ(host::cosArrayLength(shared), 0u) << "the other page keeps its annotations";
    // An array that only this page holds is used as it is.
    libacro::newAnnotation(second, host::atomFromString("Ink"), host::FixedRect{0, 0x10000, 0x10000, 0});
    // A comparison result of 0 means the same object. The first page has moved away, so the second
    // is the sole holder and its array grows in place from 0 to 1 entries.
    EXPECT_EQ(host::cosCompare(host::cosDictGet(host::pdPageCosObj(second), libacro::annotsAtom()), shared), 0);
    EXPECT_EQ(host::cosArrayLength(shared), 1u);
    // Each acquired page is released once, after the last use of its handle.
    host::pdPageRelease(first);
    host::pdPageRelease(second);

    const std::string saved = folder().pathOf("two-pages-annotated.pdf");
    host::driver::saveAs(view, saved);
    EXPECT_TRUE(runCommand("qpdf --check " + shellQuoted(saved)).ok());
}

// The same markup is filled twice, before and after the host has an identity. The order matters:
// once the application is initialized with a name, the fallback to the login name can no longer be
// seen.
TEST_F(AnnotationsTest, AuthorComesFromTheHostsIdentity) {
    twx::TwxStore store;
    std::unique_ptr<twx::Twixie> markup(twx::Twixie::create(&store, true));
    libacro::fillAuthorFromIdentity(*markup);  // no identity: the login name
    EXPECT_EQ(twx::getAuthorName(*markup), String(platform::userName()));
    EXPECT_EQ(twx::getAuthorEmail(*markup), String(""));

    host::AppConfig config;
    config.userName = "Ana Müller";
    config.corporation = "Kartenwerk";
    config.email = "ana@example.org";
    config.department = "Vermessung";
    config.title = "Leiterin";
    host::avAppInitialize(config);
    // The second fill must overwrite the login name left by the first one, and the empty e-mail
    // with it.
    libacro::fillAuthorFromIdentity(*markup);
    EXPECT_EQ(twx::getAuthorName(*markup), String("Ana Müller"));
    EXPECT_EQ(twx::getAuthorOrgName(*markup), String("Kartenwerk"));
    EXPECT_EQ(twx::getAuthorEmail(*markup), String("ana@example.org"));
    EXPECT_EQ(twx::getAuthorOrgUnit(*markup), String("Vermessung"));
    EXPECT_EQ(twx::getAuthorTitle(*markup), String("Leiterin"));
}

TEST_F(AnnotationsTest, StatusTextReachesTheMonitorsCallback) {
    // The text goes in as UTF-16 and is recorded as UTF-8; the umlaut would expose a wrong
    // conversion.
    libacro::reportStatusText(&libacro::hostProgressMonitor(), String(u"Suche läuft"), nullptr);
    EXPECT_EQ(host::avProgressRecord().text, "Suche läuft");

    // No monitor, or one without its callback: nothing happens.
    libacro::reportStatusText(nullptr, String("ignored"), nullptr);
    libacro::ProgressMonitor silent;
    libacro::reportStatusText(&silent, String("ignored"), nullptr);
    // The earlier text is still there, so neither of the two calls reached the host's monitor.
    EXPECT_EQ(host::avProgressRecord().text, "Suche läuft");

    // Keeps both what the callback was told and the client value it was handed, so that the two
    // can be checked separately.
    struct Seen {
        std::string text;
        void* value = nullptr;
    } seen;
    libacro::ProgressMonitor recording;
    // The callback captures nothing and finds its record through the client value alone, so a
    // value lost on the way would break it.
    recording.setText = [](host::TextObj text, void* value) {
        static_cast<Seen*>(value)->text = host::textUtf8(text);
        static_cast<Seen*>(value)->value = value;
    };
    libacro::reportStatusText(&recording, String("Verbinde"), &seen);
    EXPECT_EQ(seen.text, "Verbinde");
    // The client value must arrive as the very pointer that was passed in.
    EXPECT_EQ(seen.value, &seen);
}

TEST_F(AnnotationsTest, MarkupsInsideTheMapframesNeatline) {
    const host::AVDoc view = openMap();
    // The frame belongs to the geo document the manager caches for this view, so the view stays
    // open while the reference is in use.
    const vantorel::geokit::Mapframe& frame =
        libacro::AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    twx::TwxStore store;
    std::unique_ptr<twx::Twixie> markup(twx::Twixie::create(&store, true));
    // EPSG:32633 is UTM zone 33 north in metres, so the points below are easting, then northing.
    const libacro::MapframeRegionQuery utm{&frame, 0, String("EPSG:32633")};
    EXPECT_FALSE(libacro::markupInMapframeRegion(*markup, utm));  // no geometry

    struct Case {
        const char* name;
        double x, y;
        bool inside;
    };
    // Each outside case moves one coordinate from the centre: 27 km east (530000 - 503000) or 28
    // km north (5030000 - 5002000). A mix-up of the axes or a check of one axis only would
    // therefore fail.
    for (const Case& c : {Case{"centre", 503000, 5002000, true}, Case{"east of the map", 530000, 5002000, false},
                          Case{"north of the map", 503000, 5030000, false}}) {
        SCOPED_TRACE(c.name);
        // TwxCoord keeps y first; the constructor takes x first.
        markup->setGeometry(new twx::TwxPoint(c.x, c.y, 0));
        EXPECT_EQ(libacro::markupInMapframeRegion(*markup, utm), c.inside);
    }
    // The loop ended on a point outside the map. The centre is put back so that the two refusals
    // below come from the unknown system and the null frame, not from the position.
    markup->setGeometry(new twx::TwxPoint(503000, 5002000, 0));
    EXPECT_FALSE(libacro::markupInMapframeRegion(*markup, {&frame, 0, String("no such system")}));
    EXPECT_FALSE(libacro::markupInMapframeRegion(*markup, {nullptr, 0, String("EPSG:32633")}));
}

TEST(ActiveRegistrationTest, ReleasedOnlyWithAPage) {
    // Counts its releases and deletes itself, so it has to be created with new, and nothing may
    // use the pointer after release().
    struct Counting : libacro::Georegistration {
        int* released;
        explicit Counting(int* count) : released(count) {}
        void release() override {
            ++*released;
            delete this;
        }
    };
    int released = 0;
    // The record is shared beyond this test, so the test has to leave it empty, as the last checks
    // confirm.
    libacro::ActiveRegistration& record = libacro::activeRegistration();
    record.registration = new Counting(&released);
    libacro::releaseActiveRegistration();  // no page: nothing
    EXPECT_EQ(released, 0);
    // Without a page the registration is neither released nor forgotten; it stays for a later
    // call.
    ASSERT_NE(record.registration, nullptr);

    // The address of a local serves as a non-null handle, which is enough to make the page and
    // document count as set.
    int pageStandIn = 0;
    record.page.impl = &pageStandIn;
    record.document.impl = &pageStandIn;
    libacro::releaseActiveRegistration();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(record.page);
    EXPECT_FALSE(record.document);
    EXPECT_EQ(record.registration, nullptr);
    // The first release cleared the record, so a repeated call finds nothing and the count stays
    // at 1.
    libacro::releaseActiveRegistration();
    EXPECT_EQ(released, 1);
}

} // namespace
