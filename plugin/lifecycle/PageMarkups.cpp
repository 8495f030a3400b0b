/*
 * Searches a page's annotations for one of the product's keys and stops at the first hit, trying
 * each annotation's own dictionary before its info record.
 */
#include "plugin/lifecycle/PageMarkups.h"

#include "host/Cos.h"
#include "pdfgeo/CosHelpers.h"

namespace vantorel::plugin {

bool pageHasMarkupAnnots(host::PDPage page) {
    if (!page)
        return false;
    const host::CosObj pageDict = host::pdPageCosObj(page);
    if (!host::cosDictKnown(pageDict, "Annots"))
        return false;
    const host::CosObj annots = host::cosDictGet(pageDict, "Annots");
    if (host::cosType(annots) != host::CosType::Array)
        return false;
    // Testing before the decrement keeps the unsigned index from wrapping: length 3 visits 2, 1,
    // 0, and an empty array nothing.
    for (size_t index = host::cosArrayLength(annots); index-- > 0;) {
        const host::CosObj annot = host::cosArrayGet(annots, index);
        if (host::cosType(annot) != host::CosType::Dict)
            continue;
        for (const char* key : {"PXRW:RovUder", "RovUder", "PXRW", "TWX"}) {
            if (host::cosDictKnown(annot, key))
                return true;
        }
        // Reached only when no direct key matched; a record that is not a dictionary counts as no
        // match.
        const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
        if (host::cosType(info) == host::CosType::Dict && host::cosDictKnown(info, "TWX"))
            return true;
    }
    return false;
}

} // namespace vantorel::plugin
