#pragma once
// A markup's shape: one geometry (a point, a polyline or a polygon) holding
// its coordinates, with the coordinate record, its text form, the ring
// helpers and the extents the converters use.
//
// Coordinates are stored y, x, z (northing or latitude first), but every
// constructor and every text takes x first.
//
// Ownership: a geometry owns its coordinate collection and the coordinates
// in it; put only coordinates made with new into it (appendCoord does).
//
// Failures: the collection's TwxException "OutOfRange" from a point that
// holds no coordinate, or when compared with one; see the operations.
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

using TwxCoordCollection = TwxCollection<TwxCoord>;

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
// Appends formatCoordText's text to out.
void appendCoordText(std::string& out, const TwxCoord& coord);

// Appends an owned copy of coord. False when the collection cannot grow;
// throws "CollectionIsSealed" from a sealed collection.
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

protected:
    explicit TwxGeometry(Kind kind) : kind_(kind) {}
    // Owned copies of every coordinate of source, in order.
    void copyCoordinatesFrom(const TwxGeometry& source);
    // Same kind, same count, and coordinates equal pairwise in order.
    bool sameKindAndCoordinates(const TwxGeometry& other) const;

private:
    int32_t kind_;
    TwxCoordCollection coordinates_{true};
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

// Puts the coordinates in reverse order; fewer than 3 are left alone. The
// collection keeps its coordinate objects: their values are exchanged.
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
