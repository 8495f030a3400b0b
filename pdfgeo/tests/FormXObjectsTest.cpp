// A stamp page shown as an annotation's appearance in another document:
// the written streams and dictionaries read back through the host, the saved
// file checked by qpdf and rendered by pdftoppm.
#include "pdfgeo/FormXObjects.h"

#include "host/Error.h"
#include "host/FileSys.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace host;
namespace pk = vantorel::pdflkit;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

namespace {

// A stamp page whose box starts at (10, 20), filled red all over.
std::vector<std::string> stampObjects() {
    // The strings become objects 1 to 4 in this order, and the references inside them rely on it;
    // an entry put in between would send /Contents to the wrong object.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 110 70] "
            "/Resources << /ExtGState << /G0 << /CA 1 >> >> >> /Contents 4 0 R >>",
            pdfgeo_test::streamObject("", "/G0 gs 1 0 0 rg 10 20 100 50 re f")};
}

// A 300 x 300 page with a square annotation 100 wide and 50 high at (50, 60)
// whose appearance dictionary already holds N, D and another entry.
std::vector<std::string> targetObjects() {
    // Object 5, an empty form, stands behind N, D and Keep alike, so a test can tell which entries
    // were replaced, dropped or left. The rectangle is 100 by 50, the size of the stamp's box, and
    // so the appearance fits it without scaling.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Square /F 4 /Rect [50 60 150 110] "
            "/AP << /N 5 0 R /D 5 0 R /Keep 5 0 R >> >>",
            pdfgeo_test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "")};
}

// Gives each test its own temporary folder, so tests may reuse names such as stamp.pdf. The
// helpers hand out open documents that the test closes itself, after releasing the pages it
// acquired from them.
class FormXObjectsTest : public ::testing::Test {
protected:
    PDDoc open(const std::string& name, const std::vector<std::string>& objects) {
        return openFile(pdfgeo_test::writePdf(folder_, name, objects));
    }
    PDDoc openFile(const std::string& file) {
        Path path = pathFromText(defaultFileSys(), file);
        PDDoc doc = pdDocOpen(path);
        defaultFileSys().releasePath(path);
        return doc;
    }
    void save(PDDoc doc, const std::string& file) {
        Path path = pathFromText(defaultFileSys(), file);
        pdDocSave(doc, path);
        defaultFileSys().releasePath(path);
    }
    static std::string data(CosObj stream) { return cosStreamDecodedData(stream); }
    static std::string fixedArrayText(CosObj array) {
        std::ostringstream text;
        for (std::size_t i = 0; i < cosArrayLength(array); ++i)
            text << (i ? " " : "") << fixedToDouble(cosFixedValue(cosArrayGet(array, i)));
        return text.str();
    }

    vantorel::testing::TempFolder folder_;
};

// Runs the whole path: the page's content becomes a form named F0, a wrapping stream that draws F0
// becomes the annotation's N, and the result is examined only after a save, by three independent
// readers.
TEST_F(FormXObjectsTest, AppearanceFromAStampPageEndToEnd) {
    PDDoc stamp = open("stamp.pdf", stampObjects());
    PDDoc target = open("target.pdf", targetObjects());
    PDPage stampPage = pdDocAcquirePage(stamp, 0);
    PDPage targetPage = pdDocAcquirePage(target, 0);
    const PDAnnot annot = pdPageAnnot(targetPage, 0);
    pk::setAppearanceFromPage(pdAnnotRect(annot), stampPage, target, 0, pdAnnotCosObj(annot));
    pdPageRelease(stampPage);
    // The stamp is closed before the target is saved, so whatever the saved appearance needs must
    // already have been copied into the target.
    pdDocClose(stamp);
    const std::string saved = folder_.pathOf("saved.pdf");
    save(target, saved);
    pdPageRelease(targetPage);
    pdDocClose(target);

    // Read back from the saved file.
    PDDoc reread = openFile(saved);
    PDPage page = pdDocAcquirePage(reread, 0);
    const CosObj ap = cosDictGet(pdAnnotCosObj(pdPageAnnot(page, 0)), "AP");
    // D, the look while the mouse button is down, still pointed at the old form and has to go with
    // it; an entry under another key stays.
    EXPECT_FALSE(cosDictKnown(ap, "D"));
    EXPECT_TRUE(cosDictKnown(ap, "Keep"));
    const CosObj normal = cosDictGet(ap, "N");
    const CosObj normalDict = cosStreamDict(normal);
    // The rectangle's size moved to the origin: 150 - 50 = 100 and 110 - 60 = 50. The inner form
    // below keeps the stamp page's own box instead, and the matrix in the wrapping stream joins
    // the two.
    EXPECT_EQ(fixedArrayText(cosDictGet(normalDict, "BBox")), "0 0 100 50");
    EXPECT_EQ(atomToString(cosNameValue(cosDictGet(normalDict, "Subtype"))), "Form");
    const CosObj form = cosDictGet(cosDictGet(cosDictGet(normalDict, "Resources"), "XObject"), "F0");
    const CosObj formDict = cosStreamDict(form);
    EXPECT_EQ(fixedArrayText(cosDictGet(formDict, "BBox")), "10 20 110 70");
    EXPECT_EQ(atomToString(cosNameValue(cosDictGet(formDict, "Name"))), "F0");
    EXPECT_EQ(atomToString(cosNameValue(cosDictGet(formDict, "Filter"))), "FlateDecode");
    EXPECT_EQ(data(form), "/G0 gs 1 0 0 rg 10 20 100 50 re f");
    EXPECT_TRUE(cosDictKnown(cosDictGet(cosDictGet(formDict, "Resources"), "ExtGState"), "G0"));
    const int normalNumber = cosObjectNumber(normal);
    pdPageRelease(page);
    pdDocClose(reread);

    const auto check = runCommand("qpdf --check " + shellQuoted(saved) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const auto shown = runCommand("qpdf --show-object=" + std::to_string(normalNumber) +
                                  " --filtered-stream-data " + shellQuoted(saved));
    ASSERT_TRUE(shown.ok());
    // The shift of -10 and -20 brings the corner of the stamp's box (10, 20) to the origin, and q
    // and Q keep that shift inside the stream.
    EXPECT_EQ(shown.output, "q 1.000 0.000 0.000 1.000 -10.000 -20.000 cm /F0 Do Q\n");

    // Red exactly inside the annotation's rectangle [50 60 150 110]; the
    // raster's rows count downwards from the top of the 300-point page.
    const std::string base = folder_.pathOf("render");
    // At 72 dots per inch one pixel is one point, so page coordinates can be used as pixel
    // positions.
    ASSERT_TRUE(runCommand("pdftoppm -r 72 -singlefile " + shellQuoted(saved) + " " +
                           shellQuoted(base)).ok());
    const std::string ppm = vantorel::testing::readFile(base + ".ppm");
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    // Reading max stops at the single whitespace byte that ends a PPM header; the pixels start one
    // byte further on.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(width, 300);
    ASSERT_EQ(ppm.size(), start + 300u * 300u * 3u);
    const auto isRed = [&](int x, int y) {
        // Three bytes a pixel, rows from the top: (100, 85) is row 215, so its red byte lies (215
        // * 300 + 100) * 3 = 193800 bytes after the header.
        const std::size_t at = start + (static_cast<std::size_t>(300 - y) * 300 + x) * 3;
        // A plain char may be signed, and a full channel of 255 would then read as -1 and fail the
        // comparison.
        const auto channel = [&](int i) { return static_cast<unsigned char>(ppm[at + i]); };
        return channel(0) > 200 && channel(1) < 60 && channel(2) < 60;
    };
    // The last two probes sit 2 points in from opposite corners, and the first four outside sit 4
    // points beyond each edge; the gap leaves room for a blurred border but not for a stamp left
    // unshifted by 10 or 20.
    for (const auto& inside : {std::pair{100, 85}, {52, 62}, {148, 108}})
        EXPECT_TRUE(isRed(inside.first, inside.second)) << inside.first << "," << inside.second;
    for (const auto& outside : {std::pair{46, 85}, {154, 85}, {100, 56}, {100, 114}, {20, 20}})
        EXPECT_FALSE(isRed(outside.first, outside.second)) << outside.first << "," << outside.second;
}

TEST_F(FormXObjectsTest, NextFreeNameAndRotatedPlacement) {
    PDDoc stamp = open("stamp.pdf", stampObjects());
    PDDoc target = open("target.pdf", targetObjects());
    PDPage stampPage = pdDocAcquirePage(stamp, 0);
    const CosDoc cos = pdDocCosDoc(target);
    PDPage targetPage = pdDocAcquirePage(target, 0);
    const CosObj existing =
        cosDictGet(cosDictGet(pdAnnotCosObj(pdPageAnnot(targetPage, 0)), "AP"), "N");
    pdPageRelease(targetPage);
    const CosObj resources = cosNewDict(cos, true);
    const CosObj xobjects = cosNewDict(cos, false);
    // F0 and F1 are taken, so the first call has to settle on F2 and, once that is entered, the
    // second on F3.
    cosDictPut(xobjects, "F0", existing);
    cosDictPut(xobjects, "F1", existing);
    cosDictPut(resources, "XObject", xobjects);
    EXPECT_TRUE(pk::isXObjectNameUsed("F1", resources));
    EXPECT_FALSE(pk::isXObjectNameUsed("F1", xobjects));  // no "XObject" entry
    EXPECT_FALSE(pk::isXObjectNameUsed("F1", cosNewInteger(cos, false, 1)));

    // Translation to the origin first, then the rotation by 90 degrees.
    vantorel::toolkit::String name;
    const char content[] = "0 0 1 rg 10 20 5 5 re f";
    const CosObj stream = pk::placePageAsFormXObject(name, target, stampPage, content,
                                                     sizeof content - 1, 0, 0, 90, resources);
    EXPECT_EQ(name.toStdString(), "F2");
    // Passing 0, 0 asks for the box's corner to go to the origin. The shift (-10, -20) turned by
    // 90 degrees, (x, y) to (-y, x), gives the (20, -10) that ends the matrix.
    EXPECT_EQ(data(stream), "q 0.000 1.000 -1.000 0.000 20.000 -10.000 cm /F2 Do Q\n");
    const CosObj form = cosDictGet(xobjects, "F2");
    // The page's own red content is not used: the form holds the bytes passed in, without the
    // array's terminating zero.
    EXPECT_EQ(data(form), content);
    EXPECT_EQ(cosDictGet(xobjects, "F0"), existing);

    // An explicit translation is kept.
    const CosObj moved = pk::placePageAsFormXObject(name, target, stampPage, content,
                                                    sizeof content - 1, 3 * FixedOne,
                                                    4 * FixedOne, 0, resources);
    EXPECT_EQ(name.toStdString(), "F3");
    EXPECT_EQ(data(moved), "q 1.000 0.000 0.000 1.000 3.000 4.000 cm /F3 Do Q\n");

    pdPageRelease(stampPage);
    pdDocClose(stamp);
    pdDocClose(target);
}

TEST_F(FormXObjectsTest, AHostErrorAfterReadingTheStampLeavesNothingAllocated) {
    // The stamp's content is read before the annotation is looked at; an
    // annotation that is no dictionary then raises, and the content buffer
    // is released all the same (the sanitizer build checks for leaks).
    PDDoc stamp = open("stamp.pdf", stampObjects());
    PDDoc target = open("target.pdf", targetObjects());
    PDPage stampPage = pdDocAcquirePage(stamp, 0);
    const CosObj notAnnot = cosNewInteger(pdDocCosDoc(target), false, 1);
    CallFailure failure;
    // guardedRun turns the raised error into false and a filled failure, so the page and documents
    // below can still be released and closed.
    EXPECT_FALSE(guardedRun(
        [&] { pk::setAppearanceFromPage(FixedRect{}, stampPage, target, 0, notAnnot); }, &failure));
    EXPECT_EQ(failure.code, errors::ObjectKind);
    pdPageRelease(stampPage);
    pdDocClose(stamp);
    pdDocClose(target);
}

TEST_F(FormXObjectsTest, ResourceEntriesAndNameKeys) {
    PDDoc target = open("target.pdf", targetObjects());
    const CosDoc cos = pdDocCosDoc(target);
    const CosObj resources = cosNewDict(cos, false);
    const CosObj notStream = cosNewDict(cos, true);
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { pk::addXObjectResource("X", resources, notStream); }, &failure));
    EXPECT_EQ(failure.code, errors::BadObject);
    // The stream check comes first, so a refused object leaves no empty XObject dictionary behind.
    EXPECT_FALSE(cosDictKnown(resources, "XObject"));

    ReadStream source = streamOpenMemory(std::string("q Q"));
    const CosObj first = cosNewStream(cos, source, -1, StreamData::Decoded, CosObj());
    const CosObj second = cosNewStream(cos, source, -1, StreamData::Decoded, CosObj());
    streamClose(source);
    pk::addXObjectResource("X", resources, first);
    pk::addXObjectResource("X", resources, second);  // a used name keeps its value
    const CosObj xobjects = cosDictGet(resources, "XObject");
    EXPECT_TRUE(cosIsIndirect(xobjects));
    EXPECT_EQ(cosDictGet(xobjects, "X"), first);

    const CosObj dict = cosNewDict(cos, true);
    pk::putCosNameKey(atomFromString("Type"), atomFromString("Annot"), dict);
    const CosObj type = cosDictGet(dict, "Type");
    EXPECT_EQ(cosType(type), CosType::Name);
    EXPECT_FALSE(cosIsIndirect(type));
    EXPECT_EQ(atomToString(cosNameValue(type)), "Annot");
    pdDocClose(target);
}

} // namespace
