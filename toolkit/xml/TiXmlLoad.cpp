#include "toolkit/xml/TiXmlLoad.h"

#include "toolkit/String.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/xml/TiXmlNesting.h"
#include "toolkit/xml/XmlDepth.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vantorel::toolkit {

namespace {

constexpr std::string_view kReplacementCharacter("\xEF\xBF\xBD", 3); // U+FFFD
constexpr std::string_view kUtf8ByteOrderMark("\xEF\xBB\xBF", 3);
constexpr const char* kTinyXmlWhiteSpace = " \t\n\v\f\r";

// Zero bytes after the text. TinyXML reading UTF-8 steps over as many bytes
// as its table gives for a lead byte, even over a NUL; with this many zeros
// a step from the text's last byte still lands on a zero inside the copy,
// where every loop of the parser stops.
size_t zeroPadding() {
    static const size_t padding = size_t(
        *std::max_element(std::begin(TiXmlBase::utf8ByteTable), std::end(TiXmlBase::utf8ByteTable)));
    return padding;
}

bool startsWithNoCase(std::string_view text, const char* prefix) {
    return toolkit::startsWithNoCase(text.data(), text.size(), prefix);
}

// The encoding the text's leading XML declaration names ("" for none);
// false when no declaration leads the text. TinyXML itself reads the
// declaration, byte by byte as it does before knowing the encoding, so this
// agrees with the encoding it then switches to.
void parse(TiXmlDocument& document, const char* text, TiXmlEncoding encoding, TiXmlWhiteSpace whiteSpace);

bool leadingDeclaredEncoding(std::string_view text, std::string& encoding) {
    const size_t start = text.find_first_not_of(kTinyXmlWhiteSpace);
    if (start == std::string_view::npos || !startsWithNoCase(text.substr(start), "<?xml"))
        return false;
    const size_t close = text.find('>', start);
    const std::string declaration(text.substr(start, close == std::string_view::npos ? close : close + 1 - start));
    TiXmlDocument probe;
    parse(probe, declaration.c_str(), TIXML_ENCODING_UNKNOWN, TiXmlWhiteSpace::Condense);
    const TiXmlDeclaration* found = probe.FirstChild() ? probe.FirstChild()->ToDeclaration() : nullptr;
    if (!found)
        return false;
    encoding = found->Encoding();
    return true;
}

// Whether the text must be valid UTF-8: TinyXML will read it as UTF-8, or
// nothing in it names another encoding (the rules of TinyXML's Parse).
bool readsAsUtf8(std::string_view text, TiXmlEncoding encoding) {
    if (encoding != TIXML_ENCODING_UNKNOWN)
        return encoding == TIXML_ENCODING_UTF8;
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        return true;
    std::string declared;
    if (!leadingDeclaredEncoding(text, declared))
        return true;
    return declared.empty() || startsWithNoCase(declared, "UTF-8") || startsWithNoCase(declared, "UTF8");
}

// The encoding TinyXML parses the text in. A text that neither starts with
// the UTF-8 byte-order mark nor leads with an XML declaration names no
// encoding, so it is UTF-8 (XML's default); left to itself TinyXML would read
// it byte by byte and cut each character reference to one byte ("&#xE9;"
// the lone byte E9, "&#x1F600;" a NUL that ends the text). A mark or a
// declaration TinyXML reads itself: a document that names another encoding
// reads as it always did, and a marked one keeps its mark when saved.
TiXmlEncoding parseEncoding(std::string_view text, TiXmlEncoding encoding) {
    if (encoding != TIXML_ENCODING_UNKNOWN || text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        return encoding;
    std::string declared;
    return leadingDeclaredEncoding(text, declared) ? encoding : TIXML_ENCODING_UTF8;
}

// Drops the NULs that end the text; false when a NUL stands before other
// bytes.
bool dropTrailingNuls(std::string_view& text) {
    const size_t last = text.find_last_not_of('\0');
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    return text.find('\0') == std::string_view::npos;
}

// The bytes TinyXML parses: line ends as LF, ill-formed UTF-8 replaced when
// checkUtf8, then the zero padding.
std::vector<char> parseCopy(std::string_view text, bool checkUtf8) {
    std::vector<char> out;
    out.reserve(text.size() + zeroPadding());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p == '\r') {
            out.push_back('\n');
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        } else if (*p < 0x80 || !checkUtf8) {
            out.push_back(char(*p++));
        } else if (const int length = utf8::validLength(p, end)) {
            out.insert(out.end(), p, p + length);
            p += length;
        } else {
            out.insert(out.end(), kReplacementCharacter.begin(), kReplacementCharacter.end());
            p += utf8::illFormedLength(p, end);
        }
    }
    out.resize(out.size() + zeroPadding(), '\0');
    return out;
}

// The length of the well-formed UTF-8 that starts the text (all of it when
// it is well-formed).
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t asciiWord(const unsigned char* p) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

size_t wellFormedUtf8Length(std::string_view text) {
    const auto* start = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = start;
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            // Texts are mostly ASCII: eight bytes at a time while no byte
            // has its high bit set.
            while (end - p >= 8 && (asciiWord(p) & kHighBits) == 0)
                p += 8;
        } else if (const int length = utf8::validLength(p, end)) {
            p += length;
        } else {
            break;
        }
    }
    return size_t(p - start);
}

// Whether parseCopy would change the text: a CR, or ill-formed UTF-8 when
// checkUtf8.
bool needsParseCopyRepair(std::string_view text, bool checkUtf8) {
    if (text.find('\r') != std::string_view::npos)
        return true;
    return checkUtf8 && wellFormedUtf8Length(text) != text.size();
}

void fail(TiXmlDocument& document, int error) {
    document.Clear();
    document.ClearError();
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// Guards TinyXML's process-wide condensing flag: condensing loads share it
// (the flag stays on), a load that keeps white space holds it alone while
// the flag is off.
std::shared_mutex& condensingFlagLock() {
    static std::shared_mutex lock;
    return lock;
}

void parse(TiXmlDocument& document, const char* text, TiXmlEncoding encoding, TiXmlWhiteSpace whiteSpace) {
    if (whiteSpace == TiXmlWhiteSpace::Condense) {
        std::shared_lock<std::shared_mutex> shared(condensingFlagLock());
        document.Parse(text, nullptr, encoding);
        return;
    }
    // Condensing comes back on however the parse ends (it may throw
    // std::bad_alloc), before the lock is released.
    struct CondensingOff {
        CondensingOff() { TiXmlBase::SetCondenseWhiteSpace(false); }
        ~CondensingOff() { TiXmlBase::SetCondenseWhiteSpace(true); }
    };
    std::unique_lock<std::shared_mutex> alone(condensingFlagLock());
    const CondensingOff off;
    document.Parse(text, nullptr, encoding);
}

} // namespace

std::string repairXmlText(std::string_view bytes) {
    // NULs that end the text are dropped; one inside it stays, for the
    // reader to refuse.
    dropTrailingNuls(bytes);
    std::vector<char> copy = parseCopy(bytes, readsAsUtf8(bytes, TIXML_ENCODING_UNKNOWN));
    copy.resize(copy.size() - zeroPadding());
    return std::string(copy.begin(), copy.end());
}

std::string_view repairedXmlText(std::string_view bytes, std::string& storage) {
    dropTrailingNuls(bytes);
    if (!needsParseCopyRepair(bytes, readsAsUtf8(bytes, TIXML_ENCODING_UNKNOWN)))
        return bytes;
    storage = repairXmlText(bytes);
    return storage;
}

bool xmlFileNeedsNoRepair(const String& path) {
    constexpr size_t kPiece = 64 * 1024;
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    std::string piece(kPiece + 4, '\0');
    // Up to 3 bytes of a UTF-8 sequence that the previous piece cut off.
    size_t carried = 0;
    uint64_t total = 0;
    bool first = true;
    bool checkUtf8 = true;
    bool clean = true;
    for (;;) {
        const size_t read = std::fread(&piece[carried], 1, kPiece, file);
        const bool atEnd = read < kPiece;
        total += read;
        std::string_view text(piece.data(), carried + read);
        if (first) {
            // The declaration that decides the encoding must be whole.
            if (!atEnd && text.find('>') == std::string_view::npos) {
                clean = false;
                break;
            }
            checkUtf8 = readsAsUtf8(text, TIXML_ENCODING_UNKNOWN);
            first = false;
        }
        // Two passes of memchr: find_first_of would test every byte against
        // the set one call at a time.
        if (text.find('\0') != std::string_view::npos || text.find('\r') != std::string_view::npos ||
            total > std::numeric_limits<unsigned>::max()) {
            clean = false;
            break;
        }
        carried = 0;
        if (checkUtf8) {
            const size_t wellFormed = wellFormedUtf8Length(text);
            carried = text.size() - wellFormed;
            // Only an unfinished sequence at the end of a piece may wait for
            // the next one.
            if (carried != 0 && (atEnd || carried > 3)) {
                clean = false;
                break;
            }
            std::memmove(&piece[0], piece.data() + wellFormed, carried);
        }
        if (atEnd)
            break;
    }
    clean = clean && !std::ferror(file);
    closeFile(file);
    return clean;
}

bool TiXmlLoad::tooDeep(const TiXmlDocument& document) {
    return document.Error() && document.ErrorId() == TiXmlBase::TIXML_ERROR;
}

std::string TiXmlLoad::errorText(const TiXmlDocument& document) {
    if (tooDeep(document))
        return xmlTooDeepMessage();
    return document.ErrorDesc();
}

bool TiXmlLoad::fromFile(TiXmlDocument& document, const String& path, TiXmlEncoding encoding,
                         TiXmlWhiteSpace whiteSpace) {
    document.SetValue(path.c_str());
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        fail(document, TiXmlBase::TIXML_ERROR_OPENING_FILE);
        return false;
    }
    return fromBytes(document, bytes, encoding, whiteSpace);
}

namespace {

// The copy of the bytes TinyXML is given and the encoding it reads them in;
// false, with neither made, for a NUL inside the text.
bool prepareTiXmlText(std::string_view bytes, TiXmlEncoding encoding, std::vector<char>& copy,
                      TiXmlEncoding& parsed) {
    if (!dropTrailingNuls(bytes))
        return false;
    copy = parseCopy(bytes, readsAsUtf8(bytes, encoding));
    parsed = parseEncoding(bytes, encoding);
    return true;
}

bool tiXmlTextNestsWithinBound(const std::vector<char>& copy, TiXmlEncoding parsed, TiXmlWhiteSpace whiteSpace) {
    return tinyXmlNestsWithin(copy.data(), parsed, whiteSpace == TiXmlWhiteSpace::Condense, kMaxXmlDepth);
}

} // namespace

bool TiXmlLoad::refusesForDepth(std::string_view bytes, TiXmlEncoding encoding, TiXmlWhiteSpace whiteSpace) {
    std::vector<char> copy;
    TiXmlEncoding parsed = encoding;
    return prepareTiXmlText(bytes, encoding, copy, parsed) && !tiXmlTextNestsWithinBound(copy, parsed, whiteSpace);
}

bool TiXmlLoad::fromBytes(TiXmlDocument& document, std::string_view bytes, TiXmlEncoding encoding,
                          TiXmlWhiteSpace whiteSpace) {
    std::vector<char> copy;
    TiXmlEncoding parsed = encoding;
    if (!prepareTiXmlText(bytes, encoding, copy, parsed)) {
        fail(document, TiXmlBase::TIXML_ERROR_EMBEDDED_NULL);
        return false;
    }
    if (!tiXmlTextNestsWithinBound(copy, parsed, whiteSpace)) {
        fail(document, TiXmlBase::TIXML_ERROR);
        return false;
    }
    document.Clear();
    document.ClearError();
    parse(document, copy.data(), parsed, whiteSpace);
    return !document.Error();
}

} // namespace vantorel::toolkit
