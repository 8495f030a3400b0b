#pragma once
// The text type of the whole system: UTF-8 in a shared, reference-counted,
// copy-on-write representation. Every index and count taken or returned
// counts characters (Unicode code points), not bytes; searches that find
// nothing return -1.
//
// Wide text on Linux: char16_t is UTF-16 (its overloads follow the surrogate
// rules of Utf8Seq::assignUtf16), wchar_t is UTF-32 (one unit is one code
// point; an invalid one becomes '?').
//
// Threads: the const members of one String may run on several threads at
// once, and copies that share a representation may be read and changed on
// different threads (a change first takes a private copy). A String that is
// being changed must not be used by another thread at the same time.
//
// Costs: indexing characters in order (charAt(0), charAt(1), ...) takes
// constant time per call; the character count is taken when first asked
// for, over the bytes added since the last count.

#include "toolkit/RefCounted.h"
#include "toolkit/UtfSeq.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>

namespace vantorel::toolkit {

class String {
public:
    // "To the end" / "anywhere" for counts and positions.
    static constexpr unsigned npos = ~0u;

    // The shared representation: the bytes with their counts and a
    // reference count; written only while its count is 1.
    class S final : public RefCounted, public Utf8Seq {
    public:
        explicit S(uint32_t initialCapacity = 16);
        S(const S& other);
        static void* operator new(size_t size);
        static void operator delete(void* block, size_t size);
        // Gives up one reference. The holder of the only reference skips the
        // atomic step: only Strings hold representations, so no other
        // thread can take a new reference meanwhile.
        void drop() {
            if (refCount() == 1)
                destroy();
            else
                release();
        }

    protected:
        void destroy() override;
    };

    // Construction. Null or empty texts give the shared empty string.
    String();
    String(const char* text);
    String(const char* text, unsigned byteCount);
    String(const std::string& text);
    String(const wchar_t* text);
    String(const std::wstring& text);
    String(const char16_t* text);
    String(const std::u16string& text);
    // An empty string of that capacity; 16 gives the shared empty string.
    explicit String(unsigned capacity);
    String(unsigned n, char c);
    // Characters [start, start + count); empty when the range does not lie
    // within the string (use substring for a clipped count).
    String(const String& source, unsigned start, unsigned count);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    static String fromBytes(const char* text);
    static String fromUnsigned(uint32_t value);
    // "%.16g", independent of the process locale.
    static String fromDouble(double value);
    // printf-style UTF-8 format; "%s" takes UTF-8 text, positional
    // references ("%1$s") are allowed.
    static String format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static String sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Assignment.
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    String& operator=(const wchar_t* text);
    String& operator=(const char16_t* text);
    // n bytes of UTF-8, each invalid spot replaced by '?'; returns the number
    // of replacements.
    unsigned assign(const char* text, unsigned n);
    // The first n characters of other (empty when n exceeds its count).
    void assign(const String& other, unsigned n);
    void assignBytes(const void* bytes, unsigned n);
    // Raw copy, or validated as by assign(const char*, unsigned).
    unsigned assign(const void* bytes, unsigned n, bool raw);
    // n UTF-32 units.
    void assignWide(const wchar_t* text, unsigned n);
    // n UTF-16 units, each unit on its own.
    void assignUtf16(const char16_t* text, unsigned n);
    // A byte buffer decoded by its byte-order mark (UTF-8 without one);
    // returns the number of replacements.
    unsigned assignUnicodeBytes(const void* bytes, unsigned n);
    // Empty, with an unshared representation of its own.
    void clear();

    // Appending.
    String& operator+=(char c) {
        // ASCII into an unshared representation with room: no call needed.
        if (static_cast<unsigned char>(c) - 1u < 0x7Fu && rep_->refCount() == 1 && rep_->appendAsciiInPlace(c))
            return *this;
        return appendChar(c);
    }
    // One code point ('?' when invalid).
    String& operator+=(wchar_t c);
    // One UTF-16 unit as a code point ('?' for a surrogate).
    String& operator+=(char16_t c);
    String& operator+=(const char* text) {
        if (!text)
            return *this;
        // Inline, so that the length of a literal is known when compiling
        // and short texts land in the room left with a plain copy.
        const size_t n = std::strlen(text);
        if (n - 1 < kInPlaceTextLimit && rep_->refCount() == 1 && rep_->appendTextInPlace(text, uint32_t(n)))
            return *this;
        return appendText(text, n);
    }
    String& operator+=(const String& other);
    String& operator+=(const wchar_t* text);
    String& operator+=(const char16_t* text);
    // The first n characters of other (nothing when n is 0 or exceeds its
    // character count).
    void append(const String& other, unsigned n);
    void append(const void* bytes, unsigned n);
    // bytes that hold the given number of characters (nothing when the
    // pointer is null or the count is 0).
    void appendCounted(const void* bytes, unsigned byteCount, unsigned characters);
    void appendFill(unsigned n, char c);
    void appendWide(const wchar_t* text, unsigned n);
    void appendUtf16(const char16_t* text, unsigned n);
    void appendAll(const String& other);

    // Queries.
    unsigned length() const;
    bool isEmpty() const;
    bool isAscii() const;
    // Bytes including the terminating NUL.
    unsigned byteLength() const;
    const char* c_str() const { return rep_->bytes(); }
    std::string toStdString() const;
    // The code point at a character index (0 beyond the end).
    uint32_t charAt(unsigned index) const { return rep_->charAt(index); }
    // The shared representation, for tests of sharing.
    const S* representation() const { return rep_; }

    // Unsigned byte-wise three-way comparison (-1, 0, 1).
    int compare(const String& other) const;
    // Byte-wise, a proper prefix first.
    bool lessThan(const String& other) const;
    bool equals(const String& other) const;
    bool operator==(const String& other) const { return equals(other); }
    bool operator!=(const String& other) const { return !equals(other); }
    // A null text equals the empty string.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    // Byte-wise over whole representations, consistent with operator==.
    bool operator<(const String& other) const { return lessThan(other); }
    // Each code point against the unit at the same index, terminator
    // included; null equals the empty string.
    bool equalsWide(const wchar_t* text) const;
    bool equalsUtf16(const char16_t* text) const;
    // djb2 over the bytes before the NUL.
    uint32_t hash() const;

    bool startsWith(const String& prefix, bool ignoreCase = false) const;
    bool startsWith(const char* prefix, bool ignoreCase = false) const;
    bool endsWith(const String& suffix, bool ignoreCase = false) const;
    bool endsWith(const char* suffix) const;

    // Character index of the first occurrence at or after from, or -1.
    int find(const String& pattern, unsigned from = 0) const;
    int find(const char* pattern, unsigned from = 0) const;
    int find(unsigned codePoint, unsigned from = 0) const;
    int find(int codePoint, unsigned from = 0) const { return find(unsigned(codePoint), from); }
    int find(char c, unsigned from = 0) const { return find(unsigned((unsigned char)c), from); }
    // Character index of the last occurrence starting at or before last.
    int rfind(const String& pattern, unsigned last = npos) const;
    int rfind(const char* pattern, unsigned last = npos) const;
    int rfind(unsigned codePoint) const;
    int rfind(int codePoint) const { return rfind(unsigned(codePoint)); }
    int rfind(char c) const { return rfind(unsigned((unsigned char)c)); }
    // At most count characters from start (npos: to the end).
    String substring(unsigned start, unsigned count = npos) const;

    // Transformations; the in-place ones are marked.
    String toUpper() const;
    String toLower() const;
    // In place: removes leading and trailing white space.
    void trim();
    // In place: keeps the characters before index; false when index is not
    // below the length.
    bool truncate(unsigned index);
    // In place: every byte target becomes replacement.
    void replaceChar(char replacement, char target);
    String removeAll(char c) const;
    String removeAll(const String& c) const;
    String insertChar(int index, char c) const;
    // In place: removes surrounding quotes and resolves backslash escapes;
    // true when anything changed.
    bool unquote();
    // Decimal conversions of the text, independent of the process locale.
    bool toLong(long& value) const;
    bool toDouble(double& value) const;

    // New NUL-terminated arrays (array delete).
    wchar_t* toWideArray() const;
    char16_t* toUtf16Array() const;
    std::wstring toWideString() const;
    std::u16string toUtf16String() const;
    // The text with its terminator in one encoding, after the mark when
    // withMark; the byte count through length.
    unsigned char* toEncodedBytes(ByteOrderMark kind, bool withMark, unsigned& length) const;

    // Formatting (see format): replace, append.
    String& printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    String& appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Wide formats, for arguments of wide text ("%ls").
    String& printfWide(const wchar_t* format, ...);
    String& appendFormatWide(const wchar_t* format, ...);

private:
    explicit String(S* rep) : rep_(rep) {}
    static String sharedEmpty();
    static S* filledRepresentation(unsigned capacity, const char* text, unsigned n, bool terminate);
    void detach();
    void resetForWrite();
    // Detaches and drops the terminator; endAppend restores it.
    S& beginAppend();
    void endAppend();
    void appendCodePoint(uint32_t cp);
    String& appendChar(char c);
    // Texts up to this length may take the inline path of operator+=.
    static constexpr size_t kInPlaceTextLimit = 0x10000;
    String& appendText(const char* text, size_t n);
    // n bytes before the terminator, in a representation of our own.
    void appendBytes(const void* bytes, unsigned n);

    S* rep_;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const String& a, const wchar_t* b);
String operator+(const String& a, const char16_t* b);
String operator+(const char* a, const String& b);
String operator+(const wchar_t* a, const String& b);
String operator+(const char16_t* a, const String& b);
String operator+(const String& a, char b);

inline bool operator==(const char* a, const String& b) { return b == a; }
inline bool operator!=(const char* a, const String& b) { return !(b == a); }

std::ostream& operator<<(std::ostream& out, const String& s);

// Byte-wise comparison of the second string with the first (for the
// TypedVec<String> sort, which thereby yields ascending order).
int compareStrings(const String* a, const String* b);
// Difference of the first differing ASCII-lower-cased bytes of a and b.
int compareStringsNoCase(const String* a, const String* b);

// Comparisons of bytes where ASCII letters match in either case and every
// other byte only itself, whatever the process locale.
// Difference of the first differing lower-cased bytes of two NUL-terminated
// texts (0 when they match).
int compareNoCase(const char* a, const char* b);
// Whether the first n bytes of a and b match.
bool matchesNoCase(const char* a, const char* b, size_t n);
// Whether the n bytes of text begin with the NUL-terminated prefix.
bool startsWithNoCase(const char* text, size_t n, const char* prefix);
// The n bytes for a message that must show what they hold: printable ASCII
// as it is, a backslash and every other byte (NUL, controls, bytes beyond
// ASCII) as "\xNN"; past maxShown bytes the rest is left out and "..."
// follows.
std::string escapedBytes(const char* bytes, size_t n, size_t maxShown);

} // namespace vantorel::toolkit

namespace std {
template <>
struct hash<vantorel::toolkit::String> {
    size_t operator()(const vantorel::toolkit::String& s) const noexcept { return s.hash(); }
};
} // namespace std
