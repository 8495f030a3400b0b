#include "host/Activity.h"

#include <utility>

namespace host {

namespace {

ActivityListener& listener() {
    static auto* l = new ActivityListener;  // never destroyed: plug-ins may report during exit
    return *l;
}

} // namespace

void activitySetListener(ActivityListener newListener) { listener() = std::move(newListener); }

void activityReport(const std::string& line) {
    // A copy, so that a listener that replaces itself stays alive for this call.
    const ActivityListener current = listener();
    if (!current)
        return;
    try {
        current(line);
    } catch (...) {
        // Reporting must not change what the host does.
    }
}

bool activityListened() { return static_cast<bool>(listener()); }

} // namespace host
