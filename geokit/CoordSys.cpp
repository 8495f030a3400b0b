#include "geokit/CoordSys.h"

#include "geokit/CoordSysCache.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CoordSysParser.h"
#include "geokit/ProjCrs.h"

#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace vantorel::geokit {

// ---------------------------------------------------------------------------
// CoordSys::Cs

CoordSys::Cs::Cs() : unit(toolkit::Unit::none()) {}

CoordSys::Cs::~Cs() {
    if (geographic_.def && geographic_.def != this)
        geographic_.def->release();
    delete geogcs_;
    delete srs_;
}

void CoordSys::Cs::makeProjection(const String& text) {
    projText_ = text;
    readRefusal_ = projError();
}

void CoordSys::Cs::setDeferredProjection(const String& text) { projText_ = text; }

const std::shared_ptr<const ProjCrs>& CoordSys::Cs::projCrs() const {
    std::call_once(projMade_, [this] {
        if (!projText_.isEmpty())
            projCrs_ = ProjCrs::shared(projText_);
    });
    return projCrs_;
}

PJconsts* CoordSys::Cs::projection() const {
    const auto& crs = projCrs();
    return crs ? crs->object() : nullptr;
}

const String& CoordSys::Cs::projError() const {
    static const String none;
    const auto& crs = projCrs();
    return crs ? crs->error() : none;
}

void CoordSys::Cs::destroy() {
    if (!CoordSysCache::instance().keepReleased(this))
        delete this;
}

String CoordSys::Cs::name() const {
    if (!pageText.isEmpty())
        return pageText;
    // The shift is no part of the name: a system whose shift waits keeps
    // waiting.
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    return srs_ ? systemName(*srs_) : String();
}

namespace {

// A GDAL system whose WGS 84 shift waits: attached at the first reading,
// under sharedSrsLock (held by the caller).
OGRSpatialReference* withShiftAttached(OGRSpatialReference* srs, bool& pending, const double shift[7]) {
    if (pending) {
        pending = false;
        QuietGdal quiet;
        srs->SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
    }
    return srs;
}

// Takes given (owned from now on) in place of kept, with the shift to
// attach to it on its first reading (null for none).
void keepWithPendingShift(OGRSpatialReference*& kept, OGRSpatialReference* given, bool& pending,
                          double keptShift[7], const double* shift) {
    delete kept;
    kept = given;
    pending = given && shift;
    if (pending)
        std::copy(shift, shift + 7, keptShift);
}

} // namespace

OGRSpatialReference* CoordSys::Cs::srs() const {
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    return withShiftAttached(srs_, srsShiftPending_, srsShift_);
}

void CoordSys::Cs::setSrs(OGRSpatialReference* srs, const double* pendingShift) {
    keepWithPendingShift(srs_, srs, srsShiftPending_, srsShift_, pendingShift);
}

OGRSpatialReference* CoordSys::Cs::geographicSrs() const {
    std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
    return withShiftAttached(geogcs_, geogcsShiftPending_, geogcsShift_);
}

void CoordSys::Cs::setGeographicSrs(OGRSpatialReference* geogcs, const double* shift) {
    keepWithPendingShift(geogcs_, geogcs, geogcsShiftPending_, geogcsShift_, shift);
}

const CoordSys::Cs::Geographic& CoordSys::Cs::geographicPart() const {
    std::call_once(geographicMade_, [this] {
        {
            std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
            geographic_.text = exportWkt(*geographicSrs(), false);
        }
        const CoordSys part(geographic_.text);
        geographic_.error = part.error_ ? part.error_ : "";
        if (part.def_ == this) {
            geographic_.def = const_cast<Cs*>(this);
        } else if (!isGeographic && part.def_ && part.def_->isGeographic) {
            part.def_->addRef();
            geographic_.def = part.def_;
        }
    });
    return geographic_;
}

std::recursive_mutex& CoordSys::sharedSrsLock() {
    // Lives until the process ends, like the caches whose comparisons take it.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

// ---------------------------------------------------------------------------
// CoordSys

namespace {

// Algorithm of every lookup: a text read before while its definition lives
// is found by the text; else parse, then share an equal cached definition.
CoordSys::Cs* lookupDefinition(const String& text, bool retry, String& error) {
    CoordSysCache& cache = CoordSysCache::instance();
    if (CoordSys::Cs* known = cache.findText(text.c_str(), retry)) {
        error = known->readRefusal();
        return known;
    }
    CoordSys::Cs* parsed = parseDefinition(text, retry, error);
    if (!parsed)
        return nullptr;
    return cache.intern(parsed, text, retry, error);
}

// A PROJ definition's terms, sorted, with the WGS 84 datum spelled out as
// the ellipsoid and the null shift PROJ expands it to: "+datum=WGS84" and
// "+ellps=WGS84 +towgs84=0,0,0" define one system.
std::vector<std::string> conversionTerms(const String& proj4) {
    std::vector<std::string> terms;
    std::string text(proj4.c_str());
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        std::string term = text.substr(at, end - at);
        at = end + 1;
        if (term.empty() || term == "+no_defs" || term == "+type=crs")
            continue;
        if (term == "+datum=WGS84") {
            terms.push_back("+ellps=WGS84");
            term = "+towgs84=0,0,0";
        } else if (term == "+towgs84=0,0,0,0,0,0,0") {
            term = "+towgs84=0,0,0";
        }
        terms.push_back(term);
    }
    std::sort(terms.begin(), terms.end());
    return terms;
}

} // namespace

CoordSys::CoordSys(const String& text) {
    if (!findKnown(text.c_str()))
        build(text);
}

CoordSys::CoordSys(const char* text) {
    if (!findKnown(text ? text : ""))
        build(String(text));
}

CoordSys::CoordSys(Cs* def, const String& text, const String& error) : def_(def), text_(text) {
    if (def_)
        def_->addRef();
    setError(error.isEmpty() ? nullptr : error.c_str());
}

// The common case: a text read before, whose definition PROJ accepted, is
// one look-up and one reference, with the text shared from the cache.
bool CoordSys::findKnown(const char* text) {
    Cs* known = CoordSysCache::instance().findText(text, false, &text_);
    if (known && known->readRefusal().isEmpty()) {
        def_ = known;
        return true;
    }
    if (known)
        known->release();
    return false;
}

void CoordSys::build(const String& text) {
    text_ = text;
    String error;
    def_ = lookupDefinition(text, false, error);
    if (def_ && !error.isEmpty()) {
        // PROJ refused the definition: try once more through ESRI's names.
        def_->release();
        error = String();
        def_ = lookupDefinition(text, true, error);
    }
    if (!def_)
        error = tr("There is an invalid spatial reference.");
    if (!error.isEmpty())
        setError(error);
}

CoordSys::CoordSys(const CoordSys& other) : def_(other.def_), text_(other.text_) {
    if (def_)
        def_->addRef();
    setError(other.error_);
}

CoordSys& CoordSys::operator=(const CoordSys& other) {
    if (this == &other)
        return *this;
    if (other.def_)
        other.def_->addRef();
    if (def_)
        def_->release();
    def_ = other.def_;
    setError(other.error_);
    text_ = other.text_;
    return *this;
}

CoordSys::~CoordSys() {
    if (def_)
        def_->release();
    std::free(error_);
}

void CoordSys::setError(const char* message) {
    std::free(error_);
    error_ = message ? strdup(message) : nullptr;
}

bool CoordSys::set(const String& text) {
    String error;
    Cs* fresh = lookupDefinition(text, false, error);
    if (def_)
        def_->release();
    if (fresh) {
        def_ = fresh;
        text_ = def_->name();
    } else {
        // An empty definition of its own, outside the cache, with the
        // error of an empty description.
        def_ = new Cs;
        def_->addRef();
        error = emptyTextError();
    }
    setError(error.isEmpty() ? nullptr : error.c_str());
    return error_ == nullptr;
}

const CoordSys& CoordSys::wgs84() {
    static const CoordSys system("EPSG:4326");
    return system;
}

String CoordSys::name() const { return def_ ? def_->name() : String(); }

bool CoordSys::isGeographic() const { return def_ && def_->isGeographic; }
bool CoordSys::isLocal() const { return def_ && def_->isLocal; }
bool CoordSys::isProjected() const { return def_ && def_->isProjected; }

bool CoordSys::isSame(const CoordSys& other) const {
    if (def_ && def_ == other.def_)
        return true;
    // Systems of one PROJ definition and unit convert alike, whatever their
    // names: they are the same system to every conversion.
    if (def_ && other.def_ && def_->projection() && def_->projCrs() == other.def_->projCrs() &&
        def_->unit.factor() == other.def_->unit.factor())
        return true;
    // Nor does the spelling of one PROJ definition count.
    if (def_ && other.def_ && def_->projection() && other.def_->projection() &&
        def_->unit.factor() == other.def_->unit.factor() &&
        conversionTerms(def_->proj4) == conversionTerms(other.def_->proj4))
        return true;
    if (!def_ || !def_->hasSrs() || !other.def_ || !other.def_->hasSrs())
        return false;
    QuietGdal quiet;
    std::lock_guard<std::recursive_mutex> guard(sharedSrsLock());
    return def_->srs()->IsSame(other.def_->srs()) == 1;
}

bool CoordSys::hasWgs84Shift() const {
    if (!def_ || !def_->hasSrs() || def_->isLocal)
        return false;
    return def_->hasTowgs84 || def_->datumName == "WGS_1984";
}

CoordSys CoordSys::geographic() const {
    if (!def_)
        return CoordSys(String(notValidText()));
    if (!def_->hasGeographicSrs())
        return CoordSys(String());
    const Cs::Geographic& part = def_->geographicPart();
    if (part.def)
        return CoordSys(part.def, part.text, part.error);
    // A geographic system whose geographic part is another definition, or
    // a definition the cache kept (which let its part go): it holds no
    // reference on it, and the text finds it while it lives or is kept.
    return CoordSys(part.text);
}

namespace {

// The texts found valid so far. A file set's ".prj" text is checked once per
// file, and a reader of several sets, or of one file after another, checks
// the same few texts again: the parse (a tenth of a small shapefile import)
// is done once per text. Only valid texts are kept, since a text that failed
// for want of support files may pass once they are there; the table is
// bounded, and emptied when full.
class ValidTexts {
public:
    bool contains(const std::string& text) {
        const std::lock_guard<std::mutex> guard(lock_);
        return texts_.count(text) > 0;
    }
    void add(const std::string& text) {
        if (text.size() > kLongestKept)
            return;
        const std::lock_guard<std::mutex> guard(lock_);
        if (texts_.size() >= kMostKept)
            texts_.clear();
        texts_.insert(text);
    }

private:
    static constexpr size_t kMostKept = 64;
    static constexpr size_t kLongestKept = 16 * 1024;
    std::mutex lock_;
    std::unordered_set<std::string> texts_;
};

ValidTexts& validTexts() {
    static ValidTexts* texts = new ValidTexts; // never destroyed: used until exit
    return *texts;
}

bool parsesAsValidSystem(const String& text) {
    QuietGdal quiet;
    auto srs = newSrs();
    if (setFromText(*srs, text.c_str()) != OGRERR_NONE)
        return false;
    OGRErr valid = srs->Validate();
    if (valid == OGRERR_CORRUPT_DATA || valid == OGRERR_UNSUPPORTED_SRS) {
        srs->morphFromESRI();
        valid = srs->Validate();
    }
    return valid == OGRERR_NONE;
}

} // namespace

bool CoordSys::isValidCoordSysText(const String& text) {
    const std::string key = text.toStdString();
    if (validTexts().contains(key))
        return true;
    if (!parsesAsValidSystem(text))
        return false;
    validTexts().add(key);
    return true;
}

String CoordSys::displayName(const String& text) {
    if (text.isEmpty())
        return String();
    if (isPageText(text))
        return text;
    static const char* const prefixes[][2] = {
        {"MGRS:", "MGRS / "},   {"BNG:", "BNG / "},   {"GEOREF:", "GEOREF / "},
        {"USNG:", "USNG / "},   {"Dynamic Zone UTM:", "Dynamic Zone UTM / "},
    };
    String label;
    String system = text;
    for (const auto& prefix : prefixes) {
        if (text.startsWith(prefix[0])) {
            label = prefix[1];
            system = text.substring(String(prefix[0]).length());
            break;
        }
    }
    QuietGdal quiet;
    auto srs = newSrs();
    setFromText(*srs, system.c_str());
    return label + systemName(*srs);
}

} // namespace vantorel::geokit
