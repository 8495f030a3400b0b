#pragma once
// A markup's shape: one geometry (a point, a polyline or a polygon) holding
// its coordinates, with the coordinate record, its text form, the ring
// helpers and the extents the converters use.
//
// Coordinates are stored y, x, z (northing or latitude first), but every
// constructor and every text takes x first.
//
// Ownership: a geometry owns its coordinate array, which holds the
// coordinates themselves side by side (no object per vertex), without
// heights while they are all 0 (see TwxCoordArray). A pointer from the
// changing access (itemAt, non-const iteration) holds until the array next
// grows or is cleared; one from const iteration until the iterator moves.
//
// Failures: the array's TwxException "OutOfRange" from a point that holds
// no coordinate, or when compared with one; see the operations.
//
// Threads: none; a geometry is used from one thread at a time.

#include "toolkit/String.h"
#include "twx/TwxCollection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantorel::twx {

struct TwxCoord {
    // How far apart two components may be and still count as equal.
    static constexpr double kTolerance = 5e-7;

    TwxCoord() = default;
    TwxCoord(double xValue, double yValue, double zValue = 0) : y(yValue), x(xValue), z(zValue) {}

    // Each component within kTolerance of the other's (inclusive).
    bool equals(const TwxCoord& other) const;
    void assign(const TwxCoord& other) { *this = other; }

    double y = 0; // northing or latitude
    double x = 0; // easting or longitude
    double z = 0; // height
};

// The coordinates of a geometry in one contiguous array, in order, with
// the operations of the markup layer's lists that geometries need. A
// single coordinate (a point's) is held in place, without a heap block.
//
// Storage: while every height the array holds is +0 (a file or drawing
// without heights), the array keeps each coordinate as y and x only, two
// thirds of the room; the first other height (-0 and NaN included) widens
// it to y, x, z for good. Either way every coordinate reads back exactly as
// it was appended. Reading through the const members and the const
// iteration keeps the array as it is; changing access (the non-const
// itemAt, the non-const iteration) widens it first, so that it can hand out
// pointers to whole coordinates.
//
// Failures: itemAt and at beyond the count throw TwxException "OutOfRange";
// an append that cannot grow the array answers false and changes nothing;
// widening that cannot get its room throws std::bad_alloc.
class TwxCoordArray {
public:
    // Walks the coordinates of a wide array, handing out a pointer to each.
    class Iterator {
    public:
        explicit Iterator(TwxCoord* at) : at_(at) {}
        TwxCoord* operator*() const { return at_; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        TwxCoord* at_;
    };

    // Walks the coordinates in either storage. The pointer it hands out
    // holds until the iterator moves on or goes (it may point into the
    // iterator itself): copy a coordinate to keep it.
    class ConstIterator {
    public:
        ConstIterator(const TwxCoordArray* array, uint32_t index) : array_(array), index_(index) {}
        const TwxCoord* operator*() const;
        ConstIterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return index_ == other.index_; }
        bool operator!=(const ConstIterator& other) const { return index_ != other.index_; }

    private:
        const TwxCoordArray* array_;
        uint32_t index_;
        mutable TwxCoord current_;
    };

    // The most coordinates one array holds.
    static constexpr uint32_t kMaxCoords = 0x7FFFFFFF;

    // The flag is kept for the callers that made owning lists: the array
    // always holds its coordinates by value.
    explicit TwxCoordArray(bool owning = true);
    TwxCoordArray(const TwxCoordArray&) = delete;
    TwxCoordArray& operator=(const TwxCoordArray&) = delete;
    ~TwxCoordArray();

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Always: the coordinates are the array's own.
    bool owns() const { return true; }
    // A copy of the coordinate at index; throws "OutOfRange" for an index
    // at or beyond the count.
    TwxCoord at(uint32_t index) const;
    // The coordinate itself, to change it (widens the array); throws as at.
    TwxCoord* itemAt(uint32_t index);
    // Changing iteration (widens the array).
    Iterator begin();
    Iterator end();
    ConstIterator begin() const { return ConstIterator(this, 0); }
    ConstIterator end() const { return ConstIterator(this, count_); }

    // Adds a copy at the end; false when the array cannot grow.
    bool append(const TwxCoord& coord);
    // Room for n coordinates in all, so that appending up to n allocates
    // no more; false when the room cannot be made.
    bool reserve(uint32_t n);
    // Gives back the room beyond the count (readers call it once a
    // geometry is complete).
    void shrinkToFit();
    void clear() { count_ = 0; }
    // Puts the coordinates in reverse order, in either storage.
    void reverse();
    // Whether the array holds y and x only (see Storage above).
    bool isFlat() const { return flat_; }

private:
    // A coordinate of a flat array: its height is +0.
    struct FlatCoord {
        double y;
        double x;
    };

    bool resize(uint32_t room);
    // Makes the array wide; false when the room cannot be had.
    bool widen();
    // Widens, throwing std::bad_alloc when it cannot.
    void widenOrThrow();
    TwxCoord* wideItems() const { return static_cast<TwxCoord*>(items_); }
    FlatCoord* flatItems() const { return static_cast<FlatCoord*>(items_); }
    // The coordinates when they are on the heap, else null.
    void* heapItems() const { return items_ == &inPlace_ ? nullptr : items_; }

    // The coordinates: null, &inPlace_ (room for one, always wide), or a
    // heap block of FlatCoord (flat_) or TwxCoord.
    void* items_ = nullptr;
    uint32_t count_ = 0;
    uint32_t room_ : 31;
    uint32_t flat_ : 1;
    TwxCoord inPlace_;
};

using TwxCoordCollection = TwxCoordArray;

// "x,y,z" with six decimals each, or "x,y" when z is 0; '.' is the decimal
// point whatever the locale.
toolkit::String formatCoordText(const TwxCoord& coord);
// Reads x from the start of the text, y after the first comma and z after
// the second, each as strtod reads it in the "C" locale: a missing or
// unreadable number is 0. Never throws.
TwxCoord parseCoordText(const toolkit::String& text);
// The same for a NUL-terminated text.
TwxCoord parseCoordChars(const char* text);
// The same for the text in [first, last), which needs no NUL after it
// (numbers are read in place, without copying the text).
TwxCoord parseCoordRange(const char* first, const char* last);
// Reads [first, last) as parseCoordRange does, into coord (left as it was
// on failure); false when x or y is missing, does not start with a decimal
// number or is not finite ("abc", "5", "1,nan"): the text names no place.
// A missing, unreadable or infinite height is 0.
bool readCoordRange(const char* first, const char* last, TwxCoord& coord);
// Appends formatCoordText's text to out.
void appendCoordText(std::string& out, const TwxCoord& coord);

// Appends a copy of coord. False when the array cannot grow.
bool appendCoord(TwxCoordCollection& coordinates, const TwxCoord& coord);

class TwxGeometry {
public:
    enum Kind : int32_t { kNone = 0, kPoint = 1, kPolyLine = 2, kPolygon = 3 };

    TwxGeometry(const TwxGeometry&) = delete;
    TwxGeometry& operator=(const TwxGeometry&) = delete;
    virtual ~TwxGeometry();

    virtual std::unique_ptr<TwxGeometry> clone() const = 0;
    virtual TwxCoordCollection& coordinates();
    virtual const TwxCoordCollection& coordinates() const;
    // Same kind and equal coordinates (see the subclasses); may throw
    // "OutOfRange" as they say.
    virtual bool equals(const TwxGeometry& other) const = 0;

    int32_t kind() const { return kind_; }

    // Geometries come from the small-block arenas: a store holds one per
    // markup, and most are points. The size freed is the dynamic type's
    // (the destructor is virtual).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

protected:
    explicit TwxGeometry(Kind kind) : kind_(kind) {}
    // Copies of every coordinate of source, in order.
    void copyCoordinatesFrom(const TwxGeometry& source);
    // Same kind, same count, and coordinates equal pairwise in order.
    bool sameKindAndCoordinates(const TwxGeometry& other) const;

private:
    int32_t kind_;
    TwxCoordCollection coordinates_;
};

// One coordinate: the first of its collection counts.
class TwxPoint : public TwxGeometry {
public:
    TwxPoint(double x, double y, double z = 0);

    // A point of a copy of the first coordinate only; "OutOfRange" when
    // this point holds none.
    std::unique_ptr<TwxGeometry> clone() const override;
    // Another point whose first coordinate equals this one's. Throws
    // "OutOfRange" when either point holds no coordinate.
    bool equals(const TwxGeometry& other) const override;

private:
    TwxPoint() : TwxGeometry(kPoint) {}
};

// Vertices in order.
class TwxPolyLine : public TwxGeometry {
public:
    TwxPolyLine() : TwxGeometry(kPolyLine) {}
    std::unique_ptr<TwxGeometry> clone() const override;
    bool equals(const TwxGeometry& other) const override;
};

// The outer ring, in order.
class TwxPolygon : public TwxGeometry {
public:
    TwxPolygon() : TwxGeometry(kPolygon) {}
    std::unique_ptr<TwxGeometry> clone() const override;
    bool equals(const TwxGeometry& other) const override;
};

// Whether the ring runs clockwise with x to the right and y up, decided by
// the sign of its enclosed (shoelace) area, so that any simple ring, however
// many reflex corners it has, gets its true orientation. A ring may be
// closed (last coordinate repeating the first) or not. Fewer than 3
// coordinates: false; no area at all (every point on one line): true.
bool isClockwiseRing(const TwxCoordCollection& ring);

// Puts the coordinates in reverse order; fewer than 3 are left alone.
void reverseRing(TwxCoordCollection& ring);

struct TwxExtent {
    TwxCoord min;
    TwxCoord max;
};

// min at the largest finite double in every component, max at the lowest,
// so that the first growExtent makes both corners that coordinate.
void emptyExtent(TwxExtent& extent);
void copyExtent(TwxExtent& target, const TwxExtent& source);
// Lowers min and raises max, component by component, to include coord.
void growExtent(TwxExtent& extent, const TwxCoord& coord);

} // namespace vantorel::twx
