#include "geokit/CoordSysCache.h"

#include "geokit/CoordSysGdal.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstring>

namespace vantorel::geokit {

namespace {

int compareShifts(const CoordSys::Cs& a, const CoordSys::Cs& b) {
    if (a.hasTowgs84 != b.hasTowgs84)
        return a.hasTowgs84 ? -1 : 1;
    for (int i = 0; a.hasTowgs84 && i < 7; ++i)
        if (a.towgs84[i] != b.towgs84[i])
            return a.towgs84[i] < b.towgs84[i] ? -1 : 1;
    return 0;
}

// WKT 1 as toWkt writes it; WKT 2 for a system GDAL cannot write as WKT 1,
// so that no system reads as an empty text.
String writtenForComparison(const OGRSpatialReference& srs) {
    String written = exportWkt(srs, false);
    if (!written.isEmpty())
        return written;
    char* wkt2 = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    srs.exportToWkt(&wkt2, options);
    written = wkt2 ? wkt2 : "";
    CPLFree(wkt2);
    return written;
}

} // namespace

CoordSysCache& CoordSysCache::instance() {
    // Lives until the process ends: definitions held by other static objects
    // are released after static destruction began.
    static CoordSysCache* const cache = new CoordSysCache;
    return *cache;
}

CoordSysCache::CoordSysCache() : definitions_(&compare) {}

// Definitions are ordered by what is cheap to read first (PROJ text, unit,
// shift), and by what a reader sees of them only when all that is equal.
int CoordSysCache::compare(const void* probe, const void* item) {
    // A held definition's own look-up (its release, its removal) needs no
    // identity written.
    if (probe == item)
        return 0;
    const auto& a = *static_cast<const CoordSys::Cs*>(probe);
    const auto& b = *static_cast<const CoordSys::Cs*>(item);
    if (a.isLocal != b.isLocal)
        return a.isLocal ? -1 : 1;
    if (a.isLocal) {
        // Page systems by their text alone; they have nothing else.
        const int byPage = std::strcmp(a.pageText.c_str(), b.pageText.c_str());
        if (byPage != 0 || !a.pageText.isEmpty())
            return byPage < 0 ? -1 : byPage > 0;
    } else if (const int byProj4 = std::strcmp(a.proj4.c_str(), b.proj4.c_str())) {
        return byProj4 < 0 ? -1 : 1;
    }
    // proj.4 texts carry no angular unit: a system in grads must not share
    // the definition of one in degrees.
    if (a.unit.factor() != b.unit.factor())
        return a.unit.factor() < b.unit.factor() ? -1 : 1;
    if (const int byShift = compareShifts(a, b))
        return byShift;
    // Equal identities name the same authority code: comparing the codes
    // first spares writing the WKT of systems that differ in their code.
    if (const int byCode = std::strcmp(a.authorityCode.c_str(), b.authorityCode.c_str()))
        return byCode < 0 ? -1 : 1;
    const int byIdentity = identityLocked(a).compare(identityLocked(b));
    return byIdentity < 0 ? -1 : byIdentity > 0;
}

const String& CoordSysCache::identityLocked(const CoordSys::Cs& cs) {
    if (cs.identityMade_)
        return cs.identity_;
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    String identity = cs.hasSrs() ? writtenForComparison(*cs.srs()) : String();
    // The geographic part as parsed may differ where the system does not
    // show it (an authalic sphere replaces the ellipsoid). Taken with its
    // shift attached, as every reader of it sees it.
    if (const OGRSpatialReference* geographic = cs.hasGeographicSrs() ? cs.geographicSrs() : nullptr)
        identity += "\n" + writtenForComparison(*geographic);
    cs.identity_ = identity;
    cs.identityMade_ = true;
    return cs.identity_;
}

uint32_t CoordSysCache::hashText(const char* text) {
    uint32_t hash = 5381;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = hash * 33 + *p;
    return hash;
}

CoordSysCache::TextIndex::iterator CoordSysCache::findEntry(TextIndex& index, const char* text) {
    const auto [first, last] = index.equal_range(hashText(text));
    for (auto entry = first; entry != last; ++entry)
        if (std::strcmp(entry->second.text.c_str(), text) == 0)
            return entry;
    return index.end();
}

CoordSys::Cs* CoordSysCache::findText(const char* text, bool esriRetry, String* heldText) {
    toolkit::CriticalSectionLock guard(definitions_.lock());
    TextIndex& index = texts(esriRetry);
    const auto found = findEntry(index, text);
    // A definition whose last release is under way is left to its owner,
    // who keeps it or takes its texts out.
    if (found == index.end() || !found->second.cs->addRefUnlessZero())
        return nullptr;
    if (heldText)
        *heldText = found->second.text;
    return found->second.cs;
}

CoordSys::Cs* CoordSysCache::intern(CoordSys::Cs* parsed, const String& text, bool esriRetry, String& error) {
    CoordSys::Cs* lost = nullptr;
    CoordSys::Cs* held = nullptr;
    {
        toolkit::CriticalSectionLock guard(definitions_.lock());
        forgetIfOnlyKeptLocked(parsed);
        held = definitions_.intern(parsed, lost, [](CoordSys::Cs*) {});
        rememberText(held, text, esriRetry);
        error = held->readRefusal();
    }
    delete lost;
    return held;
}

// Called under the lock with a reference on cs held, so cs outlives this.
void CoordSysCache::rememberText(CoordSys::Cs* cs, const String& text, bool esriRetry) {
    auto& keys = cs->textKeys_;
    const std::pair<String, bool> key(text, esriRetry);
    if (keys.size() >= kTextsPerDefinition || std::find(keys.begin(), keys.end(), key) != keys.end())
        return;
    // The text may still name a dying definition: this one replaces it, and
    // the dying one's removal then leaves it alone.
    TextIndex& index = texts(esriRetry);
    const auto found = findEntry(index, text.c_str());
    if (found != index.end())
        found->second.cs = cs;
    else
        index.emplace(hashText(text.c_str()), TextEntry{text, cs});
    keys.push_back(key);
}

bool CoordSysCache::keepReleased(CoordSys::Cs* cs) {
    CoordSys::Cs* evicted = nullptr;
    CoordSys::Cs* part = nullptr;
    {
        toolkit::CriticalSectionLock guard(definitions_.lock());
        if (!definitions_.holds(cs)) {
            removeLocked(cs);
            return false;
        }
        // Its count is 0 and it is still held: no look-up handed it out
        // (they take the lock and never raise a count from 0), so the
        // cache may own it again.
        cs->addRef();
        cs->keptByCache_ = true;
        kept_.push_back(cs);
        // A kept definition holds no other: its geographic part is kept, or
        // not, on its own, and is found again by its text.
        if (cs->geographic_.def != cs) {
            part = cs->geographic_.def;
            cs->geographic_.def = nullptr;
        }
        if (kept_.size() > kKeptDefinitions) {
            evicted = dropKeptLocked(kept_.front());
            kept_.pop_front();
        }
    }
    // Outside the lock: releasing a geographic part, also by deleting its
    // definition, may come back here.
    delete evicted;
    if (part)
        part->release();
    return true;
}

void CoordSysCache::forgetIfOnlyKeptLocked(const CoordSys::Cs* probe) {
    CoordSys::Cs* held = definitions_.find(probe);
    if (!held)
        return;
    // The cache's reference and the one find just took: no one else holds
    // it, and no one else can take it while the lock is held.
    const bool onlyKept = held->keptByCache_ && held->refCount() == 2;
    held->releaseUnlessLast();
    if (onlyKept)
        definitions_.remove(held);
}

CoordSys::Cs* CoordSysCache::dropKeptLocked(CoordSys::Cs* cs) {
    cs->keptByCache_ = false;
    // Other holders remain: the last of them brings it back here.
    if (cs->releaseUnlessLast())
        return nullptr;
    // Only the cache holds it, and only the cache (under this lock) could
    // hand it out again: it goes.
    cs->decrementRefBy(1);
    removeLocked(cs);
    return cs;
}

void CoordSysCache::removeLocked(const CoordSys::Cs* cs) {
    definitions_.remove(cs);
    for (const auto& [text, esriRetry] : cs->textKeys_) {
        TextIndex& index = texts(esriRetry);
        const auto found = findEntry(index, text.c_str());
        if (found != index.end() && found->second.cs == cs)
            index.erase(found);
    }
}

} // namespace vantorel::geokit
