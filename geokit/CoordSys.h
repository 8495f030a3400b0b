#pragma once
// The coordinate-system value of the whole system. A CoordSys is built from
// text (OGC WKT, "EPSG:" codes, "ESRI::" followed by ESRI WKT, proj.4
// definitions, or anything else GDAL's SetFromUserInput accepts without
// reading files or URLs), each read by its form (SystemTextReader.h). Copying
// shares the definition: equal systems share one reference-counted
// CoordSys::Cs, held in a process-wide cache, with one GDAL spatial
// reference. Equal means the same PROJ definition and the same system as
// written, names, datum, ellipsoid, axis order and authority codes
// included: systems that convert alike but are named apart (EPSG:4258 and
// a NAD83 text) keep definitions of their own, which share only the PROJ
// coordinate system made from their common PROJ definition (ProjCrs.h),
// whatever was read first. The cache also knows the texts its definitions
// were read from, so that a text read before costs a look-up while its
// definition lives. A definition outlives its last holder for a while: the
// cache keeps the 16 most recently released ones (one reference each, the
// oldest dropped first), so that a system dropped and read again soon (a map
// frame opened again, a code converted again) is not parsed again. A kept
// definition is found only by the texts it was read from: a new text equal
// to it gets a definition of its own (with its own names), as when nothing
// equal is held. Kept definitions live at most
// until the process ends.
//
// Two page systems carry no spatial reference: "PDF" and the translated
// "3D Model". Failures are texts kept in the value (error()), never
// exceptions. Geographic coordinates are longitude, latitude everywhere.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/Unit.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class OGRSpatialReference;
struct PJconsts;

namespace vantorel::geokit {

using toolkit::String;
class ProjCrs;

class CoordSys {
public:
    // One parsed definition, shared by every CoordSys of an equal text. Its
    // final release hands it to the cache, which keeps it with a reference
    // of its own; when the cache drops that reference too, or never held
    // it, the definition leaves the cache and is deleted.
    class Cs : public toolkit::RefCounted {
    public:
        Cs();
        ~Cs() override;
        Cs(const Cs&) = delete;
        Cs& operator=(const Cs&) = delete;

        // pageText when set, else the name of the PROJCS, GEOGCS or
        // LOCAL_CS of srs.
        String name() const;

        // "PDF" or the upper-cased translated "3D Model"; empty otherwise.
        String pageText;
        // The geographic part as parsed (before the parameter fix-ups), with
        // the WGS 84 shift the parse chose for it; null for page systems.
        // Hold sharedSrsLock while reading it (this takes it too).
        OGRSpatialReference* geographicSrs() const;
        // Whether there is one (set once, by the parse), without reading it.
        bool hasGeographicSrs() const { return geogcs_ != nullptr; }
        // The parse's geographic part (owned from now on) and the shift to
        // attach to it (7 TOWGS84 terms, or null for none).
        void setGeographicSrs(OGRSpatialReference* geogcs, const double* shift);
        // The system after every fix-up, with its WGS 84 shift; null for
        // page systems. A shift the parse left for GDAL to attach (setSrs)
        // goes on at the first call. Hold sharedSrsLock while reading it
        // (this takes it too).
        OGRSpatialReference* srs() const;
        // Whether there is one (set once, by the parse), without reading it.
        bool hasSrs() const { return srs_ != nullptr; }
        // The parse's system (owned from now on) and the shift GDAL is to
        // attach to it on its first reading (7 TOWGS84 terms, whose values
        // as GDAL keeps them are towgs84 already), or null for none.
        void setSrs(OGRSpatialReference* srs, const double* pendingShift);
        // The proj.4 definition transformations use; empty for local systems.
        String proj4;
        // Linear for projected and local systems, angular for geographic ones.
        toolkit::Unit unit;
        bool isGeographic = false;
        bool isLocal = false;
        bool isProjected = false;
        // The PROJ coordinate system made from proj4, or null (local
        // systems, or PROJ refused the text: projError says why). Shared
        // with every definition of the same proj4 while one holds it. Made
        // on the first call for a definition read from a database code
        // (setDeferredProjection), else when the definition was read.
        // Thread-safe.
        PJconsts* projection() const;
        const String& projError() const;
        // PROJ's refusal as known when the definition was read: projError
        // for a definition whose PROJ system was made then, empty for one
        // whose PROJ system waits for its first use.
        const String& readRefusal() const { return readRefusal_; }
        // Makes the PROJ coordinate system from text now, as the
        // definition's own; its refusal becomes readRefusal.
        void makeProjection(const String& text);
        // Leaves the PROJ coordinate system to be made from text on first
        // use: for a text PROJ itself wrote for a system of its database,
        // which PROJ reads back (every projected and geographic code of its
        // database does).
        void setDeferredProjection(const String& text);
        String datumName;
        String projectionName;
        String spheroidName;
        double semiMajor = 0; // metres
        double flattening = 0;
        bool isStatePlane = false;
        bool isUtm = false;
        // Web Mercator-like: transformations go through WGS 84 latitude and
        // longitude, taken equal to the system's own, without a datum shift.
        bool pivotViaWgs84 = false;
        // Hotine oblique Mercator forms: proj4 gets "+no_uoff".
        bool noUoff = false;
        // The WGS 84 shift srs carries (TOWGS84: dx, dy, dz metres, rx, ry,
        // rz arc-seconds, scale ppm), read once: GDAL converts a system with
        // a shift on every reading.
        bool hasTowgs84 = false;
        double towgs84[7] = {};
        // The system's own authority and code ("EPSG:2326"), as its WKT
        // writes them; empty without one. Read when the definition was
        // read, so that the cache tells most systems of one PROJ text apart
        // without writing their WKT.
        String authorityCode;

    protected:
        void destroy() override;

    private:
        friend class CoordSys;
        friend class CoordSysCache;

        // The geographic part as a system of its own, made on first use.
        // A definition holds a reference on its geographic part's definition
        // only when it is not geographic itself: a geographic definition is
        // mostly its own geographic part, and must not hold itself. The
        // cache drops that reference when it keeps the definition.
        struct Geographic {
            String text;
            String error;
            Cs* def = nullptr; // a reference, or this, or null
        };
        const Geographic& geographicPart() const;
        mutable std::once_flag geographicMade_;
        mutable Geographic geographic_;

        // The system; the shift the parse chose for a system read as it is
        // from PROJ's database is attached on its first reading, as
        // attaching one costs GDAL making a PROJ transformation executable,
        // twice, and most systems are only converted (by proj4), named and
        // compared. Guarded by sharedSrsLock.
        OGRSpatialReference* srs_ = nullptr;
        mutable bool srsShiftPending_ = false;
        double srsShift_[7] = {};

        // The geographic part; the shift the parse chose for it is attached
        // on its first use, as attaching one costs GDAL rebuilding the
        // system twice, and most systems are never asked for their
        // geographic part. Guarded by sharedSrsLock.
        OGRSpatialReference* geogcs_ = nullptr;
        mutable bool geogcsShiftPending_ = false;
        double geogcsShift_[7] = {};

        // toWkt's plain and pretty texts, written once: a definition never
        // changes, and writing WKT costs GDAL a rebuild of the system.
        mutable std::once_flag wktMade_[2];
        mutable String wkt_[2];

        // The PROJ coordinate system: its text, made once (projMade_);
        // projCrs_ is read only after projMade_.
        const std::shared_ptr<const ProjCrs>& projCrs() const;
        String projText_;
        String readRefusal_;
        mutable std::once_flag projMade_;
        mutable std::shared_ptr<const ProjCrs> projCrs_;

        // Everything a reader of the system sees, as one text: the system
        // and its geographic part as written (names, datum, ellipsoid, axes,
        // authority codes, shifts). Two definitions of one PROJ text are one
        // only when these are equal. Written on the cache's first need of
        // it; guarded by the cache's lock.
        mutable String identity_;
        mutable bool identityMade_ = false;

        // The texts (with their ESRI-retry flag) the cache finds this
        // definition by; guarded by the cache's lock.
        std::vector<std::pair<String, bool>> textKeys_;
        // Whether the cache keeps it with a reference of its own; guarded
        // by the cache's lock.
        bool keptByCache_ = false;
    };

    // Builds a system from text; never throws: test error().
    CoordSys(const String& text);
    CoordSys(const char* text);
    CoordSys(const CoordSys& other);
    CoordSys& operator=(const CoordSys& other);
    ~CoordSys();

    // Replaces the system by one parsed from text (a single attempt); text()
    // becomes the new system's name. False, with the parse's error, when the
    // text gives no valid system; text() then keeps its old value.
    bool set(const String& text);

    // The shared WGS 84 geographic system ("EPSG:4326").
    static const CoordSys& wgs84();

    // OGC WKT; "PDF" or the page text for page systems; "The coordinate
    // system is not valid." without a definition.
    String toWkt(bool pretty = false) const;
    // ESRI WKT as .prj files hold it; the same texts as toWkt otherwise.
    String toEsriWkt(bool pretty = false) const;
    // The system's geographic part as a system of its own, made once per
    // definition; a system with an error when there is none.
    CoordSys geographic() const;
    // The definition's name; empty without a definition.
    String name() const;
    // A label for a system text: "MGRS / ", "BNG / ", "GEOREF / ", "USNG / "
    // or "Dynamic Zone UTM / " for texts with those prefixes, then the name
    // of the system the rest of the text describes.
    static String displayName(const String& text);

    // Whether the systems convert alike: one definition, one PROJ
    // definition (however spelled: "+datum=WGS84" is "+ellps=WGS84
    // +towgs84=0,0,0") and unit, or GDAL finds them the same. Names, authority
    // codes and axis order do not count.
    bool isSame(const CoordSys& other) const;
    bool isGeographic() const;
    bool isLocal() const;
    bool isProjected() const;
    // Whether the system can be converted to WGS 84: a TOWGS84 clause, or a
    // datum named "WGS_1984".
    bool hasWgs84Shift() const;

    // Whether the files coordinate systems need are present (checked once
    // per process); every parse fails without them.
    static bool supportFilesPresent();
    // Whether GDAL accepts the text as a valid system. A valid text is
    // remembered for the process (thread-safe), and parsed only once.
    static bool isValidCoordSysText(const String& text);

    // GDAL's spatial references are not safe to read from two threads at
    // once: hold this lock while reading srs or geogcs of a shared
    // definition. Take no other lock while holding it.
    static std::recursive_mutex& sharedSrsLock();

    // Null when the system is valid.
    const char* error() const { return error_; }
    // The text built from, or the name given by set().
    const String& text() const { return text_; }
    // The shared definition; null when none could be made.
    const Cs* def() const { return def_; }

private:
    // A system sharing def (one more reference), with that text and error.
    CoordSys(Cs* def, const String& text, const String& error);
    // A text's cached definition when PROJ accepted it, held with the
    // cache's copy of the text; false (holding nothing) otherwise.
    bool findKnown(const char* text);
    void build(const String& text);
    void setError(const char* message);
    void setError(const String& message) { setError(message.c_str()); }

    Cs* def_ = nullptr;
    char* error_ = nullptr;
    String text_;
};

} // namespace vantorel::geokit
