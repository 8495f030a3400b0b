// Which pages carry the product's markup annotations, on small PDFs written
// byte for byte: each marker key, the info record's "TWX", and pages whose
// annotations (or lack of them) carry none.
#include "plugin/ShellServices.h"
#include "plugin/lifecycle/PageMarkups.h"

#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace plugin = vantorel::plugin;

// A one-page PDF whose page has the given entries after its media box.
std::string pagePdf(const std::string& pageEntries, const std::vector<std::string>& moreObjects) {
    // Objects are numbered by their place in the list: catalog 1, page tree 2, page 3. The first
    // entry of moreObjects is therefore 4 0 R and the second 5 0 R, the numbers the cases below
    // use in their Annots arrays.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] " + pageEntries + " >>"};
    objects.insert(objects.end(), moreObjects.begin(), moreObjects.end());
    return vantorel::testing::pdfText(objects, "/Root 1 0 R");
}

// Runs the check on a real file: the bytes are written, opened through the host and asked about
// page 0. The path is released once the document is open, and the page before its document is
// closed.
bool pageOfPdfHasMarkups(const vantorel::testing::TempFolder& folder, const std::string& bytes) {
    const std::string file = folder.write("page.pdf", bytes);
    host::Path path = host::pathFromText(host::defaultFileSys(), file);
    const host::PDDoc doc = host::pdDocOpen(path);
    host::defaultFileSys().releasePath(path);
    EXPECT_TRUE(doc);
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const bool answer = plugin::pageHasMarkupAnnots(page);
    host::pdPageRelease(page);
    host::pdDocClose(doc);
    return answer;
}

// Each row pairs page entries with the objects they refer to, and its name is printed when the
// answer differs.
TEST(PageHasMarkupAnnots, MarkerKeysAndInfoRecords) {
    vantorel::testing::TempFolder folder;
    const std::string plain = "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>";
    struct Case {
        const char* what;
        std::string pageEntries;
        std::vector<std::string> objects;
        bool expected;
    };
    // The marker values are a number, a string and a boolean, so the answer may not hang on one
    // value type. An info record alone is not enough; it needs TWX inside. The row with 4, 5 and 4
    // again puts the marked annotation in the middle, so neither the first nor the last one may
    // decide.
    const Case cases[] = {
        {"no Annots", "", {}, false},
        {"empty Annots", "/Annots []", {}, false},
        {"plain annotation", "/Annots [4 0 R]", {plain}, false},
        {"PXRW:RovUder", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /PXRW:RovUder 1 >>"}, true},
        {"RovUder", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /RovUder (x) >>"}, true},
        {"PXRW", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /PXRW true >>"}, true},
        {"TWX", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /TWX 1 >>"}, true},
        {"info record with TWX", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /PXRW:Info << /TWX 1 >> >>"},
         true},
        {"info record without TWX", "/Annots [4 0 R]",
         {"<< /Type /Annot /Subtype /Square /PXRW:Info << /Other 1 >> >>"}, false},
        {"marker behind plain ones", "/Annots [4 0 R 5 0 R 4 0 R]", {plain, "<< /Type /Annot /RovUder 1 >>"}, true},
        {"Annots not an array", "/Annots 7", {}, false},
        {"array of non-dictionaries", "/Annots [1 (x) /Name]", {}, false},
    };
    // Every row rewrites the same page.pdf, which works because the helper closes the document
    // before it returns.
    for (const Case& c : cases)
        EXPECT_EQ(pageOfPdfHasMarkups(folder, pagePdf(c.pageEntries, c.objects)), c.expected) << c.what;
    // A null page answers false.
    EXPECT_FALSE(plugin::pageHasMarkupAnnots(host::PDPage{}));
}

} // namespace
