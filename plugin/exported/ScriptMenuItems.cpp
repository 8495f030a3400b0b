/*
 * Keeps the shared list in a function-local static, built at first use.
 */
#include "plugin/exported/ScriptMenuItems.h"

namespace vantorel::plugin {

std::vector<GeoScriptMenuItem>& scriptMenuItems() {
    static std::vector<GeoScriptMenuItem> items;
    return items;
}

} // namespace vantorel::plugin
