/*
 * Implements a UTF-8 text value whose copies share one reference-counted representation until one
 * of them is edited. An edit first gets a representation of its own, through detach() when the old
 * text is still needed or resetForWrite() when it is about to be replaced, and leaves a NUL after
 * the new text. That NUL counts in the representation's byteLength() and charCount(), hence the
 * frequent "- 1". Searching and cutting take positions in characters and turn them into byte
 * offsets with bytePosition(), and back with charIndexAt(). Empty strings normally share the
 * representation held by gEmpty.
 */
#include "toolkit/String.h"

#include "toolkit/FormattedText.h"
#include "toolkit/SmallBlockAllocator.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <memory>
#include <new>
#include <ostream>

namespace vantorel::toolkit {

namespace {

// Space and the codes 9 to 13 (tab to carriage return), independent of the process locale.
inline bool isWhiteSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
// Bytes from 0x80 up pass through this and upperAscii() unchanged, so mapping a UTF-8 text leaves
// its multi-byte characters and its length alone.
inline unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
inline unsigned char upperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
inline bool isHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline uint32_t hexValue(unsigned char c) {
    // Valid only for a byte that passed isHexDigit(): 'F' becomes 'f', and 102 - 97 + 10 gives 15.
    return c <= '9' ? c - '0' : (lowerAscii(c) - 'a' + 10);
}

// The "C" locale, so number texts read the same whatever the process locale.
locale_t numberLocale() {
    // Made on the first call and kept for the life of the process; the language guarantees that
    // concurrent first calls initialise it once.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// UTF-32 units as code points.
std::unique_ptr<uint32_t[]> codePointsOf(const wchar_t* text, uint32_t n) {
    std::unique_ptr<uint32_t[]> cps(new uint32_t[n]);
    for (uint32_t i = 0; i < n; ++i)
        cps[i] = static_cast<uint32_t>(text[i]);
    return cps;
}

// Reduces the result of strcmp, of which only the sign is specified, to -1, 0 or 1.
int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Holds the process's reference to the shared empty representation. It is
// made during static initialisation, before other threads start, and its
// reference is given back at exit; strings that still share it then keep it
// alive until they go, so the small-block allocator sees every block back.
class EmptyHolder {
public:
    // The constexpr constructor lets gEmpty be constant-initialised, so a String built during
    // another file's static initialisation finds valid fields, and no later constructor run
    // overwrites the representation it caused to be made.
    constexpr EmptyHolder() = default;
    ~EmptyHolder() {
        String::S* rep = rep_;
        rep_ = nullptr;
        // Set before the release, so that a string created after this point gets a representation
        // of its own from acquire() instead of making a new shared one that no holder would give
        // back.
        gone_ = true;
        if (rep)
            rep->release();
    }

    // A new reference to the shared empty representation; once the holder
    // has gone (late in process exit), to a private one.
    String::S* acquire() {
        // This test and the assignment below are not synchronised; the call made during static
        // initialisation gets the creation done while there is one thread.
        if (!rep_) {
            auto* rep = new String::S(0); // doubling raises capacity 0 to 1
            rep->terminate();
            // The count starts at 1 and that reference goes to the caller, so no addRef() is
            // needed on this path.
            if (gone_)
                return rep;
            rep_ = rep;
        }
        // The initial reference stays with the holder; this one is the caller's. The first call
        // therefore leaves the count at 2.
        rep_->addRef();
        return rep_;
    }

private:
    String::S* rep_ = nullptr;
    bool gone_ = false;
};

EmptyHolder gEmpty;

String::S* emptyRepresentation() { return gEmpty.acquire(); }

// Creates the shared representation at load and gives back the caller's reference, leaving the
// holder's. Without it the first String made in any thread would do the creation.
const bool emptyBuiltAtLoad = [] {
    emptyRepresentation()->release();
    return true;
}();

} // namespace

// ------------------------------------------------------------ representation

String::S::S(uint32_t initialCapacity) : RefCounted(1), Utf8Seq(initialCapacity) {}

// The text is copied but the count is not: the copy starts with one reference, whatever number the
// source has.
String::S::S(const S& other) : RefCounted(1), Utf8Seq(other) {}

// allocSmallBlock() reports exhaustion with null, while callers of new here expect an exception
// and do not test the pointer.
void* String::S::operator new(size_t size) {
    void* block = allocSmallBlock(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// The allocator needs the allocated size back, which is why the form of delete that receives the
// size is used.
void String::S::operator delete(void* block, size_t size) { freeSmallBlock(size, block); }

void String::S::destroy() { delete this; }

// A new representation of that capacity holding the n bytes of text, with a
// terminator added when asked for; built before a String takes it, so that a
// failed allocation leaves nothing behind.
String::S* String::filledRepresentation(unsigned capacity, const char* text, unsigned n, bool terminate) {
    S* rep = new S(capacity);
    try {
        if (n)
            rep->assignBytes(text, n);
        if (terminate)
            rep->terminate();
    } catch (...) {
        // Gives back the only reference, since no String has taken the representation yet.
        rep->release();
        throw;
    }
    return rep;
}

String String::sharedEmpty() { return String(emptyRepresentation()); }

// Makes this String the only owner and keeps its text. The copy is made before the old reference
// is given up, so a failed allocation leaves the string as it was. Pointers into the old
// representation must be fetched again afterwards.
void String::detach() {
    if (rep_->refCount() <= 1)
        return;
    S* copy = new S(*rep_);
    rep_->release();
    rep_ = copy;
}

// As detach(), but a shared text is not copied over: the fresh representation starts with the same
// initial capacity and no text. A representation already owned alone keeps its old bytes, so the
// caller must overwrite them in both cases.
void String::resetForWrite() {
    if (rep_->refCount() <= 1)
        return;
    S* fresh = new S(rep_->initialCapacity());
    rep_->release();
    rep_ = fresh;
}

// Takes the terminator off so that added bytes follow the text directly. Pair it with endAppend(),
// because the other methods read the text through c_str() and subtract the terminator from its
// length. The reference returned is good only while result's representation is not exchanged.
String::S& String::beginAppend() {
    detach();
    rep_->removeTerminator();
    return *rep_;
}

void String::endAppend() { rep_->terminate(); }

// ------------------------------------------------------------- construction

String::String() : rep_(emptyRepresentation()) {}

// Unvalidated bytes in a new representation; the count is taken on demand.
String::String(const char* text)
    : rep_(text && *text ? filledRepresentation(16, text, unsigned(std::strlen(text)) + 1, false)
                         : emptyRepresentation()) {}

// byteCount leaves out the terminator, which is added here. The bytes are taken by count, so a NUL
// after the first byte does not end the text, whereas a NUL as the first byte gives the empty
// string.
String::String(const char* text, unsigned byteCount)
    : rep_(text && *text && byteCount ? filledRepresentation(16, text, byteCount, true) : emptyRepresentation()) {}

String::String(const std::string& text) : String(text.c_str(), unsigned(text.size())) {}

// Delegating to String() completes the object before the conversion starts, so if assignWide()
// throws, the destructor still runs and gives the representation back. The count passed on
// includes the NUL.
String::String(const wchar_t* text) : String() {
    if (text && *text)
        assignWide(text, unsigned(std::wcslen(text)) + 1);
}

String::String(const std::wstring& text) : String() {
    if (!text.empty())
        assignWide(text.c_str(), unsigned(text.size()) + 1);
}

String::String(const char16_t* text) : String() {
    if (text && *text)
        assignUtf16(text, unsigned(std::char_traits<char16_t>::length(text)) + 1);
}

String::String(const std::u16string& text) : String() {
    if (!text.empty())
        assignUtf16(text.c_str(), unsigned(text.size()) + 1);
}

// A capacity of 16 gives the shared empty representation and allocates nothing; any other value
// allocates at once. Callers such as removeAll() can meet either case, which is fine because
// beginAppend() detaches first.
String::String(unsigned capacity)
    : rep_(capacity != 16 ? filledRepresentation(capacity, nullptr, 0, true) : emptyRepresentation()) {}

String::String(unsigned n, char c) : String() { appendFill(n, c); }

// A range outside the text (copyRange's test) takes no representation of
// its own.
String::String(const String& source, unsigned start, unsigned count) : rep_(nullptr) {
    const unsigned characters = unsigned(source.rep_->charCount());
    // charCount() includes the terminator, so "abc" has 4 characters here. The room left is found
    // by subtraction once start is known to be inside, because start + count could wrap around for
    // a large count.
    if (count == 0 || start >= characters || count > characters - start) {
        rep_ = emptyRepresentation();
        return;
    }
    S* range = new S(16);
    source.rep_->copyRange(start, count, *range);
    rep_ = range;
}

// Copying shares the representation and costs one count; the bytes are copied only when one of the
// sharers is edited.
String::String(const String& other) : rep_(other.rep_) { rep_->addRef(); }

String::String(String&& other) noexcept : rep_(other.rep_) {
    // The moved-from string keeps a valid (empty) representation.
    other.rep_ = emptyRepresentation();
}

String::~String() { rep_->drop(); }

String String::fromBytes(const char* text) { return String(text); }

String String::fromUnsigned(uint32_t value) {
    char digits[16];
    // The largest value, 4294967295, takes 10 digits and a NUL, so 16 bytes hold every result.
    const int n = std::snprintf(digits, sizeof digits, "%u", value);
    return String(digits, unsigned(n));
}

// Sixteen significant digits with trailing zeros dropped: 0.5 gives "0.5", and the double nearest
// 0.30000000000000004 gives "0.3". Different doubles can thus have the same text.
String String::fromDouble(double value) { return format("%.16g", value); }

String String::format(const char* format, ...) {
    String result;
    va_list args;
    va_start(args, format);
    appendFormatted(result, format, args);
    va_end(args);
    return result;
}

String String::sprintf(const char* format, ...) {
    String result;
    va_list args;
    va_start(args, format);
    appendFormatted(result, format, args);
    va_end(args);
    return result;
}

// -------------------------------------------------------------- assignment

String& String::operator=(const String& other) {
    // Strings that already share a representation, self-assignment included, need no change of
    // count.
    if (rep_ != other.rep_) {
        other.rep_->addRef();
        rep_->drop();
        rep_ = other.rep_;
    }
    return *this;
}

// Exchanges the representations, so other holds this string's former text until it is assigned or
// destroyed. The move constructor differs: it leaves its source empty.
String& String::operator=(String&& other) noexcept {
    if (this != &other)
        std::swap(rep_, other.rep_);
    return *this;
}

String& String::operator=(const char* text) {
    if (!text || !*text) {
        *this = sharedEmpty();
        return *this;
    }
    // The text may live in our own representation.
    if (text >= rep_->bytes() && text < rep_->bytes() + rep_->byteLength()) {
        // Writing over the representation would destroy the text while it is being read, so it is
        // copied first.
        String copy(text);
        return *this = copy;
    }
    assignBytes(text, unsigned(std::strlen(text)) + 1);
    return *this;
}

String& String::operator=(const wchar_t* text) {
    if (!text || !*text)
        *this = sharedEmpty();
    else
        assignWide(text, unsigned(std::wcslen(text)) + 1);
    return *this;
}

String& String::operator=(const char16_t* text) {
    if (!text || !*text)
        *this = sharedEmpty();
    else
        assignUtf16(text, unsigned(std::char_traits<char16_t>::length(text)) + 1);
    return *this;
}

// Returns the number that assignValidated() reports. text is read after resetForWrite(), so it
// should not point into this string.
unsigned String::assign(const char* text, unsigned n) {
    resetForWrite();
    const unsigned replaced = rep_->assignValidated(text, n);
    rep_->terminate();
    return replaced;
}

// n counts characters, not bytes. An n above what other holds empties this string instead of
// copying what there is.
void String::assign(const String& other, unsigned n) {
    if (n > unsigned(other.rep_->charCount())) {
        *this = sharedEmpty();
        return;
    }
    String copy(other); // keeps the source alive when it is this string
    // If other is this string or shares its representation, copy's reference makes the count at
    // least 2. This step then moves to a fresh representation, and the bytes read below stay
    // untouched.
    resetForWrite();
    rep_->assignBytes(copy.c_str(), copy.rep_->bytePosition(n));
    rep_->terminate();
}

// For example, over a held "abc" (byteLength() 4), three bytes "xyz" are written in place. A count
// that includes the NUL fails the source[n - 1] test and takes the general way, as does a source
// overlapping the held bytes.
void String::assignBytes(const void* bytes, unsigned n) {
    const char* source = static_cast<const char*>(bytes);
    // Bytes of the length held, as texts shown anew on every cursor move
    // mostly are, go over the old ones in a representation of this
    // String's own, without the general steps: what those leave is the
    // same (the bytes, a terminator after them, no count).
    if (n > 0 && rep_->refCount() == 1 && uint32_t(rep_->byteLength()) == n + 1 && source &&
        source[n - 1] != '\0' && rep_->bytes()[n] == '\0' &&
        (source + n <= rep_->bytes() || source >= rep_->bytes() + n + 1)) {
        std::memcpy(rep_->bytes(), source, n);
        // Equal byte lengths can hold different numbers of characters: "é" and "ab" both take 2
        // bytes but are 1 and 2 characters.
        rep_->invalidateCount();
        return;
    }
    // A source inside the held bytes is first copied into a separate String, since the steps below
    // would overwrite it while reading.
    if (bytes >= rep_->bytes() && bytes < rep_->bytes() + rep_->byteLength()) {
        String copy(static_cast<const char*>(bytes), n);
        *this = copy;
        return;
    }
    resetForWrite();
    rep_->assignTerminated(bytes, n);
}

// raw stores the bytes unvalidated and reports 0; otherwise the validating assign() does the work
// and its result is passed on.
unsigned String::assign(const void* bytes, unsigned n, bool raw) {
    if (raw) {
        assignBytes(bytes, n);
        return 0;
    }
    return assign(static_cast<const char*>(bytes), n);
}

void String::assignWide(const wchar_t* text, unsigned n) {
    resetForWrite();
    // The temporary code point array lives to the end of the full statement, so the raw pointer
    // stays valid during the call.
    if (text && n)
        rep_->assignCodePointsChecked(codePointsOf(text, n).get(), n, '?');
    else
        rep_->assignBytes(nullptr, 0);
    rep_->terminate();
}

void String::assignUtf16(const char16_t* text, unsigned n) {
    resetForWrite();
    rep_->assignUtf16(text, n);
    rep_->terminate();
}

unsigned String::assignUnicodeBytes(const void* bytes, unsigned n) {
    resetForWrite();
    // A null pointer is passed with a count of 0, whatever n was.
    return decodeByByteOrderMark(bytes, bytes ? n : 0, *rep_);
}

// Keeps a representation this string owns alone, with the storage it has, where assigning "" would
// change to the shared empty one.
void String::clear() {
    resetForWrite();
    rep_->assignBytes(nullptr, 0);
    rep_->terminate();
}

// --------------------------------------------------------------- appending

void String::appendCodePoint(uint32_t cp) {
    if (!utf8::isValidCodePoint(cp))
        cp = '?';
    // UTF-8 needs at most 4 bytes for a code point.
    unsigned char encoded[4];
    appendBytes(encoded, unsigned(utf8::encode(cp, encoded)));
}

// Adds bytes as they are, without validating them. The terminator is handled by
// appendBeforeTerminator(), so this needs no beginAppend() and endAppend() around it.
void String::appendBytes(const void* bytes, unsigned n) {
    detach();
    rep_->appendBeforeTerminator(bytes, n);
}

String& String::appendChar(char c) {
    appendBytes(&c, 1);
    return *this;
}

String& String::operator+=(wchar_t c) {
    appendCodePoint(static_cast<uint32_t>(c));
    return *this;
}

// One unit is taken as a whole code point and is not joined with a neighbour; text with surrogate
// pairs belongs in appendUtf16().
String& String::operator+=(char16_t c) {
    appendCodePoint(c);
    return *this;
}

String& String::appendText(const char* text, size_t n) {
    if (n > 0)
        append(text, unsigned(n));
    return *this;
}

String& String::operator+=(const String& other) {
    if (other.isEmpty())
        return *this;
    const String keep(other); // a self-append then detaches from the source
    // The byte count without the terminator, so no NUL lands in the middle of the joined text.
    appendBytes(keep.c_str(), keep.byteLength() - 1);
    return *this;
}

String& String::operator+=(const wchar_t* text) {
    if (text && *text)
        appendWide(text, unsigned(std::wcslen(text)));
    return *this;
}

String& String::operator+=(const char16_t* text) {
    if (text && *text)
        appendUtf16(text, unsigned(std::char_traits<char16_t>::length(text)));
    return *this;
}

// n counts characters. An n above what other holds adds nothing, while assign() with such an n
// empties the string.
void String::append(const String& other, unsigned n) {
    if (n == 0 || n > unsigned(other.rep_->charCount()))
        return;
    const String keep(other);
    appendBytes(keep.c_str(), keep.rep_->bytePosition(n));
}

void String::append(const void* bytes, unsigned n) {
    if (!bytes || n == 0)
        return;
    appendBytes(bytes, n);
}

// byteCount alone decides how much is added; characters is only tested for 0.
void String::appendCounted(const void* bytes, unsigned byteCount, unsigned characters) {
    if (!bytes || characters == 0)
        return;
    append(bytes, byteCount);
}

// Returning early for 0 keeps a shared representation shared, because beginAppend() would copy it.
void String::appendFill(unsigned n, char c) {
    if (n == 0)
        return;
    beginAppend().appendFill(n, c);
    endAppend();
}

void String::appendWide(const wchar_t* text, unsigned n) {
    if (!text || !*text || n == 0)
        return;
    // Room for the worst case, 4 UTF-8 bytes for each UTF-32 unit, so 5 units ask for 20 bytes.
    Utf8Seq converted(n * 4);
    converted.assignCodePointsChecked(codePointsOf(text, n).get(), n, '?');
    appendBytes(converted.bytes(), unsigned(converted.byteLength()));
}

void String::appendUtf16(const char16_t* text, unsigned n) {
    if (!text || !*text || n == 0)
        return;
    // A single UTF-16 unit gives at most 3 UTF-8 bytes, and a surrogate pair gives 4 for its two
    // units, so 3 per unit covers both.
    Utf8Seq converted(n * 3);
    converted.assignUtf16(text, n);
    appendBytes(converted.bytes(), unsigned(converted.byteLength()));
}

void String::appendAll(const String& other) {
    if (!other.isEmpty())
        append(other, other.length());
}

// r begins by sharing a's representation, and += detaches it before adding, so a is unchanged.
// With an empty b the result simply stays shared.
String operator+(const String& a, const String& b) { String r(a); r += b; return r; }
String operator+(const String& a, const char* b) { String r(a); r += b; return r; }
String operator+(const String& a, const wchar_t* b) { String r(a); r += b; return r; }
String operator+(const String& a, const char16_t* b) { String r(a); r += b; return r; }
String operator+(const char* a, const String& b) { String r(a); r += b; return r; }
String operator+(const wchar_t* a, const String& b) { String r(a); r += b; return r; }
String operator+(const char16_t* a, const String& b) { String r(a); r += b; return r; }
String operator+(const String& a, char b) { String r(a); r += b; return r; }

std::ostream& operator<<(std::ostream& out, const String& s) {
    // Written by byte count: a NUL inside the text is passed on, and the stream's width and fill
    // have no effect.
    return out.write(s.c_str(), std::streamsize(s.byteLength() - 1));
}

// ----------------------------------------------------------------- queries

unsigned String::length() const {
    // The terminator is taken off again: "abc" counts 4 and returns 3. The test keeps a count of 0
    // from wrapping around.
    const int32_t n = rep_->charCount();
    return n > 0 ? unsigned(n - 1) : 0;
}

// Looks at bytes, so no character count has to be worked out.
bool String::isEmpty() const { return rep_->byteLength() <= 1; }

bool String::isAscii() const { return rep_->isAscii(); }

unsigned String::byteLength() const { return unsigned(rep_->byteLength()); }

std::string String::toStdString() const { return std::string(c_str(), byteLength() - 1); }

int String::compare(const String& other) const { return sign(std::strcmp(c_str(), other.c_str())); }

bool String::lessThan(const String& other) const { return rep_->compare(*other.rep_) < 0; }

bool String::equals(const String& other) const {
    if (rep_ == other.rep_)
        return true;
    // Lengths are compared first, so memcmp reads no further than both texts reach, and a NUL
    // inside the text does not end the comparison.
    return rep_->byteLength() == other.rep_->byteLength() &&
           std::memcmp(c_str(), other.c_str(), size_t(rep_->byteLength())) == 0;
}

bool String::operator==(const char* text) const {
    if (!text)
        return isEmpty();
    // Counts the NUL to match byteLength(). A held text of 'a', NUL, 'b' has length 4 and so
    // differs from "a", whose n is 2.
    const size_t n = std::strlen(text) + 1;
    return n == size_t(rep_->byteLength()) && std::memcmp(c_str(), text, n) == 0;
}

// Walks both texts together. text[i] is read only after all earlier units matched and none was 0,
// so reading never passes its NUL. At that NUL the strings are equal only if it is also the last
// byte held here; a NUL inside this text gives false.
bool String::equalsWide(const wchar_t* text) const {
    if (!text)
        return isEmpty();
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    const auto* end = p + rep_->byteLength();
    for (size_t i = 0; p < end; ++i) {
        int length = 0;
        if (utf8::decode(p, end, length) != static_cast<uint32_t>(text[i]))
            return false;
        if (text[i] == 0)
            return p + length == end;
        p += length;
    }
    return false;
}

bool String::equalsUtf16(const char16_t* text) const {
    if (!text)
        return isEmpty();
    const std::u16string units = toUtf16String();
    return units == text;
}

// Each step multiplies by 33 and adds a byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
// 177670, and the empty string gives 5381. The terminator is left out.
uint32_t String::hash() const {
    uint32_t h = 5381;
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    for (int32_t i = 0, n = rep_->byteLength() - 1; i < n; ++i)
        h = h * 33 + p[i];
    return h;
}

namespace {

bool bytesMatch(const char* a, const char* b, size_t n, bool ignoreCase) {
    return ignoreCase ? matchesNoCase(a, b, n) : std::memcmp(a, b, n) == 0;
}

} // namespace

bool String::startsWith(const String& prefix, bool ignoreCase) const {
    const size_t n = prefix.byteLength() - 1;
    return n <= byteLength() - 1 && bytesMatch(c_str(), prefix.c_str(), n, ignoreCase);
}

// Null is no prefix, but the empty text is a prefix of every string.
bool String::startsWith(const char* prefix, bool ignoreCase) const {
    if (!prefix)
        return false;
    const size_t n = std::strlen(prefix);
    return n <= byteLength() - 1 && bytesMatch(c_str(), prefix, n, ignoreCase);
}

bool String::endsWith(const String& suffix, bool ignoreCase) const {
    const size_t n = suffix.byteLength() - 1;
    const size_t own = byteLength() - 1;
    // n <= own is tested first because own - n is unsigned and would wrap for a suffix longer than
    // the text.
    return n <= own && bytesMatch(c_str() + own - n, suffix.c_str(), n, ignoreCase);
}

bool String::endsWith(const char* suffix) const {
    if (!suffix)
        return false;
    const size_t n = std::strlen(suffix);
    const size_t own = byteLength() - 1;
    return n <= own && std::memcmp(c_str() + own - n, suffix, n) == 0;
}

// ------------------------------------------------------------------ search

int String::find(const String& pattern, unsigned from) const { return find(pattern.c_str(), from); }

// Searches bytes and answers in characters: in "éb", "b" is found at byte 2 and the result is 1.
// As the count includes the terminator, from may equal length(), where only an empty pattern
// matches. The search stops at a NUL inside the text.
int String::find(const char* pattern, unsigned from) const {
    if (!pattern || from >= unsigned(rep_->charCount()))
        return -1;
    const unsigned start = rep_->bytePosition(from);
    const char* hit = std::strstr(c_str() + start, pattern);
    if (!hit)
        return -1;
    return int(rep_->charIndexAt(uint32_t(hit - c_str())));
}

int String::find(unsigned codePoint, unsigned from) const {
    if (!utf8::isValidCodePoint(codePoint) || from >= unsigned(rep_->charCount()))
        return -1;
    const char* text = c_str();
    const unsigned textBytes = byteLength() - 1;
    // In ASCII text byte offsets equal character indexes, so memchr gives the answer without
    // decoding, and a code point above 127 cannot occur.
    if (rep_->isAscii()) {
        if (codePoint > 127 || from >= textBytes)
            return -1;
        const void* hit = std::memchr(text + from, int(codePoint), textBytes - from);
        return hit ? int(static_cast<const char*>(hit) - text) : -1;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text) + rep_->bytePosition(from);
    const auto* end = reinterpret_cast<const unsigned char*>(text) + textBytes;
    for (unsigned index = from; p < end; ++index) {
        int length = 0;
        // The validity test keeps a malformed sequence from matching, whatever value decode()
        // gives for it.
        if (utf8::decode(p, end, length) == codePoint && utf8::validLength(p, end) > 0)
            return int(index);
        p += length;
    }
    return -1;
}

int String::rfind(const String& pattern, unsigned last) const { return rfind(pattern.c_str(), last); }

// last is the highest character index at which a match may start. In "abcabc", "abc" is found at
// 3; with last 2 the search starts at byte 2 and goes down to 0. An empty pattern matches at the
// starting position.
int String::rfind(const char* pattern, unsigned last) const {
    if (!pattern)
        return -1;
    const size_t patternBytes = std::strlen(pattern);
    const size_t textBytes = byteLength() - 1;
    // Must come before the subtraction below, which is unsigned.
    if (patternBytes > textBytes)
        return -1;
    size_t pos = textBytes - patternBytes;
    if (last != npos) {
        const size_t limit = rep_->bytePosition(last);
        if (limit < pos)
            pos = limit;
    }
    const char* text = c_str();
    for (;; --pos) {
        if (std::memcmp(text + pos, pattern, patternBytes) == 0)
            return int(rep_->charIndexAt(uint32_t(pos)));
        // Tested before --pos, since a size_t below 0 would wrap and the loop would read outside
        // the text.
        if (pos == 0)
            return -1;
    }
}

int String::rfind(unsigned codePoint) const {
    if (!utf8::isValidCodePoint(codePoint))
        return -1;
    const auto* begin = reinterpret_cast<const unsigned char*>(c_str());
    const auto* end = begin + byteLength() - 1;
    // Character indexes can only be counted from the front, so the whole text is walked and the
    // latest match kept.
    int found = -1;
    int index = 0;
    for (const auto* p = begin; p < end; ++index) {
        int length = 0;
        if (utf8::decode(p, end, length) == codePoint && utf8::validLength(p, end) > 0)
            found = index;
        p += length;
    }
    return found;
}

String String::substring(unsigned start, unsigned count) const {
    const unsigned n = length();
    if (start >= n)
        return sharedEmpty();
    // Clips a count that runs past the end, without adding start and count: for "hello", start 3
    // and a huge count give 2.
    if (count > n - start)
        count = n - start;
    if (count == 0)
        return sharedEmpty();
    // The whole text is returned by sharing the representation.
    if (start == 0 && count == n)
        return *this;
    return String(*this, start, count);
}

// ---------------------------------------------------------- transformations

namespace {

// Maps ASCII letters; shares the source until a byte actually changes.
String mapCase(const String& source, unsigned char (*map)(unsigned char)) {
    String result(source);
    const unsigned n = source.byteLength() - 1;
    const auto* p = reinterpret_cast<const unsigned char*>(source.c_str());
    for (unsigned i = 0; i < n; ++i) {
        if (map(p[i]) == p[i])
            continue;
        // First change: take a private copy and map the rest in it.
        String copy(source.c_str(), source.byteLength());
        auto* q = reinterpret_cast<unsigned char*>(const_cast<char*>(copy.c_str()));
        // Goes on from the same i, as the bytes before it map to themselves: lowering "abC" starts
        // at i = 2.
        for (; i < n; ++i)
            q[i] = map(q[i]);
        return copy;
    }
    return result;
}

} // namespace

String String::toUpper() const { return mapCase(*this, upperAscii); }

String String::toLower() const { return mapCase(*this, lowerAscii); }

// Blank text is cleared, a blank tail is cut off in place, and a blank start makes a new string of
// the middle. For "  ab " first is 2 and end is 4, so 2 bytes from offset 2 are kept. Text with
// nothing to trim returns before detach(), so sharing survives.
void String::trim() {
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    const unsigned n = byteLength() - 1;
    unsigned first = 0;
    while (first < n && isWhiteSpace(p[first]))
        ++first;
    if (first == n) {
        if (n > 0)
            clear();
        return;
    }
    unsigned end = n;
    while (end > first && isWhiteSpace(p[end - 1]))
        --end;
    if (first == 0 && end == n)
        return;
    if (first == 0) {
        detach();
        rep_->truncateBytes(end);
        rep_->terminate();
        return;
    }
    String middle(c_str() + first, end - first);
    *this = middle;
}

// index is the number of characters to keep. False means the text was already that short and
// nothing changed.
bool String::truncate(unsigned index) {
    if (index >= length())
        return false;
    detach();
    rep_->truncateBytes(rep_->bytePosition(index));
    rep_->terminate();
    return true;
}

void String::replaceChar(char replacement, char target) {
    const unsigned n = byteLength() - 1;
    if (!std::memchr(c_str(), target, n))
        return;
    detach();
    // Must be fetched after detach(), which may have moved this string to another representation.
    char* p = rep_->bytes();
    for (unsigned i = 0; i < n; ++i)
        if (p[i] == target)
            p[i] = replacement;
    // Bytes are replaced without regard to character boundaries, so the cached count may no longer
    // hold.
    rep_->invalidateCount();
}

String String::removeAll(char c) const {
    const unsigned n = byteLength() - 1;
    if (!std::memchr(c_str(), c, n))
        return *this;
    // The result cannot be longer than the source, so the source's size with terminator is room
    // enough. For a 15-byte text this is 16, which gives the shared empty representation, and
    // beginAppend() then detaches it.
    String result{byteLength()};
    S& rep = result.beginAppend();
    const char* p = c_str();
    for (unsigned i = 0; i < n; ++i)
        if (p[i] != c)
            rep.appendByte(p[i]);
    result.endAppend();
    return result;
}

// Removes every occurrence of the whole text (one character in practice).
String String::removeAll(const String& text) const {
    const size_t patternBytes = text.byteLength() - 1;
    if (patternBytes == 0)
        return *this;
    if (patternBytes == 1)
        return removeAll(text.c_str()[0]);
    const char* p = c_str();
    if (!std::strstr(p, text.c_str()))
        return *this;
    String result{byteLength()};
    S& rep = result.beginAppend();
    // Copies the stretches between matches and goes on after each match. The joined result is not
    // searched again: removing "ab" from "aabb" leaves "ab".
    for (const char* hit; (hit = std::strstr(p, text.c_str())) != nullptr; p = hit + patternBytes)
        rep.append(p, uint32_t(hit - p));
    rep.append(p, uint32_t(std::strlen(p)));
    result.endAppend();
    return result;
}

String String::insertChar(int index, char c) const {
    const unsigned pos = index <= 0 ? 0 : rep_->bytePosition(unsigned(index));
    const unsigned textBytes = byteLength() - 1;
    // An index past the end inserts at the end, as an index of 0 or below inserts at the front.
    const unsigned split = pos < textBytes ? pos : textBytes;
    // Room for the text, its terminator and the one added byte: for "abc", 4 + 1.
    String result{byteLength() + 1};
    S& rep = result.beginAppend();
    rep.append(c_str(), split);
    rep.appendByte(c);
    rep.append(c_str() + split, textBytes - split);
    result.endAppend();
    return result;
}

namespace {

// Resolves the backslash escapes of [p, end) into out.
void resolveEscapes(const unsigned char* p, const unsigned char* end, String& out) {
    auto putCodePoint = [&out](uint32_t cp) {
        if (!utf8::isValidCodePoint(cp))
            cp = '?';
        unsigned char encoded[4];
        out.append(encoded, unsigned(utf8::encode(cp, encoded)));
    };
    while (p < end) {
        const unsigned char* run = p;
        while (p < end && *p != '\\')
            ++p;
        // Text between escapes is copied as one run rather than byte by byte.
        out.append(run, unsigned(p - run));
        if (p == end)
            break;
        if (p + 1 == end) // a trailing backslash is dropped
            break;
        const unsigned char e = p[1];
        // From here p is past the backslash and e, so the numeric cases read their further digits
        // at p.
        p += 2;
        switch (e) {
        case '"': case '\'': case '?': case '\\': out += char(e); break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            // At most two hex digits, taken as a code point and not as a raw byte: \x41 gives "A",
            // while \xE9 gives "é", which is 2 bytes in UTF-8. Without a digit the result is '?'.
            uint32_t value = 0;
            int digits = 0;
            for (; digits < 2 && p < end && isHexDigit(*p); ++digits, ++p)
                value = value * 16 + hexValue(*p);
            putCodePoint(digits ? value % 256 : '?');
            break;
        }
        case 'u': {
            int available = 0;
            while (available < 8 && p + available < end && isHexDigit(p[available]))
                ++available;
            const int digits = available >= 8 ? 8 : (available >= 4 ? 4 : 0);
            uint32_t value = 0;
            for (int i = 0; i < digits; ++i, ++p)
                value = value * 16 + hexValue(*p);
            putCodePoint(digits ? value : '?');
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                // Up to three octal digits, three only when the first is 0-3.
                const int maxDigits = e <= '3' ? 3 : 2;
                // The digit limit keeps the value within 255: \101 gives 65, "A", while \477 stops
                // after two digits with 39, an apostrophe, and leaves the 7 as text.
                uint32_t value = e - '0';
                for (int digits = 1; digits < maxDigits && p < end && *p >= '0' && *p <= '7'; ++digits, ++p)
                    value = value * 8 + (*p - '0');
                putCodePoint(value % 256);
            } else {
                // Unknown escape: '?' for the backslash and the whole character.
                const int length = utf8::leadLength(e);
                // e itself is already passed, so only the length - 1 bytes after it are skipped,
                // and no further than end when the character is cut short.
                if (length > 1)
                    p = p + (length - 1) < end ? p + (length - 1) : end;
                out += '?';
            }
            break;
        }
    }
}

} // namespace

// Removes one pair of equal quotes around the text and resolves escapes, in unquoted text too.
// False means there was neither, and the text is unchanged.
bool String::unquote() {
    const unsigned n = byteLength() - 1;
    if (n == 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    // The length test keeps a lone quote character from serving as both the opening and the
    // closing one.
    const bool quoted = (p[0] == '\'' || p[0] == '"') && n >= 2 && p[n - 1] == p[0];
    const unsigned char* begin = quoted ? p + 1 : p;
    const unsigned char* end = quoted ? p + n - 1 : p + n;
    const bool escapes = std::memchr(begin, '\\', size_t(end - begin)) != nullptr;
    if (!quoted && !escapes)
        return false;
    // begin and end point into this string's own bytes, so the result is built apart and assigned
    // only when reading is done.
    String result;
    if (escapes)
        resolveEscapes(begin, end, result);
    else
        result = String(reinterpret_cast<const char*>(begin), unsigned(end - begin));
    if (result.isEmpty())
        clear();
    else
        *this = result;
    return true;
}

bool String::toLong(long& value) const {
    // Reads the leading number and ignores what follows: "12abc" gives 12, and text with no number
    // in front gives 0.
    value = strtol_l(c_str(), nullptr, 10, numberLocale());
    return true;
}

bool String::toDouble(double& value) const {
    value = strtod_l(c_str(), nullptr, numberLocale());
    return true;
}

// ------------------------------------------------------------ wide output

wchar_t* String::toWideArray() const {
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    const auto* end = p + byteLength();
    // A character takes at least one byte, so the byte length is enough elements; "é" gets 3 and
    // uses 2. The terminator is decoded too and ends the array. The caller frees it with delete[].
    auto* out = new wchar_t[byteLength()];
    size_t n = 0;
    while (p < end) {
        int length = 0;
        out[n++] = static_cast<wchar_t>(utf8::decode(p, end, length));
        p += length;
    }
    return out;
}

char16_t* String::toUtf16Array() const {
    Utf16Seq units(512);
    units.assign(*rep_);
    // unitCount() includes the terminator, so the array ends in NUL. The caller frees it with
    // delete[].
    auto* out = new char16_t[uint32_t(units.unitCount())];
    std::memcpy(out, units.units(), sizeof(char16_t) * uint32_t(units.unitCount()));
    return out;
}

// Decoded straight into the result, up to the first NUL as the array's
// text reads.
std::wstring String::toWideString() const {
    const auto* p = reinterpret_cast<const unsigned char*>(c_str());
    const auto* end = p + byteLength();
    std::wstring out;
    // For text that is not valid the byte count is reserved, as an upper limit on the characters
    // that decoding can give.
    out.reserve(rep_->isValid() ? length() : byteLength() - 1);
    while (p < end) {
        int step = 0;
        const uint32_t cp = utf8::decode(p, end, step);
        if (cp == 0)
            break;
        out.push_back(static_cast<wchar_t>(cp));
        p += step;
    }
    return out;
}

std::u16string String::toUtf16String() const {
    Utf16Seq units(512);
    units.assign(*rep_);
    // The terminator is left out, since the standard string adds its own.
    return std::u16string(units.units(), size_t(units.unitCount() - 1));
}

unsigned char* String::toEncodedBytes(ByteOrderMark kind, bool withMark, unsigned& length) const {
    uint32_t n = 0;
    unsigned char* bytes = encodeWithByteOrderMark(*rep_, kind, withMark, n);
    length = n;
    return bytes;
}

// -------------------------------------------------------------- formatting

String& String::printf(const char* format, ...) {
    // Formatted into a separate string, so that arguments may point into this string's text, which
    // changes only after they have been read.
    String result;
    va_list args;
    va_start(args, format);
    appendFormatted(result, format, args);
    va_end(args);
    return *this = result;
}

String& String::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatted(*this, format, args);
    va_end(args);
    return *this;
}

String& String::printfWide(const wchar_t* format, ...) {
    String result;
    va_list args;
    va_start(args, format);
    appendFormattedWide(result, format, args);
    va_end(args);
    return *this = result;
}

String& String::appendFormatWide(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormattedWide(*this, format, args);
    va_end(args);
    return *this;
}

// ------------------------------------------------------ free comparisons

int compareStrings(const String* a, const String* b) { return sign(std::strcmp(b->c_str(), a->c_str())); }

int compareStringsNoCase(const String* a, const String* b) { return compareNoCase(a->c_str(), b->c_str()); }

// Returns the difference of the first unequal bytes after lowering, not just a sign. Lowering puts
// '_' (95) before every letter, though plain byte order has it after 'A' (65). When d is 0 and *p
// is NUL, *q is NUL as well, so neither text is read past its end.
int compareNoCase(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        const int d = int(lowerAscii(*p)) - int(lowerAscii(*q));
        if (d != 0 || *p == 0)
            return d;
    }
}

// Does not stop at a NUL, so both pointers must have n readable bytes.
bool matchesNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(static_cast<unsigned char>(a[i])) != lowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool startsWithNoCase(const char* text, size_t n, const char* prefix) {
    const size_t length = std::strlen(prefix);
    // The length test comes first because text need not be terminated and may be shorter than
    // prefix.
    return length <= n && matchesNoCase(text, prefix, length);
}

// maxShown limits the source bytes, not the length of the result, in which one byte can take 4
// characters. The bytes 'a' and newline give a\x0A, and "..." is added when bytes were left out.
std::string escapedBytes(const char* bytes, size_t n, size_t maxShown) {
    std::string shown;
    const size_t count = n < maxShown ? n : maxShown;
    for (size_t index = 0; index < count; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        // The backslash is escaped as well, so a \x in the result always starts an escape and is
        // not text from the source.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            shown += char(byte);
        } else {
            // An escape is 4 characters, and the fifth place is for the NUL that snprintf writes.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (n > count)
        shown += "...";
    return shown;
}

} // namespace vantorel::toolkit
