// Name trees, attachments, bookmarks, actions, destinations and optional
// content, checked against qpdf's and poppler's tools.
#include "PdfFixtures.h"

#include "host/Error.h"
#include "host/Memory.h"
#include "host/PDBookmark.h"
#include "host/PDNameTree.h"
#include "host/PDOptionalContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace host;
using namespace hosttest;

namespace {

// Holds one PDF for the whole suite and opens it anew for each test. A test may change its own
// document freely, as long as it saves under another name: the file itself is shared, and the
// tests rely on its contents staying as written.
class PDExtras : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The second string goes into the catalog and the third adds objects of its own. The three
        // pages are objects 10, 11 and 12, which the destinations refer to. The name trees come in
        // both shapes, with /Names directly in the root and with a /Kids level. The second
        // bookmark's /Count of -1 means that it is closed over one child.
        fixture_ = new std::string(writePagesPdf(
            "extras.pdf", 3,
            "/Names << /EmbeddedFiles << /Names [(a.txt) 20 0 R (b.bin) 22 0 R] >> /Dests << /Kids [30 0 R] >> >> "
            "/Dests << /Old [11 0 R /Fit] >> /Outlines 40 0 R "
            "/OCProperties << /OCGs [50 0 R 51 0 R 52 0 R] /D << /BaseState /ON /OFF [51 0 R] "
            "/Order [(Map) 50 0 R [51 0 R] 52 0 R] >> >> /Marks [53 0 R 54 0 R 55 0 R]",
            "20 0 obj << /Type /Filespec /F (a.txt) /UF <FEFF0061002E007400780074> /EF << /F 21 0 R >> >> endobj\n"
            "21 0 obj << /Type /EmbeddedFile /Length 5 /Params << /Size 5 /ModDate (D:20230405060708Z) >> >> "
            "stream\nhello\nendstream endobj\n"
            "22 0 obj << /Type /Filespec /F (b.bin) /EF << /F 23 0 R >> >> endobj\n"
            "23 0 obj << /Type /EmbeddedFile /Length 3 >> stream\nxyz\nendstream endobj\n"
            "30 0 obj << /Limits [(near) (zoom)] /Names [(near) [10 0 R /FitR 10 20 110 70] "
            "(zoom) << /D [12 0 R /XYZ 5 95 0] >>] >> endobj\n"
            "40 0 obj << /Type /Outlines /First 41 0 R /Last 43 0 R /Count 3 >> endobj\n"
            "41 0 obj << /Title (One) /Parent 40 0 R /Next 42 0 R /A << /S /GoTo /D (near) >> >> endobj\n"
            "42 0 obj << /Title <FEFF0044006500750078002000E9> /Parent 40 0 R /Prev 41 0 R /Next 43 0 R "
            "/First 44 0 R /Last 44 0 R /Count -1 >> endobj\n"
            "43 0 obj << /Title (Three) /Parent 40 0 R /Prev 42 0 R /A << /S /URI /URI (http://x) >> >> endobj\n"
            "44 0 obj << /Title (Child) /Parent 42 0 R /A << /S /GoTo /D [12 0 R /Fit] >> >> endobj\n"
            "50 0 obj << /Type /OCG /Name (Roads) >> endobj\n"
            "51 0 obj << /Type /OCG /Name (Rivers) >> endobj\n"
            "52 0 obj << /Type /OCG /Name (Towns) >> endobj\n"
            "53 0 obj << /Type /OCMD /OCGs [50 0 R 51 0 R] /P /AllOn >> endobj\n"
            "54 0 obj << /Type /OCMD /VE [/Or 51 0 R [/Not 52 0 R]] >> endobj\n"
            "55 0 obj << /Type /OCG /Name (Unlisted) >> endobj\n"));
    }
    static void TearDownTestSuite() { delete fixture_; }
    void SetUp() override { doc_ = openDoc(*fixture_); }
    void TearDown() override { pdDocClose(doc_); }

    // Copies the title out into a string before the temporary text object is destroyed.
    std::string title(PDBookmark b) {
        TextObj t = textNew();
        pdBookmarkGetTitle(b, t);
        std::string text = textUtf8(t);
        textDestroy(t);
        return text;
    }

    // Titles depth-first, children in brackets.
    std::string outline(PDBookmark b) {
        std::string out;
        // Nothing here guards against loops. The walk ends only because the library stops giving
        // children and siblings once a link leads back, and the tests on cyclic outlines depend on
        // that.
        for (PDBookmark c = pdBookmarkFirstChild(b); pdBookmarkIsValid(c); c = pdBookmarkNextSibling(c)) {
            out += (out.empty() ? "" : ",") + title(c);
            // Without this check each leaf would get an empty pair of brackets.
            if (pdBookmarkHasChildren(c))
                out += "[" + outline(c) + "]";
        }
        return out;
    }

    static std::string* fixture_;
    PDDoc doc_;
};

std::string* PDExtras::fixture_ = nullptr;

} // namespace

TEST_F(PDExtras, AttachmentsAsQpdfListsThem) {
    const PDNameTree tree = pdDocNameTree(doc_, atomFromString("EmbeddedFiles"));
    ASSERT_TRUE(pdNameTreeIsValid(tree));
    const CosObj names = cosDictGet(pdNameTreeRoot(tree), "Names");
    std::string ours;
    // The array alternates keys and values, so the step is two, and the bound leaves out a last
    // key without a value. The lines copy qpdf's format of name, object and generation: the first
    // one is "a.txt -> 21,0", where 21 is the stream under /EF and not the Filespec, which is 20.
    for (std::size_t i = 0; i + 1 < cosArrayLength(names); i += 2)
        ours += cosStringValue(cosArrayGet(names, i)) + " -> " +
                std::to_string(cosObjectNumber(cosDictGet(cosDictGet(cosArrayGet(names, i + 1), "EF"), "F"))) +
                ",0\n";
    bool ok = false;
    EXPECT_EQ(ours, tool("qpdf --list-attachments " + *fixture_, ok));
    // A tree the document does not have gives an invalid handle and no error.
    EXPECT_FALSE(pdNameTreeIsValid(pdDocNameTree(doc_, atomFromString("JavaScript"))));

    const PDFileSpec a = pdFileSpecFromCosObj(pdNameTreeLookup(tree, "a.txt"));
    const PDFileSpec b = pdFileSpecFromCosObj(pdNameTreeLookup(tree, "b.bin"));
    ASSERT_TRUE(pdFileSpecIsValid(a));
    EXPECT_EQ(pdFileSpecFileName(a), "a.txt");
    EXPECT_EQ(pdFileSpecSize(a), 5);
    EXPECT_EQ(pdFileSpecSize(b), 3) << "without /Params: the data's length";
    EXPECT_EQ(pdFileSpecModDate(a).year, 2023);
    EXPECT_FALSE(pdFileSpecModDate(b).valid);
    // An unknown key looks up as null, and null makes an invalid Filespec, so the two calls can be
    // chained with one check at the end.
    EXPECT_FALSE(pdFileSpecIsValid(pdFileSpecFromCosObj(pdNameTreeLookup(tree, "c"))));

    // Out to a file, then replaced, saved and read by qpdf.
    IFileSys& fs = defaultFileSys();
    Path out = pathFromText(fs, scratchPath("a-out.txt"));
    File file = fs.open(out, OpenWrite | OpenCreate | OpenTruncate);
    pdFileSpecWriteData(a, file);
    // The file is closed before its contents are compared, so that what was written has reached
    // it.
    fs.close(file);
    fs.releasePath(out);
    EXPECT_EQ(readFile(scratchPath("a-out.txt")), "hello");

    EXPECT_EQ(pdDocFlags(doc_) & DocNeedsSave, 0u);
    // The temporary stream ends with this statement, so the call has to take its bytes before it
    // returns.
    pdFileSpecReplaceData(b, ScopedStream(std::string(3000, 'q')));
    EXPECT_TRUE(pdDocFlags(doc_) & DocNeedsSave);
    // This attachment had no /Params before. Replacing the data gives it a modification date and
    // makes the size follow the new contents.
    EXPECT_EQ(pdFileSpecSize(b), 3000);
    EXPECT_TRUE(pdFileSpecModDate(b).valid);
    const std::string saved = scratchPath("extras-attach.pdf");
    saveDoc(doc_, saved);
    EXPECT_EQ(tool("qpdf --show-attachment=b.bin " + saved, ok), std::string(3000, 'q'));
    EXPECT_TRUE(ok);

    // A Filespec without an embedded file.
    const CosObj bare = cosNewDict(pdDocCosDoc(doc_), true);
    // Asking whether there is an embedded file is the way to find out without an error. Asking for
    // the size of one that is not there raises.
    EXPECT_FALSE(pdFileSpecHasEmbeddedFile(pdFileSpecFromCosObj(bare)));
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { pdFileSpecSize(pdFileSpecFromCosObj(bare)); }, &failure));
    EXPECT_EQ(failure.code, errors::NoEmbeddedFile);
}

TEST_F(PDExtras, DestinationsAsPdfinfoSeesThem) {
    bool ok = false;
    std::istringstream listing(tool("pdfinfo -dests " + *fixture_, ok));
    ASSERT_TRUE(ok);
    std::string line;
    // The first line holds column titles and would not parse as a destination.
    std::getline(listing, line);  // header
    int rows = 0;
    while (std::getline(listing, line)) {
        // "   1 [ FitR   10   20  110   70] \"near\""
        std::istringstream fields(line);
        int page;
        std::string bracket, fit;
        fields >> page >> bracket >> fit;
        // The name is taken between the first and last quote of the line, which also skips the
        // coordinates, whose number differs from one fit type to another.
        const std::string name = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
        const CosDoc cos = pdDocCosDoc(doc_);
        const bool inTree = name != "Old";
        // The two kinds of named destination are told apart by the type of the key. "Old" sits in
        // the catalog's /Dests dictionary and is reached by a name object, the others sit in the
        // name tree and are reached by strings.
        const CosObj key = inTree ? cosNewString(cos, false, name) : cosNewName(cos, false, atomFromString(name));
        const PDViewDest dest = pdViewDestFromCosObj(key);
        // pdfinfo counts pages from 1 and the library from 0.
        EXPECT_EQ(pdViewDestPageNumber(dest, doc_) + 1, page) << name;
        EXPECT_EQ(atomToString(pdViewDestFitType(dest, doc_)), fit) << name;
        ++rows;
    }
    // An empty listing would pass the loop without checking anything, so the number of rows is
    // checked as well.
    EXPECT_EQ(rows, 3);

    const CosDoc cos = pdDocCosDoc(doc_);
    const PDViewDest near = pdViewDestFromCosObj(cosNewString(cos, false, "near"));
    // /FitR lists left, bottom, right, top, so 10 20 110 70 has its top at 70 and its bottom at
    // 20.
    const FixedRect r = pdViewDestRect(near, doc_);
    EXPECT_EQ(r.left, fixedFromInt(10));
    EXPECT_EQ(r.top, fixedFromInt(70));
    EXPECT_EQ(r.right, fixedFromInt(110));
    EXPECT_EQ(r.bottom, fixedFromInt(20));
    // /XYZ gives only a left and a top, so the other two edges are not checked. This destination
    // is also wrapped in a dictionary under /D, which has to be opened first.
    const FixedRect xyz = pdViewDestRect(pdViewDestFromCosObj(cosNewString(cos, false, "zoom")), doc_);
    EXPECT_EQ(xyz.left, fixedFromInt(5));
    EXPECT_EQ(xyz.top, fixedFromInt(95));
    // A handle can be made from a name without looking it up. That the name is unknown shows only
    // when it is resolved with the document, as an invalid destination or as page -1.
    const PDViewDest unknown = pdViewDestFromCosObj(cosNewString(cos, false, "nowhere"));
    EXPECT_FALSE(pdViewDestIsValid(pdViewDestResolve(unknown, doc_)));
    EXPECT_EQ(pdViewDestPageNumber(unknown, doc_), -1);
    // An integer is none of the forms a destination can take, so the handle is invalid from the
    // start.
    EXPECT_FALSE(pdViewDestIsValid(pdViewDestFromCosObj(cosNewInteger(cos, false, 3))));
}

TEST_F(PDExtras, BookmarksActionsAndNewChildren) {
    const PDBookmark root = pdDocBookmarkRoot(doc_);
    EXPECT_TRUE(pdBookmarkIsRoot(root));
    // The second title is stored as UTF-16 and comes out as UTF-8, where the accented letter takes
    // the two bytes C3 A9.
    EXPECT_EQ(outline(root), "One,Deux \xC3\xA9[Child],Three");

    const PDBookmark one = pdBookmarkFirstChild(root);
    const PDAction go = pdBookmarkAction(one);
    ASSERT_TRUE(pdActionIsValid(go));
    EXPECT_EQ(pdActionSubtype(go), atomFromString("GoTo"));
    // The action holds only the string "near", so the page is found by way of the name tree:
    // object 10 is page 0.
    EXPECT_EQ(pdViewDestPageNumber(pdActionDest(go), doc_), 0);
    const PDBookmark three = pdBookmarkNextSibling(pdBookmarkNextSibling(one));
    EXPECT_EQ(pdActionSubtype(pdBookmarkAction(three)), atomFromString("URI"));
    // A URI action leads to no page. Its destination is invalid, and asking for it does not raise.
    EXPECT_FALSE(pdViewDestIsValid(pdActionDest(pdBookmarkAction(three))));
    EXPECT_EQ(pdBookmarkParent(three), root);
    EXPECT_EQ(pdDocFlags(doc_) & DocNeedsSave, 0u);

    TextObj text = textFromUtf8("Nouveau \xC3\xA0");
    const PDBookmark added = pdBookmarkAddNewChild(pdBookmarkNextSibling(one), text);
    // The same text object is reused for the second bookmark. The first one keeps its title, as
    // the check on added shows, so a title is taken over at the time of the call.
    textSetUtf8(text, "Last");
    pdBookmarkAddNewChild(root, text);
    textDestroy(text);
    EXPECT_TRUE(pdDocFlags(doc_) & DocNeedsSave);
    EXPECT_EQ(title(added), "Nouveau \xC3\xA0");
    // A new child goes after those already there, both under the root and under a bookmark that
    // has a child.
    EXPECT_EQ(outline(root), "One,Deux \xC3\xA9[Child,Nouveau \xC3\xA0],Three,Last");

    const std::string saved = scratchPath("extras-outline.pdf");
    saveDoc(doc_, saved);
    bool ok = false;
    EXPECT_TRUE((tool("qpdf --check " + saved, ok), ok));
    // qpdf follows the links between the bookmarks by itself, so this checks the saved structure
    // without the library's own reader.
    const std::string json = tool("qpdf --json=2 --json-key=outlines " + saved, ok);
    for (const char* t : {"\"title\": \"Nouveau \xC3\xA0\"", "\"title\": \"Last\"", "\"title\": \"Child\""})
        EXPECT_NE(json.find(t), std::string::npos) << t << "\n" << json;
    PDDoc again = openDoc(saved);
    EXPECT_EQ(outline(pdDocBookmarkRoot(again)), "One,Deux \xC3\xA9[Child,Nouveau \xC3\xA0],Three,Last");
    // The root counts the entries on view. The three at the top and "Last" make 4, while the child
    // added to the second bookmark is hidden because that bookmark is closed.
    EXPECT_EQ(cosIntegerValue(cosDictGet(pdBookmarkCosObj(pdDocBookmarkRoot(again)), "Count")), 4);
    pdDocClose(again);
}

TEST_F(PDExtras, OutlinesWithCyclesEnd) {
    const std::string path = writeRawPdf(
        "outline-cycles.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /First 5 0 R /Count 2 >>",
         "<< /Title (A) /Parent 4 0 R /Next 6 0 R /First 4 0 R >>",  // its child is the root
         "<< /Title (B) /Parent 4 0 R /Next 5 0 R >>"},                // its next is the first
        "/Root 1 0 R");
    PDDoc doc = openDoc(path);
    // A has no brackets: its only child link leads back to the root and is dropped. B's link back
    // to A ends the list in the same way.
    EXPECT_EQ(outline(pdDocBookmarkRoot(doc)), "A,B");
    pdDocClose(doc);

    // Without /Parent entries: A's child B names A as its child and as its
    // next; C's next runs back to itself through D.
    const std::string orphans = writeRawPdf(
        "outline-orphans.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /First 5 0 R >>",
         "<< /Title (A) /First 6 0 R /Next 7 0 R >>", "<< /Title (B) /First 5 0 R /Next 5 0 R >>",
         "<< /Title (C) /Next 8 0 R >>", "<< /Title (D) /Next 7 0 R /First 8 0 R >>"},
        "/Root 1 0 R");
    doc = openDoc(orphans);
    // Without /Parent there is nothing in a bookmark that contradicts a wrong link, so loops have
    // to be found from the links themselves. Both of B's links to A are dropped, and so are D's
    // link to itself as a child and its link back to C.
    EXPECT_EQ(outline(pdDocBookmarkRoot(doc)), "A[B],C,D");
    // What the first walk found out must not make the second one leave out bookmarks as already
    // seen.
    EXPECT_EQ(outline(pdDocBookmarkRoot(doc)), "A[B],C,D") << "a second walk sees the same tree";
    pdDocClose(doc);

    const std::string none = writePagesPdf("no-outline.pdf", 1);
    doc = openDoc(none);
    const PDBookmark root = pdDocBookmarkRoot(doc);
    // A document without an outline still gives a valid root, one without children, so callers can
    // add to it without creating anything first.
    EXPECT_TRUE(pdBookmarkIsValid(root));
    EXPECT_FALSE(pdBookmarkHasChildren(root));
    TextObj text = textFromUtf8("Only");
    pdBookmarkAddNewChild(root, text);
    textDestroy(text);
    // The first check asks for the root again, the second uses the handle taken before the outline
    // existed. Both have to lead to the outline that the call above created.
    EXPECT_EQ(outline(pdDocBookmarkRoot(doc)), "Only");
    EXPECT_EQ(outline(root), "Only") << "the old root handle sees the new outline";
    pdDocClose(doc);
}

TEST_F(PDExtras, OptionalContentStatesAndVisibility) {
    ASSERT_TRUE(pdDocHasOptionalContent(doc_));
    const std::vector<PDOCG> groups = pdDocOCGs(doc_);
    ASSERT_EQ(groups.size(), 3u);
    const PDOCContext context = pdDocOCContext(doc_);
    // The document has a single context of its own, and asking again gives the same one. States
    // set in it are therefore shared by all who ask for it.
    EXPECT_EQ(pdDocOCContext(doc_), context);
    // /BaseState turns the groups on, and /OFF then takes out the second one.
    struct { const char* name; bool on; } expected[] = {{"Roads", true}, {"Rivers", false}, {"Towns", true}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pdOCGName(groups[i]), expected[i].name);
        EXPECT_EQ(pdOCGGetState(groups[i], context), expected[i].on) << expected[i].name;
        EXPECT_EQ(pdOCGFromCosObj(doc_, pdOCGCosObj(groups[i])), groups[i]);
    }
    const CosObj order = pdDocOCOrder(doc_);
    // The order has four entries because the nested array counts as one, and its label is a plain
    // string between groups, so code that walks it must check the type of each entry.
    ASSERT_EQ(cosArrayLength(order), 4u);
    EXPECT_EQ(cosStringValue(cosArrayGet(order, 0)), "Map");

    const CosObj marks = cosDictGet(cosDocRoot(pdDocCosDoc(doc_)), "Marks");
    const CosObj allOn = cosArrayGet(marks, 0), expression = cosArrayGet(marks, 1), unlisted = cosArrayGet(marks, 2);
    // Having the type /OCG is not enough: a group counts only if the document lists it under
    // /OCGs. A membership dictionary is not taken for a group either, nor a group for a membership
    // dictionary further down.
    EXPECT_FALSE(pdOCGIsValid(pdOCGFromCosObj(doc_, unlisted)));
    EXPECT_FALSE(pdOCGIsValid(pdOCGFromCosObj(doc_, allOn)));
    EXPECT_EQ(pdOCMDCosObj(pdOCMDFromCosObj(doc_, allOn)), allOn);
    EXPECT_TRUE(pdOCMDIsValid(pdOCMDFromCosObj(doc_, expression)));
    EXPECT_FALSE(pdOCMDIsValid(pdOCMDFromCosObj(doc_, pdOCGCosObj(groups[0]))));

    // Rivers off, Towns on: AllOn(Roads, Rivers) false; Rivers or not Towns false.
    struct Case { bool rivers, towns, allOn, expression; } cases[] = {
        {false, true, false, false}, {true, true, true, true}, {false, false, false, true}};
    // A new context starts from the document's settings. Changes made in it stay there, so it can
    // be used to try out states.
    const PDOCContext own = pdOCContextNew(doc_);
    for (const Case& c : cases) {
        pdOCGSetState(groups[1], own, c.rivers);
        pdOCGSetState(groups[2], own, c.towns);
        EXPECT_EQ(pdOCContextIsVisible(own, allOn), c.allOn);
        EXPECT_EQ(pdOCContextIsVisible(own, expression), c.expression);
        // Content that no known group controls is shown, whether it is marked with nothing or with
        // a group that the document does not list.
        EXPECT_TRUE(pdOCContextIsVisible(own, CosObj{}));
        EXPECT_TRUE(pdOCContextIsVisible(own, unlisted));
    }
    EXPECT_FALSE(pdOCGGetState(groups[1], context)) << "contexts are independent";
    pdOCContextFree(own);
    // States belong to the context and not to the file, so switching groups leaves nothing to
    // save.
    EXPECT_EQ(pdDocFlags(doc_) & DocNeedsSave, 0u);

    const std::string plain = writePagesPdf("no-oc.pdf", 1);
    PDDoc doc = openDoc(plain);
    EXPECT_FALSE(pdDocHasOptionalContent(doc));
    EXPECT_TRUE(pdDocOCGs(doc).empty());
    pdDocClose(doc);
}

TEST_F(PDExtras, HandlesOfAClosedDocumentRaise) {
    // A second document is opened for this, because doc_ still has to be open when TearDown closes
    // it.
    PDDoc doc = openDoc(*fixture_);
    const CosDoc cos = pdDocCosDoc(doc);
    const CosObj root = cosDocRoot(cos);
    const PDPage page = pdDocAcquirePage(doc, 0);
    const PDAnnot annot = pdAnnotFromCosObj(cosNewDict(cos, true));
    const PDBookmark outline = pdDocBookmarkRoot(doc);
    const PDBookmark first = pdBookmarkFirstChild(outline);
    const PDAction action = pdBookmarkAction(first);
    const PDViewDest dest = pdActionDest(action);
    const PDNameTree tree = pdDocNameTree(doc, atomFromString("EmbeddedFiles"));
    const PDFileSpec spec = pdFileSpecFromCosObj(pdNameTreeLookup(tree, "a.txt"));
    const PDOCG group = pdDocOCGs(doc).at(0);
    const PDOCMD membership = pdOCMDFromCosObj(doc, cosArrayGet(cosDictGet(root, "Marks"), 0));
    const PDOCContext own = pdDocOCContext(doc), made = pdOCContextNew(doc);
    const File record = pdDocFile(doc);
    // The handles have to be good before the close. Otherwise the errors below could come from a
    // bad handle and not from the closed document.
    ASSERT_TRUE(pdViewDestIsValid(dest) && pdFileSpecIsValid(spec) && pdOCMDIsValid(membership));
    pdDocClose(doc);
    // A document opened now may take the closed one's memory: the old handles
    // must still not reach it.
    PDDoc other = openDoc(*fixture_);
    // These calls make the new document build the same kinds of records that the closed one had,
    // which gives an old handle the best chance of being mistaken for a new one.
    pdDocOCContext(other);
    pdDocAcquirePage(other, 0);
    pdBookmarkFirstChild(pdDocBookmarkRoot(other));

    // The list has one use for each kind of handle, including calls that are otherwise harmless.
    // Closing again and releasing raise as well, and so do the validity checks, which do not
    // simply answer false. The comparison mixes a dead object with a live one, and one dead side
    // is enough.
    const struct { const char* name; std::function<void()> use; } uses[] = {
        {"document", [&] { pdDocPageCount(doc); }},
        {"document closed again", [&] { pdDocClose(doc); }},
        {"Cos document", [&] { cosNewInteger(cos, false, 1); }},
        {"object", [&] { cosType(root); }},
        {"object changed", [&] { cosDictPut(root, "Key", CosObj{}); }},
        {"object compared", [&] { cosCompare(root, cosDocRoot(pdDocCosDoc(other))); }},
        {"page", [&] { pdPageCropBox(page); }},
        {"page released", [&] { pdPageRelease(page); }},
        {"annotation", [&] { pdAnnotIsValid(annot); }},
        {"annotation object", [&] { pdAnnotCosObj(annot); }},
        {"outline root", [&] { pdBookmarkIsValid(outline); }},
        {"bookmark", [&] { pdBookmarkNextSibling(first); }},
        {"action", [&] { pdActionSubtype(action); }},
        {"destination", [&] { pdViewDestCosObj(dest); }},
        {"name tree", [&] { pdNameTreeLookup(tree, "a.txt"); }},
        {"Filespec", [&] { pdFileSpecFileName(spec); }},
        {"group", [&] { pdOCGName(group); }},
        {"membership", [&] { pdOCMDIsValid(membership); }},
        {"document's context", [&] { pdOCContextIsVisible(own, CosObj{}); }},
        {"context freed", [&] { pdOCContextFree(made); }},
    };
    for (const auto& u : uses) {
        CallFailure failure;
        EXPECT_FALSE(guardedRun(u.use, &failure)) << u.name;
        // The code has to be the one for a closed document, so that callers can tell a handle that
        // has gone stale from a parameter that was wrong from the start.
        EXPECT_EQ(failure.code, errors::DocumentClosed) << u.name << ": " << failure.text;
    }
    // The record of the file is the file's, not the document's.
    EXPECT_EQ(&fileFileSys(record), &defaultFileSys());
    Path recorded = fileAcquirePath(record);
    EXPECT_EQ(defaultFileSys().displayText(recorded), *fixture_);
    defaultFileSys().releasePath(recorded);
    pdDocClose(other);
}

TEST_F(PDExtras, NullHandlesAreIgnoredByEveryReleaseCall) {
    // Cleanup code can therefore release whatever it holds without checking first, even when an
    // earlier step failed and left a handle empty.
    EXPECT_TRUE(guardedRun([] {
        pdDocClose(PDDoc{});
        pdDocRelease(PDDoc{});
        pdPageRelease(PDPage{});
        pdOCContextFree(PDOCContext{});
        streamClose(ReadStream{});
        textDestroy(TextObj{});
        hostFree(nullptr);
        defaultFileSys().releasePath(Path{});
        defaultFileSys().close(File{});
    }));
    // Other calls raise for a null handle they need.
    const struct { const char* name; std::function<void()> use; std::int32_t code; } uses[] = {
        {"document", [] { pdDocPageCount(PDDoc{}); }, errors::BadParameter},
        {"page", [] { pdPageNumber(PDPage{}); }, errors::BadParameter},
        {"context", [] { pdOCContextIsVisible(PDOCContext{}, CosObj{}); }, errors::BadParameter},
        {"stream", [] { streamReadAll(ReadStream{}); }, errors::BadParameter},
        {"the null object", [] { cosIntegerValue(CosObj{}); }, errors::ObjectKind},
        {"annotation", [] { pdAnnotRect(PDAnnot{}); }, errors::BadObject},
        {"Filespec", [] { pdFileSpecReplaceData(PDFileSpec{}, ScopedStream("x")); }, errors::BadObject},
        {"destination", [&] { pdViewDestPageNumber(PDViewDest{}, doc_); }, errors::BadDestination},
    };
    // The code tells what kind of handle was null. Documents, pages, contexts and streams give
    // BadParameter, while handles that stand for an object in the file complain about that object
    // or destination.
    for (const auto& u : uses) {
        CallFailure failure;
        EXPECT_FALSE(guardedRun(u.use, &failure)) << u.name;
        EXPECT_EQ(failure.code, u.code) << u.name << ": " << failure.text;
    }

    // A freed context is no context any more.
    const PDOCContext context = pdOCContextNew(doc_);
    // The document is still open here, so the freed context raises BadParameter and not the
    // closed-document error that the same kind of handle gives once its document is gone.
    pdOCContextFree(context);
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { pdOCGGetState(pdDocOCGs(doc_).at(0), context); }, &failure));
    EXPECT_EQ(failure.code, errors::BadParameter);
}
