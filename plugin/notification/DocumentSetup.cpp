/*
 * Finds the 3-D annotations that name a map frame of their own page, and swaps the script each one
 * runs on instantiation. Installing stores every script it displaces in a process-wide map, and
 * the teardown reads that map to put them back. Entries are erased separately by dropAnnotScripts,
 * which has to run after the teardown: an annotation without an entry gets its script removed
 * instead of restored. The same annotation walk decides at will-open whether the document needs
 * the marker models and the document-level script.
 */
#include "plugin/notification/DocumentSetup.h"

#include "geokit/GeoPage.h"
#include "host/Atom.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/ThreeDScripts.h"
#include "toolkit/Uuid.h"

namespace plotwise::notification {

namespace acrokit = vantorel::acrokit;
using vantorel::toolkit::String;
using vantorel::toolkit::Uuid;

namespace {

bool isThreeD(host::PDAnnot annot) {
    return host::atomToString(host::pdAnnotSubtype(annot)) == "3D";
}

// Calls visit(annotation) for each "3D" annotation that names a map frame,
// page by page (each acquired and released) in index order.
template <class Visit>
void forEachMapframe3dAnnot(acrokit::PdflGeoDoc* geoDoc, Visit visit) {
    const host::PDDoc doc = geoDoc->hostDocument();
    const int pages = host::pdDocPageCount(doc);
    for (int index = 0; index < pages; ++index) {
        host::PDPage page = host::pdDocAcquirePage(doc, index);
        try {
            const int count = host::pdPageAnnotCount(page);
            for (int i = 0; i < count; ++i) {
                const host::PDAnnot annot = host::pdPageAnnot(page, i);
                // Validity is tested first, so the subtype and the record are read from valid
                // annotations only.
                if (host::pdAnnotIsValid(annot) && isThreeD(annot) && annotNamesMapframe(geoDoc, index, annot))
                    visit(annot);
            }
        } catch (...) {
            // The visitor and the host calls may throw, so the page is released here too before
            // the error goes on to the caller.
            host::pdPageRelease(page);
            throw;
        }
        host::pdPageRelease(page);
    }
}

} // namespace

// The flag is read at construction, so a keeper has to be made before the first change it covers.
// Made later, it would find the flag set and leave it set.
NeedsSaveKeeper::NeedsSaveKeeper(host::PDDoc doc)
    : doc_(doc), wasClear_((host::pdDocFlags(doc) & host::DocNeedsSave) == 0) {}

NeedsSaveKeeper::~NeedsSaveKeeper() {
    // A document that already needed saving keeps its flag; clearing it would lose the user's
    // unsaved changes.
    if (!wasClear_)
        return;
    try {
        host::pdDocClearFlags(doc_, host::DocNeedsSave);
    } catch (...) {  // a destructor never throws; the flag then stays set
    }
}

AnnotScriptMap& annotScriptMap() {
    static AnnotScriptMap map;
    return map;
}

void dropAnnotScripts(host::PDDoc doc) {
    if (!doc)
        return;
    const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
    AnnotScriptMap& map = annotScriptMap();
    for (auto entry = map.begin(); entry != map.end();) {
        // The map mixes the entries of several documents, so each key is matched by the Cos
        // document that owns it. The iterator returned by erase carries the walk past the removed
        // entry.
        if (host::cosDocOf(entry->first) == cosDoc)
            entry = map.erase(entry);
        else
            ++entry;
    }
}

bool annotNamesMapframe(acrokit::PdflGeoDoc* geoDoc, int pageIndex, host::PDAnnot annot) {
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (!geoDoc || pageIndex < 0 || uint32_t(pageIndex) >= geoDoc->pageCount())
        return false;
    const host::CosObj info = vantorel::pdflkit::getDocInfoDict(geoDoc->hostDocument(), host::pdAnnotCosObj(annot), false);
    if (host::cosType(info) != host::CosType::Dict || !host::cosDictKnown(info, "MF"))
        return false;
    const Uuid id(vantorel::pdflkit::cosValueToString(host::cosDictGet(info, "MF")), true);
    // A null identifier names no frame, so the page is not searched for it.
    if (id == Uuid::null())
        return false;
    const vantorel::geokit::GeoPage* page = geoDoc->page(uint32_t(pageIndex));
    return page && page->mapframeById(id) != nullptr;
}

bool has3dMapframeAnnot(acrokit::PdflGeoDoc* geoDoc) {
    if (!geoDoc || !geoDoc->hostDocument())
        return false;
    bool found = false;
    // The visitor cannot stop the walk, so the remaining pages are still read after the first
    // match.
    forEachMapframe3dAnnot(geoDoc, [&](host::PDAnnot) { found = true; });
    return found;
}

void installDoc3dScripts(acrokit::PdflGeoDoc* geoDoc) {
    if (!geoDoc || !geoDoc->hostDocument())
        return;
    const host::PDDoc doc = geoDoc->hostDocument();
    NeedsSaveKeeper keeper(doc);
    forEachMapframe3dAnnot(geoDoc, [&](host::PDAnnot annot) {
        const host::CosObj cos = host::pdAnnotCosObj(annot);
        const host::CosObj previous = acrokit::install3dAnnotScripts(doc, cos);
        // Nothing is stored for an annotation that had no script; the missing entry later tells
        // the teardown to remove the key.
        if (!host::cosIsNull(previous))
            annotScriptMap()[cos] = previous;
    });
}

void removeDoc3dAnnotScripts(acrokit::PdflGeoDoc* geoDoc) {
    if (!geoDoc || !geoDoc->hostDocument())
        return;
    NeedsSaveKeeper keeper(geoDoc->hostDocument());
    forEachMapframe3dAnnot(geoDoc, [&](host::PDAnnot annot) {
        const host::CosObj cos = host::pdAnnotCosObj(annot);
        const host::CosObj threeD = host::cosDictGet(cos, "3DD");
        const AnnotScriptMap& map = annotScriptMap();
        const auto entry = map.find(cos);
        if (entry != map.end()) {
            // The entry stays in the map after the script is put back. An annotation whose "3DD"
            // is not a stream is skipped in both branches.
            if (host::cosType(threeD) == host::CosType::Stream)
                host::cosDictPut(host::cosStreamDict(threeD), "OnInstantiate", entry->second);
        } else if (host::cosType(threeD) == host::CosType::Stream) {
            host::cosDictRemove(host::cosStreamDict(threeD), "OnInstantiate");
        }
    });
}

void onWillOpen(host::PDDoc doc) {
    if (!doc)
        return;
    acrokit::PdflGeoDoc* geoDoc = vantorel::libacro::AVDocManager::instance().geoDocFor(doc);
    // A null geo document also ends here, because has3dMapframeAnnot answers false for it.
    if (!has3dMapframeAnnot(geoDoc))
        return;
    NeedsSaveKeeper keeper(doc);
    acrokit::add3dMarkerModels(doc);
    acrokit::addDoc3dScript(doc);
}

} // namespace plotwise::notification
