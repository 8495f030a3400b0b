// Documents and pages: opening, references, boxes, matrices, annotations,
// the information dictionary, and hostile files.
#include "PdfFixtures.h"
#include "RaisedErrors.h"

#include "host/Error.h"
#include "host/PDDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace host;
using namespace hosttest;

namespace {

// The parent is fixed to object 2, so a caller must make the second object in its list the /Pages
// node. Position in that list gives the object number: the first string is object 1, the second
// object 2.
std::string pageObject(const std::string& entries) { return "<< /Type /Page /Parent 2 0 R " + entries + " >>"; }

} // namespace

TEST(PDDoc, PagesBoxesAndMatrices) {
    // The three pages share what they do not set themselves. Page 0 overrides the inherited
    // rotation with its own 0, page 1 overrides the media box but keeps the rotation of 90, and
    // page 2 takes both from the /Pages node.
    const std::string path = writeRawPdf(
        "pages.pdf",
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] /Rotate 90 >>",
         pageObject("/Rotate 0"),                                        // inherits the media box
         pageObject("/MediaBox [100 200 300 500] /CropBox [0 250 250 900]"),  // crop clipped to media
         pageObject("/Annots [6 0 R 7 0 R (junk)]")},                    // inherits /Rotate 90
        "/Root 1 0 R");
    // Objects 6 and 7 are missing on purpose: their references read as null.
    PDDoc doc = openDoc(path);
    ASSERT_EQ(pdDocPageCount(doc), 3);
    // Boxes are listed as left, top, right, bottom, with top the larger y. Page 1 is the
    // intersection of its two boxes: left is max(100, 0) = 100, top is min(500, 900) = 500, right
    // is min(300, 250) = 250 and bottom is max(200, 250) = 250.
    struct Case { int index; double box[4]; int rotate; } cases[] = {
        {0, {0, 792, 612, 0}, 0}, {1, {100, 500, 250, 250}, 90}, {2, {0, 792, 612, 0}, 90}};
    for (const Case& c : cases) {
        PDPage page = pdDocAcquirePage(doc, c.index);
        const FixedRect crop = pdPageCropBox(page);
        EXPECT_EQ(crop.left, fixedFromDouble(c.box[0])) << c.index;
        EXPECT_EQ(crop.top, fixedFromDouble(c.box[1])) << c.index;
        EXPECT_EQ(crop.right, fixedFromDouble(c.box[2])) << c.index;
        EXPECT_EQ(crop.bottom, fixedFromDouble(c.box[3])) << c.index;
        EXPECT_EQ(pdPageRotate(page), c.rotate) << c.index;
        // Page numbers count from zero, and the number must come out the same from the handle and
        // from a search for the page's dictionary in the document.
        EXPECT_EQ(pdPageNumber(page), c.index);
        EXPECT_EQ(pdPageDoc(page), doc);
        EXPECT_EQ(pdDocPageNumberOf(doc, pdPageCosObj(page)), c.index);
        pdPageRelease(page);
    }
    PDPage first = pdDocAcquirePage(doc, 0);
    EXPECT_EQ(pdDocAcquirePage(doc, 0), first) << "one handle per page";
    // Rotation 0: the top-left corner of the page is the device origin.
    const FixedPoint topLeft = matrixTransformPoint(pdPageDefaultMatrix(first), {0, fixedFromInt(792)});
    EXPECT_EQ(topLeft.h, 0);
    EXPECT_EQ(topLeft.v, 0);
    PDPage turned = pdDocAcquirePage(doc, 2);
    // Rotation 90: the bottom-left corner is shown top-left.
    const FixedPoint bottomLeft = matrixTransformPoint(pdPageDefaultMatrix(turned), {0, 0});
    EXPECT_EQ(bottomLeft.h, 0);
    EXPECT_EQ(bottomLeft.v, 0);
    // The count is the length of the /Annots array, not the number of usable annotations. Two null
    // references and a string still make 3, and each of those slots gives an invalid handle
    // instead of an error. Only an index outside the array raises.
    EXPECT_EQ(pdPageAnnotCount(turned), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pdAnnotIsValid(pdPageAnnot(turned, i)));
    EXPECT_THROW(pdPageAnnot(turned, 3), Error);
    EXPECT_THROW(pdDocAcquirePage(doc, 3), Error);
    EXPECT_THROW(pdDocAcquirePage(doc, -1), Error);
    // The catalog is a real object of this document but no page, so the search answers -1 and does
    // not raise.
    EXPECT_EQ(pdDocPageNumberOf(doc, cosDocRoot(pdDocCosDoc(doc))), -1);
    pdDocClose(doc);
}

// A corner at -32768 points is the most negative fixed value, which has no
// negation: the matrices saturate instead.
TEST(PDDoc, MatricesOfBoxesAtTheFixedLimit) {
    // The box sits on the /Pages node so that all four pages inherit the same one and differ in
    // rotation alone.
    const std::string path = writeRawPdf(
        "fixed-limit.pdf",
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [-32768 -32768 0 0] >>",
         pageObject(""), pageObject("/Rotate 90"), pageObject("/Rotate 180"), pageObject("/Rotate 270")},
        "/Root 1 0 R");
    PDDoc doc = openDoc(path);
    // Each row is a, b, c, d, h, v for one rotation. With left and bottom at -32768 and right and
    // top at 0, rotation 0 needs h = -left = 32768, which does not fit and becomes FixedMax, while
    // v = top = 0. Rotation 90 needs both -bottom and -left, so both offsets saturate. Rotation
    // 180 needs right = 0 and -bottom, and rotation 270 needs only top and right, so both its
    // offsets are 0.
    const FixedMatrix expected[] = {
        {FixedOne, 0, 0, -FixedOne, FixedMax, 0},
        {0, FixedOne, FixedOne, 0, FixedMax, FixedMax},
        {-FixedOne, 0, 0, FixedOne, 0, FixedMax},
        {0, -FixedOne, -FixedOne, 0, 0, 0},
    };
    for (int i = 0; i < 4; ++i) {
        PDPage page = pdDocAcquirePage(doc, i);
        // If the box had been clamped or replaced by a default, the offsets below would not reach
        // the limit and the comparison would test nothing, so the test stops here.
        ASSERT_EQ(pdPageCropBox(page).left, FixedMin);
        const FixedMatrix m = pdPageDefaultMatrix(page), e = expected[i];
        // Comparing vectors makes a failure print all six numbers of both matrices at once.
        EXPECT_EQ((std::vector<Fixed>{m.a, m.b, m.c, m.d, m.h, m.v}),
                  (std::vector<Fixed>{e.a, e.b, e.c, e.d, e.h, e.v}))
            << "rotation " << pdPageRotate(page);
        pdPageRelease(page);
    }
    pdDocClose(doc);
}

TEST(PDDoc, AnnotationsInfoFlagsAndReferences) {
    // The title is given as UTF-16 with a byte order mark and the author as plain bytes, so both
    // text encodings of the information dictionary are read. The second annotation has its corners
    // swapped.
    const std::string path = writeRawPdf(
        "annots.pdf",
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
         pageObject("/Annots [4 0 R 5 0 R]"),
         "<< /Type /Annot /Subtype /Text /Rect [10 20 30 40] >>",
         "<< /Type /Annot /Subtype /Square /Rect [50 90 5 60] >>",
         "<< /Title <FEFF00540069007400720065> /Author (Vantorel) /CreationDate (D:20240131235958+01'30') >>"},
        "/Root 1 0 R /Info 6 0 R");
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    ASSERT_EQ(pdPageAnnotCount(page), 2);
    const PDAnnot text = pdPageAnnot(page, 0), square = pdPageAnnot(page, 1);
    EXPECT_EQ(pdAnnotSubtype(text), atomFromString("Text"));
    EXPECT_EQ(pdAnnotSubtype(square), atomFromString("Square"));
    // Going from handle to Cos object and back gives an equal handle, so annotation handles can be
    // compared with each other directly.
    EXPECT_EQ(pdAnnotFromCosObj(pdAnnotCosObj(square)), square);
    const FixedRect r = pdAnnotRect(square);  // corners given in any order
    EXPECT_EQ(r.left, fixedFromInt(5));
    EXPECT_EQ(r.top, fixedFromInt(90));
    EXPECT_EQ(r.right, fixedFromInt(50));
    EXPECT_EQ(r.bottom, fixedFromInt(60));
    // Making a handle from the null object is allowed. The result is an invalid annotation that
    // can be asked about without raising.
    EXPECT_FALSE(pdAnnotIsValid(pdAnnotFromCosObj(CosObj{})));

    EXPECT_EQ(pdDocInfoText(doc, "Title"), "Titre");
    EXPECT_EQ(pdDocInfoText(doc, "Author"), "Vantorel");
    // A key that the information dictionary lacks reads as empty text, which callers cannot tell
    // from a title that is present but empty.
    EXPECT_EQ(pdDocInfoText(doc, "Subject"), "");
    // The offset +01'30' is 60 + 30 = 90 minutes ahead of UTC. The fields keep the local time as
    // written, since turning the date back into text gives the same string.
    const PDDate date = pdDateFromText(pdDocInfoText(doc, "CreationDate"));
    EXPECT_TRUE(date.valid);
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.second, 58);
    EXPECT_EQ(date.utcOffsetMinutes, 90);
    EXPECT_EQ(pdDateToText(date), "D:20240131235958+01'30'");
    // Text that is no date gives a date marked invalid, so callers must look at valid before using
    // the other fields.
    EXPECT_FALSE(pdDateFromText("yesterday").valid);

    // Everything up to here only read the document, and reading must not mark it as changed.
    EXPECT_EQ(pdDocFlags(doc), 0u);
    pdDocSetFlags(doc, DocNeedsSave);
    EXPECT_EQ(pdDocFlags(doc), static_cast<std::uint32_t>(DocNeedsSave));
    pdDocClearFlags(doc, DocNeedsSave);
    EXPECT_EQ(pdDocFlags(doc), 0u);

    File file = pdDocFile(doc);
    ASSERT_TRUE(file);
    // The path is acquired for the caller, who has to release it.
    Path filePath = fileAcquirePath(file);
    EXPECT_EQ(fileFileSys(file).displayText(filePath), path);
    defaultFileSys().releasePath(filePath);
    fileFileSys(file).close(file);  // the document keeps its record
    EXPECT_EQ(pdDocFile(doc), file);

    pdDocAcquire(doc);
    // Opening counts as one reference and the acquire makes two. The close below takes it back to
    // one, so the page handle still works, and the final release drops the last one.
    EXPECT_EQ(pdDocReferences(doc), 2);
    pdDocClose(doc);  // the added reference keeps it open
    EXPECT_EQ(pdPageNumber(page), 0);
    pdDocRelease(doc);
}

TEST(PDDoc, HostileFilesGiveHostErrors) {
    const std::string good = writePagesPdf("good.pdf", 1);
    std::string bytes = readFile(good);
    // The half cut away includes the end of the file, where a reader looks for the position of the
    // cross-reference data.
    writeFile(scratchPath("truncated.pdf"), bytes.substr(0, bytes.size() / 2));
    writeFile(scratchPath("empty.pdf"), "");
    writeFile(scratchPath("text.pdf"), "this is not a PDF at all\n");

    bool ok = false;
    // The first password is the user password. As it is not empty, the file cannot be opened
    // without being given one, unlike the locked file of the permissions test.
    tool("qpdf " + good + " --encrypt secret owner 256 -- " + scratchPath("password.pdf"), ok);
    ASSERT_TRUE(ok);

    const std::string cat = "<< /Type /Catalog /Pages 2 0 R >>";
    // Page-tree nodes nested 300 deep, each the only kid of the one before.
    std::vector<std::string> deep = {cat};
    // Ids 2 to 301 make 300 nodes. Node 301 names object 302 as its kid, and that is the page
    // pushed after the loop, so the tree is deep but otherwise well formed.
    for (int id = 2; id < 302; ++id)
        deep.push_back("<< /Type /Pages /Count 1 /Kids [" + std::to_string(id + 1) + " 0 R] >>");
    deep.push_back(pageObject(""));
    struct Case {
        const char* name;
        std::string path;
        // A positive value is the exact code the open must fail with. A negative one accepts
        // whatever code comes, as long as the open fails.
        std::int32_t openError;  // 0: opens
        int pages;
    } cases[] = {
        {"missing file", scratchPath("absent.pdf"), errors::FileNotFound, 0},
        {"truncated", scratchPath("truncated.pdf"), errors::DocumentDamaged, 0},
        {"empty", scratchPath("empty.pdf"), errors::DocumentDamaged, 0},
        {"not a pdf", scratchPath("text.pdf"), errors::DocumentDamaged, 0},
        {"password", scratchPath("password.pdf"), errors::DocumentOpen, 0},
        {"no root", writeRawPdf("noroot.pdf", {cat, "<< /Type /Pages /Kids [] /Count 0 >>"}, ""), errors::DocumentNoRoot, 0},
        {"root not a dictionary", writeRawPdf("introot.pdf", {"42"}, "/Root 1 0 R"), errors::DocumentNoRoot, 0},
        {"no page tree", writeRawPdf("nopages.pdf", {"<< /Type /Catalog >>"}, "/Root 1 0 R"), errors::DocumentPages, 0},
        {"kids cycle", writeRawPdf("kidscycle.pdf", {cat, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}, "/Root 1 0 R"),
         -1, 0},
        {"parent cycle", writeRawPdf("parentcycle.pdf",
                                     {cat, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
                                      pageObject(""), "<< /Type /Pages /Parent 2 0 R >>"},
                                     "/Root 1 0 R"),
         0, 1},
        {"deep page tree", writeRawPdf("deep.pdf", deep, "/Root 1 0 R"), errors::DocumentPages, 0},
        {"huge count", writeRawPdf("hugecount.pdf",
                                   {cat, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", pageObject("")},
                                   "/Root 1 0 R"),
         0, 1},
    };
    for (const Case& c : cases) {
        CallFailure failure;
        // The guard turns a raised error into a filled CallFailure and hands back the empty
        // document, so one bad file does not end the loop.
        PDDoc doc = guardedCall<PDDoc>([&] { return openDoc(c.path); }, PDDoc{}, &failure);
        if (c.openError) {
            EXPECT_FALSE(doc) << c.name;
            if (c.openError > 0)
                EXPECT_EQ(failure.code, c.openError) << c.name << ": " << failure.text;
            else
                EXPECT_TRUE(failure) << c.name;
            // A failed open leaves no document, so there is nothing to close.
            continue;
        }
        ASSERT_TRUE(doc) << c.name << ": " << failure.text;
        // The count is that of the pages reached through /Kids. The file that claims 2147483647
        // pages has one kid and must report 1.
        EXPECT_EQ(pdDocPageCount(doc), c.pages) << c.name;
        for (int i = 0; i < pdDocPageCount(doc); ++i) {
            PDPage page = pdDocAcquirePage(doc, i);
            // None of the files that open has a /MediaBox, so the width is the 612 point default.
            // For the parent cycle this also shows that the search for an inherited box ends: it
            // climbs from the page to object 2, then to object 4, which points back to 2.
            EXPECT_EQ(pdPageCropBox(page).right, fixedFromInt(612)) << c.name;
            pdPageRelease(page);
        }
        pdDocClose(doc);
    }
}

TEST(PDDoc, DamagedObjectsReadAsNull) {
    // An object that does not parse, and a stream whose length runs past
    // the file: without repair both read as the null object.
    const std::string path = writeRawPdf(
        "badobject.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R /Data 5 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /Broken [1 2 (open",
         "<< /Length 999 /Filter /FlateDecode >> stream\nnot flate\nendstream"},
        "/Root 1 0 R");
    // The damaged objects hang from extra catalog keys and not from the page tree, so the open
    // itself succeeds.
    PDDoc doc = openDoc(path);
    const CosObj root = cosDocRoot(pdDocCosDoc(doc));
    EXPECT_TRUE(cosIsNull(cosDictGet(root, "Extra")));
    EXPECT_TRUE(cosIsNull(cosDictGet(root, "Data")));
    pdDocClose(doc);

    // Here the length is right, as "not flate" is 9 bytes. The stream object therefore parses, and
    // only its contents are bad.
    const std::string badData = writeRawPdf(
        "baddata.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Data 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /Length 9 /Filter /FlateDecode >> stream\nnot flate\nendstream"},
        "/Root 1 0 R");
    doc = openDoc(badData);
    const CosObj data = cosDictGet(cosDocRoot(pdDocCosDoc(doc)), "Data");
    // Getting the object and its type does not decode the data. The error comes out only when the
    // decoded bytes are asked for.
    ASSERT_EQ(cosType(data), CosType::Stream);
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { cosStreamDecodedData(data); }, &failure));
    EXPECT_EQ(failure.code, errors::StreamData);
    pdDocClose(doc);
}

TEST(PDDoc, PermissionsAsQpdfShowsThem) {
    const std::string plain = writePagesPdf("plain.pdf", 1);
    const std::string locked = scratchPath("locked.pdf");
    bool ok = false;
    // The user password is empty, so the file opens without asking for one, and the restrictions
    // meant for people without the owner password apply. Only annotating is turned off.
    tool("qpdf " + plain + " --encrypt '' owner 256 --annotate=n -- " + locked, ok);
    ASSERT_TRUE(ok);
    for (const std::string& path : {plain, locked}) {
        const std::string shown = tool("qpdf --show-encryption " + path, ok);
        // A phrase that does not appear counts as allowed, which is how the unencrypted file comes
        // out.
        const bool annotsLocked = shown.find("modify annotations: not allowed") != std::string::npos;
        const bool otherLocked = shown.find("modify other: not allowed") != std::string::npos;
        // This checks the search itself: if the wording of qpdf's report changed, the phrase would
        // be found for neither file, and this line would fail first.
        EXPECT_EQ(annotsLocked, path == locked) << shown;
        PDDoc doc = openDoc(path);
        // Creating and deleting annotations both follow the annotation permission, while changing
        // the document as a whole follows the separate "modify other" one.
        EXPECT_EQ(pdDocPermRequest(doc, PermObject::Annot, PermOperation::Create), !annotsLocked) << path;
        EXPECT_EQ(pdDocPermRequest(doc, PermObject::Annot, PermOperation::Delete), !annotsLocked) << path;
        EXPECT_EQ(pdDocPermRequest(doc, PermObject::Doc, PermOperation::Modify), !otherLocked) << path;
        pdDocClose(doc);
    }
}

TEST(PDDoc, OpensThroughTheGivenFileSystem) {
    // Only open is overridden, to count calls; the rest goes on to the default file system through
    // the base class. That is why a path made by the default file system can be opened through
    // this one.
    struct Counting : ForwardingFileSys {
        Counting() : ForwardingFileSys(defaultFileSys()) {}
        File open(Path path, unsigned mode) override {
            ++opens;
            return ForwardingFileSys::open(path, mode);
        }
        int opens = 0;
    } counting;
    Path path = pathFromText(defaultFileSys(), writePagesPdf("through.pdf", 2));
    PDDoc doc = pdDocOpen(path, &counting);
    EXPECT_EQ(counting.opens, 1);
    EXPECT_EQ(pdDocPageCount(doc), 2);
    // The opened file belongs to the wrapper and not to the file system behind it, so the wrapper
    // has to live longer than the document.
    EXPECT_EQ(&fileFileSys(pdDocFile(doc)), &counting);
    pdDocClose(doc);
    defaultFileSys().releasePath(path);
}

TEST(PDDoc, SavesOverItsOwnFile) {
    const std::string path = writePagesPdf("own.pdf", 2);
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 1);
    const CosDoc cos = pdDocCosDoc(doc);
    cosDictPut(pdPageCosObj(page), "UserUnit", cosNewInteger(cos, false, 2));
    // The target is the very file the document was opened from. The page count and the second edit
    // below show that its objects can still be reached once that file has been replaced.
    saveDoc(doc, path);
    EXPECT_EQ(pdDocFlags(doc) & DocNeedsSave, 0u);
    EXPECT_EQ(pdDocPageCount(doc), 2) << "the document stays usable";
    // The page handle was acquired before the first save and is used again after it. The value 3
    // looked for at the end can only come from the second save.
    cosDictPut(pdPageCosObj(page), "UserUnit", cosNewInteger(cos, false, 3));
    saveDoc(doc, path);
    pdPageRelease(page);
    pdDocClose(doc);

    bool ok = false;
    // grep exits with a failure status when it counts no lines, so the printed number is checked
    // here and not ok.
    EXPECT_EQ(tool("ls -A " + scratchFolder() + " | grep -c hst-save", ok), "0\n") << "no temporary file left";
    // The comma runs the tool first, which sets ok, and then yields ok as the value to test.
    EXPECT_TRUE((tool("qpdf --check " + path, ok), ok));
    const std::string json = tool("qpdf --json=2 --json-key=qpdf " + path, ok);
    EXPECT_NE(json.find("\"/UserUnit\": 3"), std::string::npos) << json;
}

// Names planted where the save puts its temporary file (links to a file
// elsewhere) are never written through or renamed over the document: the
// temporary file is one the save made itself.
TEST(PDDoc, SaveNeverWritesThroughAPlantedTemporaryName) {
    const std::string folder = scratchPath("planted");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0) << folder;
    const std::string path = writePagesPdf("planted/doc.pdf", 1);
    const std::string elsewhere = folder + "/elsewhere.pdf";
    std::vector<std::string> planted;
    // The save runs in this same process, so its process id gives the names it would try first.
    // The pattern has to stay the same as the one the save uses, or no name would clash and the
    // test would pass without proving anything.
    for (unsigned n = 0; n < 64; ++n) {
        planted.push_back(folder + "/.hst-save-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
        // The links dangle, because their target does not exist. Writing through any one of them
        // would create the target, which is what the check after the save looks for.
        ASSERT_EQ(::symlink(elsewhere.c_str(), planted.back().c_str()), 0) << planted.back();
    }
    PDDoc doc = openDoc(path);
    saveDoc(doc, path);
    pdDocClose(doc);

    struct stat st {};
    // lstat describes the name itself. stat would follow a link and report a regular file even if
    // a link had been renamed over the document.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the document is a file of its own, not a link";
    EXPECT_NE(::access(elsewhere.c_str(), F_OK), 0) << "nothing written through a planted link";
    for (const std::string& link : planted)
        EXPECT_EQ(::lstat(link.c_str(), &st), 0) << link << " left as it was";
    bool ok = false;
    EXPECT_TRUE((tool("qpdf --check " + path, ok), ok));
}

TEST(PDDoc, APageReleasedMoreOftenThanAcquiredIsRefused) {
    PDDoc doc = openDoc(writePagesPdf("released.pdf", 1));
    PDPage page = pdDocAcquirePage(doc, 0);
    // Both variables hold the same handle, but each acquire counts, so two releases are due before
    // the third is refused.
    PDPage again = pdDocAcquirePage(doc, 0);
    pdPageRelease(page);
    pdPageRelease(again);
    expectBadParameter([&] { pdPageRelease(page); });
    // The page's count stayed at zero: one acquire takes one release.
    page = pdDocAcquirePage(doc, 0);
    // Had the refused release taken the count to -1, the acquire would only have brought it back
    // to 0 and this release would be refused too.
    pdPageRelease(page);
    expectBadParameter([&] { pdPageRelease(page); });
    pdDocClose(doc);
}

TEST(PDDoc, OpensGeoreferencedPdf) {
    const std::string path = geoPdf();
    // Without the tools the test fails and is not skipped, so a machine that lacks them is
    // noticed.
    ASSERT_FALSE(path.empty()) << "GDAL's tools (gdal_create, gdal_translate) are missing";
    PDDoc doc = openDoc(path);
    ASSERT_EQ(pdDocPageCount(doc), 1);
    PDPage page = pdDocAcquirePage(doc, 0);
    const CosObj vp = cosDictGet(pdPageCosObj(page), "VP");
    ASSERT_EQ(cosType(vp), CosType::Array);
    const CosObj measure = cosDictGet(cosArrayGet(vp, 0), "Measure");
    EXPECT_EQ(cosNameValue(cosDictGet(measure, "Subtype")), atomFromString("GEO"));
    const FixedRect crop = pdPageCropBox(page);
    // The size of the page comes from the tool that made it, so only the order of the edges is
    // checked.
    EXPECT_GT(crop.right, crop.left);
    EXPECT_EQ(pdDocFlags(doc) & DocNeedsSave, 0u);

    // An identifier record written into the viewport survives a save.
    const CosDoc cos = pdDocCosDoc(doc);
    const CosObj info = cosNewDict(cos, true, 1);
    cosDictPut(info, "UUID", cosNewString(cos, false, "0123456789ABCDEF0123456789ABCDEF"));
    // The dictionary is changed inside an array inside the page, and such a nested change must
    // still mark the document as needing a save.
    cosDictPut(cosArrayGet(vp, 0), "PXRW:Info", info);
    EXPECT_TRUE(pdDocFlags(doc) & DocNeedsSave);
    const std::string saved = scratchPath("geo-edit.pdf");
    saveDoc(doc, saved);
    pdPageRelease(page);
    pdDocClose(doc);
    bool ok = false;
    EXPECT_TRUE((tool("qpdf --check " + saved, ok), ok));
    // In this JSON qpdf writes text strings with a "u:" prefix, so the match shows that the record
    // was saved as a string and not as a name. Half the digits are enough here; the full value is
    // compared after reopening.
    EXPECT_NE(tool("qpdf --json=2 --json-key=qpdf " + saved, ok).find("\"/UUID\": \"u:0123456789ABCDEF"),
              std::string::npos);
    // Reading from a newly opened document makes sure that the value comes from the saved file and
    // not from objects still held in memory.
    doc = openDoc(saved);
    page = pdDocAcquirePage(doc, 0);
    const CosObj again = cosDictGet(cosArrayGet(cosDictGet(pdPageCosObj(page), "VP"), 0), "PXRW:Info");
    EXPECT_EQ(cosStringValue(cosDictGet(again, "UUID")), "0123456789ABCDEF0123456789ABCDEF");
    pdPageRelease(page);
    pdDocClose(doc);
}
