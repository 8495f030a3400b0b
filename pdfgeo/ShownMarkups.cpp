/*
 * Collects the markup identifiers found in a page's annotations into a set, so that mayShow is a
 * lookup instead of a walk over the page. The constructor runs markupIdOf on each valid annotation
 * and passes what it finds to add, which also takes identifiers from outside.
 */
#include "pdfgeo/ShownMarkups.h"

#include "pdfgeo/CosHelpers.h"

namespace vantorel::acrokit {

ShownMarkups::ShownMarkups(host::PDPage page) {
    const int count = host::pdPageAnnotCount(page);
    for (int index = 0; index < count; ++index) {
        const host::PDAnnot annot = host::pdPageAnnot(page, index);
        if (!host::pdAnnotIsValid(annot))
            continue;
        if (const std::optional<twx::TwxUuid> id = markupIdOf(host::pdAnnotCosObj(annot)))
            add(*id);
    }
}

bool ShownMarkups::mayShow(const twx::TwxUuid& id) const { return ids_.count(twx::TwxUuidKey(id)) > 0; }

void ShownMarkups::add(const twx::TwxUuid& id) { ids_.insert(twx::TwxUuidKey(id)); }

std::optional<twx::TwxUuid> ShownMarkups::markupIdOf(host::CosObj annot) {
    if (!pdflkit::hasInfoDict(annot))
        return std::nullopt;
    const host::CosObj info = host::cosDictGet(annot, pdflkit::kInfoKey);
    // The type test comes first, so that cosDictKnown is asked only of a dictionary.
    if (host::cosType(info) != host::CosType::Dict || !host::cosDictKnown(info, "TWX"))
        return std::nullopt;
    const toolkit::String text = pdflkit::cosValueToString(host::cosDictGet(info, "TWX"));
    if (text.isEmpty())
        return std::nullopt;
    return twx::TwxUuid::fromText(text);
}

} // namespace vantorel::acrokit
