/*
 * Looks the PDF names up as host atoms on the first call and hands out the same table on each
 * later one.
 */
#include "pdfgeo/PdfAtoms.h"

namespace vantorel::pdflkit {

const PdfAtoms& pdfAtoms() {
    // Filled by position: the order here must match the members' order in PdfAtoms.
    static const PdfAtoms atoms{
        host::atomFromString("Type"),      host::atomFromString("Subtype"),
        host::atomFromString("Form"),      host::atomFromString("BBox"),
        host::atomFromString("Resources"), host::atomFromString("AP"),
        host::atomFromString("N"),         host::atomFromString("R"),
        host::atomFromString("D"),         host::atomFromString("Contents"),
        host::atomFromString("Length"),    host::atomFromString("XObject"),
        host::atomFromString("Filter"),    host::atomFromString("FlateDecode"),
        host::atomFromString("Name"),
    };
    return atoms;
}

} // namespace vantorel::pdflkit
