/*
 * Connects markups and annotations with the host. Author values are read from the host's identity
 * and written to a markup container, and status text is wrapped in a host text object that lives
 * for one callback. New annotations are built as Cos dictionaries and appended to the page's
 * /Annots array, after making sure that no other page holds the same array. A separate filter
 * tells whether a markup has a point inside a map frame's region, answering false on failure,
 * whereas newAnnotation lets host errors through.
 */
#include "libacro/Annotations.h"

#include "geokit/Mapframe.h"
#include "host/AVApp.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "platform/UserIdentity.h"
#include "toolkit/yanal/Polygon.h"
#include "twx/Twixie.h"
#include "twx/TwxGeometry.h"

#include <string>

namespace vantorel::libacro {

namespace {

toolkit::String identity(int item) { return toolkit::String(host::avAppIdentity(item)); }

} // namespace

toolkit::String identityName() {
    const std::string& name = host::avAppIdentity(host::IdentityName);
    return toolkit::String(name.empty() ? platform::userName() : name);
}

// Only the name has a fallback, the login name; the other four values are passed on even when the
// host's item is empty.
void fillAuthorFromIdentity(twx::TwxDataContainer& container) {
    twx::setAuthorName(container, identityName());
    twx::setAuthorEmail(container, identity(host::IdentityEmail));
    twx::setAuthorOrgName(container, identity(host::IdentityCorporation));
    twx::setAuthorOrgUnit(container, identity(host::IdentityDepartment));
    twx::setAuthorTitle(container, identity(host::IdentityTitle));
}

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// ProgressMonitor. They ignore the client data, so callers may pass any value.
const ProgressMonitor& hostProgressMonitor() {
    static const ProgressMonitor monitor{
        [](void*) { host::avProgressBegin(); },
        [](void*) { host::avProgressEnd(); },
        [](std::int32_t duration, void*) { host::avProgressSetDuration(duration); },
        [](std::int32_t value, void*) { host::avProgressSetValue(value); },
        [](host::TextObj text, void*) { host::avProgressSetText(host::textUtf8(text)); },
    };
    return monitor;
}

void reportStatusText(const ProgressMonitor* monitor, const toolkit::String& text, void* value) {
    if (!monitor || !monitor->setText)
        return;
    // This function owns the text object and destroys it on both the normal and the throwing path,
    // so a callback must not keep the handle after it returns.
    const host::TextObj hostText = host::textFromUtf8(text.toStdString());
    try {
        monitor->setText(hostText, value);
    } catch (...) {
        host::textDestroy(hostText);
        throw;
    }
    host::textDestroy(hostText);
}

host::Atom annotsAtom() {
    static const host::Atom atom = host::atomFromString("Annots");
    return atom;
}

namespace {

// Whether another page of the page's document holds the same /Annots array
// (an indirect array that a page copier let two pages share).
bool annotsSharedWithAnotherPage(host::PDPage page, host::CosObj annots) {
    // A direct array is stored inside its one page dictionary and cannot be shared, so the walk
    // over all pages is needed only for an indirect one.
    if (!host::cosIsIndirect(annots))
        return false;
    const host::PDDoc document = host::pdPageDoc(page);
    const host::CosObj pageDict = host::pdPageCosObj(page);
    for (int i = 0; i < host::pdDocPageCount(document); ++i) {
        const host::PDPage other = host::pdDocAcquirePage(document, i);
        const host::CosObj otherDict = host::pdPageCosObj(other);
        // cosCompare answers 0 for the same object. The page itself is skipped by comparing
        // dictionaries; without that test it would match its own array and always count as shared.
        const bool shared = host::cosCompare(otherDict, pageDict) != 0 &&
                            host::cosCompare(host::cosDictGet(otherDict, annotsAtom()), annots) == 0;
        host::pdPageRelease(other);
        if (shared)
            return true;
    }
    return false;
}

} // namespace

host::PDAnnot newAnnotation(host::PDPage page, host::Atom subtype, const host::FixedRect& rect) {
    const host::CosObj pageDict = host::pdPageCosObj(page);
    const host::CosDoc cosDoc = host::cosDocOf(pageDict);
    // Made indirect so that the /Annots array refers to the annotation; the values put into it
    // below are direct.
    const host::CosObj annot = host::cosNewDict(cosDoc, true, 4);
    host::cosDictPut(annot, "Type", host::cosNewName(cosDoc, false, host::atomFromString("Annot")));
    host::cosDictPut(annot, "Subtype", host::cosNewName(cosDoc, false, subtype));
    const host::CosObj bounds = host::cosNewArray(cosDoc, false, 4);
    for (host::Fixed value : {rect.left, rect.bottom, rect.right, rect.top})
        host::cosArrayAppend(bounds, host::cosNewFixed(cosDoc, false, value));
    host::cosDictPut(annot, "Rect", bounds);
    // 132 is 4 (print) plus 128 (locked), the flag bits of the PDF annotation dictionary.
    host::cosDictPut(annot, "F", host::cosNewInteger(cosDoc, false, 132));

    host::CosObj annots = host::cosDictGet(pageDict, annotsAtom());
    if (host::cosType(annots) != host::CosType::Array) {
        annots = host::cosNewArray(cosDoc, false);
        host::cosDictPut(pageDict, annotsAtom(), annots);
    } else if (annotsSharedWithAnotherPage(page, annots)) {
        // The new annotation belongs to this page only: the page gets its
        // own array of the same annotations.
        annots = host::cosCopy(annots, cosDoc);
        // The copy has to replace the page's entry, or the append below would go to an array that
        // no page refers to. If pages 0 and 1 share three annotations and one is added to page 0,
        // page 0 ends with its own array of four and page 1 keeps three.
        host::cosDictPut(pageDict, annotsAtom(), annots);
    }
    host::cosArrayAppend(annots, annot);
    return host::pdAnnotFromCosObj(annot);
}

bool markupInMapframeRegion(const twx::Twixie& markup, const MapframeRegionQuery& query) {
    try {
        const twx::TwxGeometry* geometry = markup.geometry();
        if (!geometry || !query.mapframe)
            return false;
        const twx::TwxCoordCollection& coordinates = geometry->coordinates();
        // The polygon serves as a list of the markup's points, in the coordinate system named by
        // the query.
        yanal::Polygon worldPoints;
        for (uint32_t i = 0; i < coordinates.count(); ++i) {
            const twx::TwxCoord coord = coordinates.at(i);
            worldPoints.add(yanal::Point(coord.x, coord.y, coord.z));
        }
        toolkit::String error;
        // One selected point is enough: a markup with five points, one of them inside, gives a
        // count of 1 and so true. The error text is not passed on.
        return query.mapframe->selectPointsInRegion(query.coordSysText, worldPoints, error, query.regionMode).count() >
               0;
    } catch (...) {
        return false;
    }
}

} // namespace vantorel::libacro
