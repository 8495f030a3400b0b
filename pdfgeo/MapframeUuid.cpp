/*
 * Keeps a map frame's identifier in the info dictionary of its own PDF dictionary. Settling reads
 * the stored text first and writes the map frame's current identifier only when none is there.
 */
#include "pdfgeo/MapframeUuid.h"

#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflMapframe.h"

namespace vantorel::acrokit {

namespace {

constexpr const char* kUuidKey = "UUID";

} // namespace

bool readMapframeUuid(PdflMapframe& mapframe, host::CosObj dictionary) {
    const host::CosObj info = pdflkit::getInfoDict(host::CosDoc(), dictionary, false);
    if (host::cosType(info) != host::CosType::Dict)
        return true;
    const host::CosObj stored = host::cosDictGet(info, kUuidKey);
    if (host::cosIsNull(stored))
        return true;
    // A malformed text still counts as present, so settling does not replace it.
    mapframe.setUuid(toolkit::Uuid(pdflkit::cosValueToString(stored), true));
    return false;
}

bool writeMapframeUuid(const geokit::Mapframe& mapframe, host::CosDoc doc, host::CosObj dictionary) {
    const host::CosObj text = pdflkit::newCosString(mapframe.uuid().text(1), doc);
    host::CosObj info = host::cosDictGet(dictionary, pdflkit::kInfoKey);
    // An entry of another type counts as absent and is overwritten by the new dictionary.
    const bool create = host::cosType(info) != host::CosType::Dict;
    if (create) {
        info = host::cosNewDict(doc, true, 1);
        host::cosDictPut(dictionary, pdflkit::kInfoKey, info);
    }
    host::cosDictPut(info, kUuidKey, text);
    return create;
}

UuidSettlement settleMapframeUuid(PdflMapframe& mapframe, host::PDDoc doc) {
    UuidSettlement settlement;
    settlement.missing = readMapframeUuid(mapframe, mapframe.dictionary());
    // Tested before the write, which itself raises the flag; clearing it below would otherwise
    // hide earlier unsaved changes.
    if (!settlement.missing || !doc || (host::pdDocFlags(doc) & host::DocNeedsSave))
        return settlement;
    // With an info dictionary holding only "DCS", missing is true but createdRecord stays false.
    settlement.createdRecord = writeMapframeUuid(mapframe, host::pdDocCosDoc(doc), mapframe.dictionary());
    host::pdDocClearFlags(doc, host::DocNeedsSave);
    return settlement;
}

} // namespace vantorel::acrokit
