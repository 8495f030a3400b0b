#pragma once
// PDF objects ("Cos" objects) of a document: null, integer, real, boolean,
// name, string, dictionary, array and stream, direct or indirect.
//
// Handles follow the rules of host/Handle.h; two handles are equal exactly
// when they refer to the same object. The null handle is the null object,
// which is also what a lookup of an absent key or index yields; a call that
// needs another kind raises errors::ObjectKind for it. Handles stay valid
// while their document is open, and raise errors::DocumentClosed after.
//
// Every call that changes a document (new indirect objects, put, insert,
// remove, stream data) sets the document's needs-save flag; reading never
// does. A call on an object of the wrong kind raises errors::ObjectKind.

#include "host/Atom.h"
#include "host/Fixed.h"
#include "host/Handle.h"
#include "host/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Orders handles for containers; cosCompare gives the document order.
using CosObj = Handle<struct CosObjTag, NullTest::Omitted>;

using CosDoc = Handle<struct CosDocTag>;

// The numbers are part of the interface: callers compare kinds with them.
enum class CosType : int {
    Null = 0,
    Integer = 1,
    Real = 2,
    Boolean = 3,
    Name = 4,
    String = 5,
    Dict = 6,
    Array = 7,
    Stream = 8,
};

// A dictionary key: an atom or its text.
struct CosKey {
    CosKey(Atom atom) : text(atomToString(atom)) {}
    CosKey(const char* name) : text(name) {}
    CosKey(std::string name) : text(std::move(name)) {}
    std::string text;
};

// The interface version: above 0x80000, reals are kept in double precision.
std::uint32_t cosVersion();

// Kind and identity
CosType cosType(CosObj obj);
bool cosIsNull(CosObj obj);
bool cosIsIndirect(CosObj obj);
// Object and generation numbers of an indirect object; 0 for direct ones.
int cosObjectNumber(CosObj obj);
int cosGeneration(CosObj obj);
// A total order: negative, 0 or positive. The null object comes first;
// objects of one document keep one order for as long as it is open.
int cosCompare(CosObj a, CosObj b);
// The document an object belongs to; raises errors::BadParameter for null.
CosDoc cosDocOf(CosObj obj);
// The document's catalog; the null object when the document has none.
CosObj cosDocRoot(CosDoc doc);
// The document's trailer dictionary.
CosObj cosDocTrailer(CosDoc doc);

// New objects. Indirect ones get an object number in the document; direct
// ones belong to the document once they are put into one of its objects.
CosObj cosNewInteger(CosDoc doc, bool indirect, std::int64_t value);
// Written as PDF reals are: digits with a decimal point and no exponent
// (1e20 as 100000000000000000000.0, 1e-20 as 0.00000000000000000001), the
// shortest such text that reads back as the same double. A real stays a real
// when the file is read again, zero included.
// Raises errors::BadParameter for NaN and infinities.
CosObj cosNewReal(CosDoc doc, bool indirect, double value);
// A real holding a 16.16 fixed number exactly.
CosObj cosNewFixed(CosDoc doc, bool indirect, Fixed value);
CosObj cosNewBoolean(CosDoc doc, bool indirect, bool value);
// A name (and a dictionary key) is any bytes but the zero byte, which no file
// can hold (errors::BadParameter): a saved file spells '#' and every byte
// outside a name's regular characters as #xx, and reads back the same bytes.
CosObj cosNewName(CosDoc doc, bool indirect, Atom name);
CosObj cosNewString(CosDoc doc, bool indirect, const std::string& bytes);  // any bytes
CosObj cosNewDict(CosDoc doc, bool indirect, std::size_t expectedEntries = 0);
CosObj cosNewArray(CosDoc doc, bool indirect, std::size_t expectedItems = 0);

// Scalar values. Integer and real values read either number kind, alike
// whatever decimal point the process locale has.
std::int64_t cosIntegerValue(CosObj obj);
double cosRealValue(CosObj obj);
// Either number kind as the nearest fixed number, saturated.
Fixed cosFixedValue(CosObj obj);
bool cosBooleanValue(CosObj obj);
Atom cosNameValue(CosObj obj);
std::string cosStringValue(CosObj obj);  // the bytes, zeros included

// Dictionaries (and the dictionaries of streams). Putting the null object
// removes the key. Values must belong to the same document.
CosObj cosDictGet(CosObj dict, const CosKey& key);
bool cosDictKnown(CosObj dict, const CosKey& key);
void cosDictPut(CosObj dict, const CosKey& key, CosObj value);
void cosDictRemove(CosObj dict, const CosKey& key);
std::size_t cosDictCount(CosObj dict);
// Calls back for every entry in key order until the callback answers false;
// returns false when it was stopped.
bool cosDictEnum(CosObj dict, const std::function<bool(Atom key, CosObj value)>& callback);

// Arrays. Reading past the end yields the null object.
std::size_t cosArrayLength(CosObj array);
CosObj cosArrayGet(CosObj array, std::size_t index);
// Replaces the item at the index; the index equal to the length appends.
void cosArrayPut(CosObj array, std::size_t index, CosObj value);
void cosArrayInsert(CosObj array, std::size_t index, CosObj value);  // index <= length
void cosArrayAppend(CosObj array, CosObj value);
void cosArrayRemoveAt(CosObj array, std::size_t index);
// Removes the first item that is the given object; false when none is.
bool cosArrayRemove(CosObj array, CosObj value);
// Removes every item that is one of the objects, in one step that takes
// time linear in the array's length (removing thousands of items one at a
// time takes time in the square of it); answers how many went. The array
// stays the same object. Null handles among the objects are ignored.
std::size_t cosArrayRemoveEach(CosObj array, const std::vector<CosObj>& values);

// Streams
enum class StreamData {
    Decoded,  // the host applies the attributes' filter when it writes the stream
    Encoded,  // already encoded with the attributes' filter: kept as they are
};
// A new indirect stream of the bytes read from the source (length bytes, or
// to its end for a negative length). The source stays the caller's: it is
// read before the call returns and never closed (see host/Stream.h); a null
// source gives an empty stream. The attributes dictionary (may be null)
// gives the stream dictionary's entries; for decoded data its "Filter" may be
// absent or FlateDecode (other filters raise errors::NotSupported), and its
// "DecodeParms" and "Length" are ignored.
CosObj cosNewStream(CosDoc doc, ReadStream source, std::int64_t length, StreamData kind,
                    CosObj attributes);
CosObj cosStreamDict(CosObj stream);
// The data with every filter undone; raises errors::StreamData when a filter
// cannot be undone.
std::string cosStreamDecodedData(CosObj stream);
// A read stream over a copy of the decoded data; the caller closes it, and it
// stays readable after the document closes.
ReadStream streamOpenCosStream(CosObj stream);
// Replaces the stream's data by decoded bytes (filters as for cosNewStream).
void cosStreamReplaceData(CosObj stream, const std::string& decoded);

// Copies an object into a document. Within its own document the copy is
// direct (a stream copy is a new indirect stream) and shares the indirect
// objects it refers to. From another document everything it reaches is
// copied, indirect objects included.
CosObj cosCopy(CosObj obj, CosDoc target);

} // namespace host
