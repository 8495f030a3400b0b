#include "geokit/ProjCrs.h"

#include "geokit/CoordSysGdal.h"
#include "geokit/ProjContext.h"

#include <proj.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace vantorel::geokit {

namespace {

// The living objects by their text. An entry whose object went stays until
// its text comes again or the next sweep.
class ProjCrsTable {
public:
    static ProjCrsTable& instance() {
        // Lives until the process ends: definitions held by static objects
        // are released after static destruction began.
        static ProjCrsTable* const table = new ProjCrsTable;
        return *table;
    }

    std::shared_ptr<const ProjCrs> shared(const toolkit::String& text) {
        // Made under the table's lock, so that one text gets one object;
        // making one takes projLock anyway, which orders after this lock.
        const std::lock_guard<std::mutex> guard(lock_);
        std::weak_ptr<const ProjCrs>& slot = objects_[text.toStdString()];
        if (auto living = slot.lock())
            return living;
        auto made = std::make_shared<const ProjCrs>(text);
        slot = made;
        if (++insertions_ % kSweepEvery == 0)
            sweep();
        return made;
    }

private:
    static constexpr unsigned kSweepEvery = 256;

    void sweep() {
        for (auto entry = objects_.begin(); entry != objects_.end();)
            entry = entry->second.expired() ? objects_.erase(entry) : std::next(entry);
    }

    std::mutex lock_;
    std::unordered_map<std::string, std::weak_ptr<const ProjCrs>> objects_;
    unsigned insertions_ = 0;
};

} // namespace

ProjCrs::ProjCrs(const toolkit::String& text) {
    toolkit::CriticalSectionLock guard(projLock());
    object_ = proj_create(projContext(), text.c_str());
    if (!object_) {
        const char* message = projErrorText();
        error_ = *message ? message : unknownProjErrorText();
    }
}

ProjCrs::~ProjCrs() {
    if (object_) {
        toolkit::CriticalSectionLock guard(projLock());
        proj_destroy(object_);
    }
}

std::shared_ptr<const ProjCrs> ProjCrs::shared(const toolkit::String& text) {
    return ProjCrsTable::instance().shared(text);
}

} // namespace vantorel::geokit
