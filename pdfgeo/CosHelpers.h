#pragma once
// Small shared helpers over the host's PDF objects: scalars as text or
// numbers, string, name and real objects made from our own values, the
// own info record under "PXRW:Info" and key paths such as
// "PXRW:Info/GeoData/DataSources".
//
// Text is written as its ASCII bytes when it is pure ASCII, else as FE FF
// followed by UTF-16 big-endian (a name whose UTF-16 form would hold a zero
// byte, which no name can hold, is written as UTF-8 instead). Text is read
// by its byte-order mark (UTF-8, UTF-16 or UTF-32 of either order), else as
// UTF-8 with '?' for every byte that is not part of a valid sequence.
//
// Nothing here raises for a null object, an absent key or a wrong kind;
// host errors of the calls themselves pass through to the caller. Host
// user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <cstddef>
#include <vector>

namespace vantorel::pdflkit {

using toolkit::String;

// The key of the own info record inside an object's dictionary.
inline constexpr const char* kInfoKey = "PXRW:Info";

// True when the object is a dictionary; false for null and every other kind.
inline bool isCosDict(host::CosObj obj) { return host::cosType(obj) == host::CosType::Dict; }

// Text of an integer, real ("%g", "." as decimal point), boolean, name or
// string; true for those kinds. Any other kind empties out and answers false.
bool readCosValue(String& out, host::CosObj obj);
String cosValueToString(host::CosObj obj);
// The text of the array item at the index; empty when absent or not an array.
String arrayItemToString(host::CosObj array, int index);

// Integers and reals as their value; a string as its leading decimal number
// (0 when it has none), true only when it holds no zero byte. Any other kind
// gives 0 and false.
bool readCosNumber(double& out, host::CosObj obj);

// Reals in double precision when the host's interface is newer than
// 0x80000, else in single precision.
host::CosObj newCosReal(host::CosDoc doc, double value);
double cosRealValue(host::CosObj real);
// A new direct array of the numbers as such reals, in order.
host::CosObj newCosRealArray(host::CosDoc doc, const double* values, std::size_t count);
inline host::CosObj newCosRealArray(host::CosDoc doc, const std::vector<double>& values) {
    return newCosRealArray(doc, values.data(), values.size());
}

// Puts the value under the key, or takes the key out (when present) for the
// null object, so that nothing of an earlier writing outlives this one.
void putOrRemoveCosValue(host::CosObj dictionary, const char* key, host::CosObj value);

// New direct objects of the document holding the encoded text.
host::CosObj newCosString(const String& text, host::CosDoc doc);
host::CosObj newCosName(const String& text, host::CosDoc doc);

// True when the object is a dictionary holding the info record's key.
bool hasInfoDict(host::CosObj obj);
// The value under "PXRW:Info" (null when absent or the object is neither a
// dictionary nor a stream, whose dictionary is read). With create, and when the document has a catalog, a value
// that is not a dictionary is replaced by a new direct dictionary.
host::CosObj getInfoDict(host::CosDoc doc, host::CosObj obj, bool create);
host::CosObj getDocInfoDict(host::PDDoc doc, host::CosObj obj, bool create);

// True when the annotation dictionary holds "PXRW:RovUder", "RovUder" or
// "PXRW", or its info record holds "TWX" (presence only).
bool isMarkupAnnot(host::CosObj annot);

// The object reached from start by '/'-separated dictionary keys and array
// indices; a leading '/' starts at the catalog of start's document, one
// trailing '/' is ignored. The walk stops at the first object that is
// neither a dictionary nor an array and returns it; an absent key or index
// gives null.
host::CosObj findCosPath(const String& path, host::CosObj start);

} // namespace vantorel::pdflkit
