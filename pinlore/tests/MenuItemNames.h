#pragma once
// The names of a host menu's items, in menu order, for the menu tests.

#include "host/AVMenu.h"
#include "host/Atom.h"

#include <string>
#include <vector>

namespace pinlore_test {

inline std::vector<std::string> menuItemNames(host::AVMenu menu) {
    std::vector<std::string> names;
    for (int index = 0; index < host::avMenuGetNumMenuItems(menu); ++index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, index);
        names.push_back(host::atomToString(host::avMenuItemGetName(item)));
        host::avMenuItemRelease(item);
    }
    return names;
}

} // namespace pinlore_test
