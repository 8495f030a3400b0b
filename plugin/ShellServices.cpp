/*
 * Keeps one process-wide table of callbacks and forwards two calls through it, testing each slot
 * first because calling an empty std::function would throw.
 */
#include "plugin/ShellServices.h"

namespace vantorel::plugin {

ShellServices& ShellServices::instance() {
    static ShellServices services;
    return services;
}

void ShellServices::clear() {
    *this = ShellServices();
}

bool qmzClientRunning() {
    const auto& slot = ShellServices::instance().qmzClientRunning;
    return slot ? slot() : false;
}

bool favoriteForms(toolkit::StringVec& forms) {
    const auto& slot = ShellServices::instance().favoriteForms;
    return slot ? slot(forms) : false;
}

} // namespace vantorel::plugin
