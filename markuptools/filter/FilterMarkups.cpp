/*
 * Leads from a PDF annotation to the markup it stands for: the annotation's info dictionary yields
 * an id, and the store's provider is asked for the markup with that id. The page and annotation
 * walks hand each item to a visitor and let its exceptions through. Nothing is remembered between
 * calls here, so each lookup reads the annotation anew.
 */
#include "markuptools/filter/FilterMarkups.h"

#include "libacro/AVDocManager.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

namespace vantorel::orvanta::PinloreFiltering {

namespace {

// The "TWX" entry of the annotation's "PXRW:Info" dictionary; the null
// object when there is none.
host::CosObj filterMarkupIdEntry(host::CosObj annot) {
    if (!pdflkit::isCosDict(annot))
        return host::CosObj();
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    if (!pdflkit::isCosDict(info) || !host::cosDictKnown(info, "TWX"))
        return host::CosObj();
    return host::cosDictGet(info, "TWX");
}

} // namespace

bool isFilteredMarkup(host::CosObj annot) {
    if (!pdflkit::isCosDict(annot))
        return false;
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    return pdflkit::isCosDict(info) && host::cosDictKnown(info, "TWX");
}

twx::TwxStore* documentStoreOf(host::PDDoc document) {
    return plotwise::notification::cachedDocumentStore(document);
}

twx::Twixie* markupOfAnnot(twx::TwxStore* store, host::CosObj annot) {
    if (!store || !isFilteredMarkup(annot))
        return nullptr;
    const toolkit::String id = pdflkit::cosValueToString(filterMarkupIdEntry(annot));
    // An entry without text still makes isFilteredMarkup answer true, so an annotation can count
    // as a markup and yet lead to none here.
    if (id.isEmpty())
        return nullptr;
    return store->provider().findTwixie(twx::TwxUuid::fromText(id));
}

void forEachPageOf(host::PDDoc document, const std::function<void(host::PDPage)>& visit) {
    const int pages = host::pdDocPageCount(document);
    for (int index = 0; index < pages; ++index) {
        const host::PDPage page = host::pdDocAcquirePage(document, index);
        try {
            visit(page);
        } catch (...) {
            // The throw skips the release below, so the page is given back here first; either way
            // one acquire meets one release.
            host::pdPageRelease(page);
            throw;
        }
        host::pdPageRelease(page);
    }
}

void forEachAnnotOf(host::PDPage page, const std::function<void(host::PDAnnot)>& visit) {
    // The count is taken once, so visit must not add or remove annotations of the page during the
    // walk.
    const int count = host::pdPageAnnotCount(page);
    for (int index = 0; index < count; ++index) {
        const host::PDAnnot annotation = host::pdPageAnnot(page, index);
        if (host::pdAnnotIsValid(annotation))
            visit(annotation);
    }
}

std::string asciiUpper(const toolkit::String& name) {
    std::string text = name.toStdString();
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

// An empty list gives false, so callers that read an empty list as everyone must test for that
// first. "ann" matches "ANN", but "é" does not match "É".
bool holdsNameIgnoringCase(const std::vector<toolkit::String>& names, const toolkit::String& name) {
    const std::string wanted = asciiUpper(name);
    for (const toolkit::String& held : names) {
        if (asciiUpper(held) == wanted)
            return true;
    }
    return false;
}

} // namespace vantorel::orvanta::PinloreFiltering
