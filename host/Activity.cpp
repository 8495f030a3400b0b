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

std::string activityText(const std::string& text) {
    std::string line;
    std::size_t cut = text.size();
    if (text.size() > ActivityTextLimit) {
        cut = ActivityTextLimit;
        // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    for (std::size_t i = 0; i < cut; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        line += c < 0x20 || c == 0x7F ? ' ' : text[i];
    }
    if (cut < text.size())
        line += "...";
    return line;
}

} // namespace host
