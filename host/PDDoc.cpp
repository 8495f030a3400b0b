/*
 * Opens a PDF into a reference-counted DocImpl and works on it through handles: saving, page
 * editing, page geometry, annotations, and text and date conversion. Opening reads the whole file
 * into memory, hands the bytes to qpdf and fills pageList, the list from which the page functions
 * take their numbers. Editing functions check their arguments, take a DocHold, change the qpdf
 * objects, reread pageList when pages moved, mark the document changed and then broadcast
 * notifications. Annotation edits also keep annotsMembers in step with the page's /Annots array
 * and ask for a repaint.
 */
#include "host/PDDoc.h"

#include "host/AnnotRepaintImpl.h"
#include "host/DocImpl.h"
#include "host/Notify.h"
#include "host/Text.h"

#include <ctime>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cstdio>
#include <set>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

// Walks up /Parent chains at most this far: deeper trees are hostile.
constexpr int MaxTreeDepth = 256;

// The file is closed on both ways out, after a full read and when a step raises, so the caller
// never has a File to clean up.
std::string readWholeFile(IFileSys& fs, Path path) {
    File file = fs.open(path, OpenRead);
    std::string bytes;
    try {
        const std::int64_t size = fs.endOfFile(file);
        // Tested before the cast: a negative size would turn into a huge unsigned count.
        if (size < 0 || static_cast<std::uint64_t>(size) > bytes.max_size())
            raiseError(errors::FileRead);
        bytes.resize(static_cast<std::size_t>(size));
        // The second resize cuts the buffer to the count that read returned, so a short read
        // leaves no zero bytes at the end.
        bytes.resize(fs.read(file, bytes.data(), bytes.size()));
    } catch (...) {
        fs.close(file);
        throw;
    }
    fs.close(file);
    return bytes;
}

// A page attribute found on the page or the nearest ancestor that has it.
QPDFObjectHandle inherited(QPDFObjectHandle dict, const char* key) {
    // Only indirect dictionaries have an object number to remember. A chain of direct ones is
    // bounded by the depth limit alone.
    std::set<QPDFObjGen> seen;
    for (int depth = 0; depth < MaxTreeDepth && dict.isDictionary(); ++depth) {
        if (dict.isIndirect() && !seen.insert(dict.getObjGen()).second)
            break;  // a /Parent cycle
        QPDFObjectHandle value = dict.getKey(key);
        // qpdf gives null for a missing key, so an explicit null on the page also lets the search
        // go on to the parent.
        if (!value.isNull())
            return value;
        dict = dict.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

// Returns false unless the array holds exactly four numbers. On false, out may already be partly
// written, so callers must overwrite it or ignore it.
bool readRect(QPDFObjectHandle array, double out[4]) {
    if (!array.isArray() || array.getArrayNItems() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle n = array.getArrayItem(i);
        if (!n.isNumber())
            return false;
        out[i] = numberValue(n);
    }
    // As [llx lly urx ury] whatever corners the file names.
    const double x0 = std::min(out[0], out[2]), x1 = std::max(out[0], out[2]);
    const double y0 = std::min(out[1], out[3]), y1 = std::max(out[1], out[3]);
    // For example, [612 792 0 0] becomes [0 0 612 792]. cropBox relies on this order when it takes
    // the larger of the low corners and the smaller of the high ones.
    out[0] = x0, out[1] = y0, out[2] = x1, out[3] = y1;
    return true;
}

// Refuses a page tree nested deeper than MaxTreeDepth before qpdf walks it:
// qpdf's own walk recurses once per level, so a hostile depth would exhaust
// the stack. Nodes met twice are left for qpdf to report.
void checkPageTreeDepth(QPDFObjectHandle pages) {
    // The walk keeps its own stack in pending, so that checking the depth does not itself recurse
    // with the depth.
    std::set<QPDFObjGen> seen;
    std::vector<std::pair<QPDFObjectHandle, int>> pending{{pages, 0}};
    while (!pending.empty()) {
        // The pair is copied out, not referenced, because pop_back destroys the element on the
        // next line.
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            continue;
        QPDFObjectHandle kids = node.isDictionary() ? node.getKey("/Kids") : QPDFObjectHandle::newNull();
        if (!kids.isArray())
            continue;
        // The root counts as depth 0, so nodes with /Kids are accepted at depths 0 to 255 and
        // refused at 256. Leaves have left the loop by now and are not limited.
        if (depth >= MaxTreeDepth)
            raiseError(errors::DocumentPages, "(page tree too deep)");
        for (int i = 0, n = kids.getArrayNItems(); i < n; ++i)
            pending.emplace_back(kids.getArrayItem(i), depth + 1);
    }
}

// -value, saturated: the most negative fixed value (a box corner at -32768)
// has no negation.
Fixed negated(Fixed value) { return value == FixedMin ? FixedMax : -value; }

// The input is [left bottom right top] and FixedRect takes left, top, right, bottom, hence the
// index order 0, 3, 2, 1. The top is the larger y, as in page space.
FixedRect toFixedRect(const double r[4]) {
    return FixedRect{fixedFromDouble(r[0]), fixedFromDouble(r[3]), fixedFromDouble(r[2]), fixedFromDouble(r[1])};
}

// A page with no usable /MediaBox, its own or inherited, gets US Letter: 612 by 792 units of 1/72
// inch.
void mediaBox(QPDFObjectHandle dict, double out[4]) {
    if (!readRect(inherited(dict, "/MediaBox"), out)) {
        out[0] = 0, out[1] = 0, out[2] = 612, out[3] = 792;
    }
}

// The crop box is cut to the media box. With media [0 0 612 792], a crop of [-10 20 700 500] gives
// [0 20 612 500]. A crop of [700 0 800 100] gives left 700 and right 612, which is no area, so the
// media box is used.
void cropBox(QPDFObjectHandle dict, double out[4]) {
    double media[4];
    mediaBox(dict, media);
    double crop[4];
    if (!readRect(inherited(dict, "/CropBox"), crop)) {
        std::copy(media, media + 4, out);
        return;
    }
    out[0] = std::max(crop[0], media[0]);
    out[1] = std::max(crop[1], media[1]);
    out[2] = std::min(crop[2], media[2]);
    out[3] = std::min(crop[3], media[3]);
    if (out[0] >= out[2] || out[1] >= out[3])
        std::copy(media, media + 4, out);  // no overlap: the media box is shown
}

// Returns the number of characters read, 2 or 0, so the result serves as a success test. On 0, out
// keeps its old value, which lets pdDateFromText leave defaults in place.
int twoDigits(const std::string& text, std::size_t at, int& out) {
    if (at + 2 > text.size() || !isdigit(static_cast<unsigned char>(text[at])) ||
        !isdigit(static_cast<unsigned char>(text[at + 1])))
        return 0;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return 2;
}

} // namespace

// ---- documents -------------------------------------------------------------

PDDoc pdDocOpen(Path path, IFileSys* fileSys) {
    // A null fileSys means the file system that belongs to the path.
    IFileSys& fs = fileSys ? *fileSys : pathFileSys(path);
    auto doc = std::make_unique<DocImpl>();
    doc->path = fs.displayText(path);
    // qpdf does not copy a memory file but reads objects from the buffer as they are needed. The
    // bytes therefore stay in the DocImpl and must not change or go away while its QPDF is in use.
    doc->bytes = readWholeFile(fs, path);
    doc->fileRecord = fileRecord(fs, doc->path);
    try {
        doc->pdf = std::make_unique<QPDF>();
        doc->pdf->setSuppressWarnings(true);
        // With recovery off, a broken cross-reference table raises an error here; qpdf does not
        // try to rebuild it by scanning the file.
        doc->pdf->setAttemptRecovery(false);
        doc->pdf->processMemoryFile(doc->path.c_str(), doc->bytes.data(), doc->bytes.size());
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, or running out of memory would be
        // reported as a damaged file.
        raiseError(errors::OutOfMemory);
    } catch (const QPDFExc& e) {
        // Nobody is asked for a password: a file that needs one stays shut.
        raiseError(e.getErrorCode() == qpdf_e_password ? errors::DocumentOpen : errors::DocumentDamaged, e.what());
    } catch (const std::exception& e) {
        raiseError(errors::DocumentDamaged, e.what());
    }
    try {
        // The root is tested through the trailer first, because getRoot throws when it is not a
        // dictionary and the error would then come out as DocumentPages.
        if (!doc->pdf->getTrailer().getKey("/Root").isDictionary())
            raiseError(errors::DocumentNoRoot);
        if (!doc->pdf->getRoot().getKey("/Pages").isDictionary())
            raiseError(errors::DocumentPages);
        // Must come before getAllPages, which is the recursive walk this check protects.
        checkPageTreeDepth(doc->pdf->getRoot().getKey("/Pages"));
        doc->pageList = doc->pdf->getAllPages();
    } catch (const Error&) {
        // Errors raised in this block keep their own codes, such as DocumentNoRoot, and are not
        // rewrapped by the next handler.
        throw;
    } catch (const std::exception& e) {
        raiseError(errors::DocumentPages, e.what());
    }
    // Until this point the unique_ptr frees the document if a step raises. From here on its life
    // is governed by the reference count, and pdDocRelease deletes it.
    return docHandle(*doc.release());
}

void pdDocAcquire(PDDoc doc) { ++docImpl(doc).references; }

// A null handle is ignored. When the count reaches zero the DocImpl is deleted, and PDDoc and
// CosDoc handles to it must not be used again.
void pdDocRelease(PDDoc doc) {
    if (!doc)
        return;
    DocImpl& d = docImpl(doc);
    if (--d.references <= 0)
        delete &d;
}

// Closing gives up one reference only, so the document lives on while another holder, such as a
// running DocHold, still has one.
void pdDocClose(PDDoc doc) { pdDocRelease(doc); }

int pdDocReferences(PDDoc doc) { return docImpl(doc).references; }

// PDDoc and CosDoc are two handles to the same DocImpl. Converting between them takes no
// reference.
CosDoc pdDocCosDoc(PDDoc doc) { return cosDocHandle(docImpl(doc)); }

PDDoc pdDocFromCosDoc(CosDoc doc) { return docHandle(docImpl(doc)); }

std::uint32_t pdDocFlags(PDDoc doc) { return docImpl(doc).flags; }

// Adds the given bits to those already set; it does not replace the whole word. Clearing goes
// through pdDocClearFlags.
void pdDocSetFlags(PDDoc doc, std::uint32_t flags) { docImpl(doc).flags |= flags; }

void pdDocClearFlags(PDDoc doc, std::uint32_t flags) { docImpl(doc).flags &= ~flags; }

bool pdDocPermRequest(PDDoc doc, PermObject object, PermOperation) {
    DocImpl& d = docImpl(doc);
    // The security handler grants changes by kind of object only.
    return translated([&] { return object == PermObject::Annot ? d.pdf->allowModifyAnnotation()
                                                               : d.pdf->allowModifyOther(); });
}

File pdDocFile(PDDoc doc) {
    return docImpl(doc).fileRecord;
}

// Gives a null object when the trailer has no /Info dictionary; none is created.
CosObj pdDocInfoDict(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle info = d.pdf->getTrailer().getKey("/Info");
        return info.isDictionary() ? wrap(d, info) : CosObj{};
    });
}

// A value that is not a string reads as empty text, so the caller cannot tell a missing entry from
// an empty one.
std::string pdDocInfoText(PDDoc doc, const std::string& key) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle value = d.pdf->getTrailer().getKey("/Info").getKey(qpdfName(key));
        return value.isString() ? value.getUTF8Value() : std::string();
    });
}

namespace {

// One more reference to a document while its notifications run, so that a
// procedure that closes it does not pull it away from the call.
class DocHold {
public:
    explicit DocHold(DocImpl& doc) : handle_(docHandle(doc)) { ++doc.references; }
    // This may be the last reference and delete the document, so a function declares its hold
    // before the locals that depend on the DocImpl and does not touch the DocImpl after the hold
    // ends.
    ~DocHold() { pdDocRelease(handle_); }
    // A copy would release a second time for a single added reference.
    DocHold(const DocHold&) = delete;
    DocHold& operator=(const DocHold&) = delete;

private:
    PDDoc handle_;
};

Notification docNotification(NotifySelector selector, DocImpl& doc) {
    Notification n;
    n.selector = selector;
    n.doc = docHandle(doc);
    return n;
}

void writeDocumentFile(DocImpl& d, Path path) {
    IFileSys& fs = pathFileSys(path);
    const std::string target = fs.displayText(path);
    // The path, file record and flag are updated only once the new file is in place. If writing
    // raises, the document keeps its old path and still counts as needing a save.
    replaceFileWhole(path, writeDocument(d));
    d.path = target;
    d.fileRecord = fileRecord(fs, target);
    d.flags &= ~DocNeedsSave;
}

// Both ends are inclusive: a document of three pages accepts 0 to 2. The first two tests prove
// last is not negative before it is cast to an unsigned type.
void checkPageRange(const DocImpl& d, int first, int last) {
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= d.pageList.size())
        raiseError(errors::PageRange);
}

// -1 stands for the place before the first page. It is kept away from the cast, which would turn
// it into a very large number.
void checkAfter(const DocImpl& d, int after) {
    if (after < -1 || (after >= 0 && static_cast<std::size_t>(after) >= d.pageList.size()))
        raiseError(errors::PageRange);
}

// Puts the pages, in their order, after the page object (null: at the front)
// and reads the page list again.
void placePages(DocImpl& d, const std::vector<QPDFObjectHandle>& pages, QPDFObjectHandle after) {
    translated([&] {
        // Each placed page becomes the anchor for the next, which keeps the order. With the anchor
        // at number 2, the first page lands at 3 and is read back from there, and the second
        // follows it. With no anchor, -1 + 1 reads back page 0.
        for (const QPDFObjectHandle& page : pages) {
            if (after.isInitialized())
                d.pdf->addPageAt(page, false, after);
            else
                d.pdf->addPage(page, true);
            // qpdf copies a page of another document, or one already in the list.
            after = d.pdf->getAllPages().at(static_cast<std::size_t>(
                (after.isInitialized() ? d.pdf->findPage(after) : -1) + 1));
        }
        // pageList is a copy of qpdf's list, so it has to be read again after a change or page
        // numbers would be stale.
        d.pageList = d.pdf->getAllPages();
    });
}

// Takes page objects, not numbers, since each removal shifts the numbers of the pages behind it.
void removePages(DocImpl& d, const std::vector<QPDFObjectHandle>& pages) {
    translated([&] {
        for (const QPDFObjectHandle& page : pages)
            d.pdf->removePage(page);
        d.pageList = d.pdf->getAllPages();
    });
}

// The + 1 makes the inclusive last into an end iterator. The range must have passed
// checkPageRange. The result holds its own handles and so outlasts a rereading of pageList.
std::vector<QPDFObjectHandle> pageObjects(const DocImpl& d, int first, int last) {
    return std::vector<QPDFObjectHandle>(d.pageList.begin() + first, d.pageList.begin() + last + 1);
}

} // namespace

// DocWillSave goes out before writing, so changes made by its procedures are part of the file.
// DocSaved follows on success and on failure alike; after a failure it carries the error code and
// text, and the error is then raised again to the caller.
void pdDocSave(PDDoc doc, Path path) {
    DocImpl& d = docImpl(doc);
    DocHold hold(d);
    notifyBroadcast(docNotification(notify::DocWillSave, d));
    Notification saved = docNotification(notify::DocSaved, d);
    // An empty string is the fallback for the path text. writeDocumentFile asks for the text again
    // inside the try block, where a failure is put into the DocSaved notification.
    saved.path = guardedCall<std::string>([&] { return pathFileSys(path).displayText(path); }, std::string());
    try {
        writeDocumentFile(d, path);
    } catch (const Error& e) {
        saved.error = e.code();
        saved.errorText = e.what();
        notifyBroadcast(saved);
        throw;
    }
    notifyBroadcast(saved);
}

// ---- pages -----------------------------------------------------------------

int pdDocPageCount(PDDoc doc) { return static_cast<int>(docImpl(doc).pageList.size()); }

// Each successful call adds a reference to the page record, to be given back with pdPageRelease.
PDPage pdDocAcquirePage(PDDoc doc, int index) {
    DocImpl& d = docImpl(doc);
    if (index < 0 || static_cast<std::size_t>(index) >= d.pageList.size())
        raiseError(errors::PageRange);
    PageImpl& page = pageRecord(d, d.pageList[static_cast<std::size_t>(index)]);
    ++page.references;
    return pageHandle(page);
}

void pdPageRelease(PDPage page) {
    if (!page)
        return;
    PageImpl& p = pageImpl(page);
    // A release without its acquire would let a later holder's page go.
    if (p.references <= 0)
        raiseError(errors::BadParameter, "(page released more often than acquired)");
    --p.references;  // the record stays until the document closes
}

int pdDocPageNumberOf(PDDoc doc, CosObj pageDict) {
    DocImpl& d = docImpl(doc);
    if (!pageDict.impl)
        return -1;
    // Pages are matched by object identity, not content, so an equal copy of a page dictionary, or
    // a page of another document, gives -1.
    QPDFObject* wanted = node(pageDict).object.getObjectPtr();
    for (std::size_t i = 0; i < d.pageList.size(); ++i)
        if (d.pageList[i].getObjectPtr() == wanted)
            return static_cast<int>(i);
    return -1;
}

void pdDocInsertPages(PDDoc doc, int after, PDDoc source, int first, int last) {
    DocImpl& d = docImpl(doc);
    DocImpl& from = docImpl(source);
    // Both checks run before anything is touched, so a bad range leaves the two documents as they
    // were.
    checkAfter(d, after);
    checkPageRange(from, first, last);
    DocHold hold(d);
    // qpdf copies stream data lazily from the source's input unless told
    // otherwise, and the source may close before doc is written.
    if (&from != &d)
        from.pdf->setImmediateCopyFrom(true);
    // The source pages are gathered into a separate vector first, which matters when source and
    // doc are the same document and the list grows during the insertion.
    placePages(d, pageObjects(from, first, last), after < 0 ? QPDFObjectHandle() : d.pageList[after]);
    d.markChanged();
    Notification inserted = docNotification(notify::PagesInserted, d);
    inserted.after = after;
    inserted.source = source;
    inserted.first = first;
    inserted.last = last;
    notifyBroadcast(inserted);
    notifyBroadcast(docNotification(notify::PagesChanged, d));
}

void pdDocMovePages(PDDoc doc, int after, int first, int last) {
    DocImpl& d = docImpl(doc);
    checkAfter(d, after);
    checkPageRange(d, first, last);
    // The anchor must stay in the document while the moved pages are taken out, so it cannot be
    // one of them.
    if (after >= first && after <= last)
        raiseError(errors::BadParameter, "(pages moved after one of themselves)");
    DocHold hold(d);
    // The anchor is held as an object because removal shifts the numbers. With five pages, moving
    // 0 to 1 after 4 gives the order 2, 3, 4, 0, 1. The notification below reports the numbers
    // from before the move.
    const QPDFObjectHandle anchor = after < 0 ? QPDFObjectHandle() : d.pageList[after];
    const std::vector<QPDFObjectHandle> moved = pageObjects(d, first, last);
    removePages(d, moved);
    placePages(d, moved, anchor);
    d.markChanged();
    Notification note = docNotification(notify::PagesMoved, d);
    note.after = after;
    note.first = first;
    note.last = last;
    notifyBroadcast(note);
    notifyBroadcast(docNotification(notify::PagesChanged, d));
}

void pdDocDeletePages(PDDoc doc, int first, int last) {
    DocImpl& d = docImpl(doc);
    checkPageRange(d, first, last);
    // Checked before PagesWillDelete is sent, so a request for the whole document does not reach
    // the procedures.
    if (first == 0 && static_cast<std::size_t>(last) + 1 == d.pageList.size())
        raiseError(errors::BadParameter, "(a document keeps at least one page)");
    DocHold hold(d);
    const std::vector<QPDFObjectHandle> doomed = pageObjects(d, first, last);
    Notification note = docNotification(notify::PagesWillDelete, d);
    note.first = first;
    note.last = last;
    notifyBroadcast(note);
    // The procedures may have changed the list: the pages go by identity.
    std::vector<QPDFObjectHandle> present;
    for (const QPDFObjectHandle& page : doomed)
        if (std::any_of(d.pageList.begin(), d.pageList.end(),
                        [&](const QPDFObjectHandle& p) { return p.getObjectPtr() == page.getObjectPtr(); }))
            present.push_back(page);
    // The first check used the list as it was before the broadcast. Procedures may have removed
    // other pages since, leaving only the doomed ones.
    if (present.size() == d.pageList.size())
        raiseError(errors::BadParameter, "(a document keeps at least one page)");
    removePages(d, present);
    d.markChanged();
    notifyBroadcast(docNotification(notify::PagesChanged, d));
}

PDDoc pdPageDoc(PDPage page) { return docHandle(*pageImpl(page).doc); }

// The number is looked up on each call because edits shift it. A page that has been removed gives
// -1 although its record still exists.
int pdPageNumber(PDPage page) {
    PageImpl& p = pageImpl(page);
    for (std::size_t i = 0; i < p.doc->pageList.size(); ++i)
        if (p.doc->pageList[i].getObjectPtr() == p.dict.getObjectPtr())
            return static_cast<int>(i);
    return -1;
}

CosObj pdPageCosObj(PDPage page) {
    PageImpl& p = pageImpl(page);
    return wrap(*p.doc, p.dict);
}

FixedRect pdPageMediaBox(PDPage page) {
    PageImpl& p = pageImpl(page);
    return translated([&] {
        double r[4];
        mediaBox(p.dict, r);
        return toFixedRect(r);
    });
}

FixedRect pdPageCropBox(PDPage page) {
    PageImpl& p = pageImpl(page);
    return translated([&] {
        double r[4];
        cropBox(p.dict, r);
        return toFixedRect(r);
    });
}

int pdPageRotate(PDPage page) {
    PageImpl& p = pageImpl(page);
    return translated([&] {
        QPDFObjectHandle rotate = inherited(p.dict, "/Rotate");
        if (!rotate.isInteger())
            return 0;
        // In C++ the remainder keeps the sign of the dividend, so 360 is added before the second
        // one: -90 gives 270, and 450 gives 90. A value such as 45, not a multiple of 90, counts
        // as no rotation.
        const long long r = ((rotate.getIntValue() % 360) + 360) % 360;
        return r % 90 == 0 ? static_cast<int>(r) : 0;
    });
}

// Maps page space, with y upward, to a space whose origin is the top left of the crop box as
// displayed and whose y runs downward. Unrotated, x becomes x - left and y becomes top - y. At 90
// the lower left corner goes to the origin, at 180 the lower right and at 270 the upper right.
FixedMatrix pdPageDefaultMatrix(PDPage page) {
    const FixedRect box = pdPageCropBox(page);
    const Fixed l = box.left, t = box.top, r = box.right, b = box.bottom;
    switch (pdPageRotate(page)) {
    case 90: return FixedMatrix{0, FixedOne, FixedOne, 0, negated(b), negated(l)};
    case 180: return FixedMatrix{-FixedOne, 0, 0, FixedOne, r, negated(b)};
    case 270: return FixedMatrix{0, -FixedOne, -FixedOne, 0, t, r};
    default: return FixedMatrix{FixedOne, 0, 0, -FixedOne, negated(l), t};
    }
}

// ---- annotations -----------------------------------------------------------

int pdPageAnnotCount(PDPage page) {
    // /Annots is read from the page itself, without inheritance. The count includes entries that
    // are not dictionaries, for which pdPageAnnot returns a null handle.
    PageImpl& p = pageImpl(page);
    return translated([&] {
        QPDFObjectHandle annots = p.dict.getKey("/Annots");
        return annots.isArray() ? annots.getArrayNItems() : 0;
    });
}

PDAnnot pdPageAnnot(PDPage page, int index) {
    PageImpl& p = pageImpl(page);
    return translated([&] {
        QPDFObjectHandle annots = p.dict.getKey("/Annots");
        if (!annots.isArray() || index < 0 || index >= annots.getArrayNItems())
            raiseError(errors::ObjectRange);
        QPDFObjectHandle annot = annots.getArrayItem(index);
        return annot.isDictionary() ? PDAnnot{wrap(*p.doc, annot).impl} : PDAnnot{};
    });
}

// An annotation handle shares its impl pointer with the Cos object. Being a dictionary is the
// whole test; /Subtype is not looked at.
PDAnnot pdAnnotFromCosObj(CosObj dict) {
    return cosType(dict) == CosType::Dict ? PDAnnot{dict.impl} : PDAnnot{};
}

CosObj pdAnnotCosObj(PDAnnot annot) { return checkedObject(CosObj{annot.impl}); }

bool pdAnnotIsValid(PDAnnot annot) { return cosType(CosObj{annot.impl}) == CosType::Dict; }

Atom pdAnnotSubtype(PDAnnot annot) {
    if (!pdAnnotIsValid(annot))
        raiseError(errors::BadObject, "(annotation)");
    CosObj subtype = cosDictGet(CosObj{annot.impl}, "Subtype");
    return cosType(subtype) == CosType::Name ? cosNameValue(subtype) : Atom{};
}

// A missing or malformed /Rect gives a default rectangle, while an invalid handle raises an error.
FixedRect pdAnnotRect(PDAnnot annot) {
    if (!pdAnnotIsValid(annot))
        raiseError(errors::BadObject, "(annotation)");
    return translated([&] {
        double r[4];
        if (!readRect(node(CosObj{annot.impl}).object.getKey("/Rect"), r))
            return FixedRect{};
        return toFixedRect(r);
    });
}

void pdPageAddAnnot(PDPage page, int addAfter, PDAnnot annot) {
    PageImpl& p = pageImpl(page);
    if (!pdAnnotIsValid(annot))
        raiseError(errors::BadObject, "(annotation)");
    CosNode& n = node(CosObj{annot.impl});
    // An object number has meaning only within its own document, so an annotation from elsewhere
    // cannot be put into this array.
    if (n.doc != p.doc)
        raiseError(errors::ObjectDocument);
    // Membership is tracked by object number, which a direct dictionary does not have.
    if (!n.object.isIndirect())
        raiseError(errors::ObjectDirect);
    DocImpl& d = *p.doc;
    DocHold hold(d);
    translated([&] {
        QPDFObjectHandle annots = p.dict.getKey("/Annots");
        if (!annots.isArray()) {
            // The handle shares the array just stored in the page, so the insertion below reaches
            // the page too.
            annots = QPDFObjectHandle::newArray();
            p.dict.replaceKey("/Annots", annots);
        }
        const QPDFObjGen added = n.object.getObjGen();
        if (d.annotsMembers.holds(annots, added))
            raiseError(errors::BadParameter, "(annotation already on the page)");
        const int count = annots.getArrayNItems();
        // With three entries, AnnotsEnd becomes 2 and the new one is inserted at 3. With an empty
        // array it becomes -1 and the insertion is at 0, so the range test that follows accepts
        // both.
        if (addAfter == AnnotsEnd)
            addAfter = count - 1;
        if (addAfter < -1 || addAfter >= count)
            raiseError(errors::ObjectRange);
        annots.insertItem(addAfter + 1, n.object);
        // The index must follow each change to the array, since the duplicate test above and
        // detail::pageHoldsAnnot answer from it.
        d.annotsMembers.added(annots, added);
    });
    d.markChanged();
    Notification note;
    note.selector = notify::AnnotAdded;
    note.page = page;
    note.annot = annot;
    notifyBroadcast(note);
    detail::repaintAnnotArea(page, annot);
}

void pdPageRemoveAnnot(PDPage page, int index) {
    PageImpl& p = pageImpl(page);
    DocImpl& d = *p.doc;
    DocHold hold(d);
    const PDAnnot removed = translated([&] {
        QPDFObjectHandle annots = p.dict.getKey("/Annots");
        if (!annots.isArray() || index < 0 || index >= annots.getArrayNItems())
            raiseError(errors::ObjectRange);
        QPDFObjectHandle entry = annots.getArrayItem(index);
        // The handle is made before the entry goes, so that it keeps the dictionary.
        const PDAnnot annot = entry.isDictionary() ? PDAnnot{wrap(d, entry).impl} : PDAnnot{};
        annots.eraseItem(index);
        d.annotsMembers.removed(annots, entry.getObjGen());
        return annot;
    });
    d.markChanged();
    Notification note;
    note.selector = notify::AnnotRemoved;
    note.page = page;
    note.annot = removed;
    notifyBroadcast(note);
    // An entry that was not a dictionary has a null handle: it is removed and announced, but has
    // no area to repaint.
    if (pdAnnotIsValid(removed))
        detail::repaintAnnotArea(page, removed);
}

bool detail::pageHoldsAnnot(PDPage page, PDAnnot annot) {
    PageImpl& p = pageImpl(page);
    const CosNode& n = node(CosObj{annot.impl});
    // Without this test, an equal object number in another document could pass for a member of
    // this page.
    if (n.doc != p.doc)
        return false;
    return translated([&] {
        QPDFObjectHandle annots = p.dict.getKey("/Annots");
        if (!annots.isArray())
            return false;
        // Indirect annotations are answered from the index, without walking the array. Direct ones
        // have no number and are compared by pointer below.
        if (n.object.isIndirect())
            return p.doc->annotsMembers.holds(annots, n.object.getObjGen());
        // A direct annotation is that very entry.
        for (const QPDFObjectHandle& entry : annots.getArrayAsVector())
            if (entry.getObjectPtr() == n.object.getObjectPtr())
                return true;
        return false;
    });
}

// Changes nothing in the dictionary itself: it passes the key on to the procedures and then asks
// for a repaint. The hold keeps the document alive until both are finished.
void pdAnnotNotifyDidChange(PDAnnot annot, Atom key) {
    if (!pdAnnotIsValid(annot))
        raiseError(errors::BadObject, "(annotation)");
    DocHold hold(*node(CosObj{annot.impl}).doc);
    Notification note;
    note.selector = notify::AnnotChanged;
    note.annot = annot;
    note.key = key;
    notifyBroadcast(note);
    detail::repaintAnnotPage(annot);
}

// ---- texts and dates -------------------------------------------------------

std::string pdTextStringToUtf8(const std::string& bytes) {
    // Uses a temporary qpdf string for its decoding, which handles both UTF-16 with a byte order
    // mark and PDFDocEncoding.
    return translated([&] { return QPDFObjectHandle::newString(bytes).getUTF8Value(); });
}

// The "D:" prefix is optional and only the four-digit year is required. Later fields are read in
// order up to the first one missing, and those not reached keep their PDDate defaults. Without a
// year the result is a default PDDate.
PDDate pdDateFromText(const std::string& text) {
    PDDate date;
    std::size_t at = text.compare(0, 2, "D:") == 0 ? 2 : 0;
    int hi, lo;
    if (!twoDigits(text, at, hi) || !twoDigits(text, at + 2, lo))
        return date;
    date.year = hi * 100 + lo;
    at += 4;
    int* fields[] = {&date.month, &date.day, &date.hour, &date.minute, &date.second};
    for (int* field : fields) {
        if (!twoDigits(text, at, *field))
            break;
        at += 2;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (twoDigits(text, at + 1, hours)) {
            // The apostrophe between hours and minutes is optional. For "+05'30'", hours is 5, the
            // apostrophe is skipped, minutes is 30 and the offset is 330. Without minute digits,
            // minutes stays 0.
            std::size_t m = at + 3;
            if (m < text.size() && text[m] == '\'')
                ++m;
            twoDigits(text, m, minutes);
        }
        date.utcOffsetMinutes = sign * (hours * 60 + minutes);
    }
    // Each field is tested against its own range. The fields stay filled in when the test fails,
    // so callers have to look at valid.
    date.valid = date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && date.hour <= 23 &&
                 date.minute <= 59 && date.second <= 59;
    return date;
}

PDDate pdDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    PDDate date;
    date.valid = true;
    // tm_year counts from 1900 and tm_mon from 0.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    // tm_gmtoff is in seconds east of UTC: 19800 becomes 330 minutes.
    date.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return date;
}

std::string pdDateToText(const PDDate& date) {
    char text[40];
    // The sign is printed apart from the digits, because dividing a negative offset would put a
    // minus into both parts. An offset of -210 becomes 210 and prints as -03'30', which
    // pdDateFromText reads back as -210.
    const int offset = date.utcOffsetMinutes < 0 ? -date.utcOffsetMinutes : date.utcOffsetMinutes;
    if (date.utcOffsetMinutes == 0)
        std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", date.year, date.month, date.day,
                      date.hour, date.minute, date.second);
    else
        std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", date.year, date.month,
                      date.day, date.hour, date.minute, date.second, date.utcOffsetMinutes < 0 ? '-' : '+',
                      offset / 60, offset % 60);
    return text;
}

} // namespace host
