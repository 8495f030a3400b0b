/*
 * Holds text as UTF-8 bytes or UTF-16 units and converts between these, arrays of code points and
 * byte streams that may begin with a byte order mark. The functions in utf8 decide which byte
 * sequences are valid, and the sequence classes and converters build on them. A sequence caches
 * how many characters it has counted and up to which byte, and a UTF-8 sequence also caches the
 * last character position found. Const readers fill these caches, so code that changes the bytes
 * must extend, correct or drop them. Conversions into UTF-8 reserve their worst case, encode, note
 * the count when it is known, and then give back spare capacity.
 */
#include "toolkit/UtfSeq.h"

#include <cstddef>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel::toolkit {

// ------------------------------------------------------------ UTF-8 rules

namespace utf8 {

// Length of the sequence a lead byte announces: 1 to 4, 0 for a continuation byte, -1 for a byte
// that can start nothing. 0xC0 and 0xC1 could only begin overlong ASCII, and 0xF5 and up would
// exceed 0x10FFFF. Callers test for <= 0 to catch both refusals at once.
int leadLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xC2)
        return -1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return -1;
}

namespace {

// Whether b may stand at index (1 to 3) of a sequence that lead starts. The
// second byte's narrower ranges exclude overlong forms, surrogates and code
// points above 0x10FFFF.
bool fitsAt(unsigned char lead, int index, unsigned char b) {
    if (index == 1) {
        // Examples of what these ranges turn away: E0 9F BF would be an overlong 0x7FF, ED A0 80
        // the surrogate 0xD800, and F4 90 80 80 the value 0x110000. Other leads accept any
        // continuation byte here.
        switch (lead) {
        case 0xE0: return b >= 0xA0 && b <= 0xBF;
        case 0xED: return b >= 0x80 && b <= 0x9F;
        case 0xF0: return b >= 0x90 && b <= 0xBF;
        case 0xF4: return b >= 0x80 && b <= 0x8F;
        default: break;
        }
    }
    return isContinuation(b);
}

// Bytes at p, up to the lead's length, that begin a valid sequence.
int fittingLength(const unsigned char* p, const unsigned char* end, int length) {
    // The lead itself counts as fitting, so the result is at least 1; callers have already checked
    // it with leadLength.
    int n = 1;
    while (n < length && p + n < end && fitsAt(*p, n, p[n]))
        ++n;
    return n;
}

} // namespace

// Length of the valid sequence at p, or 0 when the lead is bad, the sequence runs past end or a
// later byte does not fit. The lead is read without a check, so p must lie before end.
int validLength(const unsigned char* p, const unsigned char* end) {
    const int n = leadLength(*p);
    if (n <= 0 || end - p < n)
        return 0;
    return fittingLength(p, end, n) == n ? n : 0;
}

// How many bytes to skip where validLength gave 0. It is at least 1, so a loop that adds it always
// moves on. For E2 82 41 it is 2: 82 fits after E2, 41 does not, and decoding resumes at 41.
int illFormedLength(const unsigned char* p, const unsigned char* end) {
    const int n = leadLength(*p);
    return n < 2 ? 1 : fittingLength(p, end, n);
}

// Copies valid sequences and writes U+FFFD (EF BF BD) for each ill-formed stretch that
// illFormedLength measures. FF 80 gives two marks, since neither byte begins a sequence, while the
// cut-off E2 82 gives one. The result can outgrow n, as one bad byte becomes three; the
// reservation is only a starting size.
std::string withReplacementCharacters(const char* text, size_t n) {
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const auto* end = at + n;
    std::string out;
    out.reserve(n);
    while (at < end) {
        const int valid = validLength(at, end);
        if (valid > 0) {
            out.append(reinterpret_cast<const char*>(at), size_t(valid));
            at += valid;
        } else {
            out += "\xEF\xBF\xBD";
            at += illFormedLength(at, end);
        }
    }
    return out;
}

// Writes one code point and returns the bytes used, so out needs room for four. Example: 0x20AC
// gives E2 82 AC, from its top 4, middle 6 and low 6 bits. Nothing is checked: a surrogate comes
// out as three bytes that validLength rejects, so callers must test the value if they need valid
// text.
int encode(uint32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 0x07));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// Reads one code point at p, which must lie before end. An invalid spot yields '?' with length 1,
// so a walk moves on by at least one byte, but the caller cannot tell it from a real '?' by the
// result alone.
uint32_t decode(const unsigned char* p, const unsigned char* end, int& length) {
    length = validLength(p, end);
    switch (length) {
    case 1: return *p;
    case 2: return (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3: return (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        return (uint32_t(p[0] & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) |
               (p[3] & 0x3F);
    default:
        length = 1;
        return '?';
    }
}

namespace {

// The rules of validLength for a lead byte from 0x80 up, written out so that
// the count does not step through them a byte at a time.
inline int validMultiByteLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    // The length tests below come before any read of p[1] to p[3], so a sequence cut off by end is
    // refused without reading past it.
    const ptrdiff_t left = end - p;
    if (lead >= 0xC2 && lead < 0xE0)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead < 0xF0) {
        // No overlong forms (E0) and no surrogates (ED).
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return left >= 3 && p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        // No overlong forms (F0) and nothing above 0x10FFFF (F4).
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4
                                                                                                        : 0;
    }
    return 0;
}

// ASCII bytes at the start of [p, end), counted a block at a time; may stop
// short of the first non-ASCII byte only within the last block.
inline size_t asciiPrefix(const unsigned char* p, const unsigned char* end) {
    size_t n = 0;
#if defined(__SSE2__)
    while (end - p >= 16) {
        // Each bit of the mask is the top bit of one byte, so the lowest set bit is the index of
        // the first non-ASCII byte: a mask of binary 1000 means three ASCII bytes come first.
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (high != 0)
            return n + size_t(__builtin_ctz(unsigned(high)));
        p += 16;
        n += 16;
    }
#else
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    uint64_t word;
    // The size test must stay ahead of the copy, which reads eight bytes. Copying into word allows
    // any alignment of p. A block holding a non-ASCII byte is not split here; the caller steps
    // through its leading ASCII bytes singly.
    while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kHighBits) == 0)) {
        p += 8;
        n += 8;
    }
#endif
    return n;
}

} // namespace

// Counts characters from p up to the first byte that starts no valid sequence and puts that place
// in stop; stop equals end exactly when all bytes are valid. Because stop falls between sequences,
// a later call can resume there and add to the count, which is how Utf8Seq::charCount uses it.
uint32_t countValid(const unsigned char* p, const unsigned char* end, const unsigned char*& stop) {
    uint32_t count = 0;
    while (p < end) {
        const size_t ascii = asciiPrefix(p, end);
        p += ascii;
        count += uint32_t(ascii);
        if (p == end)
            break;
        // asciiPrefix leaves a short tail uncounted, so ASCII bytes can still turn up here and are
        // taken one at a time.
        if (*p < 0x80) {
            ++p;
        } else {
            const int n = validMultiByteLength(p, end);
            if (n == 0)
                break;
            p += n;
        }
        ++count;
    }
    stop = p;
    return count;
}

bool isValid(const char* text, size_t n) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* stop = nullptr;
    countValid(begin, begin + n, stop);
    return stop == begin + n;
}

// Largest length up to maxBytes that does not split a valid sequence. For 61 E2 82 AC and maxBytes
// 3, the walk goes back from AC to E2 at index 1; its three bytes would end at 4, so the cut is 1.
// Ill-formed bytes are not protected and are cut at maxBytes.
size_t cutLength(const char* text, size_t n, size_t maxBytes) {
    if (maxBytes >= n)
        return n;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // A sequence split at maxBytes has a continuation byte there and its
    // lead at most three bytes before.
    size_t start = maxBytes;
    while (start > 0 && maxBytes - start < 3 && isContinuation(bytes[start]))
        --start;
    // Either the byte after the cut begins something new, or only continuation bytes were found
    // within reach; in both cases no sequence spans the cut.
    if (start == maxBytes || isContinuation(bytes[start]))
        return maxBytes;
    // The length is measured against the whole text, not against maxBytes, because the question is
    // how far the sequence reaches beyond the cut. A result of 0 for a bad lead leaves the cut
    // where it was.
    const size_t length = size_t(validLength(bytes + start, bytes + n));
    return start + length > maxBytes ? start : maxBytes;
}

} // namespace utf8

namespace {

using utf8::stepLength;

inline bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool isSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Builds the unit from single bytes, so p needs no alignment and the machine's own byte order does
// not matter. readUnit32 does the same for four bytes.
uint32_t readUnit16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
}

uint32_t readUnit32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Every code point of the text, a byte that starts no valid sequence given
// as '?'; the walk covers all bytes even when the count stops short.
uint32_t* decodeAll(const Utf8Seq& text, uint32_t& n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes());
    const auto* end = p + text.byteLength();
    // One slot per byte is enough, since each step consumes at least one byte and stores one
    // value. The caller takes over the array and must free it with delete[].
    auto* out = new uint32_t[text.byteLength() + 1];
    n = 0;
    while (p < end) {
        int length = 0;
        out[n++] = utf8::decode(p, end, length);
        p += length;
    }
    return out;
}

} // namespace

// Indexed by ByteOrderMark, like kEncoders further down; the two tables must keep the same order.
// The first row has length 0, so the unmarked case needs no branch of its own in the code that
// skips or writes a mark.
const ByteOrderMarkBytes kByteOrderMarks[6] = {
    {{0, 0, 0, 0}, 0},
    {{0xEF, 0xBB, 0xBF, 0}, 3},
    {{0xFF, 0xFE, 0, 0}, 2},
    {{0xFE, 0xFF, 0, 0}, 2},
    {{0xFF, 0xFE, 0x00, 0x00}, 4},
    {{0x00, 0x00, 0xFE, 0xFF}, 4},
};

// ------------------------------------------------------------------ UtfSeq

UtfSeq::UtfSeq(uint32_t initialCapacity) : Growable(-1, initialCapacity) {}

// Atomics cannot be copied, so their values are loaded and stored anew. Both caches stay true for
// the copy because it holds the same bytes.
UtfSeq::UtfSeq(const UtfSeq& other)
    : Growable(other), byteLength_(other.byteLength_),
      counted_(other.counted_.load(std::memory_order_relaxed)),
      position_(other.position_.load(std::memory_order_relaxed)) {}

UtfSeq::~UtfSeq() = default;

// Stores nothing; the result only tells whether the step was negative.
bool UtfSeq::setGrowBy(int32_t step) { return step < 0; }

// Visits the characters from last to first and returns the visitor's last answer, the one for
// index 0; earlier answers are ignored. An empty sequence gives false. The characters are decoded
// before the first visit, and the array is freed even if the visitor throws.
bool UtfSeq::forEachReverse(CodePointVisitor visitor, void* userData) const {
    std::unique_ptr<uint32_t[]> cps(toCodePoints());
    bool result = false;
    for (int32_t i = charCount() - 1; i >= 0; --i)
        result = visitor(userData, uint32_t(i), cps[i]);
    return result;
}

// Stops at the first visitor call that answers false and then returns false. An empty sequence
// gives true, unlike forEachReverse.
bool UtfSeq::forEachReverseWhile(CodePointVisitor visitor, void* userData) const {
    std::unique_ptr<uint32_t[]> cps(toCodePoints());
    for (int32_t i = charCount() - 1; i >= 0; --i)
        if (!visitor(userData, uint32_t(i), cps[i]))
            return false;
    return true;
}

// Visits every counted character in order, whatever the visitor answers, and returns only its last
// answer, or false when there is nothing to visit.
bool UtfSeq::forEach(CodePointVisitor visitor, void* userData) const {
    std::unique_ptr<uint32_t[]> cps(toCodePoints());
    bool result = false;
    const int32_t n = charCount();
    for (int32_t i = 0; i < n; ++i)
        result = visitor(userData, uint32_t(i), cps[i]);
    return result;
}

// Like forEachReverseWhile but from the first character on: false as soon as the visitor refuses,
// true when none was refused.
bool UtfSeq::forEachWhile(CodePointVisitor visitor, void* userData) const {
    std::unique_ptr<uint32_t[]> cps(toCodePoints());
    const int32_t n = charCount();
    for (int32_t i = 0; i < n; ++i)
        if (!visitor(userData, uint32_t(i), cps[i]))
            return false;
    return true;
}

// ----------------------------------------------------------------- Utf8Seq

Utf8Seq::Utf8Seq(uint32_t initialCapacity) : UtfSeq(initialCapacity), bytes_(storageFor(capacity())) {}

// The base part is copied first, so capacity() already has its value when the storage for the
// bytes is chosen. The copy owns its bytes and shares none with other.
Utf8Seq::Utf8Seq(const Utf8Seq& other) : UtfSeq(other), bytes_(storageFor(capacity())) {
    std::memcpy(bytes_, other.bytes_, uint32_t(byteLength_));
}

Utf8Seq::~Utf8Seq() { releaseStorage(); }

// Sets the capacity to exactly n, larger or smaller, and keeps the bytes. It refuses 0 and any
// size below the current length, so content is never cut.
bool Utf8Seq::reserve(uint32_t n) {
    if (n == 0 || n < uint32_t(byteLength_))
        return false;
    if (n == capacity())
        return true;
    // Inline bytes that stay inline need no move.
    if (bytes_ == inline_ && n <= kInlineBytes) {
        setCapacity(n);
        return true;
    }
    // The old storage is the source of the copy, so it can be released only afterwards; bytes_ and
    // the capacity then change together.
    char* other = storageFor(n);
    std::memcpy(other, bytes_, uint32_t(byteLength_));
    releaseStorage();
    bytes_ = other;
    setCapacity(n);
    return true;
}

// Makes room for n bytes in total, not n more. capacityFor picks the new size, and a 0 from it is
// taken as a refusal, which callers must check before they write.
bool Utf8Seq::ensure(uint32_t n) {
    if (n <= capacity())
        return true;
    const uint32_t wanted = capacityFor(n);
    return wanted != 0 && reserve(wanted);
}

// A conversion reserved its worst case; keep the smallest doubling of the
// capacity it started from that holds the result.
void Utf8Seq::shrinkAfterExpansion(uint32_t capacityBefore) {
    // Doubling 0 would never end, so an empty start becomes 1. The 64-bit type keeps the doubling
    // from wrapping. Example: from a capacity of 16 and a result of 100 bytes, the steps 16, 32,
    // 64, 128 end at 128, which is applied only if it is below the present capacity.
    uint64_t wanted = capacityBefore == 0 ? 1 : capacityBefore;
    while (wanted < uint32_t(byteLength_))
        wanted *= 2;
    if (wanted < capacity())
        reserve(uint32_t(wanted));
}

// The count resumes where it stopped: at the end of the bytes counted
// before, or at an invalid spot, which appended bytes may have completed.
// Concurrent readers compute the same value from the same bytes.
int32_t Utf8Seq::charCount() const {
    const uint32_t length = uint32_t(byteLength_);
    Counted c = counted();
    if (c.bytes == length)
        return int32_t(c.characters);
    // The cached count reaches past the present end, so it says nothing about the shorter text and
    // the scan starts over.
    if (c.bytes > length)
        c = {0, 0};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_);
    const unsigned char* stop = nullptr;
    c.characters += utf8::countValid(b + c.bytes, b + length, stop);
    c.bytes = uint32_t(stop - b);
    setCounted(c.characters, c.bytes);
    return int32_t(c.characters);
}

// charCount is called for its side effect: it moves the cached count as far as the bytes are
// valid. If that is the whole length, no invalid spot was met.
bool Utf8Seq::isValid() const {
    charCount();
    return counted().bytes == uint32_t(byteLength_);
}

// Every index below the count lies in the valid bytes, where a walk in
// either direction steps over whole sequences.
uint32_t Utf8Seq::bytePosition(uint32_t charIndex) const {
    const uint32_t n = uint32_t(charCount());
    const uint32_t length = uint32_t(byteLength_);
    if (charIndex >= n)
        return length;
    // As many characters as bytes means each takes one byte, so index and offset are the same.
    if (n == length)
        return charIndex;
    // Start from the nearest known position: the start, the last position
    // found, or the end when the whole text is valid.
    uint32_t index = 0;
    uint32_t pos = 0;
    // Index and offset share one 64-bit value, index in the upper half, so a concurrent reader can
    // never combine the index of one store with the offset of another.
    const uint64_t last = position_.load(std::memory_order_relaxed);
    const uint32_t lastIndex = uint32_t(last >> 32);
    const uint32_t lastPos = uint32_t(last);
    auto distance = [charIndex](uint32_t from) { return from > charIndex ? from - charIndex : charIndex - from; };
    // A cached place counts only if it lies inside the text, and it is used only if it is nearer
    // than the start, whose distance is charIndex itself.
    if (lastIndex < n && lastPos < length && distance(lastIndex) < charIndex) {
        index = lastIndex;
        pos = lastPos;
    }
    // With 100 valid characters, charIndex 90 and a cached index of 40, the distances are 90, 50
    // and 10, so the walk starts at the end and goes back ten. The end is no use when invalid
    // bytes follow the count, as index n would not belong to offset length.
    if (counted().bytes == length && n - charIndex < distance(index)) {
        index = n;
        pos = length;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_);
    for (; index < charIndex; ++index)
        pos += stepLength(b[pos]);
    for (; index > charIndex; --index) {
        // One step back lands on the last byte of the previous character; its continuation bytes
        // are then passed over to reach the lead.
        --pos;
        while (pos > 0 && utf8::isContinuation(b[pos]))
            --pos;
    }
    position_.store(uint64_t(charIndex) << 32 | pos, std::memory_order_relaxed);
    return pos;
}

// Number of characters that start before byteOffset, with offsets past the end taken as the end.
// An offset inside a sequence gives the index of the character after it: for C3 A9 61, offset 1
// gives 1, because the walk steps from 0 to 2.
uint32_t Utf8Seq::charIndexAt(uint32_t byteOffset) const {
    const uint32_t length = uint32_t(byteLength_);
    if (byteOffset > length)
        byteOffset = length;
    if (isAscii())
        return byteOffset;
    // The last position found is a step of the same walk: start there when
    // it lies before the offset.
    uint32_t index = 0;
    uint32_t pos = 0;
    const uint64_t last = position_.load(std::memory_order_relaxed);
    if (uint32_t(last) <= byteOffset && uint32_t(last) < length) {
        index = uint32_t(last >> 32);
        pos = uint32_t(last);
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_);
    for (; pos < byteOffset; ++index)
        pos += stepLength(b[pos]);
    return index;
}

uint32_t Utf8Seq::charAtWalking(uint32_t index) const {
    const uint32_t pos = bytePosition(index);
    // bytePosition answers with the length for an index at or past the count, which becomes 0
    // here. A NUL character in the text gives 0 as well.
    if (pos >= uint32_t(byteLength_))
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_);
    int length = 0;
    const uint32_t cp = utf8::decode(b + pos, b + byteLength_, length);
    // The index lies below the count, so the next character starts right
    // after this one: the next index in order finds it there.
    position_.store(uint64_t(index + 1) << 32 | (pos + uint32_t(length)), std::memory_order_relaxed);
    return cp;
}

// The caller owns the new object.
UtfSeq* Utf8Seq::clone() const { return new Utf8Seq(*this); }

// Call after bytes from offset `from` on have changed or gone. A count that reaches past it is
// dropped whole, since nothing records how many of its characters lay before `from`. A cached
// position goes back to the start, while one at or before `from` still holds.
void Utf8Seq::changedFrom(uint32_t from) {
    const Counted c = counted();
    if (c.bytes > from)
        setCounted(0, 0);
    if (uint32_t(position_.load(std::memory_order_relaxed)) > from)
        position_.store(0, std::memory_order_relaxed);
}

bool Utf8Seq::appendByte(char b) {
    const uint32_t before = uint32_t(byteLength_);
    // The limit is tested before ensure, so the new length always fits the signed 32-bit
    // byteLength_.
    if (before + 1 > capacity() && (before >= 0x7FFFFFFF || !ensure(before + 1)))
        return false;
    bytes_[byteLength_++] = b;
    // Only an ASCII byte is a character by itself. A lead or continuation byte makes sense only
    // with its neighbours, so it is left to the next scan.
    if (static_cast<unsigned char>(b) < 0x80)
        addCounted(1, before);
    return true;
}

// Puts n bytes where the closing NUL stands and closes the text again. Appending "cd" to "ab" with
// its NUL gives 3 - 1 + 2 + 1 = 5 bytes; if the data brings its own NUL, n is 3 and 3 - 1 + 3 is 5
// too. Without a terminator to replace, it is a plain append followed by terminate.
bool Utf8Seq::appendBeforeTerminator(const void* data, uint32_t n) {
    const uint32_t length = uint32_t(byteLength_);
    if (n == 0)
        return terminate();
    if (length == 0 || bytes_[length - 1] != '\0')
        return append(data, n) && terminate();
    if (!data || uint64_t(length) + n > 0x7FFFFFFF)
        return false;
    // Data inside our own array moves with it when the array grows.
    const char* source = static_cast<const char*>(data);
    const bool inside = source >= bytes_ && source < bytes_ + capacity();
    const size_t offset = inside ? size_t(source - bytes_) : 0;
    // length + n is exactly the largest result: the old terminator's place is reused and at most
    // one new NUL is added.
    if (!ensure(length + n))
        return false;
    if (inside)
        source = bytes_ + offset;
    char* at = bytes_ + length - 1;
    std::memmove(at, source, n);
    // Bytes that end with a NUL bring their own terminator.
    const bool terminated = at[n - 1] == '\0';
    if (!terminated)
        at[n] = '\0';
    byteLength_ = int32_t(length - 1 + n + (terminated ? 0 : 1));
    // A count that took in the old terminator now stops before the new bytes.
    const Counted c = counted();
    if (c.bytes == length) {
        setCounted(c.characters - 1, length - 1);
        // A single ASCII byte needs no scan: it counts 2 together with the new terminator, or 1
        // when the byte is itself the NUL.
        if (n == 1 && static_cast<unsigned char>(*at) < 0x80)
            addCounted(terminated ? 1 : 2, length - 1);
    }
    return true;
}

// A terminator in other is copied like any other byte. Appending a sequence to itself works,
// because the overload below finds its source again after growing.
bool Utf8Seq::append(const Utf8Seq& other) { return append(other.bytes_, uint32_t(other.byteLength_)); }

// Appends raw bytes without checking them and leaves the cached count alone, since charCount
// resumes where it stopped and scans just the new part. With n of 0 even a null pointer succeeds;
// otherwise null or a total above 0x7FFFFFFF is refused and nothing changes.
bool Utf8Seq::append(const void* data, uint32_t n) {
    if (n == 0)
        return true;
    if (!data || uint64_t(byteLength_) + n > 0x7FFFFFFF)
        return false;
    // Data inside our own array moves with it when the array grows.
    const char* source = static_cast<const char*>(data);
    const bool inside = source >= bytes_ && source < bytes_ + capacity();
    const size_t offset = inside ? size_t(source - bytes_) : 0;
    if (!ensure(uint32_t(byteLength_) + n))
        return false;
    if (inside)
        source = bytes_ + offset;
    std::memmove(bytes_ + byteLength_, source, n);
    byteLength_ += int32_t(n);
    return true;
}

bool Utf8Seq::appendFill(uint32_t n, char c) {
    if (n == 0)
        return true;
    if (uint64_t(byteLength_) + n > 0x7FFFFFFF || !ensure(uint32_t(byteLength_) + n))
        return false;
    const uint32_t before = uint32_t(byteLength_);
    std::memset(bytes_ + byteLength_, c, n);
    byteLength_ += int32_t(n);
    // Each ASCII fill byte is one character. Repeats of any other byte are left for the scan to
    // judge.
    if (static_cast<unsigned char>(c) < 0x80)
        addCounted(n, before);
    return true;
}

// Replaces the content but keeps the capacity. The old text is given up first, so a refused append
// leaves the sequence empty.
bool Utf8Seq::assignBytes(const void* data, uint32_t n) {
    byteLength_ = 0;
    invalidateCount();
    if (n == 0)
        return true;
    return append(data, n);
}

bool Utf8Seq::assignTerminated(const void* data, uint32_t n) {
    const char* source = static_cast<const char*>(data);
    // What terminate() leaves alone or counts, and bytes of the sequence
    // itself, which growing it would move, take the two steps.
    const bool inside = source >= bytes_ && source < bytes_ + capacity();
    // The order matters: the last byte is read only once n and source are known to be good, and
    // ensure comes last because it may replace the storage that the test for `inside` looked at.
    if (n == 0 || !source || inside || n >= 0x7FFFFFFF || source[n - 1] == '\0' || !ensure(n + 1)) {
        // The two steps are separate statements so that the text gets its terminator even when the
        // assignment was refused.
        const bool assigned = assignBytes(data, n);
        return terminate() && assigned;
    }
    byteLength_ = 0;
    invalidateCount();
    std::memcpy(bytes_, source, n);
    bytes_[n] = '\0';
    byteLength_ = int32_t(n + 1);
    return true;
}

void Utf8Seq::removeTerminator() {
    if (byteLength_ > 0 && bytes_[byteLength_ - 1] == '\0') {
        const Counted c = counted();
        // The count must be corrected before the length shrinks: changedFrom would otherwise find
        // it reaching past the new end and drop it. For "ab" with its NUL, 3 characters in 3 bytes
        // become 2 in 2, and changedFrom(2) keeps them. A single NUL is removed, even if others
        // stand before it.
        if (c.bytes == uint32_t(byteLength_))
            setCounted(c.characters - 1, c.bytes - 1);
        --byteLength_;
        changedFrom(uint32_t(byteLength_));
    }
}

// Leaves an existing closing NUL alone, so repeated calls add nothing.
bool Utf8Seq::terminate() {
    if (byteLength_ > 0 && bytes_[byteLength_ - 1] == '\0')
        return true;
    return appendByte('\0');
}

// Cuts at a byte offset and may split a sequence; the next count then stops before the torn part.
// An n at or past the length changes nothing.
void Utf8Seq::truncateBytes(uint32_t n) {
    if (n < uint32_t(byteLength_)) {
        byteLength_ = int32_t(n);
        changedFrom(n);
    }
}

// Encodes each unit on its own, at most three bytes, and so does not join surrogate pairs;
// appendUtf16Units does. Nothing is ever replaced, so the result is always 0. Null input, n of 0
// or a size that is refused leaves the sequence empty.
uint32_t Utf8Seq::assignUtf16(const char16_t* units, uint32_t n) {
    const uint32_t before = capacity();
    byteLength_ = 0;
    invalidateCount();
    if (n == 0 || !units)
        return 0;
    if (uint64_t(n) * 3 > 0x7FFFFFFF || !ensure(n * 3))
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(bytes_);
    bool surrogates = false;
    for (uint32_t i = 0; i < n; ++i) {
        surrogates = surrogates || isSurrogate(units[i]);
        byteLength_ += utf8::encode(units[i], out + byteLength_);
    }
    // An encoded surrogate is no valid sequence: let the scan decide.
    if (!surrogates)
        setCounted(n, uint32_t(byteLength_));
    shrinkAfterExpansion(before);
    return 0;
}

// n counts units, not bytes, and the result is the number of '?' written in place of surrogates
// that formed no pair. Three bytes per unit is enough room, as a pair takes four for its two
// units. Refused sizes append nothing and return 0.
uint32_t Utf8Seq::appendUtf16Units(const unsigned char* bytes, uint32_t n, bool bigEndian) {
    const uint32_t before = capacity();
    if (n == 0 || !bytes)
        return 0;
    if (uint64_t(byteLength_) + uint64_t(n) * 3 > 0x7FFFFFFF || !ensure(uint32_t(byteLength_) + n * 3))
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(bytes_);
    const uint32_t bytesBefore = uint32_t(byteLength_);
    uint32_t replaced = 0;
    uint32_t characters = 0;
    for (uint32_t i = 0; i < n; ++characters) {
        uint32_t u = readUnit16(bytes + 2 * i, bigEndian);
        if (!isSurrogate(u)) {
            ++i;
        } else if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(readUnit16(bytes + 2 * (i + 1), bigEndian))) {
            const uint32_t low = readUnit16(bytes + 2 * (i + 1), bigEndian);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else {
            // A surrogate that begins no pair goes with the unit after it.
            u = '?';
            ++replaced;
            i += 2;
        }
        byteLength_ += utf8::encode(u, out + byteLength_);
    }
    // The output holds no surrogates, so each loop pass wrote one valid character and the count is
    // known without a scan.
    addCounted(characters, bytesBefore);
    shrinkAfterExpansion(before);
    return replaced;
}

uint32_t Utf8Seq::appendUtf16(const char16_t* units, uint32_t n) {
    if (!units)
        return 0;
    // Native units as bytes in the machine's own order.
    const bool bigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    return appendUtf16Units(reinterpret_cast<const unsigned char*>(units), n, bigEndian);
}

uint32_t Utf8Seq::appendUtf16LittleEndian(const void* bytes, uint32_t n) {
    return appendUtf16Units(static_cast<const unsigned char*>(bytes), n, false);
}

uint32_t Utf8Seq::appendUtf16BigEndian(const void* bytes, uint32_t n) {
    return appendUtf16Units(static_cast<const unsigned char*>(bytes), n, true);
}

uint32_t Utf8Seq::assignValidated(const void* data, uint32_t n) {
    byteLength_ = 0;
    invalidateCount();
    return appendValidated(data, n);
}

// Appends UTF-8 and repairs it where needed; returns the number of '?' written. Wholly valid
// input, found by one scan, is copied in one piece with its count known. Otherwise 61 FF 80 62
// becomes "a?b" with a result of 1, where withReplacementCharacters would write two marks for FF
// 80.
uint32_t Utf8Seq::appendValidated(const void* data, uint32_t n) {
    if (!data || n == 0)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    const auto* end = p + n;
    const unsigned char* stop = nullptr;
    const uint32_t validCharacters = utf8::countValid(p, end, stop);
    const uint32_t bytesBefore = uint32_t(byteLength_);
    if (stop == end) {
        append(data, n);
        addCounted(validCharacters, bytesBefore);
        return 0;
    }
    // The repaired text is never longer than the input.
    if (uint64_t(byteLength_) + n > 0x7FFFFFFF || !ensure(uint32_t(byteLength_) + n))
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(bytes_) + byteLength_;
    const auto* start = out;
    uint32_t characters = 0;
    uint32_t replaced = 0;
    while (p < end) {
        const int length = utf8::validLength(p, end);
        if (length > 0) {
            std::memcpy(out, p, size_t(length));
            out += length;
            p += length;
        } else {
            // One '?' for the bad byte and the stray bytes after it.
            *out++ = '?';
            ++replaced;
            ++p;
            // Takes in continuation bytes and bytes that can start nothing, but halts at any
            // possible lead, which the outer loop then judges afresh. So E2 82 41 becomes "?A" and
            // the 41 is not lost.
            while (p < end && utf8::leadLength(*p) <= 0)
                ++p;
        }
        ++characters;
    }
    // The loop wrote straight into the storage, so the length is brought up to date here, before
    // the count that refers to it.
    byteLength_ += int32_t(out - start);
    addCounted(characters, bytesBefore);
    return replaced;
}

// Copies count characters from index start and terminates the result. An empty range, or one that
// does not fit within the counted characters, returns false and leaves destination as it was.
// Comparing count with n - start avoids the overflow that start + count could have.
bool Utf8Seq::copyRange(uint32_t start, uint32_t count, Utf8Seq& destination) const {
    const uint32_t n = uint32_t(charCount());
    if (count == 0 || start >= n || count > n - start)
        return false;
    const uint32_t from = bytePosition(start);
    const uint32_t to = bytePosition(start + count);
    destination.assignBytes(bytes_ + from, to - from);
    // In valid text the range's count is known; otherwise a range that
    // reaches the end holds bytes past the count, to be counted later.
    if (isValid())
        destination.setCounted(count, to - from);
    // Must follow setCounted, whose numbers cover the range without a terminator.
    destination.terminate();
    return true;
}

// Orders by unsigned bytes, which for valid UTF-8 is also the order of the code points. When one
// text begins the other, the shorter comes first. A terminator is a byte like the others, so "ab"
// with a NUL sorts after "ab" without one.
int Utf8Seq::compare(const Utf8Seq& other) const {
    const uint32_t a = uint32_t(byteLength_);
    const uint32_t b = uint32_t(other.byteLength_);
    const int c = std::memcmp(bytes_, other.bytes_, a < b ? a : b);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

// Encodes the values as given; if one is not a valid code point, the count is left to a scan.
// Every path returns 0.
uint32_t Utf8Seq::assignCodePoints(const uint32_t* codePoints, uint32_t n) {
    const uint32_t before = capacity();
    byteLength_ = 0;
    invalidateCount();
    // The product is formed in 64 bits, since 0x40000000 * 4 would wrap to 0 in 32 and pass the
    // limit.
    if (!codePoints || n == 0 || uint64_t(n) * 4 > 0x7FFFFFFF || !ensure(n * 4))
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(bytes_);
    bool valid = true;
    for (uint32_t i = 0; i < n; ++i) {
        valid = valid && utf8::isValidCodePoint(codePoints[i]);
        byteLength_ += utf8::encode(codePoints[i], out + byteLength_);
    }
    if (valid)
        setCounted(n, uint32_t(byteLength_));
    shrinkAfterExpansion(before);
    return 0;
}

uint32_t Utf8Seq::assignCodePointsChecked(const uint32_t* codePoints, uint32_t n, uint32_t replacement) {
    const uint32_t before = capacity();
    byteLength_ = 0;
    invalidateCount();
    if (!codePoints || n == 0 || uint64_t(n) * 4 > 0x7FFFFFFF || !ensure(n * 4))
        return 0;
    // The replacement is checked first because the count below is set without a scan, which holds
    // only if every value written is valid.
    if (!utf8::isValidCodePoint(replacement))
        replacement = '?';
    auto* out = reinterpret_cast<unsigned char*>(bytes_);
    uint32_t replaced = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t cp = codePoints[i];
        if (!utf8::isValidCodePoint(cp)) {
            cp = replacement;
            ++replaced;
        }
        byteLength_ += utf8::encode(cp, out + byteLength_);
    }
    setCounted(n, uint32_t(byteLength_));
    shrinkAfterExpansion(before);
    return replaced;
}

// destination needs room for charCount() values. Only counted characters are written, so bytes
// from the first invalid spot on are not shown; decodeAll covers those.
uint32_t* Utf8Seq::toCodePoints(uint32_t* destination) const {
    const uint32_t n = uint32_t(charCount());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_);
    const auto* end = p + byteLength_;
    for (uint32_t i = 0; i < n && p < end; ++i) {
        int length = 0;
        destination[i] = utf8::decode(p, end, length);
        p += length;
    }
    return destination;
}

// The caller frees the array with delete[]. The extra element is left unset and is no terminator.
uint32_t* Utf8Seq::toCodePoints() const { return toCodePoints(new uint32_t[uint32_t(charCount()) + 1]); }

// ---------------------------------------------------------------- Utf16Seq

Utf16Seq::Utf16Seq(uint32_t initialCapacity) : UtfSeq(initialCapacity), units_(new char16_t[capacity()]) {}

Utf16Seq::Utf16Seq(const Utf16Seq& other)
    : UtfSeq(other), unitCount_(other.unitCount_), units_(new char16_t[capacity()]) {
    std::memcpy(units_, other.units_, sizeof(char16_t) * uint32_t(unitCount_));
}

Utf16Seq::~Utf16Seq() { delete[] units_; }

// Capacity is counted in units here, while byteLength_ counts bytes. Sizes below unitCount_ are
// refused, so no unit is lost.
bool Utf16Seq::reserve(uint32_t n) {
    if (n == 0 || n < uint32_t(unitCount_))
        return false;
    if (n == capacity())
        return true;
    auto* bigger = new char16_t[n];
    std::memcpy(bigger, units_, sizeof(char16_t) * uint32_t(unitCount_));
    delete[] units_;
    units_ = bigger;
    setCapacity(n);
    return true;
}

bool Utf16Seq::ensure(uint32_t n) {
    if (n <= capacity())
        return true;
    const uint32_t wanted = capacityFor(n);
    return wanted != 0 && reserve(wanted);
}

// byteLength_ must follow each unit, because charCount compares it with the cached count to see
// whether that is current.
void Utf16Seq::append(char16_t unit) {
    // Callers reserved room beforehand.
    units_[unitCount_++] = unit;
    byteLength_ = 2 * unitCount_;
}

// Recounts the whole text when the cached count is for another length. A proper pair is one
// character and so is a lone surrogate; toCodePoints steps in the same way, so an array of
// charCount() values is large enough for it.
int32_t Utf16Seq::charCount() const {
    if (counted().bytes != uint32_t(byteLength_)) {
        int32_t n = 0;
        for (int32_t i = 0; i < unitCount_; ++n)
            i += isHighSurrogate(units_[i]) && i + 1 < unitCount_ && isLowSurrogate(units_[i + 1]) ? 2 : 1;
        setCounted(uint32_t(n), uint32_t(byteLength_));
    }
    return int32_t(counted().characters);
}

// Joins pairs and passes a lone surrogate through as its own value, without replacing it.
uint32_t* Utf16Seq::toCodePoints(uint32_t* destination) const {
    uint32_t n = 0;
    for (int32_t i = 0; i < unitCount_; ++n) {
        uint32_t u = units_[i];
        if (isHighSurrogate(u) && i + 1 < unitCount_ && isLowSurrogate(units_[i + 1])) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units_[i + 1] - 0xDC00u);
            i += 2;
        } else {
            ++i;
        }
        destination[n] = u;
    }
    return destination;
}

uint32_t* Utf16Seq::toCodePoints() const { return toCodePoints(new uint32_t[uint32_t(charCount()) + 1]); }

// Decodes the whole text for a single character, so a loop over many indexes is better served by
// toCodePoints or forEach. An index past the end gives 0.
uint32_t Utf16Seq::charAt(uint32_t index) const {
    if (index >= uint32_t(charCount()))
        return 0;
    std::unique_ptr<uint32_t[]> cps(toCodePoints());
    return cps[index];
}

UtfSeq* Utf16Seq::clone() const { return new Utf16Seq(*this); }

uint32_t Utf16Seq::assignCodePoints(const uint32_t* codePoints, uint32_t n) {
    unitCount_ = 0;
    byteLength_ = 0;
    invalidateCount();
    // A code point takes at most two units. The limit of 0x3FFFFFFF units keeps byteLength_, twice
    // the unit count, within a signed 32-bit value.
    if (!codePoints || n == 0 || uint64_t(n) * 2 > 0x3FFFFFFF || !ensure(n * 2))
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t cp = codePoints[i];
        // Worked example: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
        // whose low ten bits 0x200 give DE00.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            append(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            append(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            append(char16_t(cp));
        }
    }
    // n cannot serve as the count: the input values 0xD83D and 0xDE00 stand next to each other as
    // units and are then counted as one character.
    invalidateCount();
    return 0;
}

// Builds a corrected copy and hands it to assignCodePoints, so the caller's array stays unchanged.
// Returns how many values were replaced; null or empty input just clears the sequence.
uint32_t Utf16Seq::assignCodePointsChecked(const uint32_t* codePoints, uint32_t n, uint32_t replacement) {
    if (!codePoints || n == 0)
        return assignCodePoints(codePoints, n);
    if (!utf8::isValidCodePoint(replacement))
        replacement = '?';
    std::unique_ptr<uint32_t[]> checked(new uint32_t[n]);
    uint32_t replaced = 0;
    for (uint32_t i = 0; i < n; ++i) {
        checked[i] = utf8::isValidCodePoint(codePoints[i]) ? codePoints[i] : (++replaced, replacement);
    }
    assignCodePoints(checked.get(), n);
    return replaced;
}

// Converts all bytes of source, also those after an invalid spot, where each undecodable byte
// becomes '?'. If there is no room, the sequence is left empty.
void Utf16Seq::assign(const Utf8Seq& source) {
    unitCount_ = 0;
    byteLength_ = 0;
    invalidateCount();
    const uint32_t length = uint32_t(source.byteLength());
    // A UTF-8 byte never yields more than one unit.
    if (length == 0 || !ensure(length))
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(source.bytes());
    const auto* end = p + length;
    if (source.isAscii()) {
        for (; p < end; ++p)
            append(char16_t(*p));
        setCounted(length, uint32_t(byteLength_));
        return;
    }
    int32_t characters = 0;
    while (p < end) {
        int n = 0;
        const uint32_t cp = utf8::decode(p, end, n);
        p += n;
        if (cp > 0xFFFF) {
            append(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            append(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            append(char16_t(cp));
        }
        ++characters;
    }
    // decode never yields a surrogate, so units can pair only as written here and the number of
    // decoded characters is the true count.
    setCounted(uint32_t(characters), uint32_t(byteLength_));
}

// ---------------------------------------------------------------- encodings

ByteOrderMark detectByteOrderMark(const void* data, uint32_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    if (!b || n < 2)
        return kBomNone;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return kBomUtf8;
    if (b[0] == 0xFE && b[1] == 0xFF)
        return kBomUtf16Be;
    // FF FE begins both little-endian marks, so the two bytes after it decide. UTF-16 text whose
    // first character is NUL is therefore read as UTF-32.
    if (b[0] == 0xFF && b[1] == 0xFE)
        return n >= 4 && b[2] == 0 && b[3] == 0 ? kBomUtf32Le : kBomUtf16Le;
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return kBomUtf32Be;
    return kBomNone;
}

// Replaces destination with the decoded, terminated text, without the mark, and returns the number
// of replacements. Unmarked data is treated as UTF-8. Null data leaves only the terminator.
uint32_t decodeByByteOrderMark(const void* data, uint32_t n, Utf8Seq& destination) {
    const auto* b = static_cast<const unsigned char*>(data);
    const ByteOrderMark kind = detectByteOrderMark(b, n);
    const uint32_t skip = kByteOrderMarks[kind].length;
    b += skip;
    n -= skip;
    uint32_t replaced = 0;
    switch (kind) {
    case kBomUtf16Le:
    case kBomUtf16Be:
        // The UTF-16 readers append, so the old content must go first; the other branches assign.
        // An odd last byte is dropped by n / 2, as up to three are by n / 4 for UTF-32.
        destination.assignBytes(nullptr, 0);
        replaced = kind == kBomUtf16Le ? destination.appendUtf16LittleEndian(b, n / 2)
                                       : destination.appendUtf16BigEndian(b, n / 2);
        break;
    case kBomUtf32Le:
    case kBomUtf32Be: {
        const uint32_t units = n / 4;
        std::unique_ptr<uint32_t[]> cps(new uint32_t[units + 1]);
        for (uint32_t i = 0; i < units; ++i)
            cps[i] = readUnit32(b + 4 * i, kind == kBomUtf32Be);
        replaced = destination.assignCodePointsChecked(cps.get(), units, '?');
        break;
    }
    default:
        replaced = destination.assignValidated(b, n);
        break;
    }
    destination.terminate();
    return replaced;
}

namespace {

// Each encoder writes the text with its terminator after `prefix` bytes left
// free for the mark; returns the array and the encoded length.
using Encoder = unsigned char* (*)(const Utf8Seq& text, uint32_t prefix, uint32_t& length);

// Works on a copy, since the terminator must not be added to the caller's text. Bytes are passed
// on as they are, even invalid ones, whereas the UTF-16 and UTF-32 encoders turn those into '?'.
unsigned char* encodeUtf8(const Utf8Seq& text, uint32_t prefix, uint32_t& length) {
    Utf8Seq copy(text);
    copy.terminate();
    length = uint32_t(copy.byteLength());
    auto* out = new unsigned char[prefix + length];
    std::memcpy(out + prefix, copy.bytes(), length);
    return out;
}

unsigned char* encodeUtf16(const Utf8Seq& text, uint32_t prefix, uint32_t& length, bool bigEndian) {
    Utf8Seq terminated(text);
    terminated.terminate();
    Utf16Seq units(512);
    units.assign(terminated);
    length = uint32_t(units.byteLength());
    auto* out = new unsigned char[prefix + length];
    unsigned char* p = out + prefix;
    for (int32_t i = 0; i < units.unitCount(); ++i, p += 2) {
        const uint32_t u = units.units()[i];
        // High and low byte swap places with the order: 0x20AC is written as AC 20 little-endian
        // and 20 AC big-endian.
        p[bigEndian ? 0 : 1] = static_cast<unsigned char>(u >> 8);
        p[bigEndian ? 1 : 0] = static_cast<unsigned char>(u);
    }
    return out;
}

unsigned char* encodeUtf32(const Utf8Seq& text, uint32_t prefix, uint32_t& length, bool bigEndian) {
    Utf8Seq terminated(text);
    terminated.terminate();
    uint32_t n = 0;
    // decodeAll is used rather than toCodePoints because the latter ends at the first invalid spot
    // and would drop the rest, terminator included.
    std::unique_ptr<uint32_t[]> cps(decodeAll(terminated, n));
    length = 4 * n;
    auto* out = new unsigned char[prefix + length];
    unsigned char* p = out + prefix;
    // k counts from the lowest byte, so big-endian output places it at 3 - k: 0x1F600 becomes 00
    // 01 F6 00.
    for (uint32_t i = 0; i < n; ++i, p += 4)
        for (int k = 0; k < 4; ++k)
            p[bigEndian ? 3 - k : k] = static_cast<unsigned char>(cps[i] >> (8 * k));
    return out;
}

unsigned char* encodeUtf16Le(const Utf8Seq& t, uint32_t prefix, uint32_t& n) { return encodeUtf16(t, prefix, n, false); }
unsigned char* encodeUtf16Be(const Utf8Seq& t, uint32_t prefix, uint32_t& n) { return encodeUtf16(t, prefix, n, true); }
unsigned char* encodeUtf32Le(const Utf8Seq& t, uint32_t prefix, uint32_t& n) { return encodeUtf32(t, prefix, n, false); }
unsigned char* encodeUtf32Be(const Utf8Seq& t, uint32_t prefix, uint32_t& n) { return encodeUtf32(t, prefix, n, true); }

// Indexed by ByteOrderMark in the order of kByteOrderMarks. The first two entries are the same
// encoder, as they differ only in the mark.
const Encoder kEncoders[6] = {encodeUtf8, encodeUtf8, encodeUtf16Le, encodeUtf16Be, encodeUtf32Le, encodeUtf32Be};

} // namespace

// Returns a new array that the caller frees with delete[]; length covers mark, text and
// terminator. "A" in little-endian UTF-16 with its mark is FF FE 41 00 00 00, length 6. With
// kBomNone the mark is empty, so withMark changes nothing.
unsigned char* encodeWithByteOrderMark(const Utf8Seq& text, ByteOrderMark kind, bool withMark, uint32_t& length) {
    // Must come before the lookups, since kind indexes both tables.
    if (kind < kBomNone || kind > kBomUtf32Be)
        kind = kBomNone;
    const ByteOrderMarkBytes& mark = kByteOrderMarks[kind];
    const uint32_t prefix = withMark ? mark.length : 0;
    uint32_t encoded = 0;
    unsigned char* out = kEncoders[kind](text, prefix, encoded);
    std::memcpy(out, mark.bytes, prefix);
    length = prefix + encoded;
    return out;
}

} // namespace vantorel::toolkit
