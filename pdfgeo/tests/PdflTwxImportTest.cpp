// Reading the markup annotations of an open PDF into a markup store: the
// geometry and style of each subtype in page coordinates, the texts and
// times, the identifier written back without leaving unsaved changes, the
// selection of annotations, the reference store, hostile annotation arrays
// and the options.
#include "pdfgeo/PdflTwxConverter.h"

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/PdfMarkupFixture.h"
#include "twx/Twixie.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using pdfgeo_test::allMarkups;
using pdfgeo_test::CosBuilder;
using pdfgeo_test::CosEntries;
using pdfgeo_test::MarkupPdf;
using vantorel::acrokit::PdflTwxConverter;
using vantorel::toolkit::String;
using vantorel::twx::Twixie;
using vantorel::twx::TwxColor;
using vantorel::twx::TwxCoord;
using vantorel::twx::TwxGeometry;
using vantorel::twx::TwxIconStyle;
using vantorel::twx::TwxLineStyle;
using vantorel::twx::TwxPolygonStyle;
using vantorel::twx::TwxStore;
using vantorel::twx::TwxStyle;
using vantorel::twx::TwxUuid;

std::string importStr(const String& text) { return text.c_str(); }

// Looks a markup up by its identifier text, so tests need not rely on the order of import. The
// result is null if the store has no such markup, which callers assert before using it.
Twixie* markupWithId(const TwxStore& store, const std::string& id) {
    return store.provider().findTwixie(TwxUuid::fromText(String(id)));
}

// A markup without geometry gives an empty list, so comparing with expected points fails cleanly
// instead of reading through null.
std::vector<std::pair<double, double>> coordsOf(const Twixie& markup) {
    std::vector<std::pair<double, double>> coords;
    if (markup.geometry())
        for (const TwxCoord* c : markup.geometry()->coordinates())
            coords.emplace_back(c->x, c->y);
    return coords;
}

// Imports with the two options the tests vary. By default foreign annotations are left out and
// there is no reference store; the reference is passed as a pointer and must stay alive during the
// call.
bool importDoc(vantorel::acrokit::PdflGeoDoc& geo, TwxStore& store, bool all = false,
               TwxStore* reference = nullptr) {
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&geo);
    opts.allAnnotations = all;
    opts.referenceStore = reference;
    return converter.import(opts, store);
}

// One annotation and what it should become. The numbers go into the entry named by key, and a
// styleKind of 0 stands for the store's default style. Of the table's cases, the PolyLine has five
// numbers, which make two vertices with the odd fifth dropped. The Square's ring repeats its first
// corner, while the Polygon's vertices stay as given. Text and Stamp shrink to the rectangle's
// upper left corner, so 10 20 30 40 gives the point (10, 40).
struct ShapeCase {
    const char* subtype;
    const char* key;
    std::vector<double> numbers;
    int kind;
    std::vector<std::pair<double, double>> coords;
    int styleKind;
};

// Subtypes and the page-coordinate geometry and style kind they give.
const std::vector<ShapeCase> kShapes = {
    {"Polygon", "Vertices", {0, 0, 10, 0, 10, 10}, TwxGeometry::kPolygon, {{0, 0}, {10, 0}, {10, 10}}, 2},
    {"PolyLine", "Vertices", {1, 2, 3, 4, 5}, TwxGeometry::kPolyLine, {{1, 2}, {3, 4}}, 1},
    {"Line", "L", {1, 2, 3, 4}, TwxGeometry::kPolyLine, {{1, 2}, {3, 4}}, 1},
    {"Square", "Rect", {10, 20, 30, 40}, TwxGeometry::kPolygon,
     {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}}, 2},
    {"Text", "Rect", {10, 20, 30, 40}, TwxGeometry::kPoint, {{10, 40}}, 3},
    {"Stamp", "Rect", {10.5, 20.25, 30, 40.75}, TwxGeometry::kPoint, {{10.5, 40.75}}, 0},
};

// Puts one annotation of each table entry on a single page and imports them together, so a subtype
// that disturbed its neighbours would show up too.
TEST(PdflTwxImportTest, subtypesGiveTheirGeometryAndStyleInPageCoordinates) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    std::vector<std::string> ids;
    for (const ShapeCase& c : kShapes) {
        // A fresh identifier per annotation ties each imported markup back to its table entry by
        // index.
        ids.push_back(importStr(TwxUuid().toText()));
        CosEntries entries = {
            {"Subtype", b.name(c.subtype)}, {c.key, b.numbers(c.numbers)}, pdf.infoWithId(ids.back())};
        // The note's icon name should turn up again as the identifier of its icon style.
        if (std::string(c.subtype) == "Text")
            entries.push_back({"Name", b.name("Comment")});
        pdf.addAnnot(entries);
    }
    TwxStore store;
    ASSERT_TRUE(importDoc(pdf.saveAndOpenGeo(), store));
    ASSERT_EQ(allMarkups(store).size(), kShapes.size());
    for (size_t i = 0; i < kShapes.size(); ++i) {
        const ShapeCase& c = kShapes[i];
        SCOPED_TRACE(c.subtype);
        const Twixie* markup = markupWithId(store, ids[i]);
        ASSERT_NE(markup, nullptr);
        ASSERT_NE(markup->geometry(), nullptr);
        EXPECT_EQ(markup->geometry()->kind(), c.kind);
        // Exact comparison of doubles is possible because the page has no map frame: the numbers
        // pass through untransformed, and values such as 10.5 and 20.25 are exact in binary.
        EXPECT_EQ(coordsOf(*markup), c.coords);
        const TwxStyle* style = markup->getStyle();
        if (c.styleKind == 0) {
            // Compared as pointers: the markup has to share the store's default style, not own a
            // style that merely looks the same. There is no kind to check after that.
            EXPECT_EQ(style, store.defaultStyle());
            continue;
        }
        EXPECT_EQ(style->getKind(), c.styleKind);
        if (c.styleKind == TwxIconStyle::kKind) {
            EXPECT_EQ(importStr(style->getId()), "Comment");
            // The import was given no resource store to draw an icon into, so the reference is the
            // default icon even though the style is named "Comment".
            EXPECT_EQ(importStr(static_cast<const TwxIconStyle*>(style)->getHref()), "__defaulticon.png");
        }
        if (c.styleKind == TwxPolygonStyle::kKind) {
            EXPECT_FALSE(static_cast<const TwxPolygonStyle*>(style)->fill) << "no IC: no fill";
            EXPECT_TRUE(static_cast<const TwxPolygonStyle*>(style)->outline);
        }
    }
}

// Fills a polygon annotation with the optional entries the converter reads and checks each against
// the markup: colours, line width, author, tags, both times and both texts.
TEST(PdflTwxImportTest, colorsWidthTextsAndTimesAreRead) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    const std::string id = importStr(TwxUuid().toText());
    // The line width is not an entry of the annotation itself but "W" in its border style
    // dictionary "BS".
    const host::CosObj border = host::cosNewDict(pdf.cos(), false);
    host::cosDictPut(border, "W", b.integer(3));
    pdf.addAnnot({{"Subtype", b.name("Polygon")},
                  {"Vertices", b.numbers({0, 0, 10, 0, 10, 10})},
                  {"IC", b.numbers({1, 0, 0.5})},
                  {"C", b.numbers({0, 1, 0.25})},
                  {"BS", border},
                  {"T", b.text("Ann")},
                  {"Category", b.name("water,urgent")},
                  {"CreationDate", b.text("D:20230215103000Z")},
                  {"M", b.text("D:20240101120000+01'00'")},
                  {"Contents", b.text("The description")},
                  {"Subj", b.text("The snippet")},
                  pdf.infoWithId(id)});
    TwxStore store;
    ASSERT_TRUE(importDoc(pdf.saveAndOpenGeo(), store));
    const Twixie* markup = markupWithId(store, id);
    ASSERT_NE(markup, nullptr);
    const auto* style = dynamic_cast<const TwxPolygonStyle*>(markup->getStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->fill);
    // Components from 0 to 1 are scaled by 255 and cut, not rounded: "IC" 1, 0, 0.5 gives 255, 0,
    // 127 because 127.5 loses its fraction, and "C" 0, 1, 0.25 gives 0, 255, 63 from 63.75. The
    // leading 255 is the same for both colours and does not come from the arrays.
    EXPECT_EQ(style->fillColor, TwxColor(255, 255, 0, 127));
    EXPECT_EQ(style->color, TwxColor(255, 0, 255, 63));
    EXPECT_EQ(style->width, 3);
    EXPECT_EQ(importStr(markup->getUser()), "Ann");
    // "Category" is one name, "water,urgent"; the comma splits it into two tags that keep their
    // order.
    ASSERT_EQ(markup->tags().count(), 2u);
    EXPECT_EQ(importStr(*markup->tags().itemAt(0)), "water");
    EXPECT_EQ(importStr(*markup->tags().itemAt(1)), "urgent");
    EXPECT_EQ(importStr(markup->getTimestamp()), "2023-02-15T10:30:00Z");
    // Times are stored in UTC. "M" is 12:00 with an offset of +01'00', which makes 11:00Z, while
    // the creation date already ends in Z and keeps its hour.
    EXPECT_EQ(importStr(markup->getModifiedTimestamp()), "2024-01-01T11:00:00Z");
    EXPECT_EQ(importStr(markup->getDescription()), "The description");
    EXPECT_EQ(importStr(markup->getSnippet()), "The snippet");
}

// Which annotations become markups: pop-ups never, 3-D markups never,
// foreign annotations only with the all-annotations flag.
TEST(PdflTwxImportTest, popupsThreeDMarkupsAndForeignAnnotationsAreSelected) {
    // Runs the same four annotations with the flag off and on. Three of them carry the "PXRW"
    // mark, yet the pop-up and the polygon with "ExData" must stay out in both rounds, so the mark
    // alone does not decide.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all annotations" : "own annotations");
        MarkupPdf pdf;
        const CosBuilder b = pdf.build();
        // The handles of this annotation and of the foreign one are kept, because the test later
        // looks at what the import wrote into them.
        const host::CosObj own = pdf.addAnnot({{"Subtype", b.name("Square")},
                                               {"Rect", b.numbers({1, 2, 3, 4})},
                                               {"PXRW", b.integer(1)}});
        pdf.addAnnot({{"Subtype", b.name("Popup")}, {"Rect", b.numbers({1, 2, 3, 4})}, {"PXRW", b.integer(1)}});
        pdf.addAnnot({{"Subtype", b.name("Polygon")},
                      {"Vertices", b.numbers({1, 2, 3, 4})},
                      {"ExData", host::cosNewDict(pdf.cos(), false)},
                      {"PXRW", b.integer(1)}});
        const host::CosObj foreign =
            pdf.addAnnot({{"Subtype", b.name("Text")}, {"Rect", b.numbers({50, 60, 70, 80})}});
        vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();
        // The document has to be clean before the import; otherwise the later check that it needs
        // no saving would say nothing about the import.
        ASSERT_FALSE(pdf.needsSave());
        TwxStore store;
        ASSERT_TRUE(importDoc(geo, store, all));
        // The own square in both rounds, plus the foreign note when the flag is set.
        EXPECT_EQ(allMarkups(store).size(), all ? 2u : 1u);

        // The identifier goes into the annotation, silently.
        const String ownId = vantorel::pdflkit::cosValueToString(
            host::cosDictGet(host::cosDictGet(own, "PXRW:Info"), "TWX"));
        ASSERT_NE(markupWithId(store, importStr(ownId)), nullptr);
        EXPECT_EQ(coordsOf(*markupWithId(store, importStr(ownId))).size(), 5u);
        // A foreign annotation gets an info record only if it was imported. One that was passed
        // over stays as it was.
        EXPECT_EQ(host::cosDictKnown(foreign, "PXRW:Info"), all);
        // Identifiers were written just now, yet opening and reading a file must not make the host
        // ask the user to save it.
        EXPECT_FALSE(pdf.needsSave());

        // A second import finds every markup in the store: one more empty
        // collection for the page, nothing else.
        const size_t markups = allMarkups(store).size();
        // This works because the first import left its identifiers in the annotations. Without
        // them each pass would make up new ones and the markups would double.
        ASSERT_TRUE(importDoc(geo, store, all));
        EXPECT_EQ(allMarkups(store).size(), markups);
        // One collection per import of the single page. The second stays empty, since its markups
        // were already known.
        ASSERT_EQ(store.provider().collectionCount(), 2u);
        EXPECT_EQ(store.provider().collections().itemAt(1)->count(), 0u);
    }
}

// Counterpart of the silent write: the import may hide its own change but must not hide one that
// was there before.
TEST(PdflTwxImportTest, aDocumentWithUnsavedChangesKeepsThem) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();
    // Added after the save, so the document is changed when the import starts. "RovUder" marks an
    // annotation as own just as "PXRW" does: it is imported without the all-annotations flag.
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({1, 2, 3, 4})}, {"RovUder", b.integer(1)}});
    ASSERT_TRUE(pdf.needsSave());
    TwxStore store;
    ASSERT_TRUE(importDoc(geo, store));
    EXPECT_EQ(allMarkups(store).size(), 1u);
    // If the flag had been reset, the annotation added above could be lost on closing without a
    // warning.
    EXPECT_TRUE(pdf.needsSave());
}

// Both annotations date from 2020 and have a counterpart in the reference store, one from 2030 and
// one from 2010. The times alone decide whose geometry ends up in the result.
TEST(PdflTwxImportTest, theReferenceStoresNewerMarkupKeepsItsGeometry) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    const std::string newerId = importStr(TwxUuid().toText());
    const std::string olderId = importStr(TwxUuid().toText());
    for (const std::string& id : {newerId, olderId})
        pdf.addAnnot({{"Subtype", b.name("Square")},
                      {"Rect", b.numbers({10, 20, 30, 40})},
                      {"CreationDate", b.text("D:20200101000000Z")},
                      pdf.infoWithId(id)});
    TwxStore reference;
    auto* collection = reference.provider().getOrCreateCollection("reference");
    for (const auto& [id, time] : {std::pair{newerId, "2030-01-01T00:00:00Z"}, {olderId, "2010-01-01T00:00:00Z"}}) {
        Twixie* markup = Twixie::create(&reference, true);
        markup->setIdText(String(id));
        // A point, where the annotations are squares, so the number of coordinates tells the
        // source: one from the reference, five from the annotation.
        markup->setGeometry(new vantorel::twx::TwxPoint(7, 8));
        markup->setSnippet("from the reference");
        markup->setTimestamp(time);
        ASSERT_TRUE(collection->append(markup));
    }
    TwxStore store;
    ASSERT_TRUE(importDoc(pdf.saveAndOpenGeo(), store, false, &reference));
    const Twixie* newer = markupWithId(store, newerId);
    const Twixie* older = markupWithId(store, olderId);
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(older, nullptr);
    // The reference markup of 2030 is newer than the annotation, so its point and its snippet are
    // both taken over.
    EXPECT_EQ(coordsOf(*newer), (std::vector<std::pair<double, double>>{{7, 8}}));
    EXPECT_EQ(importStr(newer->getSnippet()), "from the reference");
    EXPECT_EQ(coordsOf(*older).size(), 5u) << "an older reference markup takes the annotation's geometry";
}

// Annotation arrays a hostile or broken writer made: non-dictionaries,
// short rectangles, strings for numbers. Those entries give no markup; the
// good annotation beside them still does.
TEST(PdflTwxImportTest, hostileAnnotationsAreSkipped) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    // First come entries that are no dictionaries at all: a number, a name, a null object and an
    // array. The annotation dictionaries after them are broken inside.
    pdf.appendToAnnots(b.integer(7));
    pdf.appendToAnnots(b.name("Annot"));
    pdf.appendToAnnots(host::CosObj());
    pdf.appendToAnnots(b.array({b.integer(1)}));
    // Three numbers do not make a rectangle, and in the next annotation two numbers give a line
    // just one end. Neither may be padded with zeros or read past its end.
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({1, 2, 3})}, {"PXRW", b.integer(1)}});
    pdf.addAnnot({{"Subtype", b.name("Line")}, {"L", b.numbers({1, 2})}, {"PXRW", b.integer(1)}});
    // The strings "1" and "2" look like numbers but must not be converted. A single real number is
    // left, which is not even one vertex.
    pdf.addAnnot({{"Subtype", b.name("Polygon")},
                  {"Vertices", b.array({b.text("1"), b.text("2"), b.name("x"), b.integer(4)})},
                  {"PXRW", b.integer(1)}});
    pdf.addAnnot({{"Subtype", b.name("Text")},
                  {"Rect", b.array({b.text("a"), b.integer(1), b.integer(2), b.integer(3)})},
                  {"PXRW", b.integer(1)}});
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.text("not an array")}, {"PXRW", b.integer(1)}});
    const std::string goodId = importStr(TwxUuid().toText());
    // Comes last, behind nine bad entries, so it is found only if the import goes on after each of
    // them.
    pdf.addAnnot({{"Subtype", b.name("Text")}, {"Rect", b.numbers({1, 2, 3, 4})}, pdf.infoWithId(goodId)});
    TwxStore store;
    // The all-annotations flag is set so that an entry cannot be missing merely because it counted
    // as foreign.
    ASSERT_TRUE(importDoc(pdf.saveAndOpenGeo(), store, true));
    ASSERT_EQ(allMarkups(store).size(), 1u);
    EXPECT_NE(markupWithId(store, goodId), nullptr);
}

// Checks what the converter says about itself, then how its own options arise from general ones:
// by copying an options object that is really of the importer's type, and by parsing option words.
TEST(PdflTwxImportTest, optionsFromGeneralOptions) {
    MarkupPdf pdf;
    vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();
    PdflTwxConverter converter;
    EXPECT_EQ(importStr(converter.getFormatName()), "PDF");
    EXPECT_EQ(importStr(converter.getDescription()), "PDFL-based PDF Importer/Exporter");
    // The converter is an importer and an exporter at once, and the two sides answer
    // getOptionsHelp() differently, so each is asked through a reference to its own base.
    const vantorel::twx::TwxImporter& importer = converter;
    const vantorel::twx::TwxExporter& exporter = converter;
    EXPECT_EQ(importStr(importer.getOptionsHelp()),
              " options: [-pg=<num>] [-mf=<num or code>]\r\n\t-pg defaults to 0 (first page)\r\n\t-mf defaults to -1 "
              "(largest)\r\n");
    EXPECT_EQ(importStr(exporter.getOptionsHelp()), "");
    EXPECT_EQ(importStr(exporter.getFormatName()), "PDF");
    ASSERT_EQ(converter.fileTypes().count(), 1u);
    EXPECT_EQ(importStr(*converter.fileTypes().itemAt(0)), "pdf");

    PdflTwxConverter::ImporterOpts own(&geo);
    own.allAnnotations = true;
    EXPECT_TRUE(converter.canImport(own));
    // The cast hides the real type, so this goes through the constructor for general options and
    // not through the copy constructor. It still has to recover the document and the flag, as
    // happens when a caller passes options on by their base type.
    const PdflTwxConverter::ImporterOpts copied(static_cast<const vantorel::twx::TwxImporter::Opts&>(own));
    EXPECT_EQ(copied.document, &geo);
    EXPECT_TRUE(copied.allAnnotations);

    struct OptionCase {
        const char* format;
        const char* words;
        bool all;
    };
    // A bare "-an" switches the flag on and "-an=no" leaves it off. The words count only under the
    // PDF format: with "twx" the same "-an" has no effect.
    for (const OptionCase& c : {OptionCase{"pdf", "-an", true}, OptionCase{"PDF", "-pg=0 -mf=-1 -an=no", false},
                                OptionCase{"twx", "-an", false}}) {
        SCOPED_TRACE(c.words);
        vantorel::twx::TwxImporter::Opts general{vantorel::toolkit::Path("x.pdf"), String(c.format)};
        general.options = c.words;
        PdflTwxConverter::ImporterOpts opts(general);
        EXPECT_EQ(opts.allAnnotations, c.all);
        // Words cannot name an open document or a map frame, so both pointers stay null. That is
        // why canImport() and importStore() refuse these options below.
        EXPECT_EQ(opts.document, nullptr);
        EXPECT_EQ(opts.mapframe, nullptr);
        EXPECT_EQ(importStr(opts.source.text()), "x.pdf");
        EXPECT_FALSE(converter.canImport(general)) << "general options carry no document";
        TwxStore store;
        EXPECT_FALSE(converter.importStore(general, store));
    }
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 0, -1), nullptr) << "a page without map frames";
    // Page 5 does not exist. The page index has to be checked before the page is asked for its
    // frames.
    EXPECT_EQ(PdflTwxConverter::selectMapframe(&geo, 5, 0), nullptr);
}

} // namespace

namespace {

// A stamp of the staged catalogue ("Survey Marks", name "Benchmark",
// label "Bench Mark"): with a resource store its page is drawn into the
// store as a JPEG under the stamp's reference, which the icon style names.
TEST(PdflTwxImportTest, catalogueStampsBecomeIconResources) {
    // First tests the catalogue lookup alone, then the drawing of the stamp into a resource store,
    // and last a stamp the catalogue does not know.
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    const host::CosObj stamp = pdf.addAnnot({{"Subtype", b.name("Stamp")},
                                             {"Rect", b.numbers({10, 20, 30, 40})},
                                             {"Category", b.text("Survey Marks")},
                                             {"Subj", b.text("Bench Mark")},
                                             {"Name", b.name("Benchmark")}});
    // Differs from the first stamp only in "Subj". Category and name still match, so the lookup
    // has to depend on the label.
    const host::CosObj unknown = pdf.addAnnot({{"Subtype", b.name("Stamp")},
                                               {"Rect", b.numbers({10, 20, 30, 40})},
                                               {"Category", b.text("Survey Marks")},
                                               {"Subj", b.text("No such label")},
                                               {"Name", b.name("Benchmark")}});
    const std::string reference = "GeoStamps/SurveyMarks.pdf/Bench Mark";
    String stampPath;
    int32_t page = -1;
    // The reference is made of folder, catalogue file and label. It ends in "Bench Mark", the
    // label from "Subj", and not in "Benchmark", the stamp's name. The path and the page index, 0
    // for the first page, come back through the other two arguments.
    EXPECT_EQ(importStr(PdflTwxConverter::findStampForAnnot(stamp, stampPath, page)), reference);
    EXPECT_TRUE(stampPath.endsWith("/GeoStamps/SurveyMarks.pdf")) << stampPath.c_str();
    EXPECT_EQ(page, 0);
    EXPECT_EQ(importStr(PdflTwxConverter::findStampForAnnot(unknown, stampPath, page)), "");

    TwxStore store;
    // In the first round the store is empty and the image has to be drawn; in the second it is
    // already there under the same reference. The markup must get the same icon style either way.
    for (int round = 0; round < 2; ++round) {
        Twixie markup(&store, true);
        ASSERT_TRUE(PdflTwxConverter::readAnnotProperties(markup, nullptr, nullptr, &store,
                                                          host::pdAnnotFromCosObj(stamp)));
        const auto* icon = dynamic_cast<const TwxIconStyle*>(markup.getStyle());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(importStr(icon->getHref()), reference);
        EXPECT_EQ(importStr(icon->getId()), reference);
    }
    const vantorel::twx::TwxRef ref{String(reference)};
    ASSERT_TRUE(store.hasResource(ref));
    const vantorel::twx::TwxResource* image = store.getResource(ref);
    // Guards the next check, which reads three bytes from the start of the data.
    ASSERT_GT(image->size(), 3u);
    // JPEG data opens with the marker FF D8, and FF begins the marker that follows. This shows
    // that a real image was encoded, not just an entry made under the reference.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->data()), 3), "\xFF\xD8\xFF");
    EXPECT_EQ(importStr(image->contentType()), vantorel::twx::resource_kinds::kIcon);

    // For an unknown stamp the import still succeeds and gives an icon style, but with the default
    // icon, even though a resource store is at hand.
    Twixie plain(&store, true);
    ASSERT_TRUE(PdflTwxConverter::readAnnotProperties(plain, nullptr, nullptr, &store,
                                                      host::pdAnnotFromCosObj(unknown)));
    ASSERT_NE(dynamic_cast<const TwxIconStyle*>(plain.getStyle()), nullptr);
    EXPECT_EQ(importStr(static_cast<const TwxIconStyle*>(plain.getStyle())->getHref()), "__defaulticon.png");
}

// A host error met while reading (here: the pages of a document closed
// under its geo document) is a failure with the host's text; the store keeps
// what it held.
TEST(PdflTwxImportFailures, AHostErrorIsAFailureWithItsText) {
    // The file is written by hand with the least a one-page PDF needs, so that the test owns the
    // document handle and can close it under the geo document.
    const vantorel::testing::TempFolder folder{"markup-closed"};
    const std::string path = pdfgeo_test::writePdf(folder, "closed.pdf",
                                                   {"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
    host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
    const host::PDDoc doc = host::pdDocOpen(hostPath);
    // The host path was needed only for opening and is given back at once.
    host::defaultFileSys().releasePath(hostPath);
    vantorel::acrokit::PdflGeoDoc geo{vantorel::acrokit::PdflGeoDocOpts(doc)};
    // Every reference let go, the geo document's own too.
    for (int references = host::pdDocReferences(doc); references > 0; --references)
        host::pdDocClose(doc);

    TwxStore store;
    // Something for the store to hold beforehand, so that the end of the test can show the failed
    // import neither removed it nor added to it.
    store.provider().getOrCreateCollection("kept");
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&geo);
    // Starts as true, so that an exception which skips the assignment cannot pass for the expected
    // false.
    bool read = true;
    EXPECT_NO_THROW(read = converter.importStore(opts, store));
    EXPECT_FALSE(read);
    // Searched for as a part of the message, so the converter may put words of its own around the
    // host's text.
    EXPECT_NE(importStr(opts.message).find("The document is closed."), std::string::npos) << importStr(opts.message);
    // Still one collection: the failed import left no empty one for a page behind.
    ASSERT_EQ(store.provider().collectionCount(), 1u);
    EXPECT_EQ(importStr(store.provider().collections().itemAt(0)->name), "kept");
}

} // namespace
