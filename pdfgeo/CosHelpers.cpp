/*
 * Converts between the host's PDF objects and the program's own strings and numbers, and finds or
 * creates the info record inside an object. Writing goes through encodeText and reading through
 * decodeText, and the two must stay in step so that text survives a round trip. Reals likewise
 * pass through one precision rule in both directions. The functions keep no state of their own,
 * and kinds they do not handle give an empty, zero or null result.
 */
#include "pdfgeo/CosHelpers.h"

#include "toolkit/NumberText.h"
#include "toolkit/UtfSeq.h"

#include <cstdint>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace vantorel::pdflkit {

namespace {

// Newer host interfaces keep reals in double precision.
bool hostHasDoubleReals() { return host::cosVersion() > 0x80000; }

// UTF-8 with '?' in place of every byte that is not part of a valid
// sequence, so that a cut sequence shows as many marks as it has bytes.
String decodeUtf8PerByte(const unsigned char* p, const unsigned char* end) {
    std::string text;
    text.reserve(std::size_t(end - p));
    while (p < end) {
        const int length = toolkit::utf8::validLength(p, end);
        if (length > 0) {
            text.append(reinterpret_cast<const char*>(p), std::size_t(length));
            p += length;
        } else {
            text += '?';
            ++p;
        }
    }
    return String(text);
}

// Decoded by the byte-order mark, else as UTF-8; a unit cut short at the end
// shows as one '?' instead of vanishing.
String decodeText(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = std::uint32_t(bytes.size());
    const toolkit::ByteOrderMark mark = toolkit::detectByteOrderMark(data, size);
    const std::uint32_t markLength = toolkit::kByteOrderMarks[mark].length;
    if (mark == toolkit::kBomNone || mark == toolkit::kBomUtf8)
        return decodeUtf8PerByte(data + markLength, data + size);
    String text;
    // Gets the bytes with their mark still on, unlike the UTF-8 branch, which skips it.
    text.assignUnicodeBytes(data, size);
    const std::uint32_t unit = mark == toolkit::kBomUtf16Le || mark == toolkit::kBomUtf16Be ? 2 : 4;
    // For example FE FF 00 41 00 has 5 - 2 = 3 bytes after the mark; 3 % 2 is 1, so a '?' follows
    // the "A".
    if ((size - markLength) % unit != 0)
        text += '?';
    return text;
}

// The PDF text-string form: FE FF and UTF-16 big-endian, no terminator.
std::string utf16BeWithMark(const String& text) {
    unsigned length = 0;
    const std::unique_ptr<unsigned char[]> encoded(text.toEncodedBytes(toolkit::kBomUtf16Be, true, length));
    const unsigned terminator = 2;
    // Drops the two-byte terminator: "é" is encoded as FE FF 00 E9 00 00, six bytes, of which four
    // are kept. The length test keeps the unsigned subtraction from wrapping.
    return std::string(reinterpret_cast<const char*>(encoded.get()), length >= terminator ? length - terminator : 0);
}

std::string encodeText(const String& text) {
    // ASCII needs no mark, because decodeText reads unmarked bytes as UTF-8 and gets the same text
    // back.
    if (text.isAscii())
        return text.toStdString();
    return utf16BeWithMark(text);
}

// The leading decimal number by the C++ stream rules, "." as decimal point.
double leadingNumber(const std::string& text) {
    std::istringstream stream(text);
    // A new stream takes the global locale, which may use a decimal comma; the classic one reads
    // "12.5 m" as 12.5 everywhere.
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    // Besides text without a number, a value too large for a double, such as "1e999", sets the
    // fail bit and gives 0.
    return stream.fail() ? 0 : value;
}

// Streams are not containers here, so a path walk stops at a stream and returns it, although
// getInfoDict does look into a stream's dictionary.
bool isContainer(host::CosObj obj) {
    const host::CosType type = host::cosType(obj);
    return type == host::CosType::Dict || type == host::CosType::Array;
}

host::CosObj childOf(host::CosObj container, const std::string& segment) {
    if (isCosDict(container))
        return host::cosDictGet(container, segment);
    const long index = std::strtol(segment.c_str(), nullptr, 10);
    // Checked before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0)
        return host::CosObj{};
    return host::cosArrayGet(container, std::size_t(index));
}

} // namespace

bool readCosValue(String& out, host::CosObj obj) {
    switch (host::cosType(obj)) {
    case host::CosType::Integer:
        out = std::to_string(host::cosIntegerValue(obj));
        return true;
    case host::CosType::Real: {
        char buffer[64];
        // "%g" keeps six significant digits, so 1234567.0 reads as "1.23457e+06"; readCosNumber
        // gives the value without this loss. The longest such text is far shorter than the buffer.
        toolkit::sprintfC(buffer, "%g", pdflkit::cosRealValue(obj));
        out = buffer;
        return true;
    }
    case host::CosType::Boolean:
        out = host::cosBooleanValue(obj) ? "true" : "false";
        return true;
    case host::CosType::Name:
        out = decodeText(host::atomToString(host::cosNameValue(obj)));
        return true;
    case host::CosType::String:
        out = decodeText(host::cosStringValue(obj));
        return true;
    default:
        out.clear();
        return false;
    }
}

// Drops the success flag, so an empty string object and an unsupported kind look the same; call
// readCosValue to tell them apart.
String cosValueToString(host::CosObj obj) {
    String text;
    readCosValue(text, obj);
    return text;
}

String arrayItemToString(host::CosObj array, int index) {
    if (host::cosType(array) != host::CosType::Array || index < 0)
        return String();
    return cosValueToString(host::cosArrayGet(array, std::size_t(index)));
}

bool readCosNumber(double& out, host::CosObj obj) {
    switch (host::cosType(obj)) {
    case host::CosType::Integer:
        out = double(host::cosIntegerValue(obj));
        return true;
    case host::CosType::Real:
        out = pdflkit::cosRealValue(obj);
        return true;
    case host::CosType::String: {
        // The bytes "12", zero, "3" give 12 and false. Text without a number and without a zero
        // byte gives 0 and true, so true does not prove that a number was found.
        const std::string bytes = host::cosStringValue(obj);
        // The number ends at a zero byte, as a C text would.
        out = leadingNumber(bytes.substr(0, bytes.find('\0')));
        return bytes.find('\0') == std::string::npos;
    }
    default:
        out = 0;
        return false;
    }
}

host::CosObj newCosReal(host::CosDoc doc, double value) {
    // With an older host the value is rounded to float first: 0.1 is passed on as about
    // 0.10000000149. cosRealValue rounds the same way, so compare such values with a tolerance or
    // after the same rounding.
    return host::cosNewReal(doc, false, hostHasDoubleReals() ? value : double(float(value)));
}

double cosRealValue(host::CosObj real) {
    const double value = host::cosRealValue(real);
    return hostHasDoubleReals() ? value : double(float(value));
}

host::CosObj newCosRealArray(host::CosDoc doc, const double* values, std::size_t count) {
    const host::CosObj array = host::cosNewArray(doc, false, count);
    for (std::size_t i = 0; i < count; ++i)
        host::cosArrayAppend(array, newCosReal(doc, values[i]));
    return array;
}

// The presence test means that removal is asked for only when there is something to remove.
void putOrRemoveCosValue(host::CosObj dictionary, const char* key, host::CosObj value) {
    if (!host::cosIsNull(value))
        host::cosDictPut(dictionary, key, value);
    else if (host::cosDictKnown(dictionary, key))
        host::cosDictRemove(dictionary, key);
}

host::CosObj newCosString(const String& text, host::CosDoc doc) {
    return host::cosNewString(doc, false, encodeText(text));
}

host::CosObj newCosName(const String& text, host::CosDoc doc) {
    // "é" would be FE FF 00 E9, which holds a zero byte, so it is stored as the UTF-8 bytes C3 A9.
    // "中" is FE FF 4E 2D, has none, and stays UTF-16. decodeText reads both forms.
    std::string bytes = encodeText(text);
    // No name can hold a zero byte; UTF-8 reads back the same text.
    if (bytes.find('\0') != std::string::npos)
        bytes = text.toStdString();
    return host::cosNewName(doc, false, host::atomFromString(bytes));
}

// Answers false for a stream even when getInfoDict finds a record in it, and true for a key whose
// value is not a dictionary.
bool hasInfoDict(host::CosObj obj) { return isCosDict(obj) && host::cosDictKnown(obj, kInfoKey); }

host::CosObj getInfoDict(host::CosDoc doc, host::CosObj obj, bool create) {
    // A stream's dictionary holds the record as well: form XObjects keep
    // their map frame's identifier there.
    if (!isCosDict(obj) && host::cosType(obj) != host::CosType::Stream)
        return host::CosObj{};
    const host::CosObj found = host::cosDictGet(obj, kInfoKey);
    // Whatever stands under the key is returned here without a check of its kind when create is
    // false or the document has no catalog. So even with create the caller must be ready for null
    // or a value that is not a dictionary.
    if (!create || host::cosIsNull(host::cosDocRoot(doc)) || isCosDict(found))
        return found;
    if (!host::cosIsNull(found))
        host::cosDictRemove(obj, kInfoKey);
    const host::CosObj record = host::cosNewDict(doc, false, 1);
    host::cosDictPut(obj, kInfoKey, record);
    return record;
}

host::CosObj getDocInfoDict(host::PDDoc doc, host::CosObj obj, bool create) {
    return getInfoDict(host::pdDocCosDoc(doc), obj, create);
}

bool isMarkupAnnot(host::CosObj annot) {
    if (!isCosDict(annot))
        return false;
    for (const char* key : {"PXRW:RovUder", "RovUder", "PXRW"})
        if (host::cosDictKnown(annot, key))
            return true;
    // An absent record reads as null, which isCosDict rejects, so no separate presence test is
    // needed.
    const host::CosObj record = host::cosDictGet(annot, kInfoKey);
    return isCosDict(record) && host::cosDictKnown(record, "TWX");
}

host::CosObj findCosPath(const String& path, host::CosObj start) {
    // "/Pages/Kids/0/" starts at the catalog, loses both outer slashes and walks Pages, Kids, then
    // item 0. "/" alone gives the catalog, and an empty path gives start itself.
    std::string rest = path.toStdString();
    host::CosObj current = start;
    if (!rest.empty() && rest.front() == '/') {
        // The null object belongs to no document, so it has no catalog.
        if (host::cosIsNull(start))
            return host::CosObj{};
        current = host::cosDocRoot(host::cosDocOf(start));
        rest.erase(0, 1);
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.empty())
        return current;
    // Segments of any length are taken whole.
    while (isContainer(current)) {
        const std::size_t slash = rest.find('/');
        const host::CosObj found = childOf(current, rest.substr(0, slash));
        // The last segment's object is returned whatever its kind, null included.
        if (slash == std::string::npos)
            return found;
        current = found;
        rest.erase(0, slash + 1);
    }
    // Reached when an object on the way is not a container, with segments still left: for "A/B"
    // where A is an integer, that integer is the result. Callers must therefore check the kind of
    // what they get.
    return current;
}

} // namespace vantorel::pdflkit
