#include "geokit/GeoPage.h"

#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/GeoDoc.h"
#include "geokit/Mapframe.h"
#include "geokit/MapframeOpts.h"
#include "toolkit/NumberText.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

namespace vantorel::geokit {

namespace {

struct CreatorSlot {
    MapframeCreator creator = nullptr;
    void* context = nullptr;
};

CreatorSlot& creatorSlot() {
    static CreatorSlot slot;
    return slot;
}

// Half the absolute shoelace sum over the neatline's edges. The edge from
// the last point back to the first is counted: for a ring that repeats its
// first point it adds nothing, and an open neatline needs it for its true
// area.
double neatlineArea(const yanal::Polygon& neatline) {
    const size_t n = neatline.count();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const yanal::Point& a = neatline[i];
        const yanal::Point& b = neatline[(i + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return std::fabs(sum) / 2.0;
}

// A decimal number in the "C" locale; 0 when the text holds none.
double readDecimal(const String& text) {
    char* end = nullptr;
    return toolkit::strtodSafe(text.c_str(), end);
}

} // namespace

GeoPageType::~GeoPageType() = default;

void UuidList::add(const Uuid& id) {
    auto copy = std::make_unique<Uuid>(id);
    if (!append(copy.get()))
        throw std::bad_alloc();
    copy.release();
}

void UuidList::eraseAt(uint32_t index) {
    Uuid* id = nullptr;
    if (removeAt(index, &id))
        delete id;
}

GeoPage::GeoPage(GeoDoc* document) : document_(document) {}

GeoPage::~GeoPage() {
    mapframes_.clear();
    mapframeOrder_.clear();
    mapframeIds_.clear();
    addedIds_.clear();
    removedMapframes_.clear();
    properties_.clear();
    contents_.clear();
}

// --- Virtual operations -----------------------------------------------------

int GeoPage::pageNumber() const { return -1; }

bool GeoPage::isInDocument() const {
    // A page without a number (-1) is in no document.
    const int number = pageNumber();
    return document_ && number >= 0 && uint32_t(number) < document_->pageCount();
}

Mapframe* GeoPage::addMapframe(const MapframeOpts& opts) {
    std::unique_ptr<Mapframe> created(createMapframe(opts));
    if (!created)
        return nullptr;
    Mapframe* mapframe = created.get();
    insertMapframe(created.release());
    addedIds_.add(mapframe->uuid());
    setModified();
    return mapframe;
}

const UuidList& GeoPage::setMapframeOrder(const toolkit::TypedVec<Uuid>& order) {
    orderCustomised_ = true;
    mapframeOrder_.clear();
    for (const Uuid* id : order) {
        if (id)
            mapframeOrder_.add(*id);
    }
    dropInvalidFromOrder();
    resolveOrder();
    setModified();
    return mapframeOrder_;
}

void GeoPage::resetMapframeOrder() {
    mapframeOrder_.clear();
    for (const Uuid* id : mapframeIds_) {
        if (!isRemoved(*id))
            mapframeOrder_.add(*id);
    }
    dropInvalidFromOrder();
    resolveOrder();
    orderCustomised_ = false;
}

String GeoPage::infoText() const {
    String text;
    for (uint32_t i = 0; i < mapframeCount(); ++i)
        text += mapframe(i).infoText();
    return text;
}

void GeoPage::pageBox(double box[4]) const {
    for (int i = 0; i < 4; ++i)
        box[i] = pageBox_[i];
}

void GeoPage::setPageBox(double x0, double y0, double x1, double y1) {
    pageBox_[0] = x0;
    pageBox_[1] = y0;
    pageBox_[2] = x1;
    pageBox_[3] = y1;
}

bool GeoPage::pageBoxFlag() const { return pageBoxFlag_; }

void GeoPage::setPageBoxFlag(bool flag) { pageBoxFlag_ = flag; }

void GeoPage::assignPageBox(double x0, double y0, double x1, double y1) {
    setPageBox(x0, y0, x1, y1);
    pageBoxFlag_ = false;
}

bool GeoPage::acceptsMapframe(const Mapframe&) const { return true; }

toolkit::TypedVec<GeoContent>& GeoPage::linkedItems() { return contents_; }

void GeoPage::setContents(const toolkit::TypedVec<GeoContent>* items) {
    if (!items || items == &contents_)
        return;
    // Items that stay would otherwise be deleted by emptying the owning list
    // and then listed again as dangling pointers.
    uint32_t index = 0;
    for (GeoContent* old : contents_) {
        if (!items->findIndex(old, index))
            delete old;
    }
    contents_.setOwns(false);
    contents_.clear();
    contents_.setOwns(true);
    for (GeoContent* item : *items)
        addContent(item);
}

void GeoPage::addContent(GeoContent* item) {
    uint32_t index = 0;
    if (!item || contents_.findIndex(item, index))
        return;
    if (!contents_.append(item))
        throw std::bad_alloc();
}

void GeoPage::removeContent(GeoContent* item) {
    GeoContent* removed = nullptr;
    if (contents_.removeItem(item, &removed))
        delete removed;
}

bool GeoPage::exportMapframe(const Mapframe&, const String&, void*) { return false; }

Mapframe* GeoPage::createMapframe(const MapframeOpts& opts) {
    const CreatorSlot& slot = creatorSlot();
    if (!slot.creator)
        return nullptr;
    Mapframe* mapframe = slot.creator(slot.context, this, opts.coordSysText, opts.pagePoints, opts.worldPoints,
                                      opts.neatline, opts.encodingKind);
    if (mapframe)
        applyOpts(*mapframe, opts);
    return mapframe;
}

bool GeoPage::find3dAnnotation() { return false; }

bool GeoPage::doHasContentIn(int, int, int, int) const { return false; }
bool GeoPage::doHasContentAtZoom(double) const { return false; }
bool GeoPage::doHasContentOfKind(int) const { return false; }

void GeoPage::setMapframeCreator(MapframeCreator creator, void* context) {
    creatorSlot() = CreatorSlot{creator, creator ? context : nullptr};
}

void GeoPage::applyOpts(Mapframe& mapframe, const MapframeOpts& opts) {
    if (opts.pageToWorld) {
        // Both directions together: conversions to the page use the inverse,
        // and a stale one would place every coordinate wrongly.
        yanal::Transform inverse;
        opts.pageToWorld->inverse(inverse);
        mapframe.setPageToWorld(*opts.pageToWorld);
        mapframe.setWorldToPage(inverse);
    }
    mapframe.setIs3D(opts.is3D);
    if (opts.uuid)
        mapframe.setUuid(*opts.uuid);
    mapframe.setDisplayCoordSys(opts.displayCoordSysText);
    mapframe.setCoordSysText(opts.sourceCoordSysText);
    MapframeType type = mapframe.type();
    type.producerName = opts.producerName;
    type.vendorName = opts.vendorName;
    mapframe.setType(type);
    mapframe.setExportSettings(opts.exportSettings());
    mapframe.setModified();
}

// --- Map frames ---------------------------------------------------------

void GeoPage::insertMapframe(Mapframe* mapframe) {
    std::unique_ptr<Mapframe> owned(mapframe);
    const Uuid id = mapframe->uuid();
    mapframeOrder_.add(id);
    mapframeIds_.add(id);
    if (!mapframes_.put(id, mapframe)) {
        mapframeOrder_.eraseAt(mapframeOrder_.count() - 1);
        mapframeIds_.eraseAt(mapframeIds_.count() - 1);
        throw std::bad_alloc();
    }
    owned.release();
    resolveOrder();
}

bool GeoPage::fileReadMapframe(Mapframe* mapframe) {
    if (!mapframes_.put(mapframe->uuid(), mapframe))
        return false;
    // It shadows an equal identifier the order may hold already.
    resolveOrder();
    return true;
}

void GeoPage::resolveOrder() {
    orderedFrames_.clear();
    orderedFrames_.reserve(mapframeOrder_.count());
    for (const Uuid* id : mapframeOrder_)
        orderedFrames_.push_back(id ? mapframes_.find(*id) : nullptr);
}

void GeoPage::setLoadOrder(const toolkit::TypedVec<Uuid>& order) {
    mapframeIds_.clear();
    addedIds_.clear();
    for (const Uuid* id : order) {
        if (!id)
            continue;
        mapframeIds_.add(*id);
        addedIds_.add(*id);
    }
    modified_ = false;
}

Mapframe& GeoPage::mapframe(uint32_t index) const {
    Mapframe* found = nullptr;
    if (orderedFrames_.size() == mapframeOrder_.count()) {
        if (index < orderedFrames_.size())
            found = orderedFrames_[index];
    } else {
        // A change that ran out of memory half-way: the order as it stands.
        const Uuid* id = mapframeOrder_.at(index);
        found = id ? mapframes_.find(*id) : nullptr;
    }
    return found ? *found : Mapframe::nullMapframe();
}

Mapframe* GeoPage::mapframeById(const Uuid& id) const { return mapframes_.find(id); }

Mapframe* GeoPage::mapframeAtPoint(double x, double y) const {
    for (uint32_t i = 0; i < mapframeCount(); ++i) {
        Mapframe& candidate = mapframe(i);
        if (candidate.outline().contains(x, y))
            return &candidate;
    }
    return nullptr;
}

bool GeoPage::removeMapframeAt(uint32_t index) {
    const Uuid* id = mapframeOrder_.at(index);
    if (!id)
        return false;
    Mapframe* mapframe = mapframes_.find(*id);
    if (mapframe) {
        // Kept until the page goes: callers may still hold it.
        if (!removedMapframes_.append(mapframe))
            throw std::bad_alloc();
        mapframes_.remove(*id);
    }
    uint32_t held = 0;
    if (mapframeIds_.findIndex(id, held))
        mapframeIds_.eraseAt(held);
    mapframeOrder_.eraseAt(index);
    // Removing the map frame may uncover one it shadowed.
    resolveOrder();
    setModified();
    return mapframe != nullptr;
}

bool GeoPage::removeMapframe(const Uuid& id) {
    for (uint32_t i = 0; i < mapframeOrder_.count(); ++i) {
        if (*mapframeOrder_.at(i) == id)
            return removeMapframeAt(i);
    }
    return false;
}

uint32_t GeoPage::largestMapframeIndex() const {
    double best = -DBL_MAX;
    uint32_t bestIndex = 0;
    for (uint32_t i = 0; i < mapframeCount(); ++i) {
        const Mapframe& candidate = mapframe(i);
        if (!candidate.isValid() || candidate.neatline().isEmpty())
            continue;
        const double area = neatlineArea(candidate.neatline());
        if (area > best) {
            best = area;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void GeoPage::dropInvalidFromOrder() {
    for (uint32_t i = 0; i < mapframeOrder_.count();) {
        const Uuid& id = *mapframeOrder_.at(i);
        const Mapframe* found = mapframes_.find(id);
        if (!found || !found->isValid() || isRemoved(id))
            removeMapframeAt(i); // the next entry moves into position i
        else
            ++i;
    }
}

bool GeoPage::isRemoved(const Uuid& id) const {
    for (const Mapframe* removed : removedMapframes_) {
        if (removed->uuid() == id)
            return true;
    }
    return false;
}

void GeoPage::setModified() {
    modified_ = true;
    if (document_)
        document_->setModified(true);
}

// --- Coordinates on the page ------------------------------------------------

bool GeoPage::neatlineHolds(const Mapframe& mapframe, const yanal::Point& pagePoint) {
    if (!mapframe.is3D())
        return mapframe.neatline().contains(pagePoint);
    // A 3-D map frame's neatline is in its own world coordinates.
    return mapframe.neatline().contains(mapframe.pageToMapframe(pagePoint.x, pagePoint.y, pagePoint.z));
}

void GeoPage::collectFromWorld(const CoordSys& system, const yanal::Point& point,
                               GeoDocCoordinateList& result) const {
    for (uint32_t i = 0; i < mapframeCount(); ++i) {
        Mapframe& candidate = mapframe(i);
        if (!candidate.isValid())
            continue;
        const CoordSys& own = candidate.coordSys();
        if (!own.hasWgs84Shift() && !own.isSame(system) && !(own.isLocal() && system.isLocal()))
            continue;
        yanal::Point page;
        if (!candidate.worldToPage(system, page, point.x, point.y, point.z))
            continue;
        if (neatlineHolds(candidate, page))
            result.add(page.x, page.y, page.z, &candidate);
    }
}

GeoDocCoordinateList* GeoPage::findCoordinates(const String& coordSysText, const yanal::Point& point) const {
    auto result = std::make_unique<GeoDocCoordinateList>();
    if (coordSysText == "PDF") {
        for (uint32_t i = 0; i < mapframeCount(); ++i) {
            Mapframe& candidate = mapframe(i);
            if (candidate.isValid() && candidate.neatline().contains(point))
                result->add(point.x, point.y, point.z, &candidate);
        }
        return result.release();
    }
    const CoordSys system(coordSysText);
    if (!system.error())
        collectFromWorld(system, point, *result);
    return result.release();
}

GeoDocCoordinateList* GeoPage::findGridCoordinates(const String& displayText, const String& gridText,
                                                   const String& elevationText) const {
    auto result = std::make_unique<GeoDocCoordinateList>();
    const double elevation = elevationText.isEmpty() ? 0.0 : readDecimal(elevationText);
    for (uint32_t i = 0; i < mapframeCount(); ++i) {
        Mapframe& candidate = mapframe(i);
        if (!candidate.isValid() || !candidate.coordSys().hasWgs84Shift())
            continue;
        yanal::Point page;
        if (!candidate.gridTextToPage(displayText, elevation, gridText, page))
            continue;
        if (neatlineHolds(candidate, page))
            result->add(page.x, page.y, page.z, &candidate);
    }
    return result.release();
}

GeoDocCoordinateList* GeoPage::findTextCoordinates(const String& coordSysText, const String& longitudeText,
                                                   const String& latitudeText,
                                                   const String& elevationText) const {
    double longitude = 0.0;
    double latitude = 0.0;
    // Texts that are no angles must not be located as (0, 0).
    if (!parseAngle(longitudeText.c_str(), latitudeText.c_str(), longitude, latitude, false))
        return new GeoDocCoordinateList();
    const double elevation = elevationText.isEmpty() ? HUGE_VAL : readDecimal(elevationText.removeAll(','));
    return findCoordinates(coordSysText, yanal::Point(longitude, latitude, elevation));
}

} // namespace vantorel::geokit
