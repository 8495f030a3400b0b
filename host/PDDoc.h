#pragma once
// PDF documents, their pages and the annotations of a page.
//
// A document is opened from a path (no password, no repair of damaged
// files) and lives while references to it remain: the opener holds one,
// pdDocAcquire adds one, pdDocRelease and pdDocClose drop one. Pages are
// acquired by index and released again; a page handle stays usable while its
// document is open. Handles follow host/Handle.h: null is ignored by the
// release calls, and every handle of a closed document (the document's own
// included) raises errors::DocumentClosed.

#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/Fixed.h"
#include "host/Handle.h"

#include <cstdint>
#include <string>

namespace host {

using PDDoc = Handle<struct PDDocTag>;

using PDPage = Handle<struct PDPageTag>;

// An annotation is its dictionary; the null handle is the invalid annotation.
using PDAnnot = Handle<struct PDAnnotTag, NullTest::Omitted>;

enum DocFlag : std::uint32_t {
    DocNeedsSave = 1,  // set by every change made through the host
};

// Reads the file through the given file system (null: the one that made the
// path). Raises the file system's errors (errors::FileNotFound, ...),
// errors::DocumentOpen for a file that needs a password,
// errors::DocumentDamaged with the reason, errors::DocumentNoRoot for a file
// without a catalog and errors::DocumentPages for a broken page tree.
PDDoc pdDocOpen(Path path, IFileSys* fileSys = nullptr);
void pdDocAcquire(PDDoc doc);
void pdDocRelease(PDDoc doc);  // null is ignored
void pdDocClose(PDDoc doc);    // the same as pdDocRelease
int pdDocReferences(PDDoc doc);

CosDoc pdDocCosDoc(PDDoc doc);
PDDoc pdDocFromCosDoc(CosDoc doc);

std::uint32_t pdDocFlags(PDDoc doc);
void pdDocSetFlags(PDDoc doc, std::uint32_t flags);
void pdDocClearFlags(PDDoc doc, std::uint32_t flags);

// Permission requests: whether the document's security settings let the
// user make that change to that kind of object. An unencrypted document
// allows everything.
enum class PermObject { Doc, Annot };
enum class PermOperation { Create, Modify, Delete };
bool pdDocPermRequest(PDDoc doc, PermObject object, PermOperation operation);

// The record of the file the document was read from or last saved to (a
// closed file, for its file system and path; it stays valid after the
// document closes); the null file when it has none.
File pdDocFile(PDDoc doc);
// The document information dictionary; the null object when there is none.
CosObj pdDocInfoDict(PDDoc doc);
// An entry of the information dictionary as UTF-8 text (PDF text strings
// decoded); empty when absent or not a string.
std::string pdDocInfoText(PDDoc doc, const std::string& key);

// Writes the whole document to the path (through a temporary file in the same
// folder, renamed over the target, by the file system that made the path) and
// clears DocNeedsSave; the path becomes the document's file. Handles stay
// valid. Tells notify::DocWillSave before writing (its procedures may still
// change the document) and notify::DocSaved after, with the error code when
// the save failed; the failure is then raised (errors::DocumentSave, or
// errors::DiskFull naming the file when the disk or quota is full).
void pdDocSave(PDDoc doc, Path path);

// Pages. The count comes from walking the page tree, never from /Count.
int pdDocPageCount(PDDoc doc);
PDPage pdDocAcquirePage(PDDoc doc, int index);  // raises errors::PageRange
void pdPageRelease(PDPage page);                // null is ignored; raises errors::BadParameter
                                                // for a page not acquired
// The 0-based number of a page dictionary in its document; -1 when the
// object is not one of the document's pages.
int pdDocPageNumberOf(PDDoc doc, CosObj pageDict);

// Changes of the page list. Page ranges are first..last, both included,
// 0-based; "after" names the page the others come to follow, -1 for the
// front. Each marks the document changed, tells notify::PagesChanged after
// its own notification, and raises errors::PageRange for a page outside the
// document. Acquired pages follow their page: pdPageNumber gives its new
// number, and -1 once it was deleted (its dictionary stays readable while
// the document is open).
//
// Copies pages first..last of source (which may be doc itself) to follow
// page after of doc, with everything they use; then notify::PagesInserted
// with the same numbers.
void pdDocInsertPages(PDDoc doc, int after, PDDoc source, int first, int last);
// Moves pages first..last to follow page after (a number before the move;
// -1: to the front), then notify::PagesMoved with the three numbers. Raises
// errors::BadParameter when after lies inside first..last.
void pdDocMovePages(PDDoc doc, int after, int first, int last);
// Tells notify::PagesWillDelete, then takes pages first..last out of the
// document. Raises errors::BadParameter when that would leave no page.
void pdDocDeletePages(PDDoc doc, int first, int last);

PDDoc pdPageDoc(PDPage page);
int pdPageNumber(PDPage page);  // -1 once the page left the document
CosObj pdPageCosObj(PDPage page);
// Boxes inherited through /Parent; the crop box defaults to the media box
// and is clipped to it. A missing media box is US Letter.
FixedRect pdPageMediaBox(PDPage page);
FixedRect pdPageCropBox(PDPage page);
int pdPageRotate(PDPage page);  // 0, 90, 180 or 270
// Maps user space to the page's device space at 72 dpi: origin at the
// top-left corner of the crop box as shown, y downwards, rotation applied.
FixedMatrix pdPageDefaultMatrix(PDPage page);

// Annotations in /Annots order.
int pdPageAnnotCount(PDPage page);
PDAnnot pdPageAnnot(PDPage page, int index);  // invalid for a non-dictionary entry
PDAnnot pdAnnotFromCosObj(CosObj dict);      // invalid unless a dictionary
CosObj pdAnnotCosObj(PDAnnot annot);
bool pdAnnotIsValid(PDAnnot annot);
Atom pdAnnotSubtype(PDAnnot annot);  // null atom when absent
FixedRect pdAnnotRect(PDAnnot annot);  // left, top, right, bottom

// Each of the three calls below ends by invalidating the change in every
// document view that shows the page (the annotation's rectangle when one is
// added or removed, the whole view when one changed), so that a window
// paints it as soon as its loop runs, as a viewer shows an annotation as
// soon as it is made; many changes made in one go are painted together.
//
// Puts an annotation (an indirect dictionary of the page's document) into the
// page's /Annots after entry addAfter (-1: first; AnnotsEnd: last), then
// tells notify::AnnotAdded. Raises errors::BadObject for an invalid
// annotation, errors::ObjectDocument for one of another document,
// errors::ObjectDirect for a direct one, errors::BadParameter for one already
// on the page and errors::ObjectRange for addAfter past the last entry.
constexpr int AnnotsEnd = -2;
void pdPageAddAnnot(PDPage page, int addAfter, PDAnnot annot);
// Takes entry index out of the page's /Annots (errors::ObjectRange when there
// is none), then tells notify::AnnotRemoved with the annotation, whose
// dictionary stays readable while the document is open.
void pdPageRemoveAnnot(PDPage page, int index);
// Tells notify::AnnotChanged: how code that changed an annotation's entry
// through the Cos calls lets the host and the plug-ins know. Raises
// errors::BadObject for an invalid annotation.
void pdAnnotNotifyDidChange(PDAnnot annot, Atom key);

// The PDF date text "D:YYYYMMDDHHmmSSOHH'mm" read into its fields; valid is
// false when the text is not a date.
struct PDDate {
    bool valid = false;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int utcOffsetMinutes = 0;
};
PDDate pdDateFromText(const std::string& text);
std::string pdDateToText(const PDDate& date);
// Now in local time, with the local offset from UTC.
PDDate pdDateNow();

// Text of a PDF text string: UTF-16 with its byte-order mark or PDFDocEncoding.
std::string pdTextStringToUtf8(const std::string& bytes);

} // namespace host
