#include "twx/TwxGeometry.h"

#include "toolkit/NumberText.h"
#include "toolkit/SmallBlockAllocator.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace vantorel::twx {

using toolkit::String;

namespace {

bool near(double a, double b) {
    return std::fabs(a - b) <= TwxCoord::kTolerance;
}

// White space as strtod skips it in the "C" locale.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the start of [first, last) as strtod reads it in the "C"
// locale, through strtod itself: a NUL-terminated copy of the text up to
// the next comma (no number reads past one).
double readNumberByStrtod(const char* first, const char* last) {
    const char* comma = first < last ? static_cast<const char*>(std::memchr(first, ',', size_t(last - first))) : nullptr;
    const std::string text(first, comma ? comma : last);
    return toolkit::strtodLocale(text.c_str(), toolkit::cNumberLocale());
}

// The number at the start of [first, last) exactly as strtod reads it in
// the "C" locale (0 when none is readable). Plain decimal numbers, nearly
// every coordinate, are read in place by from_chars, which rounds exactly
// as glibc's strtod does; the forms from_chars reads otherwise or not at
// all (hexadecimal, infinities, NaNs, values out of range) go to strtod.
double readNumber(const char* first, const char* last) {
    const char* p = first;
    while (p < last && isCSpace(*p))
        ++p;
    const char* number = p < last && *p == '+' ? p + 1 : p;
    const char* digits = number < last && *number == '-' && number == p ? number + 1 : number;
    const bool decimal = digits < last && (isDigit(*digits) || *digits == '.');
    const bool hexadecimal = decimal && *digits == '0' && digits + 1 < last && (digits[1] | 0x20) == 'x';
    if (decimal && !hexadecimal) {
        double value = 0;
        const std::from_chars_result result = std::from_chars(number, last, value);
        if (result.ec == std::errc())
            return value;
        if (result.ec == std::errc::invalid_argument)
            return 0;
    }
    return readNumberByStrtod(first, last);
}

// The text after the first comma in [text, last); last when there is none.
const char* afterComma(const char* text, const char* last) {
    const char* comma = text < last ? static_cast<const char*>(std::memchr(text, ',', size_t(last - text))) : nullptr;
    return comma ? comma + 1 : last;
}

// The number at the start of [first, last), into value; false when the
// text does not start with a decimal number (after white space and a
// sign) or the number is not finite.
bool readFiniteNumber(const char* first, const char* last, double& value) {
    const char* p = first;
    while (p < last && isCSpace(*p))
        ++p;
    if (p < last && (*p == '+' || *p == '-'))
        ++p;
    if (p < last && *p == '.')
        ++p;
    if (p == last || !isDigit(*p))
        return false;
    value = readNumber(first, last);
    return std::isfinite(value);
}

} // namespace

// ------------------------------------------------------------ coordinates

bool TwxCoord::equals(const TwxCoord& other) const {
    return near(x, other.x) && near(y, other.y) && near(z, other.z);
}

namespace {

// Below this magnitude a value times a million is within 2^-13 of the exact
// product (it stays below 2^40), far closer than the margin kept from a
// rounding tie.
constexpr double kQuickFixedLimit = 1e6;
constexpr double kTieMargin = 1e-3;

// Six decimals of a value of magnitude below kQuickFixedLimit, from the
// value times a million rounded to the nearest integer; null when that
// product lies too near a tie to tell the rounding.
char* appendQuickFixed6(char* out, double value) {
    const double scaled = std::fabs(value) * 1e6;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= kTieMargin)
        return nullptr;
    const uint64_t units = uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
    if (std::signbit(value))
        *out++ = '-';
    char digits[24];
    int count = 0;
    for (uint64_t rest = units / 1000000; rest > 0 || count == 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '.';
    uint64_t decimals = units % 1000000;
    for (int i = 5; i >= 0; --i, decimals /= 10)
        out[i] = char('0' + decimals % 10);
    return out + 6;
}

// "%f" in the "C" locale: six decimals, correctly rounded, as printf writes
// them, without printf's cost (every coordinate of every markup written goes
// through here): the common magnitudes by integer arithmetic, the rest and
// near-ties exactly by to_chars.
char* appendFixed6(char* out, char* end, double value) {
    if (std::fabs(value) < kQuickFixedLimit) {
        if (char* quick = appendQuickFixed6(out, value))
            return quick;
    }
    const std::to_chars_result result = std::to_chars(out, end, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? result.ptr : out;
}

} // namespace

void appendCoordText(std::string& out, const TwxCoord& coord) {
    // "%f" of the largest double takes 317 characters: room for three of
    // them, so that no value is ever cut short.
    char buffer[3 * 320];
    char* const end = buffer + sizeof buffer;
    char* at = appendFixed6(buffer, end, coord.x);
    *at++ = ',';
    at = appendFixed6(at, end, coord.y);
    if (coord.z != 0) {
        *at++ = ',';
        at = appendFixed6(at, end, coord.z);
    }
    out.append(buffer, size_t(at - buffer));
}

String formatCoordText(const TwxCoord& coord) {
    std::string text;
    appendCoordText(text, coord);
    return String(text.c_str());
}

TwxCoord parseCoordText(const String& text) {
    return parseCoordChars(text.c_str());
}

TwxCoord parseCoordChars(const char* text) {
    return text ? parseCoordRange(text, text + std::strlen(text)) : TwxCoord();
}

TwxCoord parseCoordRange(const char* first, const char* last) {
    // No number reads past a comma, so each one is read straight from where
    // its piece starts; a missing piece reads as 0.
    const char* yText = afterComma(first, last);
    const char* zText = afterComma(yText, last);
    return TwxCoord(readNumber(first, last), readNumber(yText, last), readNumber(zText, last));
}

bool readCoordRange(const char* first, const char* last, TwxCoord& coord) {
    const char* yText = afterComma(first, last);
    if (yText == last)
        return false;
    double x = 0;
    double y = 0;
    if (!readFiniteNumber(first, last, x) || !readFiniteNumber(yText, last, y))
        return false;
    // A height that is missing, unreadable or not finite is 0.
    const double z = readNumber(afterComma(yText, last), last);
    coord = TwxCoord(x, y, std::isfinite(z) ? z : 0);
    return true;
}

bool appendCoord(TwxCoordCollection& coordinates, const TwxCoord& coord) {
    return coordinates.append(coord);
}

// ------------------------------------------------------------ coordinate arrays

static_assert(std::is_trivially_copyable_v<TwxCoord>, "coordinate arrays move their items byte by byte");

static_assert(std::is_trivially_copyable_v<TwxCoordArray::ConstIterator>, "iterators are copied freely");

namespace {

// Only +0 keeps an array flat: -0 and NaN heights read back as themselves
// only from a wide array.
bool isPlainZero(double z) {
    uint64_t bits = 0;
    std::memcpy(&bits, &z, sizeof bits);
    return bits == 0;
}

} // namespace

TwxCoordArray::TwxCoordArray(bool) : room_(0), flat_(0) {}

TwxCoordArray::~TwxCoordArray() {
    ::operator delete(heapItems());
}

const TwxCoord* TwxCoordArray::ConstIterator::operator*() const {
    if (!array_->flat_)
        return array_->wideItems() + index_;
    const FlatCoord& flat = array_->flatItems()[index_];
    current_ = TwxCoord(flat.x, flat.y, 0);
    return &current_;
}

TwxCoord TwxCoordArray::at(uint32_t index) const {
    if (index >= count_)
        throw TwxException(collection_texts::kOutOfRange);
    if (!flat_)
        return wideItems()[index];
    const FlatCoord& flat = flatItems()[index];
    return TwxCoord(flat.x, flat.y, 0);
}

TwxCoord* TwxCoordArray::itemAt(uint32_t index) {
    if (index >= count_)
        throw TwxException(collection_texts::kOutOfRange);
    widenOrThrow();
    return wideItems() + index;
}

TwxCoordArray::Iterator TwxCoordArray::begin() {
    widenOrThrow();
    return Iterator(wideItems());
}

TwxCoordArray::Iterator TwxCoordArray::end() {
    widenOrThrow();
    return Iterator(wideItems() + count_);
}

bool TwxCoordArray::append(const TwxCoord& coord) {
    // A copy first: coord may lie in this very array, which growing moves.
    const TwxCoord copy = coord;
    if (count_ == room_) {
        // Points hold one coordinate; lines grow by doubling.
        const uint64_t wanted = room_ ? uint64_t(room_) * 2 : 1;
        if (wanted > kMaxCoords || !resize(uint32_t(wanted)))
            return false;
    }
    // After growing: a block made from the coordinate in place starts flat
    // when that one allows, whatever this one's height.
    if (flat_ && !isPlainZero(copy.z) && !widen())
        return false;
    if (flat_)
        flatItems()[count_++] = FlatCoord{copy.y, copy.x};
    else
        wideItems()[count_++] = copy;
    return true;
}

bool TwxCoordArray::reserve(uint32_t n) {
    return n <= room_ || (n <= kMaxCoords && resize(n));
}

void TwxCoordArray::shrinkToFit() {
    if (count_ < room_)
        resize(count_);
}

void TwxCoordArray::reverse() {
    if (count_ < 2)
        return;
    if (flat_)
        std::reverse(flatItems(), flatItems() + count_);
    else
        std::reverse(wideItems(), wideItems() + count_);
}

bool TwxCoordArray::resize(uint32_t room) {
    void* heap = heapItems();
    if (room <= 1) {
        // A single coordinate (a point's) lives in place, wide.
        if (count_ == 1 && heap)
            inPlace_ = at(0);
        ::operator delete(heap);
        items_ = room ? &inPlace_ : nullptr;
        room_ = room;
        flat_ = 0;
        return true;
    }
    // A block made from in place (or from nothing) starts flat when what it
    // takes over allows; a heap block keeps its storage.
    const bool flat = heap ? bool(flat_) : (count_ == 0 || isPlainZero(inPlace_.z));
    const size_t itemSize = flat ? sizeof(FlatCoord) : sizeof(TwxCoord);
    void* fresh = ::operator new(size_t(room) * itemSize, std::nothrow);
    if (!fresh)
        return false;
    if (count_ > 0 && flat && !heap)
        *static_cast<FlatCoord*>(fresh) = FlatCoord{inPlace_.y, inPlace_.x};
    else if (count_ > 0)
        std::memcpy(fresh, items_, size_t(count_) * itemSize);
    ::operator delete(heap);
    items_ = fresh;
    room_ = room;
    flat_ = flat;
    return true;
}

bool TwxCoordArray::widen() {
    if (!flat_)
        return true;
    auto* wide = static_cast<TwxCoord*>(::operator new(size_t(room_) * sizeof(TwxCoord), std::nothrow));
    if (!wide)
        return false;
    const FlatCoord* flat = flatItems();
    for (uint32_t i = 0; i < count_; ++i)
        wide[i] = TwxCoord(flat[i].x, flat[i].y, 0);
    ::operator delete(items_);
    items_ = wide;
    flat_ = 0;
    return true;
}

void TwxCoordArray::widenOrThrow() {
    if (!widen())
        throw std::bad_alloc();
}

// ------------------------------------------------------------ geometries

TwxGeometry::~TwxGeometry() = default;

void* TwxGeometry::operator new(size_t size) {
    return toolkit::newSmallBlock(size);
}

void TwxGeometry::operator delete(void* block, size_t size) {
    toolkit::freeSmallBlock(size, block);
}

TwxCoordCollection& TwxGeometry::coordinates() {
    return coordinates_;
}

const TwxCoordCollection& TwxGeometry::coordinates() const {
    return coordinates_;
}

void TwxGeometry::copyCoordinatesFrom(const TwxGeometry& source) {
    coordinates().reserve(source.coordinates().count());
    for (const TwxCoord* coord : source.coordinates())
        appendCoord(coordinates(), *coord);
}

bool TwxGeometry::sameKindAndCoordinates(const TwxGeometry& other) const {
    const TwxCoordCollection& mine = coordinates();
    const TwxCoordCollection& theirs = other.coordinates();
    if (kind() != other.kind() || mine.count() != theirs.count())
        return false;
    for (uint32_t i = 0; i < mine.count(); ++i) {
        if (!mine.at(i).equals(theirs.at(i)))
            return false;
    }
    return true;
}

TwxPoint::TwxPoint(double x, double y, double z) : TwxGeometry(kPoint) {
    appendCoord(coordinates(), TwxCoord(x, y, z));
}

std::unique_ptr<TwxGeometry> TwxPoint::clone() const {
    const TwxCoord first = coordinates().at(0);
    return std::make_unique<TwxPoint>(first.x, first.y, first.z);
}

bool TwxPoint::equals(const TwxGeometry& other) const {
    return other.kind() == kind() && coordinates().at(0).equals(other.coordinates().at(0));
}

std::unique_ptr<TwxGeometry> TwxPolyLine::clone() const {
    auto copy = std::make_unique<TwxPolyLine>();
    copy->copyCoordinatesFrom(*this);
    return copy;
}

bool TwxPolyLine::equals(const TwxGeometry& other) const {
    return sameKindAndCoordinates(other);
}

std::unique_ptr<TwxGeometry> TwxPolygon::clone() const {
    auto copy = std::make_unique<TwxPolygon>();
    copy->copyCoordinatesFrom(*this);
    return copy;
}

bool TwxPolygon::equals(const TwxGeometry& other) const {
    return sameKindAndCoordinates(other);
}

// ------------------------------------------------------------ rings

bool isClockwiseRing(const TwxCoordCollection& ring) {
    const uint32_t n = ring.count();
    if (n < 3)
        return false;
    // Twice the signed area, positive when the ring turns counter-clockwise.
    // Measured from the first coordinate, so that large coordinates of a
    // small ring do not swamp the products.
    const TwxCoord origin = ring.at(0);
    double twiceArea = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const TwxCoord p = ring.at(i);
        const TwxCoord q = ring.at((i + 1) % n);
        twiceArea += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
    }
    return !(twiceArea > 0);
}

void reverseRing(TwxCoordCollection& ring) {
    const uint32_t n = ring.count();
    if (n < 3)
        return;
    ring.reverse();
}

// ------------------------------------------------------------ extents

void emptyExtent(TwxExtent& extent) {
    extent.min = TwxCoord(DBL_MAX, DBL_MAX, DBL_MAX);
    extent.max = TwxCoord(-DBL_MAX, -DBL_MAX, -DBL_MAX);
}

void copyExtent(TwxExtent& target, const TwxExtent& source) {
    target.min.assign(source.min);
    target.max.assign(source.max);
}

void growExtent(TwxExtent& extent, const TwxCoord& coord) {
    const auto include = [](double value, double& low, double& high) {
        if (value < low)
            low = value;
        if (value > high)
            high = value;
    };
    include(coord.x, extent.min.x, extent.max.x);
    include(coord.y, extent.min.y, extent.max.y);
    include(coord.z, extent.min.z, extent.max.z);
}

} // namespace vantorel::twx
