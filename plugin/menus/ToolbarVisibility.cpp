/*
 * Keeps a menu item in step with the host's own toolbar entry by storing no shown state here. Both
 * procedures look the entry up afresh by title each time: one executes it, the other reads its
 * mark to choose the item's wording.
 */
#include "plugin/menus/ToolbarVisibility.h"

#include "guikit/WxText.h"
#include "plugin/menus/ProductMenus.h"
#include "plugin/menus/ToolbarNames.h"

#include <string>

namespace vantorel::libacro {

namespace {

std::string comparedPart(std::string title) {
    // The cut counts bytes and may split a UTF-8 character, so the result serves only for
    // comparison, with both sides cut alike.
    if (title.size() > kToolbarEntryTitleBytes)
        title.resize(kToolbarEntryTitleBytes);
    return title;
}

} // namespace

MenuItemRef findToolbarMenuItem() {
    const MenuItemRef toolbars = MenuItemRef::byName(host::avAppGetMenubar(), "Toolbars");
    if (!toolbars)
        return MenuItemRef();
    const MenuRef entries(host::avMenuItemAcquireSubmenu(toolbars.get()));
    if (!entries)
        return MenuItemRef();
    // A title longer than the compared part still finds its entry.
    const std::string wanted = comparedPart(toolbarTitle());
    for (int i = 0; i < host::avMenuGetNumMenuItems(entries.get()); ++i) {
        // The holder releases each entry that does not match before the next is acquired.
        MenuItemRef entry(host::avMenuAcquireMenuItemByIndex(entries.get(), i));
        if (entry && comparedPart(host::avMenuItemGetTitle(entry.get())) == wanted)
            return entry;
    }
    return MenuItemRef();
}

namespace procs {

void toggleToolbarShown(void*) {
    if (const MenuItemRef entry = findToolbarMenuItem())
        host::avMenuItemExecute(entry.get());
}

bool retitleToolbarItem(void*) {
    const MenuItemRef entry = findToolbarMenuItem();
    const MenuItemRef item = MenuItemRef::byName(host::avAppGetMenubar(), names::kShowToolbarItem);
    // Both are needed: the entry supplies the mark, the item receives the title.
    if (entry && item) {
        const char* title = host::avMenuItemIsMarked(entry.get()) ? "&Hide Vantorel Toolbar" : "&Show Vantorel Toolbar";
        const TextHolder text(guikit::translatedText(title));
        host::avMenuItemSetTitleWithText(item.get(), text.get());
    }
    return false;
}

} // namespace procs

} // namespace vantorel::libacro
