#include "host/PDBookmark.h"

#include "host/DocImpl.h"
#include "host/PDNameTree.h"

#include <set>

namespace host {

namespace {

constexpr int MaxWalk = 100000;  // items of one list, levels of one branch

CosNode& bookmarkNode(PDBookmark b) {
    if (!b.impl)
        raiseError(errors::BadObject, "(bookmark)");
    return node(CosObj{b.impl});
}

bool isRootStandIn(const CosNode& n) { return n.slot == OutlineRootSlot; }

QPDFObjectHandle outlines(DocImpl& doc) {
    QPDFObjectHandle o = doc.pdf->getRoot().getKey("/Outlines");
    return o.isDictionary() ? o : QPDFObjectHandle::newNull();
}

// The dictionary of a bookmark; null for the root of a document without one.
QPDFObjectHandle bookmarkDict(PDBookmark b) {
    CosNode& n = bookmarkNode(b);
    if (isRootStandIn(n))
        return outlines(*n.doc);
    return n.object;
}

PDBookmark bookmarkFor(DocImpl& doc, QPDFObjectHandle dict) {
    return dict.isDictionary() ? PDBookmark{wrap(doc, dict).impl} : PDBookmark{};
}

bool same(QPDFObjectHandle a, QPDFObjectHandle b) {
    return a.isInitialized() && b.isInitialized() && a.getObjectPtr() == b.getObjectPtr();
}

// Outline walks. The file's /First, /Next and /Parent links may form cycles
// (or lack /Parent), so each item handed out gets one recorded place: its
// parent and the item before it. An item met again at another place, or
// offered as a child of itself or of one of its descendants, ends the list.
// A walk from the outline root starts afresh, so edits between walks may
// move items.

bool isOutlineRoot(DocImpl& doc, QPDFObjectHandle item) { return same(item, outlines(doc)); }

// The parent chain of an item as the walk recorded it, the item included.
std::set<QPDFObject*> placedAncestors(DocImpl& doc, QPDFObject* item) {
    std::set<QPDFObject*> chain;
    for (int i = 0; i < MaxWalk && item && chain.insert(item).second; ++i) {
        auto found = doc.outlinePlaces.find(item);
        item = found == doc.outlinePlaces.end() ? nullptr : found->second.parent;
    }
    return chain;
}

// The item a call is about: the root begins a new walk; any other item
// without a place is where a walk starts, below the parent it names.
void placeSelf(DocImpl& doc, QPDFObjectHandle self, bool firstChildCall) {
    if (isOutlineRoot(doc, self)) {
        if (firstChildCall)
            doc.outlinePlaces.clear();
        return;
    }
    QPDFObjectHandle named = self.getKey("/Parent");
    doc.outlinePlaces.emplace(self.getObjectPtr(),
                              OutlinePlace{named.isDictionary() ? named.getObjectPtr() : nullptr, nullptr});
}

// Whether the item may be handed out below parent after previous; records
// the place when it may.
bool takePlace(DocImpl& doc, QPDFObjectHandle item, QPDFObject* parent, QPDFObject* previous) {
    if (!item.isDictionary() || isOutlineRoot(doc, item))
        return false;
    QPDFObject* key = item.getObjectPtr();
    if (placedAncestors(doc, parent).count(key))
        return false;
    auto [place, isNew] = doc.outlinePlaces.emplace(key, OutlinePlace{parent, previous});
    return isNew || (place->second.parent == parent && place->second.previous == previous);
}

std::int64_t countOf(QPDFObjectHandle dict) {
    QPDFObjectHandle c = dict.getKey("/Count");
    return c.isInteger() ? c.getIntValue() : 0;
}

// One more visible item below parent: counts of open items grow up to the
// first closed one (whose negative count grows in size) or the root.
void countNewChild(QPDFObjectHandle parent, QPDFObjectHandle root) {
    for (int i = 0; i < MaxWalk && parent.isDictionary(); ++i) {
        const std::int64_t c = countOf(parent);
        const bool isRoot = same(parent, root);
        if (c < 0 && !isRoot) {
            parent.replaceKey("/Count", QPDFObjectHandle::newInteger(c - 1));
            return;
        }
        parent.replaceKey("/Count", QPDFObjectHandle::newInteger(c + 1));
        if (isRoot)
            return;
        parent = parent.getKey("/Parent");
    }
}

QPDFObjectHandle explicitDest(DocImpl& doc, QPDFObjectHandle dest, int depth = 0) {
    if (depth > 4)
        return QPDFObjectHandle::newNull();
    if (dest.isArray())
        return dest;
    if (dest.isDictionary())
        return explicitDest(doc, dest.getKey("/D"), depth + 1);
    std::string key;
    if (dest.isName())
        key = dest.getName().substr(1);
    else if (dest.isString())
        key = dest.getStringValue();
    else
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle dests = doc.pdf->getRoot().getKey("/Dests");
    if (dests.isDictionary()) {
        QPDFObjectHandle found = dests.getKey(qpdfName(key));
        if (!found.isNull())
            return explicitDest(doc, found, depth + 1);
    }
    PDNameTree tree = pdDocNameTree(docHandle(doc), atomFromString("Dests"));
    if (!pdNameTreeIsValid(tree))
        return QPDFObjectHandle::newNull();
    return explicitDest(doc, unwrap(pdNameTreeLookup(tree, key)), depth + 1);
}

QPDFObjectHandle resolvedArray(PDViewDest dest, PDDoc doc) {
    if (!pdViewDestIsValid(dest))
        raiseError(errors::BadDestination);
    DocImpl& d = docImpl(doc);
    return translated([&] { return explicitDest(d, node(CosObj{dest.impl}).object); });
}

double numberAt(QPDFObjectHandle array, int index) {
    QPDFObjectHandle n = array.getArrayItem(index);
    return n.isNumber() ? numberValue(n) : 0.0;
}

} // namespace

// ---- bookmarks -------------------------------------------------------------

PDBookmark pdDocBookmarkRoot(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle root = outlines(d);
        return PDBookmark{root.isDictionary() ? wrap(d, root).impl : objectHandle(d, OutlineRootSlot).impl};
    });
}

bool pdBookmarkIsValid(PDBookmark bookmark) {
    if (!bookmark.impl)
        return false;
    CosNode& n = bookmarkNode(bookmark);
    return isRootStandIn(n) || n.object.isDictionary();
}

bool pdBookmarkIsRoot(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    return translated([&] { return isRootStandIn(n) || same(n.object, outlines(*n.doc)); });
}

CosObj pdBookmarkCosObj(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    return translated([&] { return wrap(*n.doc, bookmarkDict(bookmark)); });
}

bool pdBookmarkHasChildren(PDBookmark bookmark) { return pdBookmarkIsValid(pdBookmarkFirstChild(bookmark)); }

PDBookmark pdBookmarkFirstChild(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    return translated([&] {
        QPDFObjectHandle self = bookmarkDict(bookmark);
        if (!self.isDictionary())
            return PDBookmark{};
        placeSelf(*n.doc, self, true);
        QPDFObjectHandle first = self.getKey("/First");
        if (!takePlace(*n.doc, first, self.getObjectPtr(), nullptr))
            return PDBookmark{};
        return bookmarkFor(*n.doc, first);
    });
}

PDBookmark pdBookmarkNextSibling(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    DocImpl& doc = *n.doc;
    return translated([&] {
        QPDFObjectHandle self = bookmarkDict(bookmark);
        if (!self.isDictionary() || isOutlineRoot(doc, self))
            return PDBookmark{};
        placeSelf(doc, self, false);
        QPDFObject* parent = doc.outlinePlaces[self.getObjectPtr()].parent;
        QPDFObjectHandle next = self.getKey("/Next");
        if (!takePlace(doc, next, parent, self.getObjectPtr()))
            return PDBookmark{};
        return bookmarkFor(doc, next);
    });
}

PDBookmark pdBookmarkParent(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    return translated([&] {
        QPDFObjectHandle self = bookmarkDict(bookmark);
        return self.isDictionary() ? bookmarkFor(*n.doc, self.getKey("/Parent")) : PDBookmark{};
    });
}

void pdBookmarkGetTitle(PDBookmark bookmark, TextObj title) {
    const std::string text = translated([&] {
        QPDFObjectHandle self = bookmarkDict(bookmark);
        QPDFObjectHandle t = self.isDictionary() ? self.getKey("/Title") : QPDFObjectHandle::newNull();
        return t.isString() ? t.getUTF8Value() : std::string();
    });
    textSetUtf8(title, text);
}

PDAction pdBookmarkAction(PDBookmark bookmark) {
    CosNode& n = bookmarkNode(bookmark);
    return translated([&] {
        QPDFObjectHandle self = bookmarkDict(bookmark);
        QPDFObjectHandle a = self.isDictionary() ? self.getKey("/A") : QPDFObjectHandle::newNull();
        return a.isDictionary() ? PDAction{wrap(*n.doc, a).impl} : PDAction{};
    });
}

PDBookmark pdBookmarkAddNewChild(PDBookmark parent, TextObj title) {
    CosNode& n = bookmarkNode(parent);
    DocImpl& doc = *n.doc;
    const std::string text = textUtf8(title);
    return translated([&] {
        QPDFObjectHandle dict = bookmarkDict(parent);
        if (!dict.isDictionary()) {
            if (!isRootStandIn(n))
                raiseError(errors::BadObject, "(bookmark)");
            dict = doc.pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>"));
            doc.pdf->getRoot().replaceKey("/Outlines", dict);
        }
        QPDFObjectHandle item = doc.pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(text));
        item.replaceKey("/Parent", dict);
        QPDFObjectHandle last = dict.getKey("/Last");
        if (last.isDictionary() && dict.getKey("/First").isDictionary()) {
            last.replaceKey("/Next", item);
            item.replaceKey("/Prev", last);
        } else {
            dict.replaceKey("/First", item);
        }
        dict.replaceKey("/Last", item);
        countNewChild(dict, outlines(doc));
        doc.markChanged();
        return PDBookmark{wrap(doc, item).impl};
    });
}

// ---- actions and destinations ----------------------------------------------

PDAction pdActionFromCosObj(CosObj obj) { return cosType(obj) == CosType::Dict ? PDAction{obj.impl} : PDAction{}; }

bool pdActionIsValid(PDAction action) { return cosType(CosObj{action.impl}) == CosType::Dict; }

CosObj pdActionCosObj(PDAction action) { return checkedObject(CosObj{action.impl}); }

Atom pdActionSubtype(PDAction action) {
    if (!pdActionIsValid(action))
        raiseError(errors::BadObject, "(action)");
    const CosObj s = cosDictGet(CosObj{action.impl}, "S");
    return cosType(s) == CosType::Name ? cosNameValue(s) : Atom{};
}

PDViewDest pdActionDest(PDAction action) {
    if (!pdActionIsValid(action))
        raiseError(errors::BadObject, "(action)");
    return pdViewDestFromCosObj(cosDictGet(CosObj{action.impl}, "D"));
}

PDViewDest pdViewDestFromCosObj(CosObj obj) {
    const CosType t = cosType(obj);
    return t == CosType::Array || t == CosType::Name || t == CosType::String || t == CosType::Dict
               ? PDViewDest{obj.impl}
               : PDViewDest{};
}

bool pdViewDestIsValid(PDViewDest dest) { return pdViewDestFromCosObj(CosObj{dest.impl}).impl != nullptr; }

CosObj pdViewDestCosObj(PDViewDest dest) { return checkedObject(CosObj{dest.impl}); }

PDViewDest pdViewDestResolve(PDViewDest dest, PDDoc doc) {
    QPDFObjectHandle array = resolvedArray(dest, doc);
    return array.isArray() ? PDViewDest{wrap(docImpl(doc), array).impl} : PDViewDest{};
}

int pdViewDestPageNumber(PDViewDest dest, PDDoc doc) {
    QPDFObjectHandle array = resolvedArray(dest, doc);
    return translated([&] {
        if (!array.isArray() || array.getArrayNItems() < 1)
            return -1;
        QPDFObjectHandle page = array.getArrayItem(0);
        if (page.isInteger())
            return page.getIntValue() >= 0 && page.getIntValue() <= INT32_MAX ? static_cast<int>(page.getIntValue()) : -1;
        return pdDocPageNumberOf(doc, wrap(docImpl(doc), page));
    });
}

Atom pdViewDestFitType(PDViewDest dest, PDDoc doc) {
    QPDFObjectHandle array = resolvedArray(dest, doc);
    return translated([&] {
        if (!array.isArray() || array.getArrayNItems() < 2 || !array.getArrayItem(1).isName())
            return Atom{};
        const std::string fit = array.getArrayItem(1).getName().substr(1);
        for (const char* known : {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"})
            if (fit == known)
                return atomFromString(fit);
        return Atom{};
    });
}

FixedRect pdViewDestRect(PDViewDest dest, PDDoc doc) {
    const Atom fit = pdViewDestFitType(dest, doc);
    QPDFObjectHandle array = resolvedArray(dest, doc);
    return translated([&] {
        if (fit == atomFromString("FitR") && array.getArrayNItems() >= 6) {
            const double l = numberAt(array, 2), b = numberAt(array, 3), r = numberAt(array, 4), t = numberAt(array, 5);
            return rectNormalized(FixedRect{fixedFromDouble(l), fixedFromDouble(t), fixedFromDouble(r),
                                            fixedFromDouble(b)});
        }
        if (fit == atomFromString("XYZ") && array.getArrayNItems() >= 4) {
            const Fixed l = fixedFromDouble(numberAt(array, 2)), t = fixedFromDouble(numberAt(array, 3));
            return FixedRect{l, t, l, t};
        }
        return FixedRect{};
    });
}

} // namespace host
