// The store's tables of styles and coordinate systems.
#include "twx/TwxStore.h"

#include "twx/Twixie.h"
#include "twx/TwxArchive.h"
#include "twx/TwxCoordSysIndex.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStyle.h"

#include <memory>

namespace vantorel::twx {

using toolkit::String;

namespace {

// The style id that names the store's default style.
const char* const kDefaultStyleId = "default";
// The store's value naming its default coordinate system.
const char* const kCoordSysField = "coordsys";

const char* const kWgs84Text =
    "GEOGCS[\"WGS 84\",       DATUM[\"WGS_1984\",       SPHEROID[\"WGS 84\",6378137,298.257223563,       "
    "AUTHORITY[\"EPSG\",\"7030\"]],       AUTHORITY[\"EPSG\",\"6326\"]],       PRIMEM[\"Greenwich\",0, "
    "AUTHORITY[\"EPSG\",\"8901\"]],       UNIT[\"degree\",0.01745329251994328, AUTHORITY[\"EPSG\",\"9122\"]],       "
    "AUTHORITY[\"EPSG\",\"4326\"]]";

// One object for the whole program, so matchCoordSys can return a reference even when nothing
// matches.
const TwxCoordSys& sharedEmptyCoordSys() {
    static const TwxCoordSys empty;
    return empty;
}

} // namespace

const TwxCoordSys& wgs84CoordSys() {
    // Parsed, written out by toSrsText and parsed again, so the lasting object is built from the
    // writer's form of the text, not from the spaced literal above.
    static const TwxCoordSys wgs84(TwxCoordSys(String(kWgs84Text)).toSrsText());
    return wgs84;
}

// ------------------------------------------------------------ styles

TwxStyle* TwxStore::defaultStyle() const {
    // Made once per store and then shared. Its own id is a generated one, not "default"; getStyle
    // and addStyle map that word to this object before they touch the table.
    if (!defaultStyle_)
        defaultStyle_ = std::make_unique<TwxStyle>(defaultLineColor);
    return defaultStyle_.get();
}

TwxStyle* TwxStore::getStyle(const TwxRef& ref) const {
    // An empty id counts as the default here only when the location is empty too, while "default"
    // does so with any location. Other ids go to the table, and an unknown one also ends at the
    // default, so the result is never null.
    if ((ref.location().isEmpty() && ref.id().isEmpty()) || ref.id() == kDefaultStyleId)
        return defaultStyle();
    TwxStyle* style = styles_.find(ref.id());
    return style ? style : defaultStyle();
}

TwxStyle* TwxStore::addStyle(const TwxStyle& style) {
    if (style.getId() == kDefaultStyleId)
        return defaultStyle();
    // The first style stored under an id wins: a later one with the same id but other fields is
    // dropped, and the caller gets the stored one.
    if (TwxStyle* stored = styles_.find(style.getId()))
        return stored;
    std::unique_ptr<TwxStyle> clone = style.clone();
    // The key is the clone's id, not the given style's, because copying a style with an empty id
    // generates one. The clone is released only once the table holds it.
    if (!styles_.put(clone->getId(), clone.get()))
        throw std::bad_alloc();
    return clone.release();
}

void TwxStore::importStyle(const Twixie& twixie) {
    const TwxStyle* style = twixie.getStyle();
    addStyle(*style);
    const auto* resourceStyle = dynamic_cast<const TwxResourceStyle*>(style);
    // Asks the archive directly, since the store's own getResource throws for a missing resource.
    // An icon already present under that href is left as it is.
    if (!resourceStyle || resourceStyle->href.isEmpty() || archive().getResource(resourceStyle->href))
        return;
    const TwxRef icon(resourceStyle->href, String());
    TwxStore* origin = twixie.store();
    if (origin == this || !origin->hasResource(icon))
        return;
    std::unique_ptr<TwxResource> clone(origin->getResource(icon)->clone());
    // On false the clone is still owned here and is deleted on return.
    if (addResource(clone.get()))
        clone.release();
}

// ------------------------------------------------------------ coordinate systems

TwxCoordSys* TwxStore::addCoordSys(const TwxCoordSys& coordSys) {
    const String id = coordSys.getIdText();
    if (TwxCoordSys* stored = coordSystems_.find(id))
        return stored;
    std::unique_ptr<TwxCoordSys> clone = coordSys.clone();
    if (!coordSystems_.put(id, clone.get()))
        throw std::bad_alloc();
    TwxCoordSys* stored = clone.release();
    // An index already built must learn of the new entry, or findMatchingCoordSys would miss it;
    // without one there is nothing to update.
    if (coordSysIndex_) {
        try {
            coordSysIndex_->add(id, stored);
        } catch (const std::bad_alloc&) {
            // The entry is stored; the index is made again when next needed.
            coordSysIndex_.reset();
        }
    }
    return stored;
}

const TwxCoordSys* TwxStore::findCoordSysById(const String& id) const {
    return coordSystems_.find(id);
}

const TwxCoordSys& TwxStore::findCoordSys(const TwxRef& ref) const {
    const TwxCoordSys* stored = coordSystems_.find(ref.id());
    // A missing entry and one of type kNone both give the default. That is a reference to the
    // member itself, so its contents change with the next setDefaultCoordSys.
    return stored && stored->type != TwxCoordSys::kNone ? *stored : defaultCoordSys_;
}

const TwxCoordSys* TwxStore::findMatchingCoordSys(const TwxCoordSys& coordSys) const {
    if (const TwxCoordSys* stored = coordSystems_.find(coordSys.getIdText()))
        return stored;
    // The id look-up above is tried first, so the index is built only when a system has to be
    // matched by equality.
    if (!coordSysIndex_)
        coordSysIndex_ = std::make_unique<TwxCoordSysIndex>(coordSystems_);
    return coordSysIndex_->findEqual(coordSys);
}

const TwxCoordSys& TwxStore::matchCoordSys(const TwxCoordSys& coordSys) const {
    const TwxCoordSys* match = findMatchingCoordSys(coordSys);
    return match ? *match : sharedEmptyCoordSys();
}

void TwxStore::setCoordSys(const String& srsText) {
    // A text that fails the check leaves the current default unchanged.
    if (isValidSrsText(srsText))
        setDefaultCoordSys(TwxCoordSys(srsText));
}

void TwxStore::setDefaultCoordSys(const TwxCoordSys& coordSys) {
    const TwxCoordSys* stored = addCoordSys(coordSys);
    // The default is an object of its own beside the table entry, so findCoordSys can still fall
    // back to it after removeCoordSys drops that entry. The value written next holds "#" and the
    // id, which getCoordSys reads back as a reference.
    defaultCoordSys_.assign(*stored);
    setValue(schema_ids::kTwixie, kCoordSysField, "#" + stored->getIdText());
}

const TwxCoordSys& TwxStore::getCoordSys() const {
    String reference;
    getValue(reference, schema_ids::kTwixie, kCoordSysField, String());
    return findCoordSys(TwxRef(reference));
}

bool TwxStore::removeCoordSys(const String& id) {
    const TwxCoordSys* stored = coordSystems_.find(id);
    // The index is told first, while the pointer still refers to a stored entry.
    if (stored && coordSysIndex_)
        coordSysIndex_->remove(stored);
    return coordSystems_.remove(id);
}

} // namespace vantorel::twx
