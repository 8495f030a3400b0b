#pragma once
// A map frame: one georeferenced area of a page. It holds the coordinate
// system of its map ("world" coordinates), the affine transforms between
// page points and world points, the registration points and the neatline
// that bound the map on the page, and its own pool of transformations.
// Every conversion between a page position and a map coordinate goes
// through a map frame.
//
// Points are yanal::Points; a point without height has z = HUGE_VAL.
// Geographic points carry longitude in x and latitude in y, in degrees.
//
// A map frame is valid exactly when it has no error text; every consumer
// skips invalid map frames. Conversions report failure through their bool
// or count result and never throw; page() on a map frame without a page is
// the only operation that throws.
//
// Conversions through one map frame may run from several threads at once.
// Those between the map frame's own system and its geographic system or
// WGS 84 go through engines the map frame keeps for its system (made on
// first use, remade when setCoordSys changes the system, shared with its
// copies); any other holds one unit of the map frame's pool for the length
// of one conversion. The setters, setDisplayCoordSys and clone belong to one
// thread at a time.

#include "geokit/CoordSys.h"
#include "geokit/GeoDocType.h"
#include "toolkit/String.h"
#include "toolkit/Unit.h"
#include "toolkit/Uuid.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel::geokit {

class CtEngine;
class CtEnginePool;
class GeoPage;
class WorldEngines;

namespace exception {

// A failure of the geospatial model that carries a message and a code.
class GeoException : public std::exception {
public:
    GeoException(const String& message, int code);
    ~GeoException() override;

    const String& message() const { return message_; }
    int code() const { return code_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    String message_;
    int code_;
};

// Raised by Mapframe::page() for a map frame without a page: the translated
// "The document page is invalid", code -1.
class InvalidPageException : public GeoException {
public:
    InvalidPageException();
};

} // namespace exception

// Who produced a map frame's encoding, and in which version.
class MapframeType {
public:
    MapframeType() = default;
    MapframeType(const MapframeType&) = default;
    MapframeType& operator=(const MapframeType&) = default;
    virtual ~MapframeType();

    // The description of the program that wrote the encoding.
    GeoDocType producer;
    // The names the encoding records for the producing program, its vendor
    // and the creating program; empty by default.
    String producerName;
    String vendorName;
    String creatorName;
    // The name of the encoding the map frame was read from ("ISO" for
    // ISO 32000 map frames).
    String encoding;
    // 0.0 by default.
    toolkit::VersionNumber version1;
    toolkit::VersionNumber version2;
};

// The export settings a map frame carries for the map-frame export of the
// host integration. Nothing in the model interprets them.
struct MapframeExportSettings {
    int value1 = -1;
    int value2 = -1;
    String text1;
    int value3 = -1;
    String text2;
    int value4 = -1;
    int value5 = -1;
};

// What an encoding's georegistration builds a map frame from: the
// registration points on the page and in the world (same order), the
// neatline in page points, and optionally the page-to-world transform
// (fitted from the points when absent) and the identifier (a new map
// frame's own when absent).
struct MapframeRegistration {
    yanal::Polygon pagePoints;
    yanal::Polygon worldPoints;
    yanal::Polygon neatline;
    std::optional<yanal::Transform> pageToWorld;
    std::optional<toolkit::Uuid> uuid;
};

class Mapframe {
public:
    // Results of getCompatibility.
    enum Compatibility {
        NotUsable = 0,           // does not parse, or cannot be written at all
        HyxAsIs = 1,             // HYX encoding unchanged ("PDF", local systems too)
        HyxWithShift = 2,        // HYX encoding with its WGS 84 shift
        IsoOnly = 4,             // needs the ISO encoding
        SupportFilesMissing = 8, // nothing else examined
    };

    // A new map frame of the page (may be null): WGS 84 as its system, no
    // display system, identity transforms, a new identifier, empty
    // polygons and texts, every export value -1, and the page's number as
    // it is now (0 without a page).
    explicit Mapframe(GeoPage* page);
    // Copies every field, the page reference and both flags included (the
    // kept engines are shared), except that the copy gets a pool of its
    // own, an empty outline, an
    // empty cache text and its own copies of the display system and the
    // error text.
    Mapframe(const Mapframe& other);
    Mapframe& operator=(const Mapframe&) = delete;
    virtual ~Mapframe();

    // --- Virtual operations ------------------------------------------------

    // Sets the system coordinates are shown in. An empty text removes the
    // display system and changes nothing else. A text may begin with a grid
    // prefix ("MGRS:", "BNG:", "USNG:", "GEOREF:", "Dynamic Zone UTM:"),
    // which sets gridName; the rest goes through resolveCoordSysText. A
    // display system with an error makes the map frame invalid.
    virtual void setDisplayCoordSys(const String& text);
    // The polygon hit tests use.
    virtual const yanal::Polygon& outline() const;
    // (least x, least y) and (greatest x, greatest y) of the neatline's
    // bounds, without height.
    virtual yanal::Point neatlineUpperLeft() const;
    virtual yanal::Point neatlineLowerRight() const;
    // A copy through the copy constructor, owned by the caller.
    virtual Mapframe* clone() const;
    // Builds the system and transforms from registration data. The base has
    // no encoding: it does nothing and returns false.
    virtual bool georegister(const String& coordSysText, const MapframeRegistration& data,
                             bool worldIsGeographic);
    // Empty in the base.
    virtual String infoText() const;
    // The encoding readers fill type() here; the base does nothing.
    virtual void loadEncodingInfo();
    // A printable text of the encoding record; empty in the base.
    virtual String encodingText() const;

    // --- Setters (those marked "modified" set the modified flag) -----------

    // Replaces the system by one parsed from the text, with new kept
    // engines; a system with an error makes its error the map frame's. A
    // valid system leaves an earlier error text in place.
    void setCoordSys(const String& text);
    // Replaces the error text by a copy; null makes the map frame valid.
    void setErrorText(const char* text);
    // Replace the field; modified.
    void setUuid(const toolkit::Uuid& uuid);
    void setPagePoints(const yanal::Polygon& points);
    void setWorldPoints(const yanal::Polygon& points);
    // Also stores the polygon's bounds in neatlineBounds; modified.
    void setNeatline(const yanal::Polygon& neatline);
    // Replace the first and second export texts.
    void setAuxiliaryText(const String& text);
    void setAuxiliaryText2(const String& text);
    // Set one transform only; modified.
    void setPageToWorld(const yanal::Transform& transform);
    void setWorldToPage(const yanal::Transform& transform);
    // The remaining setters leave the modified flag alone.
    void setModified() { modified_ = true; }
    void setType(const MapframeType& type) { type_ = type; }
    void setCoordSysText(const String& text) { coordSysText_ = text; }
    // The map frame's name, as its encoding or its creator gives it.
    void setName(const String& name) { name_ = name; }
    void setWorldUnit(const toolkit::Unit& unit) { worldUnit_ = unit; }
    void setDisplayUnit(const toolkit::Unit& unit) { displayUnit_ = unit; }
    void setExtraUnit(const toolkit::Unit& unit) { extraUnit_ = unit; }
    void setCacheText(const String& text) { cacheText_ = text; }
    void setOutline(const yanal::Polygon& outline) { outline_ = outline; }
    void setIs3D(bool is3D) { is3D_ = is3D; }
    void setWorldIsGeographic(bool geographic) { worldIsGeographic_ = geographic; }
    void setExportSettings(const MapframeExportSettings& settings) { export_ = settings; }

    // --- Readers ---------------------------------------------------------

    const MapframeType& type() const { return type_; }
    const CoordSys& coordSys() const { return coordSys_; }
    // Null when no display system is set.
    const CoordSys* displayCoordSys() const { return displayCoordSys_.get(); }
    CtEnginePool& pool() const { return *pool_; }
    bool modified() const { return modified_; }
    const String& name() const { return name_; }
    const String& coordSysText() const { return coordSysText_; }
    const toolkit::Unit& worldUnit() const { return worldUnit_; }
    const toolkit::Unit& displayUnit() const { return displayUnit_; }
    const toolkit::Unit& extraUnit() const { return extraUnit_; }
    const String& cacheText() const { return cacheText_; }
    // Empty, "MGRS", "BNG", "USNG", "GEOREF" or "Dynamic Zone UTM".
    const String& gridName() const { return gridName_; }
    int pageNumber() const { return pageNumber_; }
    const toolkit::Uuid& uuid() const { return uuid_; }
    // Null when the map frame is valid.
    const char* errorText() const { return errorText_.get(); }
    bool isValid() const { return !errorText_; }
    const yanal::Polygon& neatline() const { return neatline_; }
    // The neatline's bounds as set by setNeatline: least x, greatest y,
    // greatest x, least y.
    const double* neatlineBounds() const { return neatlineBounds_; }
    const yanal::Polygon& worldPoints() const { return worldPoints_; }
    const yanal::Polygon& pagePoints() const { return pagePoints_; }
    const yanal::Transform& pageToWorldTransform() const { return pageToWorld_; }
    const yanal::Transform& worldToPageTransform() const { return worldToPage_; }
    // The owning page. For a map frame without one, writes
    // "geokit::Mapframe::page(): invalid page exception" to standard output
    // and throws InvalidPageException.
    GeoPage* page() const;
    bool is3D() const { return is3D_; }
    bool worldIsGeographic() const { return worldIsGeographic_; }
    const MapframeExportSettings& exportSettings() const { return export_; }
    int exportValue1() const { return export_.value1; }
    int exportValue2() const { return export_.value2; }
    const String& exportText1() const { return export_.text1; }
    int exportValue3() const { return export_.value3; }
    const String& exportText2() const { return export_.text2; }
    int exportValue4() const { return export_.value4; }
    int exportValue5() const { return export_.value5; }

    // --- Conversions -----------------------------------------------------
    // Each that takes a CoordSys converts between that system and the map
    // frame's own: through a kept engine when that system shares the
    // definition of CoordSys::wgs84() or of coordSys().geographic(), else
    // through a transformation of the map frame's pool, holding one pool
    // unit for that one conversion. Both give the same results.

    // Through pageToWorld only; always succeed.
    yanal::Point pageToMapframe(double x, double y, double z) const;
    void pageToMapframeInPlace(yanal::Point& point) const;

    // The page point through pageToWorld, then into target. out always
    // receives the result; the result says whether the transformation
    // converted the point.
    bool pageToWorld(const CoordSys& target, yanal::Point& out, double x, double y, double z) const;
    bool pageToWorldInPlace(const CoordSys& target, yanal::Point& point) const;
    // 1 when converted, else 0.
    int pageToWorldPoint(const CoordSys& target, yanal::Point& point) const;

    // The point from source into the own system, then through worldToPage.
    // On failure false and out unchanged.
    bool worldToPage(const CoordSys& source, yanal::Point& out, double x, double y, double z) const;
    bool worldToPageInPlace(const CoordSys& source, yanal::Point& point) const;
    // All points in one call; returns how many were converted. When some
    // failed, only the points with finite x and y go through worldToPage.
    int worldToPageArray(const CoordSys& source, yanal::Point* points, int count) const;

    // The world-to-page transform of the tracked map frame (see
    // trackedMapframe), without any change of system. Non-finite x and y
    // while no map frame is tracked.
    static yanal::Point trackWorldToPage(double x, double y, double z);

    // Own system to its geographic system (through the kept engine).
    // Nothing to do, true, when the own system is
    // not projected or worldIsGeographic is set; false for a local system
    // without that flag. Otherwise true when every point was converted.
    bool worldToGeographic(yanal::Point* points, int count) const;
    // The geographic system of a projected own system into the own system;
    // false for any other own system, else whether every point converted.
    bool geographicToWorld(yanal::Point* points, int count) const;
    bool geographicToWorldList(std::vector<yanal::Point>& points) const;
    // For a projected or local own system: both values from its linear unit
    // to metres. Others leave them.
    void toMeters(double& x, double& y) const;

    // The page point of a grid reference. displayText is a display-system
    // text with the prefix "MGRS:", "BNG:", "USNG:" or "GEOREF:"; gridText
    // the reference. False without such a prefix, for a local system, or
    // when the reference does not decode to a geographic position.
    bool gridTextToPage(const String& displayText, double elevation, const String& gridText,
                        yanal::Point& out) const;

    // Projects world points in the system of coordSysText onto the page and
    // keeps them inside a region: mode 0 the neatline, mode 1 the page's
    // box, any other mode the square of +-14400. A point outside is pulled
    // once toward the region's centre by 1 % of its size; a point still
    // outside ends the run. A text that does not parse, or mode 1 for a map
    // frame without a page, sets error and gives an empty polygon.
    yanal::Polygon selectPointsInRegion(const String& coordSysText, const yanal::Polygon& worldPoints,
                                        String& error, int mode) const;

    // --- Other operations ------------------------------------------------

    // Empty without a display system; its WKT when gridName is empty; else
    // gridName, ":" and the WKT.
    String displayCoordSysText() const;
    // Completes a system text by the map's location (EPSG code and datum
    // shift): the world registration points, taken from the own system to
    // longitude and latitude. A local system comes back unchanged, a text
    // that does not parse gives the empty text.
    String resolveCoordSysText(const String& text) const;
    // Whether the own system can be written in the HYX encoding's
    // projection codes: false with an error, true when not projected,
    // otherwise whether its projection name has a code.
    bool hasHyxProjection() const;

    // The HYX two-letter code of a projection name (case ignored), or "".
    static String hyxProjectionCode(const String& projectionName);
    static bool hasHyxProjectionCode(const String& projectionName);
    // How a coordinate-system text can be written: a Compatibility value.
    // Logs its reason through the root logger.
    static int getCompatibility(const String& text);

    // The process-wide NULL map frame: no page, made on first use,
    // destroyed at exit; handed out with the error text "This is a NULL
    // Mapframe" (translated), so callers skip it as invalid.
    static Mapframe& nullMapframe();

protected:
    MapframeType type_;
    // Change it through setCoordSys, which remakes the kept engines. A
    // system assigned here directly still converts correctly, through
    // engines made for each call.
    CoordSys coordSys_;
    std::unique_ptr<CoordSys> displayCoordSys_;
    std::unique_ptr<CtEnginePool> pool_;
    bool modified_ = false;
    String name_;
    String coordSysText_;
    toolkit::Unit worldUnit_;
    toolkit::Unit displayUnit_;
    toolkit::Unit extraUnit_;
    String cacheText_;
    String gridName_;
    int pageNumber_ = 0;
    toolkit::Uuid uuid_;
    std::unique_ptr<char[]> errorText_;
    yanal::Polygon neatline_;
    yanal::Polygon outline_;
    yanal::Polygon worldPoints_;
    yanal::Polygon pagePoints_;
    double neatlineBounds_[4] = {0, 0, 0, 0};
    yanal::Transform pageToWorld_;
    yanal::Transform worldToPage_;
    GeoPage* page_ = nullptr;
    bool is3D_ = false;
    bool worldIsGeographic_ = false;
    MapframeExportSettings export_;

private:
    // The kept engines when they serve the current system; otherwise new
    // ones, made in spare.
    const WorldEngines& engines(std::optional<WorldEngines>& spare) const;
    // The kept engine from the own system to target (or from source to
    // it), null when there is none for that system.
    const CtEngine* keptTo(const CoordSys& target) const;
    const CtEngine* keptFrom(const CoordSys& source) const;

    // Never null; replaced, never changed, by setCoordSys.
    std::shared_ptr<const WorldEngines> engines_;

    // The region of selectPointsInRegion's mode; false, with error set, when
    // it cannot be had.
    bool regionOf(int mode, yanal::Polygon& region, String& error) const;
    bool pageBoxRegion(yanal::Polygon& region, String& error) const;
};

// GPS tracking's copy of the map frame it currently follows, shared by
// every thread; null while nothing is tracked. Tracking replaces it with a
// fresh clone when it starts and whenever the position moves to another
// map frame.
std::shared_ptr<const Mapframe> trackedMapframe();
void setTrackedMapframe(std::shared_ptr<const Mapframe> mapframe);

} // namespace vantorel::geokit
