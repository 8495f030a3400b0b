#include "geokit/Mapframe.h"

#include "geokit/CtEngine.h"
#include "geokit/EncodingCompatibility.h"
#include "geokit/GeoPage.h"
#include "geokit/GridRef.h"
#include "geokit/HyxProjectionCodes.h"
#include "geokit/InferenceEngine.h"
#include "geokit/WorldEngines.h"
#include "toolkit/Translate.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace vantorel::geokit {

namespace {

const char* tr(const char* text) { return toolkit::translate(text); }

// Raised by page() and reported by the page-box region alike.
const char* const kInvalidPageText = "The document page is invalid";

std::unique_ptr<char[]> copyText(const char* text) {
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------
// Exceptions and the type record.

namespace exception {

GeoException::GeoException(const String& message, int code) : message_(message), code_(code) {}
GeoException::~GeoException() = default;

InvalidPageException::InvalidPageException() : GeoException(tr(kInvalidPageText), -1) {}

} // namespace exception

MapframeType::~MapframeType() = default;

// ---------------------------------------------------------------------------
// Construction.

Mapframe::Mapframe(GeoPage* page)
    : coordSys_(CoordSys::wgs84()), pool_(std::make_unique<CtEnginePool>()), worldUnit_(toolkit::Unit::none()),
      displayUnit_(toolkit::Unit::none()), extraUnit_(toolkit::Unit::none()), pageNumber_(page ? page->pageNumber() : 0),
      page_(page), engines_(WorldEngines::forSystem(coordSys_)) {}

Mapframe::Mapframe(const Mapframe& other)
    : type_(other.type_), coordSys_(other.coordSys_),
      displayCoordSys_(other.displayCoordSys_ ? std::make_unique<CoordSys>(*other.displayCoordSys_) : nullptr),
      pool_(std::make_unique<CtEnginePool>()), modified_(other.modified_), name_(other.name_),
      coordSysText_(other.coordSysText_), worldUnit_(other.worldUnit_), displayUnit_(other.displayUnit_),
      extraUnit_(other.extraUnit_), gridName_(other.gridName_), pageNumber_(other.pageNumber_), uuid_(other.uuid_),
      errorText_(copyText(other.errorText_.get())), neatline_(other.neatline_), worldPoints_(other.worldPoints_),
      pagePoints_(other.pagePoints_), pageToWorld_(other.pageToWorld_), worldToPage_(other.worldToPage_),
      page_(other.page_), is3D_(other.is3D_), worldIsGeographic_(other.worldIsGeographic_), export_(other.export_),
      engines_(other.engines_) {
    std::memcpy(neatlineBounds_, other.neatlineBounds_, sizeof neatlineBounds_);
}

Mapframe::~Mapframe() = default;

// ---------------------------------------------------------------------------
// Virtual operations of the base.

const yanal::Polygon& Mapframe::outline() const { return outline_; }

yanal::Point Mapframe::neatlineUpperLeft() const { return yanal::Point(neatline_.left(), neatline_.bottom()); }

yanal::Point Mapframe::neatlineLowerRight() const { return yanal::Point(neatline_.right(), neatline_.top()); }

Mapframe* Mapframe::clone() const { return new Mapframe(*this); }

bool Mapframe::georegister(const String&, const MapframeRegistration&, bool) { return false; }

String Mapframe::infoText() const { return String(); }

void Mapframe::loadEncodingInfo() {}

String Mapframe::encodingText() const { return String(); }

// ---------------------------------------------------------------------------
// Setters.

void Mapframe::setCoordSys(const String& text) {
    coordSys_ = CoordSys(text);
    engines_ = WorldEngines::forSystem(coordSys_);
    if (coordSys_.error())
        setErrorText(coordSys_.error());
}

void Mapframe::setErrorText(const char* text) { errorText_ = copyText(text); }

void Mapframe::setUuid(const toolkit::Uuid& uuid) {
    uuid_ = uuid;
    modified_ = true;
}

void Mapframe::setPagePoints(const yanal::Polygon& points) {
    pagePoints_ = points;
    modified_ = true;
}

void Mapframe::setWorldPoints(const yanal::Polygon& points) {
    worldPoints_ = points;
    modified_ = true;
}

void Mapframe::setNeatline(const yanal::Polygon& neatline) {
    neatline_ = neatline;
    neatlineBounds_[0] = neatline.left();
    neatlineBounds_[1] = neatline.top();
    neatlineBounds_[2] = neatline.right();
    neatlineBounds_[3] = neatline.bottom();
    modified_ = true;
}

void Mapframe::setAuxiliaryText(const String& text) { export_.text1 = text; }

void Mapframe::setAuxiliaryText2(const String& text) { export_.text2 = text; }

void Mapframe::setPageToWorld(const yanal::Transform& transform) {
    pageToWorld_ = transform;
    modified_ = true;
}

void Mapframe::setWorldToPage(const yanal::Transform& transform) {
    worldToPage_ = transform;
    modified_ = true;
}

GeoPage* Mapframe::page() const {
    if (!page_) {
        std::fputs("geokit::Mapframe::page(): invalid page exception\n", stdout);
        std::fflush(stdout);
        throw exception::InvalidPageException();
    }
    return page_;
}

// ---------------------------------------------------------------------------
// Display system.

namespace {

struct GridPrefix {
    const char* prefix;
    const char* name;
};

// In the order they are tested.
const GridPrefix kDisplayGridPrefixes[] = {
    {"MGRS:", "MGRS"}, {"BNG:", "BNG"}, {"USNG:", "USNG"}, {"GEOREF:", "GEOREF"}, {"Dynamic Zone UTM:", "Dynamic Zone UTM"},
};

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

} // namespace

void Mapframe::setDisplayCoordSys(const String& text) {
    if (text.isEmpty()) {
        displayCoordSys_.reset();
        return;
    }
    gridName_ = String();
    std::string systemText = text.toStdString();
    for (const GridPrefix& grid : kDisplayGridPrefixes) {
        if (startsWith(systemText, grid.prefix)) {
            gridName_ = grid.name;
            systemText.erase(0, std::strlen(grid.prefix));
            break;
        }
    }
    const String resolved = resolveCoordSysText(String(systemText.c_str()));
    if (displayCoordSys_)
        displayCoordSys_->set(resolved);
    else
        displayCoordSys_ = std::make_unique<CoordSys>(resolved);
    if (displayCoordSys_->error())
        setErrorText(displayCoordSys_->error());
    modified_ = true;
}

String Mapframe::displayCoordSysText() const {
    if (!displayCoordSys_)
        return String();
    const String wkt = displayCoordSys_->toWkt(false);
    if (gridName_.isEmpty())
        return wkt;
    return gridName_ + ":" + wkt;
}

String Mapframe::resolveCoordSysText(const String& text) const {
    const CoordSys system(text);
    if (system.error())
        return String();
    if (system.isLocal())
        return text;
    // The map's location: the world registration points as longitude and
    // latitude. They are in the map frame's own system, whatever system the
    // text names; those of a local system locate nothing.
    yanal::Polygon geographic;
    if (worldIsGeographic_ || coordSys_.isGeographic()) {
        geographic = worldPoints_;
    } else if (coordSys_.isProjected()) {
        std::vector<yanal::Point> points(worldPoints_.points());
        std::optional<WorldEngines> spare;
        engines(spare).toGeographic().transform(points.data(), static_cast<int>(points.size()));
        // A position that did not convert would spoil the extent.
        for (const yanal::Point& point : points) {
            if (point.hasFiniteXY())
                geographic.add(point);
        }
    }
    // The map's location chooses the datum shift and EPSG code.
    return InferenceEngine().resolve(system.toWkt(false), geographic);
}

// ---------------------------------------------------------------------------
// Engines.

namespace {

// The engine of one conversion: a kept one, or else one of the pool whose
// unit is held while this lives.
class EngineInUse {
public:
    EngineInUse(const CtEngine* kept, CtEnginePool& pool, const CoordSys& source, const CoordSys& target) {
        if (kept) {
            engine_ = kept;
            return;
        }
        lease_.emplace(pool.acquire(source, target));
        engine_ = &lease_->engine();
    }

    int transform(yanal::Point* points, int count) const { return engine_->transform(points, count); }

private:
    std::optional<CtEnginePool::Lease> lease_;
    const CtEngine* engine_ = nullptr;
};

} // namespace

const WorldEngines& Mapframe::engines(std::optional<WorldEngines>& spare) const {
    // Equal definitions convert alike; the kept engines hold theirs alive,
    // so its address cannot be another system's.
    if (engines_->world().def() == coordSys_.def())
        return *engines_;
    return spare.emplace(coordSys_);
}

const CtEngine* Mapframe::keptTo(const CoordSys& target) const {
    return engines_->world().def() == coordSys_.def() ? engines_->to(target) : nullptr;
}

const CtEngine* Mapframe::keptFrom(const CoordSys& source) const {
    return engines_->world().def() == coordSys_.def() ? engines_->from(source) : nullptr;
}

// ---------------------------------------------------------------------------
// Conversions.

yanal::Point Mapframe::pageToMapframe(double x, double y, double z) const {
    return pageToWorld_.apply(yanal::Point(x, y, z));
}

void Mapframe::pageToMapframeInPlace(yanal::Point& point) const { pageToWorld_.applyInPlace(point); }

bool Mapframe::pageToWorldInPlace(const CoordSys& target, yanal::Point& point) const {
    pageToWorld_.applyInPlace(point);
    const EngineInUse engine(keptTo(target), *pool_, coordSys_, target);
    return engine.transform(&point, 1) == 1;
}

bool Mapframe::pageToWorld(const CoordSys& target, yanal::Point& out, double x, double y, double z) const {
    out = yanal::Point(x, y, z);
    return pageToWorldInPlace(target, out);
}

int Mapframe::pageToWorldPoint(const CoordSys& target, yanal::Point& point) const {
    return pageToWorldInPlace(target, point) ? 1 : 0;
}

bool Mapframe::worldToPageInPlace(const CoordSys& source, yanal::Point& point) const {
    yanal::Point converted = point;
    {
        const EngineInUse engine(keptFrom(source), *pool_, source, coordSys_);
        if (engine.transform(&converted, 1) != 1)
            return false;
    }
    point = worldToPage_.apply(converted);
    return true;
}

bool Mapframe::worldToPage(const CoordSys& source, yanal::Point& out, double x, double y, double z) const {
    yanal::Point point(x, y, z);
    if (!worldToPageInPlace(source, point))
        return false;
    out = point;
    return true;
}

int Mapframe::worldToPageArray(const CoordSys& source, yanal::Point* points, int count) const {
    if (!points || count <= 0)
        return 0;
    int converted;
    {
        const EngineInUse engine(keptFrom(source), *pool_, source, coordSys_);
        converted = engine.transform(points, count);
    }
    for (int i = 0; i < count; ++i) {
        if (converted == count || points[i].hasFiniteXY())
            worldToPage_.applyInPlace(points[i]);
    }
    return converted;
}

bool Mapframe::worldToGeographic(yanal::Point* points, int count) const {
    if (!coordSys_.isProjected() || worldIsGeographic_)
        return worldIsGeographic_ || !coordSys_.isLocal();
    std::optional<WorldEngines> spare;
    return engines(spare).toGeographic().transform(points, count) == count;
}

bool Mapframe::geographicToWorld(yanal::Point* points, int count) const {
    if (!coordSys_.isProjected())
        return false;
    std::optional<WorldEngines> spare;
    return engines(spare).fromGeographic().transform(points, count) == count;
}

bool Mapframe::geographicToWorldList(std::vector<yanal::Point>& points) const {
    return geographicToWorld(points.data(), static_cast<int>(points.size()));
}

void Mapframe::toMeters(double& x, double& y) const {
    if (!(coordSys_.isProjected() || coordSys_.isLocal()) || !coordSys_.def())
        return;
    const toolkit::Unit& unit = coordSys_.def()->unit;
    // Page systems carry no unit: their values stay as they are.
    if (unit.kind() != toolkit::Unit::Linear || !(unit.factor() > 0))
        return;
    x = toolkit::Unit::convert(x, unit, toolkit::Unit::meter());
    y = toolkit::Unit::convert(y, unit, toolkit::Unit::meter());
}

// ---------------------------------------------------------------------------
// Grid references.

bool Mapframe::gridTextToPage(const String& displayText, double elevation, const String& gridText,
                              yanal::Point& out) const {
    // The grids a display text can name, tested in this order; the Dynamic
    // Zone UTM display names no grid of references.
    static const GridPrefix kReferenceGrids[] = {
        {"MGRS:", "MGRS"}, {"BNG:", "BNG"}, {"USNG:", "USNG"}, {"GEOREF:", "GEOREF"}};
    const std::string display = displayText.toStdString();
    const GridPrefix* grid = nullptr;
    for (const GridPrefix& candidate : kReferenceGrids) {
        if (startsWith(display, candidate.prefix)) {
            grid = &candidate;
            break;
        }
    }
    if (!grid)
        return false;

    std::string reference = gridText.toStdString();
    if (std::strcmp(grid->name, "MGRS") == 0 || std::strcmp(grid->name, "USNG") == 0)
        reference.erase(std::remove(reference.begin(), reference.end(), ' '), reference.end());

    const CoordSys system(String(display.substr(std::strlen(grid->prefix)).c_str()));
    if (system.error() || system.isLocal())
        return false;
    const CoordSys geographic = system.isProjected() ? system.geographic() : system;
    if (geographic.error())
        return false;

    yanal::Point position;
    const CtEngine withinGeographic(geographic, geographic);
    if (!fromGridReference(reference.c_str(), withinGeographic, elevation, grid->name, position))
        return false;
    if (!(position.x > -360 && position.x < 360 && position.y > -90 && position.y < 90))
        return false;
    return worldToPage(geographic, out, position.x, position.y, position.z);
}

// ---------------------------------------------------------------------------
// Encodings.

String Mapframe::hyxProjectionCode(const String& projectionName) { return HyxProjectionCodes::codeOf(projectionName); }

bool Mapframe::hasHyxProjectionCode(const String& projectionName) { return HyxProjectionCodes::hasCode(projectionName); }

bool Mapframe::hasHyxProjection() const {
    if (coordSys_.error())
        return false;
    if (!coordSys_.isProjected())
        return true;
    const String& name = coordSys_.def()->projectionName;
    return !name.isEmpty() && hasHyxProjectionCode(name);
}

int Mapframe::getCompatibility(const String& text) { return EncodingCompatibility::of(text); }

// ---------------------------------------------------------------------------
// Points within a region.

// The page's box (x0, y0, x1, y1) as a region. A map frame without a page
// has none: the run reports that instead of throwing.
bool Mapframe::pageBoxRegion(yanal::Polygon& region, String& error) const {
    if (!page_) {
        error = tr(kInvalidPageText);
        return false;
    }
    double box[4] = {0, 0, 0, 0};
    page_->pageBox(box);
    region.add(box[0], box[3]);
    region.add(box[0], box[1]);
    region.add(box[2], box[1]);
    region.add(box[2], box[3]);
    return true;
}

bool Mapframe::regionOf(int mode, yanal::Polygon& region, String& error) const {
    region.clear();
    if (mode == 0) {
        region = neatline_;
        return true;
    }
    if (mode == 1)
        return pageBoxRegion(region, error);
    const double extent = 14400;
    region.add(-extent, -extent);
    region.add(-extent, extent);
    region.add(extent, extent);
    region.add(extent, -extent);
    return true;
}

yanal::Polygon Mapframe::selectPointsInRegion(const String& coordSysText, const yanal::Polygon& worldPoints,
                                              String& error, int mode) const {
    yanal::Polygon selected;
    const CoordSys system(coordSysText);
    if (system.error()) {
        error = tr("There is an invalid spatial reference.");
        return selected;
    }
    yanal::Polygon region;
    if (!regionOf(mode, region, error))
        return selected;

    // A point outside is pulled once by 1 % of the region's size toward the
    // region's centre.
    const double dx = 0.01 * (region.right() - region.left());
    const double dy = 0.01 * (region.top() - region.bottom());
    const double centreX = (region.left() + region.right()) / 2;
    const double centreY = (region.bottom() + region.top()) / 2;

    const EngineInUse engine(keptFrom(system), *pool_, system, coordSys_);
    for (const yanal::Point& worldPoint : worldPoints.points()) {
        yanal::Point point = worldPoint;
        if (engine.transform(&point, 1) != 1)
            continue;
        worldToPage_.applyInPlace(point);
        if (!region.contains(point)) {
            point.x += point.x >= centreX ? -dx : dx;
            point.y += point.y >= centreY ? -dy : dy;
            if (!region.contains(point))
                break;
        }
        selected.add(point);
    }
    return selected;
}

// ---------------------------------------------------------------------------
// The NULL map frame and the tracked map frame.

Mapframe& Mapframe::nullMapframe() {
    static Mapframe nullFrame(nullptr);
    // Pages on different threads may hand it out at once.
    static std::mutex markLock;
    std::lock_guard<std::mutex> guard(markLock);
    if (!nullFrame.errorText())
        nullFrame.setErrorText(tr("This is a NULL Mapframe"));
    return nullFrame;
}

namespace {

std::mutex& trackedLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const Mapframe>& trackedSlot() {
    static std::shared_ptr<const Mapframe> slot;
    return slot;
}

} // namespace

std::shared_ptr<const Mapframe> trackedMapframe() {
    std::lock_guard<std::mutex> guard(trackedLock());
    return trackedSlot();
}

void setTrackedMapframe(std::shared_ptr<const Mapframe> mapframe) {
    std::shared_ptr<const Mapframe> previous;
    {
        std::lock_guard<std::mutex> guard(trackedLock());
        previous = std::move(trackedSlot());
        trackedSlot() = std::move(mapframe);
    }
    // previous goes here, outside the lock.
}

yanal::Point Mapframe::trackWorldToPage(double x, double y, double z) {
    const std::shared_ptr<const Mapframe> tracked = trackedMapframe();
    if (!tracked)
        return yanal::Point(NAN, NAN, z);
    return tracked->worldToPage_.apply(yanal::Point(x, y, z));
}

} // namespace vantorel::geokit
