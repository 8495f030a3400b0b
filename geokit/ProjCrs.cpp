/*
 * Makes a PROJ object from a text and shares it among equal texts through a table of weak
 * references.
 */
#include "geokit/ProjCrs.h"

#include "geokit/CoordSysGdal.h"
#include "geokit/ProjContext.h"
#include "geokit/SharedByKey.h"

#include <proj.h>

#include <string>

namespace vantorel::geokit {

ProjCrs::ProjCrs(const toolkit::String& text) {
    toolkit::CriticalSectionLock guard(projLock());
    object_ = proj_create(projContext(), text.c_str());
    if (!object_) {
        // Copied under the lock, before another thread's PROJ call can replace the error.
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
    // Lives until the process ends: definitions held by static objects are
    // released after static destruction began.
    static auto* const objects = new SharedByKey<std::string, ProjCrs>;
    // The table's lock is held while the constructor takes projLock(), so a caller already holding
    // projLock() could deadlock.
    return objects->get(text.toStdString(), [&] { return std::make_shared<const ProjCrs>(text); });
}

} // namespace vantorel::geokit
