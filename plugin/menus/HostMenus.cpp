/*
 * Wraps host menu, item and text handles in holders and builds titled menus, flyout items and tool
 * buttons on top of them. A holder gives its handle away through release, and reset is release
 * followed by the host's release call, so one reference is not dropped twice. Builders take raw
 * handles, pass guarded procedures with null client data, and fall back to an empty string where a
 * text object is null. Menus and items come back in holders, while a tool button comes back as a
 * plain handle that the toolbar already contains.
 */
#include "plugin/menus/HostMenus.h"

#include "plugin/menus/ToolbarNames.h"

#include <wx/translation.h>

namespace vantorel::libacro {

// ---- MenuRef / MenuItemRef ---------------------------------------------------

MenuRef& MenuRef::operator=(MenuRef&& other) noexcept {
    // Without this test a self-move would release the handle and then store null over it.
    if (this != &other) {
        reset();
        menu_ = other.release();
    }
    return *this;
}

MenuRef MenuRef::byName(host::AVMenubar bar, const std::string& name) {
    return MenuRef(host::avMenubarAcquireMenuByName(bar, name));
}

// The field is cleared before the handle is returned, so a later reset or the destructor no longer
// has the old reference to drop.
host::AVMenu MenuRef::release() {
    const host::AVMenu menu = menu_;
    menu_ = host::AVMenu{};
    return menu;
}

// Empty and moved-from holders pass the null handle on here, so the host call has to accept it.
void MenuRef::reset() {
    host::avMenuRelease(release());
}

MenuItemRef& MenuItemRef::operator=(MenuItemRef&& other) noexcept {
    if (this != &other) {
        reset();
        item_ = other.release();
    }
    return *this;
}

MenuItemRef MenuItemRef::byName(host::AVMenubar bar, const std::string& name) {
    return MenuItemRef(host::avMenubarAcquireMenuItemByName(bar, name));
}

MenuItemRef MenuItemRef::create(const std::string& title, const std::string& name, bool longMenusOnly) {
    return MenuItemRef(host::avMenuItemNew(title, name, host::AVMenu{}, longMenusOnly, host::AVIcon{}));
}

MenuItemRef MenuItemRef::newWithText(host::TextObj title, const std::string& name, host::AVMenu submenu,
                                     host::AVIcon icon) {
    // The host copies the title; a missing text object stands for no title.
    if (!title)
        return MenuItemRef(host::avMenuItemNew(std::string(), name, submenu, false, icon));
    return MenuItemRef(host::avMenuItemNewWithText(title, name, submenu, false, icon));
}

host::AVMenuItem MenuItemRef::release() {
    const host::AVMenuItem item = item_;
    item_ = host::AVMenuItem{};
    return item;
}

void MenuItemRef::reset() {
    // As with menus, the null handle of an empty holder reaches the host call.
    host::avMenuItemRelease(release());
}

// ---- Texts ------------------------------------------------------------------

ASTextObj::ASTextObj(const wxString& text) {
    // Counts the creator's own reference; TextHolder's single release gives it back and so ends
    // the object.
    addRef();
    if (!text.empty())
        text_ = host::textFromUtf8(std::string(text.utf8_str()));
}

ASTextObj::~ASTextObj() {
    // text_ is still the null handle if the string was empty.
    host::textDestroy(text_);
}

host::TextObj hostTextFromWide(const std::u16string& text) {
    return host::textFromUtf16(text);
}

void concatHostText(host::TextObj to, host::TextObj from) {
    host::textCat(to, from);
}

// ---- Menus and items --------------------------------------------------------

MenuRef newMenuWithText(host::TextObj title, const std::string& name) {
    // Same fallback as for items: the text variant is called only with a real text object.
    if (!title)
        return MenuRef(host::avMenuNew(std::string(), name));
    return MenuRef(host::avMenuNewWithText(title, name));
}

void setMenuItemExecuteProc(host::AVMenuItem item, ExecuteProc proc) {
    host::avMenuItemSetExecuteProc(item, proc.get(), nullptr);
}

void setMenuItemEnabledProc(host::AVMenuItem item, StateProc proc) {
    host::avMenuItemSetComputeEnabledProc(item, proc.get(), nullptr);
}

void setMenuItemMarkedProc(host::AVMenuItem item, StateProc proc) {
    host::avMenuItemSetComputeMarkedProc(item, proc.get(), nullptr);
}

void addFlyoutItem(host::TextObj title, const std::string& name, host::AVIcon icon, ExecuteProc execute,
                   StateProc enabled, StateProc marked, host::AVMenu menu) {
    MenuItemRef item = MenuItemRef::newWithText(title, name, host::AVMenu{}, icon);
    setMenuItemExecuteProc(item.get(), execute);
    setMenuItemEnabledProc(item.get(), enabled);
    setMenuItemMarkedProc(item.get(), marked);
    // The position equals the current item count, so with two items the new one goes to position
    // 2, the end. The holder then drops the creator's reference, once the menu has the item.
    host::avMenuAddMenuItem(menu, item.get(), host::avMenuGetNumMenuItems(menu));
}

// ---- Tool buttons -----------------------------------------------------------

void setToolButtonExecuteProc(host::AVToolButton button, ExecuteProc proc) {
    host::avToolButtonSetExecuteProc(button, proc.get(), nullptr);
}

void setToolButtonHelpText(host::AVToolButton button, host::TextObj text) {
    // A null handle is never converted; the host gets an empty string instead, which clears the
    // text.
    host::avToolButtonSetHelpText(button, text ? host::textUtf8(text) : std::string());
}

host::AVToolButton newToolButton(host::Atom name, host::AVIcon icon, host::AVToolBar toolbar, ExecuteProc execute,
                                 StateProc enabled, StateProc marked, host::TextObj helpText, host::TextObj label) {
    const host::AVToolButton button = host::avToolButtonNew(name, icon, true, false);
    host::avToolButtonSetDisplayMode(button, kDisplayModeLabelled);
    // The false flag with a null neighbour button puts the new button at the end.
    host::avToolBarAddButton(toolbar, button, false, host::AVToolButton{});
    setToolButtonExecuteProc(button, execute);
    host::avToolButtonSetComputeEnabledProc(button, enabled.get(), nullptr);
    host::avToolButtonSetComputeMarkedProc(button, marked.get(), nullptr);
    setToolButtonHelpText(button, helpText);
    if (label)
        host::avToolButtonSetLabelText(button, label, kLabelPriority);
    // This comes after the procedures are set, so that the update can use the new button's enabled
    // and marked procedures.
    host::avToolBarUpdateButtonStates(toolbar);
    return button;
}

void setGpsFlagMenuTitle(host::TextObj title) {
    const host::AVToolBar bar = host::avAppGetToolBarByName(names::kToolBar);
    if (!bar)
        return;
    // The name has to match the one addToolbar gives the button, and the item name below the one
    // its flyout uses; both sides take them from the same constants.
    const host::AVToolButton button = host::avToolBarGetButtonByName(bar, host::atomFromString(names::kGpsButton));
    const host::AVMenu menu = button ? host::avToolButtonGetMenu(button) : host::AVMenu{};
    if (!menu)
        return;
    const host::Atom flagName = host::atomFromString(names::kGpsFlagItem);
    for (int i = 0, count = host::avMenuGetNumMenuItems(menu); i < count; ++i) {
        // The holder drops the acquired item at the end of each pass, also on the early return.
        MenuItemRef item(host::avMenuAcquireMenuItemByIndex(menu, i));
        if (item && host::avMenuItemGetName(item.get()) == flagName) {
            // Only the title changes; the icon and the procedure stay as they were when the flyout
            // was built.
            if (title)
                host::avMenuItemSetTitleWithText(item.get(), title);
            else
                host::avMenuItemSetTitle(item.get(), std::string());
            return;
        }
    }
}

} // namespace vantorel::libacro
