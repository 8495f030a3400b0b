// PDF files as the viewer hands them to the plug-ins: opened through the
// host stand-in from a file, then walked the way the plug-ins read them:
// pages (boxes, rotation, annotations), the information dictionary, the
// outline, name trees and their attachments, destinations and optional
// content; then closed.
//
// The input is the whole file. It is written into a private temporary
// folder (removed at exit), as is every attachment the walk extracts. Host
// calls raise host::Error for damaged files and objects of the wrong kind;
// a failed call skips what depends on it and the walk goes on. Anything
// else escaping, or an outline walk that hands out an item twice, is a
// fault.
#include "fuzz/FuzzTarget.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/PDBookmark.h"
#include "host/PDDoc.h"
#include "host/PDNameTree.h"
#include "host/PDOptionalContent.h"
#include "host/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace host;

// Bounds of one walk, so that each input stays quick whatever it holds.
constexpr int kMaxPages = 64;
constexpr int kMaxAnnots = 128;
constexpr std::size_t kMaxTreeNodes = 4096;
constexpr std::size_t kMaxNames = 512;

// The private folder, removed at exit and before a fault report: a crash
// would leave it behind.
std::string walkFolder;

void removeWalkScratch() {
    if (walkFolder.empty())
        return;
    for (const char* name : {"/input.pdf", "/attachment"})
        ::unlink((walkFolder + name).c_str());
    ::rmdir(walkFolder.c_str());
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "PdfWalk: %s\n", what);
    removeWalkScratch();
    std::abort();
}

// The private folder, made on first use.
const std::string& walkScratchFolder() {
    if (walkFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorel-pdfwalk-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a temporary folder");
        walkFolder = pattern;
        std::atexit(removeWalkScratch);
    }
    return walkFolder;
}

// Runs one step; a host error ends only that step.
template <typename Step>
void step(Step&& call) {
    guardedRun(call);
}

CosType typeOf(CosObj obj) { return guardedCall<CosType>([&] { return cosType(obj); }, CosType::Null); }

void readDate(const std::string& text) {
    const PDDate date = pdDateFromText(text);
    if (date.valid)
        (void)pdDateToText(date);
}

void readDest(PDDoc doc, CosObj obj) {
    const PDViewDest dest = pdViewDestFromCosObj(obj);
    if (!pdViewDestIsValid(dest))
        return;
    step([&] { (void)pdViewDestResolve(dest, doc); });
    step([&] { (void)pdViewDestPageNumber(dest, doc); });
    step([&] { (void)pdViewDestFitType(dest, doc); });
    step([&] { (void)pdViewDestRect(dest, doc); });
}

void readAction(PDDoc doc, PDAction action) {
    if (!pdActionIsValid(action))
        return;
    step([&] { (void)pdActionSubtype(action); });
    step([&] { readDest(doc, pdViewDestCosObj(pdActionDest(action))); });
}

void readFileSpec(CosObj obj) {
    const PDFileSpec spec = pdFileSpecFromCosObj(obj);
    if (!pdFileSpecIsValid(spec))
        return;
    step([&] { (void)pdFileSpecFileName(spec); });
    if (!pdFileSpecHasEmbeddedFile(spec))
        return;
    step([&] { (void)pdFileSpecSize(spec); });
    step([&] { readDate(pdDateToText(pdFileSpecModDate(spec))); });
    step([&] { (void)pdFileSpecCreationDate(spec); });
    IFileSys& fs = defaultFileSys();
    Path path = pathFromText(fs, walkScratchFolder() + "/attachment");
    step([&] {
        File out = fs.open(path, OpenWrite | OpenCreate | OpenTruncate);
        const bool written = guardedRun([&] { pdFileSpecWriteData(spec, out); });
        fs.close(out);
        fs.remove(path);
        (void)written;
    });
    fs.releasePath(path);
}

// Marks of optional content on an object (/OC of annotations and XObjects,
// marked-content properties): a membership dictionary or a group.
void readOptionalContentMark(PDDoc doc, PDOCContext context, CosObj mark) {
    if (typeOf(mark) != CosType::Dict)
        return;
    step([&] { (void)pdOCContextIsVisible(context, mark); });
    step([&] {
        const PDOCMD md = pdOCMDFromCosObj(doc, mark);
        if (pdOCMDIsValid(md))
            (void)pdOCMDCosObj(md);
    });
    step([&] {
        const PDOCG group = pdOCGFromCosObj(doc, mark);
        if (pdOCGIsValid(group))
            (void)pdOCGGetState(group, context);
    });
}

void readAnnot(PDDoc doc, PDOCContext context, PDAnnot annot) {
    if (!pdAnnotIsValid(annot))
        return;
    const CosObj dict = pdAnnotCosObj(annot);
    step([&] { (void)pdAnnotSubtype(annot); });
    step([&] { (void)pdAnnotRect(annot); });
    step([&] { readDest(doc, cosDictGet(dict, "Dest")); });
    step([&] { readAction(doc, pdActionFromCosObj(cosDictGet(dict, "A"))); });
    step([&] { readFileSpec(cosDictGet(dict, "FS")); });
    step([&] { readOptionalContentMark(doc, context, cosDictGet(dict, "OC")); });
}

// Every entry of a resource dictionary's subdictionary (/XObject's /OC,
// /Properties).
void readResourceMarks(PDDoc doc, PDOCContext context, CosObj page) {
    const CosObj resources = cosDictGet(page, "Resources");
    if (typeOf(resources) != CosType::Dict)
        return;
    const CosObj properties = cosDictGet(resources, "Properties");
    if (typeOf(properties) == CosType::Dict)
        cosDictEnum(properties, [&](Atom, CosObj value) {
            readOptionalContentMark(doc, context, value);
            return true;
        });
    const CosObj xobjects = cosDictGet(resources, "XObject");
    if (typeOf(xobjects) == CosType::Dict)
        cosDictEnum(xobjects, [&](Atom, CosObj value) {
            step([&] { readOptionalContentMark(doc, context, cosDictGet(value, "OC")); });
            return true;
        });
}

void readPage(PDDoc doc, PDOCContext context, int index) {
    const PDPage page = pdDocAcquirePage(doc, index);
    step([&] {
        (void)pdPageNumber(page);
        (void)pdPageMediaBox(page);
        (void)pdPageCropBox(page);
        (void)pdPageRotate(page);
        (void)pdPageDefaultMatrix(page);
    });
    step([&] {
        const int count = pdPageAnnotCount(page);
        for (int i = 0; i < count && i < kMaxAnnots; ++i)
            step([&] { readAnnot(doc, context, pdPageAnnot(page, i)); });
    });
    step([&] { readResourceMarks(doc, context, pdPageCosObj(page)); });
    step([&] { (void)pdDocPageNumberOf(doc, pdPageCosObj(page)); });
    pdPageRelease(page);
}

// Closes a text object whatever happens in between.
class Text {
public:
    Text() : text_(textNew()) {}
    ~Text() { textDestroy(text_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    TextObj get() const { return text_; }

private:
    TextObj text_;
};

// Depth first, as a bookmark panel fills itself. The outline walk promises a
// tree whatever the file's links say: no item comes twice.
void readOutline(PDDoc doc) {
    const PDBookmark root = pdDocBookmarkRoot(doc);
    if (!pdBookmarkIsValid(root))
        return;
    (void)pdBookmarkIsRoot(root);
    std::set<PDBookmark> seen;
    std::vector<PDBookmark> pending;
    step([&] {
        const PDBookmark first = pdBookmarkFirstChild(root);
        if (pdBookmarkIsValid(first))
            pending.push_back(first);
    });
    while (!pending.empty()) {
        const PDBookmark item = pending.back();
        pending.pop_back();
        if (!seen.insert(item).second)
            fail("the outline walk handed out an item twice");
        step([&] {
            Text title;
            pdBookmarkGetTitle(item, title.get());
            (void)textUtf8(title.get());
        });
        step([&] { (void)pdBookmarkCosObj(item); });
        step([&] { (void)pdBookmarkParent(item); });
        step([&] { readAction(doc, pdBookmarkAction(item)); });
        step([&] { readDest(doc, cosDictGet(pdBookmarkCosObj(item), "Dest")); });
        step([&] {
            const PDBookmark next = pdBookmarkNextSibling(item);
            if (pdBookmarkIsValid(next))
                pending.push_back(next);
        });
        step([&] {
            const PDBookmark child = pdBookmarkFirstChild(item);
            if (pdBookmarkIsValid(child))
                pending.push_back(child);
        });
    }
}

// The keys of a name tree, gathered through the object layer (the host
// looks keys up but does not list them), bounded and cycle-safe.
std::vector<std::string> nameTreeKeys(CosObj root) {
    std::vector<std::string> keys;
    std::set<CosObj> visited;
    std::vector<CosObj> pending{root};
    while (!pending.empty() && visited.size() < kMaxTreeNodes && keys.size() < kMaxNames) {
        const CosObj node = pending.back();
        pending.pop_back();
        if (typeOf(node) != CosType::Dict || !visited.insert(node).second)
            continue;
        step([&] {
            const CosObj names = cosDictGet(node, "Names");
            if (typeOf(names) != CosType::Array)
                return;
            for (std::size_t i = 0; i < cosArrayLength(names) && keys.size() < kMaxNames; i += 2) {
                const CosObj key = cosArrayGet(names, i);
                if (typeOf(key) == CosType::String)
                    keys.push_back(cosStringValue(key));
            }
        });
        step([&] {
            const CosObj kids = cosDictGet(node, "Kids");
            if (typeOf(kids) != CosType::Array)
                return;
            for (std::size_t i = 0; i < cosArrayLength(kids) && pending.size() < kMaxTreeNodes; ++i)
                pending.push_back(cosArrayGet(kids, i));
        });
    }
    return keys;
}

void readNameTrees(PDDoc doc) {
    for (const char* treeName : {"EmbeddedFiles", "Dests", "JavaScript"}) {
        const PDNameTree tree = pdDocNameTree(doc, atomFromString(treeName));
        if (!pdNameTreeIsValid(tree))
            continue;
        std::vector<std::string> keys = nameTreeKeys(pdNameTreeRoot(tree));
        keys.push_back("no such key");
        for (const std::string& key : keys) {
            step([&] {
                const CosObj value = pdNameTreeLookup(tree, key);
                if (treeName[0] == 'E')
                    readFileSpec(value);
                else if (treeName[0] == 'D')
                    readDest(doc, value);
            });
        }
    }
    // Destinations of the catalog's older /Dests dictionary.
    step([&] {
        const CosObj dests = cosDictGet(cosDocRoot(pdDocCosDoc(doc)), "Dests");
        if (typeOf(dests) == CosType::Dict)
            cosDictEnum(dests, [&](Atom, CosObj value) {
                readDest(doc, value);
                return true;
            });
    });
}

void readOptionalContent(PDDoc doc, PDOCContext context) {
    if (!pdDocHasOptionalContent(doc))
        return;
    step([&] { (void)pdDocOCConfig(doc); });
    step([&] {
        const CosObj order = pdDocOCOrder(doc);
        if (typeOf(order) != CosType::Array)
            return;
        for (std::size_t i = 0; i < cosArrayLength(order) && i < kMaxTreeNodes; ++i)
            readOptionalContentMark(doc, context, cosArrayGet(order, i));
    });
    step([&] {
        const PDOCContext own = pdOCContextNew(doc);
        for (const PDOCG group : pdDocOCGs(doc)) {
            step([&] { (void)pdOCGName(group); });
            step([&] {
                const bool on = pdOCGGetState(group, context);
                pdOCGSetState(group, own, !on);
                (void)pdOCContextIsVisible(own, pdOCGCosObj(group));
            });
        }
        pdOCContextFree(own);
    });
}

void walk(PDDoc doc) {
    step([&] { (void)pdDocPermRequest(doc, PermObject::Annot, PermOperation::Modify); });
    step([&] { (void)pdDocInfoDict(doc); });
    step([&] { (void)pdDocInfoText(doc, "Title"); });
    step([&] { readDate(pdDocInfoText(doc, "CreationDate")); });
    step([&] { (void)pdDocFile(doc); });

    PDOCContext context;
    step([&] { context = pdDocOCContext(doc); });
    const int pages = pdDocPageCount(doc);
    for (int i = 0; i < pages && i < kMaxPages; ++i)
        step([&] { readPage(doc, context, i); });
    step([&] { (void)pdDocAcquirePage(doc, pages); });  // past the end: PageRange

    step([&] { readOutline(doc); });
    step([&] { readNameTrees(doc); });
    if (context)
        step([&] { readOptionalContent(doc, context); });
}

} // namespace

VANTOREL_FUZZ_TARGET(PdfWalk) {
    const std::string file = walkScratchFolder() + "/input.pdf";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            fail("cannot write the input file");
    }
    IFileSys& fs = defaultFileSys();
    Path path = pathFromText(fs, file);
    PDDoc doc;
    const bool opened = guardedRun([&] { doc = pdDocOpen(path); });
    fs.releasePath(path);
    if (opened) {
        walk(doc);
        pdDocClose(doc);
    }
    ::unlink(file.c_str());
    return 0;
}
