#pragma once
// Growable sequences of UTF-8 bytes and UTF-16 units with a cached character
// (code point) count, the UTF-8 validity rules, byte-order marks and the
// conversions between UTF-8, UTF-16 and UTF-32 in both byte orders.
//
// Every character index and count here counts code points. Counts and
// lengths include the terminating NUL when the sequence holds one.
//
// Threads: the const members may run on several threads at once. The
// character count and the last position found are caches that const members
// fill in; each is one atomic word, so concurrent readers only ever see a
// whole, true value. A sequence that is being changed must not be read by
// another thread at the same time.

#include "toolkit/Growable.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantorel::toolkit {

namespace utf8 {

// Bytes of the sequence a lead byte starts: 1 to 4, 0 for a continuation
// byte (0x80-0xBF), -1 for a byte that never starts a sequence (0xC0, 0xC1,
// 0xF5-0xFF).
int leadLength(unsigned char lead);
inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
// Length of the valid sequence at p (1 to 4), or 0 when the bytes there do
// not form one or fewer than needed remain before end.
int validLength(const unsigned char* p, const unsigned char* end);
// Where no valid sequence starts at p (p < end): how many bytes one
// replacement character stands for. That is the lead byte with the
// continuation bytes that still fit it (the maximal ill-formed subpart, as
// Unicode recommends and Python's and browsers' decoders do); at least 1.
int illFormedLength(const unsigned char* p, const unsigned char* end);
// The n bytes of text with each ill-formed stretch (illFormedLength) replaced
// by one U+FFFD; valid sequences as they are.
std::string withReplacementCharacters(const char* text, size_t n);
// At most 0x10FFFF and no surrogate.
inline bool isValidCodePoint(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }
// Writes cp in 1 to 4 bytes without checking it; returns the byte count.
int encode(uint32_t cp, unsigned char* out);
// Decodes the sequence at p; a spot that starts no valid sequence gives '?'
// and a length of 1, so a walk always advances.
uint32_t decode(const unsigned char* p, const unsigned char* end, int& length);
// Counts the valid sequences of [p, end) and stops at the first spot where
// none starts; stop receives that spot (end when all is valid).
uint32_t countValid(const unsigned char* p, const unsigned char* end, const unsigned char*& stop);
// Whether all n bytes form valid sequences: no stray continuation byte,
// truncated sequence, overlong form, surrogate or code point above 0x10FFFF.
bool isValid(const char* text, size_t n);
// Where to cut the n bytes of text so that at most maxBytes remain and no
// valid sequence is split: maxBytes (n when maxBytes >= n), or the start of
// the valid sequence that would be split there. Bytes that belong to no
// valid sequence count one by one, so invalid text is cut at maxBytes.
size_t cutLength(const char* text, size_t n, size_t maxBytes);
// Bytes a forward walk steps over at a lead byte: its sequence length, and
// 1 for a byte that starts no sequence.
inline int stepLength(unsigned char lead) {
    const int n = leadLength(lead);
    return n <= 0 ? 1 : n;
}
// Length of the valid sequence that lead starts, looked up by its high four
// bits (0 for a continuation byte).
inline int validLeadLength(unsigned char lead) {
    return int((0x4322000011111111ull >> ((lead >> 4) * 4)) & 0xF);
}
// Decodes the sequence at p, which must be known to be valid (inside the
// counted bytes of a sequence), without checking it again.
inline uint32_t decodeValid(const unsigned char* p, int& length) {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        return (uint32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (lead < 0xF0) {
        length = 3;
        return (uint32_t(lead & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    length = 4;
    return (uint32_t(lead & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) |
           (p[3] & 0x3F);
}

// The longest prefix of UTF-8 text of at most maxBytes bytes that ends on a
// character boundary: a character the limit would split is left out.
inline std::string prefix(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return text.substr(0, cut);
}

} // namespace utf8

// Kinds of byte-order mark, and of the encoding they announce.
enum ByteOrderMark : int {
    kBomNone = 0,      // no mark; taken as UTF-8
    kBomUtf8 = 1,      // EF BB BF
    kBomUtf16Le = 2,   // FF FE
    kBomUtf16Be = 3,   // FE FF
    kBomUtf32Le = 4,   // FF FE 00 00
    kBomUtf32Be = 5,   // 00 00 FE FF
};

struct ByteOrderMarkBytes {
    unsigned char bytes[4];
    uint32_t length;
};
// The mark bytes of each kind, indexed by kind.
extern const ByteOrderMarkBytes kByteOrderMarks[6];

// Visits one character: (user data, character index, code point).
using CodePointVisitor = bool (*)(void* userData, uint32_t index, uint32_t codePoint);

// A growable sequence of code units that always doubles its capacity.
class UtfSeq : public Growable {
public:
    explicit UtfSeq(uint32_t initialCapacity);
    UtfSeq(const UtfSeq& other);
    UtfSeq& operator=(const UtfSeq&) = delete;
    ~UtfSeq() override;

    // False when n is 0 or below the stored data; otherwise reallocates to
    // exactly n units and keeps the data.
    bool reserve(uint32_t n) override = 0;
    // Succeeds only for a negative step and changes nothing: the sequences
    // always double.
    bool setGrowBy(int32_t step) override;

    // Characters including the terminator, or, when a sequence is invalid,
    // the characters before the first invalid one. Counted on demand: only
    // units added since the last count are scanned.
    virtual int32_t charCount() const = 0;
    virtual uint32_t charAt(uint32_t index) const = 0;
    virtual UtfSeq* clone() const = 0;
    // Replaces the contents by the encoding of n code points, unchecked.
    virtual uint32_t assignCodePoints(const uint32_t* codePoints, uint32_t n) = 0;
    // As assignCodePoints, invalid code points replaced by replacement (itself
    // '?' when invalid); returns the number of replacements.
    virtual uint32_t assignCodePointsChecked(const uint32_t* codePoints, uint32_t n, uint32_t replacement) = 0;
    // Writes charCount() code points to destination and returns it.
    virtual uint32_t* toCodePoints(uint32_t* destination) const = 0;
    // The same into a new array (array delete).
    virtual uint32_t* toCodePoints() const = 0;
    // Visit from the last character to the first; return the last result.
    virtual bool forEachReverse(CodePointVisitor visitor, void* userData) const;
    // As forEachReverse, stopping with false at the first false result.
    virtual bool forEachReverseWhile(CodePointVisitor visitor, void* userData) const;
    virtual bool forEach(CodePointVisitor visitor, void* userData) const;
    virtual bool forEachWhile(CodePointVisitor visitor, void* userData) const;

    int32_t byteLength() const { return byteLength_; }
    // Forgets the character count and the cached position, after the units
    // were changed in place.
    void invalidateCount() {
        counted_.store(0, std::memory_order_relaxed);
        position_.store(0, std::memory_order_relaxed);
    }

protected:
    // How far the count has got: characters in the first `bytes` bytes.
    struct Counted {
        uint32_t characters;
        uint32_t bytes;
    };
    Counted counted() const {
        const uint64_t packed = counted_.load(std::memory_order_relaxed);
        return {uint32_t(packed >> 32), uint32_t(packed)};
    }
    void setCounted(uint32_t characters, uint32_t bytes) const {
        counted_.store(uint64_t(characters) << 32 | bytes, std::memory_order_relaxed);
    }
    // Units holding the given characters were appended at bytesBefore: the
    // count takes them in when it had reached that point.
    void addCounted(uint32_t characters, uint32_t bytesBefore) {
        const Counted c = counted();
        if (c.bytes == bytesBefore)
            setCounted(c.characters + characters, uint32_t(byteLength_));
    }

    int32_t byteLength_ = 0;

    // Both caches pack two 32-bit values into one word: (characters, bytes)
    // counted, and (character index, byte offset) of the last position
    // found. (0, 0) is always true.
    mutable std::atomic<uint64_t> counted_{0};
    mutable std::atomic<uint64_t> position_{0};
};

// The byte storage of every string: UTF-8 bytes, normally NUL-terminated.
class Utf8Seq : public UtfSeq {
public:
    explicit Utf8Seq(uint32_t initialCapacity = 16);
    // Same capacity, lengths and bytes.
    Utf8Seq(const Utf8Seq& other);
    ~Utf8Seq() override;

    bool reserve(uint32_t n) override;
    int32_t charCount() const override;
    // Sequential indexing takes constant time: the walk starts from the
    // nearest of the start, the end and the last position found.
    uint32_t charAt(uint32_t index) const override {
        // Text counted to be all one-byte characters indexes directly.
        const Counted c = counted();
        if (c.characters == uint32_t(byteLength_))
            return index < c.characters ? static_cast<unsigned char>(bytes_[index]) : 0;
        // Each character found leaves the position of the one after it, so
        // that a walk in order finds the next one there without a step. It
        // lies within the counted characters, whose bytes are valid, so the
        // sequence there decodes without further checks.
        const uint64_t next = position_.load(std::memory_order_relaxed);
        if (uint32_t(next >> 32) == index && index < c.characters) {
            int length = 0;
            const uint32_t cp = utf8::decodeValid(reinterpret_cast<const unsigned char*>(bytes_) + uint32_t(next), length);
            // One addition moves both halves on: the index by one, the byte
            // offset (far below 2^32) by the length.
            position_.store(next + ((uint64_t(1) << 32) + uint32_t(length)), std::memory_order_relaxed);
            return cp;
        }
        return charAtWalking(index);
    }
    UtfSeq* clone() const override;
    uint32_t assignCodePoints(const uint32_t* codePoints, uint32_t n) override;
    uint32_t assignCodePointsChecked(const uint32_t* codePoints, uint32_t n, uint32_t replacement) override;
    uint32_t* toCodePoints(uint32_t* destination) const override;
    uint32_t* toCodePoints() const override;

    const char* bytes() const { return bytes_; }
    // Writing through this pointer calls for invalidateCount().
    char* bytes() { return bytes_; }
    // Character count equals byte length: every character is one byte.
    bool isAscii() const { return charCount() == byteLength_; }
    // The count covers every byte: the whole sequence is valid UTF-8.
    bool isValid() const;

    // Byte offset of a character index (the byte length for an index at or
    // beyond the character count).
    uint32_t bytePosition(uint32_t charIndex) const;
    // Characters in the bytes before a byte offset.
    uint32_t charIndexAt(uint32_t byteOffset) const;

    bool appendByte(char b);
    // Appends one ASCII character (1 to 127) before the terminating NUL when
    // the sequence is terminated and has room for it; false, with nothing
    // changed, otherwise.
    bool appendAsciiInPlace(char c) {
        const uint32_t length = uint32_t(byteLength_);
        if (length == 0 || length >= capacity() || bytes_[length - 1] != '\0')
            return false;
        bytes_[length - 1] = c;
        bytes_[length] = '\0';
        byteLength_ = int32_t(length + 1);
        // The count, when it covered the old terminator, covers the new one.
        const Counted counts = counted();
        if (counts.bytes == length)
            setCounted(counts.characters + 1, length + 1);
        return true;
    }
    // Appends n bytes of text (n >= 1, no NUL among them) before the
    // terminating NUL when the sequence is terminated and has room for them;
    // false, with nothing changed, otherwise. The text may lie within the
    // bytes before the terminator.
    bool appendTextInPlace(const char* text, uint32_t n) {
        const uint32_t length = uint32_t(byteLength_);
        if (length == 0 || n > capacity() - length || bytes_[length - 1] != '\0')
            return false;
        std::memmove(bytes_ + length - 1, text, n);
        bytes_[length - 1 + n] = '\0';
        byteLength_ = int32_t(length + n);
        // A count that took in the old terminator now stops before the text.
        const Counted counts = counted();
        if (counts.bytes == length)
            setCounted(counts.characters - 1, length - 1);
        return true;
    }
    bool append(const Utf8Seq& other);
    // Copies the bytes; they are counted when a count is next asked for.
    bool append(const void* data, uint32_t n);
    // Appends n bytes before the terminating NUL and keeps it at the end
    // (adds one when there was none).
    bool appendBeforeTerminator(const void* data, uint32_t n);
    bool appendFill(uint32_t n, char c);
    // n raw bytes, unvalidated.
    bool assignBytes(const void* data, uint32_t n);
    // assignBytes then terminate, with the same result, in one step where
    // the bytes lie outside the sequence: texts shown anew on every cursor
    // move are assigned so.
    bool assignTerminated(const void* data, uint32_t n);
    // Drops the trailing NUL, if any.
    void removeTerminator();
    // Appends a NUL when the last byte is not one.
    bool terminate();
    // Keeps the first n bytes.
    void truncateBytes(uint32_t n);

    // Each UTF-16 unit on its own as 1 to 3 bytes: a surrogate pair gives two
    // three-byte sequences. Replaces the contents; returns 0.
    uint32_t assignUtf16(const char16_t* units, uint32_t n);
    // Appends n units, a high surrogate followed by a low one combined into
    // one code point; a surrogate that begins no pair becomes '?' and takes
    // the unit after it along. Returns the number of '?' written.
    uint32_t appendUtf16(const char16_t* units, uint32_t n);
    // The same over n units stored as bytes in the given order.
    uint32_t appendUtf16LittleEndian(const void* bytes, uint32_t n);
    uint32_t appendUtf16BigEndian(const void* bytes, uint32_t n);
    // Replaces the contents by n bytes of UTF-8: copied as is when valid,
    // otherwise each invalid spot becomes one '?'. Returns the '?' count.
    uint32_t assignValidated(const void* data, uint32_t n);
    // Appends the same way.
    uint32_t appendValidated(const void* data, uint32_t n);
    // Replaces destination's contents by the characters [start, start +
    // count), terminated; false (destination untouched) when the range is
    // empty or does not lie within the character count.
    bool copyRange(uint32_t start, uint32_t count, Utf8Seq& destination) const;
    // Unsigned byte-wise over the shorter byte length, terminators included.
    int compare(const Utf8Seq& other) const;

private:
    bool ensure(uint32_t n);
    void shrinkAfterExpansion(uint32_t capacityBefore);
    uint32_t appendUtf16Units(const unsigned char* bytes, uint32_t n, bool bigEndian);
    uint32_t charAtWalking(uint32_t index) const;
    // The bytes before byteLength_ changed from offset `from` on.
    void changedFrom(uint32_t from);
    // Bytes for a capacity: the inline room when it holds them, else the heap.
    char* storageFor(uint32_t n) { return n <= kInlineBytes ? inline_ : new char[n]; }
    void releaseStorage() {
        if (bytes_ != inline_)
            delete[] bytes_;
    }

    // Short texts, most of those a program makes, keep their bytes in the
    // sequence itself and need no allocation of their own.
    static constexpr uint32_t kInlineBytes = 32;

    char* bytes_;
    char inline_[kInlineBytes];
};

// UTF-16 units in native order, used for output to UTF-16 interfaces.
class Utf16Seq : public UtfSeq {
public:
    explicit Utf16Seq(uint32_t initialCapacity = 16);
    Utf16Seq(const Utf16Seq& other);
    ~Utf16Seq() override;

    bool reserve(uint32_t n) override;
    int32_t charCount() const override;
    uint32_t charAt(uint32_t index) const override;
    UtfSeq* clone() const override;
    uint32_t assignCodePoints(const uint32_t* codePoints, uint32_t n) override;
    uint32_t assignCodePointsChecked(const uint32_t* codePoints, uint32_t n, uint32_t replacement) override;
    uint32_t* toCodePoints(uint32_t* destination) const override;
    uint32_t* toCodePoints() const override;

    // UTF-8 to UTF-16: code points above 0xFFFF become surrogate pairs; the
    // source's terminator, when it has one, comes along.
    void assign(const Utf8Seq& source);

    const char16_t* units() const { return units_; }
    int32_t unitCount() const { return unitCount_; }

private:
    bool ensure(uint32_t n);
    void append(char16_t unit);

    int32_t unitCount_ = 0;
    char16_t* units_;
};

// The kind of mark the bytes begin with (kBomNone for fewer than 2 bytes).
ByteOrderMark detectByteOrderMark(const void* bytes, uint32_t n);
// Replaces destination's contents by n bytes decoded by their mark
// (UTF-8 without one), terminated; returns the number of replacements.
uint32_t decodeByByteOrderMark(const void* bytes, uint32_t n, Utf8Seq& destination);
// The text with its terminator in the encoding of kind, after the mark when
// withMark; a new array (array delete), its byte count through length.
unsigned char* encodeWithByteOrderMark(const Utf8Seq& text, ByteOrderMark kind, bool withMark, uint32_t& length);

} // namespace vantorel::toolkit
