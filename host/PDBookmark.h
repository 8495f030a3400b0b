#pragma once
// Bookmarks (the document outline), actions and destinations.

#include "host/Cos.h"
#include "host/Handle.h"
#include "host/PDDoc.h"
#include "host/Text.h"

namespace host {

// An outline item, or the outline root; the null handle is invalid.
using PDBookmark = Handle<struct PDBookmarkTag, NullTest::Omitted>;

// An action dictionary; the null handle is invalid.
using PDAction = Handle<struct PDActionTag, NullTest::Omitted>;

// A destination: an explicit array, a name or string naming one, or a
// dictionary holding one under /D; the null handle is invalid.
using PDViewDest = Handle<struct PDViewDestTag, NullTest::Omitted>;

// The outline root; a document without an outline gets an empty one when
// the first bookmark is added to the root.
PDBookmark pdDocBookmarkRoot(PDDoc doc);
bool pdBookmarkIsValid(PDBookmark bookmark);
bool pdBookmarkIsRoot(PDBookmark bookmark);
CosObj pdBookmarkCosObj(PDBookmark bookmark);  // null for a root not yet in the file
bool pdBookmarkHasChildren(PDBookmark bookmark);
// Invalid when there is none. Cycles in the outline end the walk: an item
// keeps the place where the walk from the root (or from where a walk began)
// first met it, so an item met again elsewhere, or an ancestor given as a
// child, is not returned. Asking the root for its first child begins anew.
PDBookmark pdBookmarkFirstChild(PDBookmark bookmark);
PDBookmark pdBookmarkNextSibling(PDBookmark bookmark);
PDBookmark pdBookmarkParent(PDBookmark bookmark);
// The title (PDF text string decoded) into the text object.
void pdBookmarkGetTitle(PDBookmark bookmark, TextObj title);
// The /A action; invalid when there is none.
PDAction pdBookmarkAction(PDBookmark bookmark);
// Appends a new, closed child with the title; returns it.
PDBookmark pdBookmarkAddNewChild(PDBookmark parent, TextObj title);

PDAction pdActionFromCosObj(CosObj obj);  // invalid unless a dictionary
bool pdActionIsValid(PDAction action);
CosObj pdActionCosObj(PDAction action);
Atom pdActionSubtype(PDAction action);  // /S; null atom when absent
PDViewDest pdActionDest(PDAction action);  // /D; invalid when absent

PDViewDest pdViewDestFromCosObj(CosObj obj);
bool pdViewDestIsValid(PDViewDest dest);
CosObj pdViewDestCosObj(PDViewDest dest);
// The explicit destination a named one stands for (looked up in the
// catalog's /Dests and the "Dests" name tree); an explicit one itself;
// invalid when the name is unknown.
PDViewDest pdViewDestResolve(PDViewDest dest, PDDoc doc);
// The 0-based page number (a page of the document, or the number a remote
// destination gives); -1 when none. Named destinations are resolved first.
int pdViewDestPageNumber(PDViewDest dest, PDDoc doc);
// "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"; null atom
// when unknown.
Atom pdViewDestFitType(PDViewDest dest, PDDoc doc);
// FitR: its rectangle; XYZ: left and top (as a rectangle of no size); other
// fits: zeros. Missing or null numbers read as 0.
FixedRect pdViewDestRect(PDViewDest dest, PDDoc doc);

} // namespace host
