#include "plugin/menus/ClientIds.h"

#include <cstdlib>

namespace vantorel::libacro {

IdRegistry::IdRegistry(std::function<int()> draw) : draw_(std::move(draw)) {
    if (!draw_)
        draw_ = [] { return std::rand(); };
}

std::int32_t IdRegistry::issue() {
    // Without this check the draws would go on forever once every number
    // is taken.
    if (issued_.size() >= std::size_t(kMaxId))
        return 0;
    for (;;) {
        const std::int32_t id = draw_() & kMaxId;
        if (id != 0 && issued_.insert(id).second)
            return id;
    }
}

IdRegistry& IdRegistry::instance() {
    static IdRegistry registry;
    return registry;
}

std::int32_t newClientId() {
    return IdRegistry::instance().issue();
}

std::int32_t PlotwiseNewClientId(const char* /*first*/, const char* /*second*/) {
    return newClientId();
}

} // namespace vantorel::libacro
