#include "libacro/CursorLocation.h"

namespace vantorel::libacro {

// Every field starts from its initialiser in the declaration.
CursorLocation::CursorLocation() = default;

namespace {

// Forgets the map frame at exit: the documents that own map frames may be
// gone before this record is.
struct SharedRecord {
    CursorLocation location;
    ~SharedRecord() { location.clearMapframe(); }
};

SharedRecord sharedRecord;

} // namespace

CursorLocation& sharedCursorLocation() { return sharedRecord.location; }

} // namespace vantorel::libacro
