#include "geokit/CtEngine.h"

#include "geokit/ProjContext.h"
#include "toolkit/Fifo.h"
#include "toolkit/InternCache.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/Translate.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <proj.h>


#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

namespace vantorel::geokit {

namespace {

const double kDegreesPerRadian = 180.0 / M_PI;

PJ* projectionOf(const CoordSys& system) { return system.def() ? system.def()->projection() : nullptr; }

// The angular unit of a geographic system in radians, read from its GEOGCS
// UNIT; 0 when it cannot be read.
double angularFactor(const CoordSys& system) {
    if (!system.isGeographic())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    const OGRSpatialReference* geogcs = system.def()->geographicSrs();
    if (!geogcs)
        return 0;
    const OGR_SRSNode* unit = geogcs->GetAttrNode("GEOGCS|UNIT");
    if (!unit || unit->GetChildCount() < 2)
        return 0;
    return CPLAtof(unit->GetChild(1)->GetValue());
}

} // namespace

// ---------------------------------------------------------------------------
// Copies of a transformation, one per thread converting at the same moment:
// PROJ lets an object be used by one thread at a time.

class CtEngine::Cte::Copies {
    struct Slot;

public:
    // original lives on the creation context and stays the Cte's.
    explicit Copies(PJ* original) : original_(original) {}
    ~Copies();
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;

    // A copy lent to the calling thread, on that thread's context; given
    // back when the loan goes.
    class Loan {
    public:
        explicit Loan(Slot& slot) : slot_(slot) {}
        ~Loan() { slot_.busy.store(false, std::memory_order_release); }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        // Null when PROJ could not copy the transformation.
        PJ* transformation() const { return slot_.copy; }

    private:
        Slot& slot_;
    };

    Loan lend(const ThreadProjContext& thread);
    // The transformation copied, on the creation context: for conversions
    // under the PROJ lock when no copy could be made.
    PJ* original() const { return original_; }

private:
    // A copy and the context it is assigned to; busy while lent. One cache
    // line each, so that threads using neighbouring slots do not contend.
    struct alignas(64) Slot {
        std::atomic<bool> busy{false};
        PJ* copy = nullptr;
        PJ_CONTEXT* context = nullptr;
    };
    // Slots are never moved or freed before the Copies: a full block gets a
    // next one, linked once and for all.
    struct Block {
        static constexpr uint32_t size = 16;
        Slot slots[size];
        std::atomic<Block*> next{nullptr};
    };

    Slot& takeFreeSlot(uint32_t preferred);
    void prepare(Slot& slot, PJ_CONTEXT* context);

    PJ* original_;
    Block first_;
};

CtEngine::Cte::Copies::~Copies() {
    toolkit::CriticalSectionLock guard(projLock());
    for (Block* block = &first_; block;) {
        for (Slot& slot : block->slots) {
            if (!slot.copy)
                continue;
            // Destroyed on the creation context: the thread context it was
            // last assigned to may be another thread's by now.
            proj_assign_context(slot.copy, projContext());
            proj_destroy(slot.copy);
        }
        Block* next = block->next.load(std::memory_order_acquire);
        if (block != &first_)
            delete block;
        block = next;
    }
}

CtEngine::Cte::Copies::Loan CtEngine::Cte::Copies::lend(const ThreadProjContext& thread) {
    // A thread starts at the slot of its context's number, so that each
    // thread keeps finding its own copy, already on its context.
    Slot& slot = takeFreeSlot(thread.number % Block::size);
    prepare(slot, thread.context);
    return Loan(slot);
}

CtEngine::Cte::Copies::Slot& CtEngine::Cte::Copies::takeFreeSlot(uint32_t preferred) {
    for (Block* block = &first_;;) {
        for (uint32_t i = 0; i < Block::size; ++i) {
            Slot& slot = block->slots[(preferred + i) % Block::size];
            if (!slot.busy.load(std::memory_order_relaxed) && !slot.busy.exchange(true, std::memory_order_acquire))
                return slot;
        }
        Block* next = block->next.load(std::memory_order_acquire);
        if (!next) {
            // More threads convert at once than there are slots.
            auto fresh = std::make_unique<Block>();
            if (block->next.compare_exchange_strong(next, fresh.get(), std::memory_order_acq_rel))
                next = fresh.release();
        }
        block = next;
    }
}

void CtEngine::Cte::Copies::prepare(Slot& slot, PJ_CONTEXT* context) {
    if (!slot.copy) {
        // Reads the original, which other threads may be copying too.
        toolkit::CriticalSectionLock guard(projLock());
        slot.copy = proj_clone(projContext(), original_);
        slot.context = projContext();
    }
    if (slot.copy && slot.context != context) {
        proj_assign_context(slot.copy, context);
        slot.context = context;
    }
}

// ---------------------------------------------------------------------------
// The transformation cache.

class CteCache {
public:
    static CteCache& instance() {
        // Lives until the process ends, for engines released at exit.
        static CteCache* const cache = new CteCache;
        return *cache;
    }

    // The cached transformation equal to the new one, with one more
    // reference, or the new one made ready and cached. A new one that lost
    // comes back in discard, to be deleted outside the lock.
    CtEngine::Cte* intern(CtEngine::Cte* fresh, CtEngine::Cte*& discard) {
        return items_.intern(fresh, discard, &makeTransformation);
    }
    void remove(CtEngine::Cte* cte) { items_.remove(cte); }

private:
    CteCache() : items_(&compare) {}
    static int compare(const void* probe, const void* item);
    static void makeTransformation(CtEngine::Cte* cte);

    toolkit::InternCache<CtEngine::Cte> items_;
};

namespace {

int compareAddresses(const void* a, const void* b) {
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

// By the target's PROJ definition, then the source's; pairs without PROJ
// definitions are told apart by their definitions, so that an engine never
// borrows another pair's systems.
int CteCache::compare(const void* probe, const void* item) {
    const auto& a = *static_cast<const CtEngine::Cte*>(probe);
    const auto& b = *static_cast<const CtEngine::Cte*>(item);
    if (int order = compareAddresses(projectionOf(a.target), projectionOf(b.target)))
        return order;
    if (int order = compareAddresses(projectionOf(a.source), projectionOf(b.source)))
        return order;
    if (int order = compareAddresses(a.target.def(), b.target.def()))
        return order;
    return compareAddresses(a.source.def(), b.source.def());
}

void CteCache::makeTransformation(CtEngine::Cte* cte) {
    PJ* source = projectionOf(cte->source);
    PJ* target = projectionOf(cte->target);
    if (!source || !target)
        return;
    toolkit::CriticalSectionLock projGuard(projLock());
    PJ_CONTEXT* context = projContext();
    PJ* raw = proj_create_crs_to_crs_from_pj(context, source, target, nullptr, nullptr);
    PJ* normalised = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
    if (raw)
        proj_destroy(raw);
    cte->transformation = normalised;
    if (!normalised) {
        const char* message = projErrorText();
        cte->failure = *message ? message : toolkit::translate("The transformation could not be made.");
        return;
    }
    cte->copies_ = std::make_unique<CtEngine::Cte::Copies>(normalised);
}

// ---------------------------------------------------------------------------
// CtEngine::Cte

CtEngine::Cte::Cte(const CoordSys& sourceSystem, const CoordSys& targetSystem)
    : target(targetSystem), source(sourceSystem) {
    // A definition read from a database code makes its PROJ system on first
    // use: here, before the engine cache compares engines by those systems
    // under its lock.
    projectionOf(source);
    projectionOf(target);
    // PROJ takes and gives degrees for geographic systems.
    if (const double factor = angularFactor(source))
        inFactor = factor * kDegreesPerRadian;
    if (const double factor = angularFactor(target))
        outFactor = 1 / (factor * kDegreesPerRadian);
}

void CtEngine::Cte::prepareOnce() {
    std::call_once(prepareCalled_, [this] {
        prepare();
        prepared_.store(true, std::memory_order_release);
    });
}

void CtEngine::Cte::prepare() {
    sourceGeographic = source.isGeographic();
    targetGeographic = target.isGeographic();
    sameSystems = source.isSame(target);
    if (sameSystems || source.isLocal() || target.isLocal()) {
        route = Route::AsIs;
        return;
    }
    if (!source.def() || !target.def()) {
        route = Route::None;
        return;
    }
    route = Route::Direct;
    if (source.def()->pivotViaWgs84) {
        const CoordSys ownGeographic = source.geographic();
        if (!target.isSame(ownGeographic)) {
            // The source's own latitude and longitude are taken as WGS 84.
            if (source.isProjected())
                sourceToGeographic = std::make_unique<CtEngine>(source, ownGeographic);
            // Into WGS 84 itself the second leg would leave the points as
            // they are, and count the finite ones, as transformInSteps does
            // after a first leg: a Web Mercator map frame's cursor position
            // takes one leg.
            if (!sourceToGeographic || !CoordSys::wgs84().isSame(target))
                fromWgs84 = std::make_unique<CtEngine>(CoordSys::wgs84(), target);
            route = Route::PivotSource;
            return;
        }
    }
    if (target.def()->pivotViaWgs84) {
        const CoordSys ownGeographic = target.geographic();
        if (!source.isSame(ownGeographic)) {
            targetPivot = true;
            toWgs84 = std::make_unique<CtEngine>(source, CoordSys::wgs84());
            if (target.isProjected())
                geographicToTarget = std::make_unique<CtEngine>(ownGeographic, target);
            route = Route::PivotTarget;
        }
    }
    if (route == Route::Direct && transformation && !sourceGeographic && targetGeographic) {
        toolkit::CriticalSectionLock guard(projLock());
        sphericalMercator = SphericalMercatorInverse::fromOperationText(
            proj_as_proj_string(projContext(), transformation, PJ_PROJ_5, nullptr));
        if (sphericalMercator)
            route = Route::SphericalMercator;
    }
}

CtEngine::Cte::~Cte() {
    copies_.reset();
    if (transformation) {
        toolkit::CriticalSectionLock guard(projLock());
        proj_destroy(transformation);
    }
}

void CtEngine::Cte::destroy() {
    CteCache::instance().remove(this);
    // Deleted outside the cache lock: releasing the systems takes the
    // definition-cache lock.
    delete this;
}

// ---------------------------------------------------------------------------
// CtEngine

CtEngine::CtEngine(const CoordSys& source, const CoordSys& target) {
    CtEngine::Cte* discard = nullptr;
    cte_ = CteCache::instance().intern(new Cte(source, target), discard);
    delete discard;
    error_ = cte_->target.error();
    if (!error_)
        error_ = cte_->source.error();
    if (!error_ && !cte_->failure.isEmpty())
        error_ = cte_->failure.c_str();
}

CtEngine::~CtEngine() { cte_->release(); }

namespace {

// A conversion leaves the points it could not convert with x and y not
// finite, and none makes such a point finite again: what remains finite
// after the last step of a route went through every one.
int countFinite(const yanal::Point* points, int count) {
    int finite = 0;
    for (int i = 0; i < count; ++i)
        finite += points[i].hasFiniteXY();
    return finite;
}

void markPointFailed(yanal::Point& point) { point.x = point.y = HUGE_VAL; }

void markFailed(yanal::Point* points, int count) {
    for (int i = 0; i < count; ++i)
        markPointFailed(points[i]);
}

// A later step cannot tell a point an earlier one failed from one it
// converted, and would count it (an unchanged step counts whatever it is
// given): a point counts when it came through every step.
int transformInSteps(const CtEngine* first, const CtEngine* second, yanal::Point* points, int count) {
    const int firstConverted = first ? first->transform(points, count) : count;
    const int secondConverted = second ? second->transform(points, count) : count;
    if (firstConverted == count && secondConverted == count)
        return count;
    return countFinite(points, count);
}

} // namespace

int CtEngine::transform(yanal::Point* points, int count) const {
    if (!points || count <= 0)
        return 0;
    // Parses and compares systems once per transformation, not per call.
    if (!cte_->prepared_.load(std::memory_order_acquire))
        cte_->prepareOnce();
    switch (cte_->route) {
    case Cte::Route::AsIs:
        // Unchanged, but a point without a finite x and y is no position.
        return countFinite(points, count);
    case Cte::Route::None:
        markFailed(points, count);
        return 0;
    case Cte::Route::PivotSource:
        // One leg (into WGS 84 itself) counts as transformInSteps would:
        // what it converted is what is finite after it.
        if (!cte_->fromWgs84)
            return cte_->sourceToGeographic->transform(points, count);
        return transformInSteps(cte_->sourceToGeographic.get(), cte_->fromWgs84.get(), points, count);
    case Cte::Route::PivotTarget:
        // A geographic pivot target takes the WGS 84 values as its own.
        return transformInSteps(cte_->toWgs84.get(), cte_->geographicToTarget.get(), points, count);
    case Cte::Route::SphericalMercator:
        return sphericalMercatorTransform(points, count);
    case Cte::Route::Direct:
        break;
    }
    return directTransform(points, count);
}

// Heights pass through unchanged, as through PROJ's operation; a point the
// inverse does not answer for goes to PROJ.
int CtEngine::sphericalMercatorTransform(yanal::Point* points, int count) const {
    const SphericalMercatorInverse& inverse = *cte_->sphericalMercator;
    const double outFactor = cte_->outFactor;
    int converted = 0;
    for (int i = 0; i < count; ++i) {
        yanal::Point& point = points[i];
        double longitude, latitude;
        if (!inverse.inverse(point.x, point.y, longitude, latitude)) {
            converted += directTransform(&point, 1);
            continue;
        }
        // Scaled into the target's unit as convert scales PROJ's degrees.
        point.x = longitude * outFactor;
        point.y = latitude * outFactor;
        ++converted;
    }
    return converted;
}

int CtEngine::directTransform(yanal::Point* points, int count) const {
    if (cte_->sourceGeographic) {
        for (int i = 0; i < count; ++i) {
            points[i].x *= cte_->inFactor;
            points[i].y *= cte_->inFactor;
        }
    }
    if (!cte_->transformation) {
        markFailed(points, count);
        return 0;
    }

    const ThreadProjContext& thread = threadProjContext();
    const Cte::Copies::Loan loan = cte_->copies_->lend(thread);
    if (PJ* copy = loan.transformation())
        return convert(copy, points, count);
    // No copy could be made: the original, on the creation context.
    toolkit::CriticalSectionLock guard(projLock());
    return convert(cte_->copies_->original(), points, count);
}

// Converts with a PROJ object the caller alone uses now; a missing height
// goes in as 0 and stays missing. A point counts when every coordinate it
// carries came back finite.
int CtEngine::convert(PJ* transformation, yanal::Point* points, int count) const {
    proj_errno_reset(transformation);
    const bool geographicTarget = cte_->targetGeographic;
    int converted = 0;
    for (int i = 0; i < count; ++i) {
        yanal::Point& point = points[i];
        const bool hasHeight = std::isfinite(point.z);
        PJ_COORD coord;
        coord.xyzt = {point.x, point.y, hasHeight ? point.z : 0.0, HUGE_VAL};
        coord = proj_trans(transformation, PJ_FWD, coord);
        point.x = coord.xyzt.x;
        point.y = coord.xyzt.y;
        if (hasHeight)
            point.z = coord.xyzt.z;
        if (!point.hasFiniteXY() || (hasHeight && !std::isfinite(point.z))) {
            // A point whose height failed failed whole.
            markPointFailed(point);
            continue;
        }
        if (geographicTarget) {
            point.x *= cte_->outFactor;
            point.y *= cte_->outFactor;
        }
        ++converted;
    }
    return converted;
}

bool CtEngine::transformPoint(const CtEngine& engine, const yanal::Point& in, yanal::Point& out) {
    yanal::Point copy = in;
    if (engine.transform(&copy, 1) != 1)
        return false;
    out = copy;
    return true;
}

bool CtEngine::leavesPointsAsTheyAre() const {
    if (!cte_->prepared_.load(std::memory_order_acquire))
        cte_->prepareOnce();
    return cte_->route == Cte::Route::AsIs;
}

int CtEngine::transformPoints(const CtEngine& engine, yanal::Point* points, int count) {
    return count ? engine.transform(points, count) : 0;
}

// ---------------------------------------------------------------------------
// CtEnginePool

// The pooled engines, oldest first, with access by position.
class CtEnginePool::Engines : public toolkit::Fifo {
public:
    Engines() : Fifo(-1, CtEnginePool::capacity) {}
    ~Engines() override { clear(); }

    CtEngine* at(uint32_t index) const { return static_cast<CtEngine*>(items_[(head_ + index) % capacity()]); }
    void clear() {
        void* item;
        while (pop(item))
            delete static_cast<CtEngine*>(item);
    }
};

// The pool's units. A unit is a flag on a cache line of its own, and a
// thread looks first at the unit its number picks, so that threads
// converting at the same time each write their own line. The mutex and the
// condition serve only callers that wait.
class CtEnginePool::Units {
public:
    // Waits for a free unit and takes it.
    uint32_t takeOne() {
        const uint32_t first = threadNumber() % capacity;
        uint32_t unit = tryTakeAny(first);
        if (unit != kNone)
            return unit;
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted before the units are looked at again, as giveBack() frees
        // a unit before it reads the count: one of the two sees the other.
        ++waiting_;
        freed_.wait(lock, [&] { return (unit = tryTakeAny(first)) != kNone; });
        --waiting_;
        return unit;
    }

    // Waits until every unit is free and takes them all at once, so that
    // two such callers never each hold a part.
    void takeAll() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (tryTakeAll())
            return;
        ++waiting_;
        freed_.wait(lock, [&] { return tryTakeAll(); });
        --waiting_;
    }

    void giveBack(uint32_t unit) {
        units_[unit].taken.store(false);
        if (waiting_.load() == 0)
            return;
        // A waiter between its look at the units and its wait holds the
        // mutex: taking it here makes the notification reach it.
        { std::lock_guard<std::mutex> lock(mutex_); }
        freed_.notify_all();
    }

    uint32_t available() const {
        uint32_t free = 0;
        for (const Unit& unit : units_)
            free += !unit.taken.load();
        return free;
    }
    uint32_t waiting() const { return waiting_.load(); }

private:
    static constexpr uint32_t kNone = capacity;

    // The number of the thread's PROJ context, which the conversion that
    // follows needs anyway: threads alive at the same time have different
    // numbers, from 0 up.
    static uint32_t threadNumber() { return threadProjContext().number; }

    bool tryTake(uint32_t unit) { return !units_[unit].taken.load() && !units_[unit].taken.exchange(true); }

    uint32_t tryTakeAny(uint32_t first) {
        for (uint32_t i = 0; i < capacity; ++i) {
            const uint32_t unit = (first + i) % capacity;
            if (tryTake(unit))
                return unit;
        }
        return kNone;
    }

    // Called with the mutex held. Units taken before one that is not free
    // go back at once; a caller that saw them taken meanwhile looks again
    // under the mutex before it waits.
    bool tryTakeAll() {
        for (uint32_t unit = 0; unit < capacity; ++unit) {
            if (!tryTake(unit)) {
                while (unit > 0)
                    units_[--unit].taken.store(false);
                return false;
            }
        }
        return true;
    }

    struct alignas(64) Unit {
        std::atomic<bool> taken{false};
    };
    Unit units_[capacity];
    std::atomic<uint32_t> waiting_{0};
    std::mutex mutex_;
    std::condition_variable freed_;
};

CtEnginePool::Lease::Lease(Lease&& other) noexcept
    : engine_(other.engine_), units_(std::exchange(other.units_, nullptr)), unit_(other.unit_) {}

CtEnginePool::Lease& CtEnginePool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        engine_ = other.engine_;
        units_ = std::exchange(other.units_, nullptr);
        unit_ = other.unit_;
    }
    return *this;
}

void CtEnginePool::Lease::release() {
    if (units_)
        std::exchange(units_, nullptr)->giveBack(unit_);
}

CtEnginePool::CtEnginePool() : engines_(std::make_unique<Engines>()), units_(std::make_unique<Units>()) {}

CtEnginePool::~CtEnginePool() {
    units_->takeAll();
    // PROJ frees the grids it loaded with the transformations that use them.
    engines_->clear();
    lastUsed_ = 0;
}

uint32_t CtEnginePool::availableUnits() const { return units_->available(); }

uint32_t CtEnginePool::waitingCallers() const { return units_->waiting(); }

uint32_t CtEnginePool::count() const { return engines_->count(); }

namespace {

// By identity of the shared definitions: equal texts share one definition,
// and a transformation is cached by its definitions too. Systems without a
// definition never match, as they never compare the same.
bool matches(const CtEngine& engine, const CoordSys& source, const CoordSys& target) {
    return source.def() && target.def() && engine.source().def() == source.def() &&
           engine.target().def() == target.def();
}

} // namespace

CtEngine* CtEnginePool::find(const CoordSys& source, const CoordSys& target) {
    const uint32_t last = lastUsed_.load();
    const uint32_t n = engines_->count();
    if (last < n && matches(*engines_->at(last), source, target))
        return engines_->at(last);
    for (uint32_t i = 0; i < n; ++i) {
        if (matches(*engines_->at(i), source, target)) {
            lastUsed_ = i;
            return engines_->at(i);
        }
    }
    return nullptr;
}

CtEngine* CtEnginePool::add(const CoordSys& source, const CoordSys& target) {
    auto engine = std::make_unique<CtEngine>(source, target);
    if (engines_->count() >= capacity) {
        void* oldest = nullptr;
        engines_->pop(oldest);
        delete static_cast<CtEngine*>(oldest);
    }
    if (!engines_->push(engine.get()))
        throw std::bad_alloc();
    lastUsed_ = engines_->count() - 1;
    return engine.release();
}

CtEnginePool::Lease CtEnginePool::acquire(const CoordSys& source, const CoordSys& target) {
    const uint32_t unit = units_->takeOne();
    if (CtEngine* engine = find(source, target))
        return Lease(engine, units_.get(), unit);
    units_->giveBack(unit);
    // Changing the pool waits until no conversion through it is running.
    units_->takeAll();
    // Every unit but the first goes back on leaving, even by an exception.
    struct AllButFirst {
        Units& units;
        ~AllButFirst() {
            for (uint32_t other = 1; other < capacity; ++other)
                units.giveBack(other);
        }
    } keepFirst{*units_};
    Lease lease(nullptr, units_.get(), 0);
    lease.engine_ = find(source, target); // another thread may have added it meanwhile
    if (!lease.engine_)
        lease.engine_ = add(source, target);
    return lease;
}

CtEnginePool& CtEnginePool::shared() {
    // The locks, caches and WGS 84 are made first, so that they outlive the
    // pool at exit.
    projLock();
    CoordSys::wgs84();
    static CtEnginePool pool;
    return pool;
}

} // namespace vantorel::geokit
