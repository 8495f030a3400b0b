#pragma once
// The identifier record every PDF map frame keeps in its dictionary:
// "PXRW:Info" / "UUID", the identifier as 32 upper-case hexadecimal digits.
// Host user-interface thread only; host errors of the Cos calls pass
// through.

#include "host/Cos.h"
#include "host/PDDoc.h"

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::acrokit {

class PdflMapframe;

// True when the dictionary holds no identifier (the caller should write
// one); otherwise sets the map frame's identifier from the record and
// answers false. A text that is no identifier gives the null identifier.
bool readMapframeUuid(PdflMapframe& mapframe, host::CosObj dictionary);
// Writes the map frame's identifier into the record, making the record (an
// indirect dictionary) when the dictionary has none; answers whether it made
// the record.
bool writeMapframeUuid(const geokit::Mapframe& mapframe, host::CosDoc doc, host::CosObj dictionary);

// What settleMapframeUuid found and did.
struct UuidSettlement {
    // The dictionary held no identifier.
    bool missing = false;
    // The identifier was written, into a record made for it: whoever takes
    // the bookkeeping out again removes the whole record only then.
    bool createdRecord = false;
};
// The end of every reader: reads the identifier, and when the dictionary
// has none and the document has no unsaved changes, writes the map frame's
// identifier and clears the needs-save flag again, so that the bookkeeping
// leaves the document as clean as it found it. A document with unsaved
// changes gets nothing written.
UuidSettlement settleMapframeUuid(PdflMapframe& mapframe, host::PDDoc doc);

} // namespace vantorel::acrokit
