#pragma once
// One page of a geo document with the map frames that georeference it.
//
// The page keeps its map frames by identifier and in display order, and
// remembers the ones taken off it. Every position operation (mapframe,
// mapframeAtPoint, mapframeCount) works on the display order. A lookup by
// position never returns null: a position past the end, or one whose
// identifier the page no longer holds, yields the NULL map frame, which
// carries an error text like every other invalid map frame. Page classes of
// a document format derive from this class, read their map frames and
// override the page number, the page box and map-frame creation.
//
// Pages are used on one thread; nothing is locked.

#include "geokit/GeoDocCoordinate.h"
#include "geokit/HazContent.h"
#include "toolkit/String.h"
#include "toolkit/TypedMap.h"
#include "toolkit/TypedVec.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"

#include <vector>

namespace vantorel::geokit {

using toolkit::String;
using toolkit::Uuid;

class CoordSys;
class GeoDoc;
class GeoPage;
class Mapframe;
class MapframeOpts;

// The names a page's producing program records for the page.
class GeoPageType {
public:
    virtual ~GeoPageType();

    String producerName;
    String vendorName;
    String creatorName;
};

// Identifier keys of the map-frame map.
struct UuidMapKey {
    static bool equal(const Uuid& a, const Uuid& b) { return a == b; }
    static uint32_t hash(const Uuid& key) { return key.hash(); }
};

using MapframeMap = toolkit::TypedMap<Uuid, Mapframe, UuidMapKey>;
// Owning lists of identifiers, searched by identifier.
class UuidList : public toolkit::TypedVec<Uuid> {
public:
    UuidList() : TypedVec(-1, 64, true, &toolkit::compareUuidPointers) {}
    // Appends a copy; throws std::bad_alloc when the list cannot grow.
    void add(const Uuid& id);
    // Removes and deletes the entry at index.
    void eraseAt(uint32_t index);
};

// Makes the map frame of a base page's createMapframe: a function an
// embedding layer may install, with a context value of its own. It
// receives the page, the system text, the registration points on the page
// and in the world, the neatline and the encoding kind; null for none.
using MapframeCreator = Mapframe* (*)(void* context, GeoPage* page, const String& coordSysText,
                                      const yanal::Polygon& pagePoints, const yanal::Polygon& worldPoints,
                                      const yanal::Polygon& neatline, int encodingKind);

class GeoPage : public HazContent {
public:
    explicit GeoPage(GeoDoc* document);
    GeoPage(const GeoPage&) = delete;
    GeoPage& operator=(const GeoPage&) = delete;
    // Deletes the map frames, the removed map frames and the content items.
    ~GeoPage() override;

    // --- Virtual operations ---------------------------------------------

    // The page's index in its document; -1 in the base.
    virtual int pageNumber() const;
    // Whether pageNumber names a page of the document.
    virtual bool isInDocument() const;

    // Creates a map frame through createMapframe and files it: under its
    // identifier, at the end of the display order, and in the lists of
    // identifiers held and added. Marks page and document modified. Null,
    // with nothing changed, when no map frame is made.
    virtual Mapframe* addMapframe(const MapframeOpts& opts);
    // Makes a copy of the list the display order, then drops from it every
    // entry whose map frame is invalid (moved to the removed map frames) or
    // is missing (only dropped). Returns the new order.
    virtual const UuidList& setMapframeOrder(const toolkit::TypedVec<Uuid>& order);
    // Rebuilds the display order in adding order, without removed or
    // invalid map frames.
    virtual void resetMapframeOrder();
    // The infoText of every map frame in order, joined.
    virtual String infoText() const;

    // x0, y0, x1, y1.
    virtual void pageBox(double box[4]) const;
    virtual void setPageBox(double x0, double y0, double x1, double y1);
    virtual bool pageBoxFlag() const;
    virtual void setPageBoxFlag(bool flag);
    // setPageBox, then clears the page-box flag.
    virtual void assignPageBox(double x0, double y0, double x1, double y1);

    // Whether this page can hold the map frame; the base accepts every one.
    virtual bool acceptsMapframe(const Mapframe& mapframe) const;

    // The content items; owned by the page.
    virtual toolkit::TypedVec<GeoContent>& linkedItems();
    // The items of the list become the page's content, owned by the page;
    // items of the old content that are not in the list are deleted. A null
    // list is ignored.
    virtual void setContents(const toolkit::TypedVec<GeoContent>* items);
    // Appends the item unless it is present already (same object); the page
    // owns it once appended.
    virtual void addContent(GeoContent* item);
    // Takes the item out and deletes it when present.
    virtual void removeContent(GeoContent* item);

    // Writes a copy of a map frame, carrying its export settings, as a tile
    // file. No page class writes one: the base answers false.
    virtual bool exportMapframe(const Mapframe& mapframe, const String& options, void* callerData);
    // Makes a new map frame of this page from the options (the caller files
    // it). The base asks the installed MapframeCreator and fills the result
    // from the options; null without a creator or when it makes none.
    virtual Mapframe* createMapframe(const MapframeOpts& opts);
    // Finds the page's 3-D annotation; the base has none.
    virtual bool find3dAnnotation();

    // --- Map frames -------------------------------------------------------

    uint32_t mapframeCount() const { return mapframeOrder_.count(); }
    // The map frame at that position of the display order; never null.
    Mapframe& mapframe(uint32_t index) const;
    // Null when the page holds none of that identifier.
    Mapframe* mapframeById(const Uuid& id) const;
    // The first map frame in order whose outline contains the page point;
    // null when none does.
    Mapframe* mapframeAtPoint(double x, double y) const;
    // Takes the map frame at that position off the page into the removed
    // map frames; an identifier without a map frame is only dropped. True
    // when a map frame was taken off.
    bool removeMapframeAt(uint32_t index);
    // Removes the first position whose identifier equals id.
    bool removeMapframe(const Uuid& id);
    // The position of the valid map frame whose neatline encloses the
    // largest area (the first of equal ones); 0 when there is none.
    uint32_t largestMapframeIndex() const;
    Mapframe& largestMapframe() const { return mapframe(largestMapframeIndex()); }

    // --- Coordinates on the page -----------------------------------------
    // Each returns a new list (owned by the caller) of the page positions,
    // one per valid map frame in order whose neatline holds the position.

    // A point in the system of the text; the text "PDF" makes it a page
    // point. A text that does not parse gives an empty list.
    GeoDocCoordinateList* findCoordinates(const String& coordSysText, const yanal::Point& point) const;
    // A grid reference in the grid and system of displayText ("MGRS:...",
    // "BNG:...", "USNG:...", "GEOREF:..."); an empty elevation reads 0.
    GeoDocCoordinateList* findGridCoordinates(const String& displayText, const String& gridText,
                                              const String& elevationText) const;
    // Longitude and latitude texts as typed by a user; the elevation may
    // group thousands with commas and is absent when empty. Texts that do
    // not read as angles give an empty list.
    GeoDocCoordinateList* findTextCoordinates(const String& coordSysText, const String& longitudeText,
                                              const String& latitudeText, const String& elevationText) const;

    // --- Readers ------------------------------------------------------------

    GeoDoc* document() const { return document_; }
    const GeoPageType& type() const { return type_; }
    GeoPageType& type() { return type_; }
    bool modified() const { return modified_; }
    const toolkit::TypedVec<Mapframe>& removedMapframes() const { return removedMapframes_; }
    // Every identifier the page holds, in adding order.
    const UuidList& mapframeIds() const { return mapframeIds_; }
    // The identifiers added through addMapframe since the page was built.
    const UuidList& addedIds() const { return addedIds_; }
    const UuidList& mapframeOrder() const { return mapframeOrder_; }
    toolkit::TypedMap<String, void>& properties() { return properties_; }
    bool orderCustomised() const { return orderCustomised_; }

    // The creator base pages make map frames with; null removes it.
    static void setMapframeCreator(MapframeCreator creator, void* context);

protected:
    bool doHasContentIn(int left, int top, int right, int bottom) const override;
    bool doHasContentAtZoom(double zoom) const override;
    bool doHasContentOfKind(int kind) const override;

    // Files a map frame made by a page class's reader: under its identifier
    // and at the end of the display order and the held identifiers. The page
    // owns it from then on.
    void insertMapframe(Mapframe* mapframe);
    // Files a map frame a page class read under its identifier only, ahead
    // of any order: the page owns it from then on. An identifier already
    // filed stays, shadowed (mapframeById finds the last one filed). False,
    // with nothing filed and the map frame still the caller's, when the map
    // cannot grow.
    bool fileReadMapframe(Mapframe* mapframe);
    // The identifiers of the read map frames in load order become the held
    // and added lists, the order resetMapframeOrder restores; clears the
    // page's modified flag.
    void setLoadOrder(const toolkit::TypedVec<Uuid>& order);
    void clearModified() { modified_ = false; }
    // Fills a new map frame from the options: transform, 3-D flag,
    // identifier, display system, source system text, producer and vendor
    // names and export settings.
    static void applyOpts(Mapframe& mapframe, const MapframeOpts& opts);
    void setModified();

private:
    // Drops every order entry whose map frame is invalid or removed.
    void dropInvalidFromOrder();
    // Resolves the display order into orderedFrames_ again; called by every
    // change of the order or of the map frames filed.
    void resolveOrder();
    bool isRemoved(const Uuid& id) const;
    // Whether the map frame's neatline holds the page position (a 3-D map
    // frame tests the position in its own world coordinates).
    static bool neatlineHolds(const Mapframe& mapframe, const yanal::Point& pagePoint);
    void collectFromWorld(const CoordSys& system, const yanal::Point& point,
                          GeoDocCoordinateList& result) const;

    bool orderCustomised_ = false;
    GeoPageType type_;
    bool pageBoxFlag_ = false;
    double pageBox_[4] = {0, 0, 0, 0};
    toolkit::TypedMap<String, void> properties_;
    MapframeMap mapframes_{1.0, true};
    UuidList mapframeOrder_;
    // The map frame of each display-order position (null for an identifier
    // the page no longer holds), so that a look-up by position, which the
    // cursor makes for every map frame on every move, need not hash the
    // identifier's text. Kept up to date by the changes themselves, so that
    // readers only read it.
    std::vector<Mapframe*> orderedFrames_;
    UuidList mapframeIds_;
    UuidList addedIds_;
    toolkit::TypedVec<Mapframe> removedMapframes_{64, 64, true};
    GeoDoc* document_;
    bool modified_ = false;
    toolkit::TypedVec<GeoContent> contents_{-1, 64, true};
};

} // namespace vantorel::geokit
