/*
 * Holds the viewer's menus, menu items and icons as records in one shared store and answers calls
 * on them through handles that carry record addresses. A record stays alive while a caller holds a
 * reference or it has a place, meaning a spot in the menubar, in an item, on a button or in a
 * menu. Releasing and removing both end in collect, which retires what has neither. Changes to
 * what is shown pass through noteMenusChanged, which counts them and tells one listener. Popups
 * are answered from a queue first and otherwise by a person through the installed presenter.
 */
#include "host/AVMenu.h"

#include "host/AVMenuImpl.h"
#include "host/Activity.h"
#include "host/Error.h"
#include "host/ModuleProcsImpl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>

namespace host {

namespace {

struct ItemImpl;

// A menu has one place at a time. None means that only references keep it alive.
enum class MenuPlace { None, Menubar, Item, Button };

// Pointers between menus and items own nothing, since the memory belongs to MenuState. The links
// run both ways and must change together: items with each item's parent, and parentItem with that
// item's submenu.
struct MenuImpl {
    std::string name;
    std::string title;
    std::vector<ItemImpl*> items;
    // Starts with the creator's reference. Standard menus are set to 0 and live by their place
    // alone.
    int refs = 1;
    MenuPlace place = MenuPlace::None;
    ItemImpl* parentItem = nullptr;
    // An identity to compare with, meaningful only while place is Button.
    const void* button = nullptr;
    bool live = true;
};

// An item's place is its parent menu, so a null parent together with no references lets it go.
struct ItemImpl {
    std::string name;
    std::string title;
    bool separator = false;
    bool longOnly = false;
    AVIcon icon;
    // The item holds its submenu by giving it a place, without counting a reference.
    MenuImpl* submenu = nullptr;
    MenuImpl* parent = nullptr;
    int refs = 1;
    bool live = true;
    detail::CommandProcs procs;
};

// Icons have neither a reference count nor a live flag: one made stays usable until the next
// reset.
struct IconImpl {
    IconKind kind;
    std::vector<std::uint8_t> bytes;
};

// Menus and items that are gone stay allocated until the next reset, so
// that a handle to one is recognised as gone rather than read freed memory.
struct MenuState {
    std::vector<std::unique_ptr<MenuImpl>> menus;
    std::vector<std::unique_ptr<ItemImpl>> items;
    std::vector<std::unique_ptr<IconImpl>> icons;
    // The addresses of the records in the three lists above. Looking a handle up here first tells
    // whether its address may be read at all.
    std::unordered_set<const void*> known;
    std::vector<MenuImpl*> bar;
    // An entry without a string stands for a popup closed with nothing chosen.
    std::deque<std::optional<std::string>> popupAnswers;
};

MenuState& menuState() {
    static MenuState s;
    return s;
}

// What a window showing the menus and toolbars needs to know: how often
// they changed, and whom to tell. Kept apart from MenuState: a reset is a
// change too, and the listener stays.
struct ChangeState {
    std::uint64_t revision = 0;
    void (*proc)(void*) = nullptr;
    void* data = nullptr;
};

ChangeState& changeState() {
    static ChangeState s;
    return s;
}

// The one menubar's handle is the address of this marker.
char menubarMarker;

void checkBar(AVMenubar bar) {
    if (bar.impl != &menubarMarker)
        raiseError(errors::BadParameter, "menubar");
}

MenuImpl& impl(AVMenu menu) {
    auto* m = static_cast<MenuImpl*>(menu.impl);
    // The order matters: membership is tested before live is read, because after a reset the
    // address may point to freed memory.
    if (!m || !menuState().known.count(m) || !m->live)
        raiseError(errors::BadParameter, "menu");
    return *m;
}

ItemImpl& impl(AVMenuItem item) {
    auto* i = static_cast<ItemImpl*>(item.impl);
    if (!i || !menuState().known.count(i) || !i->live)
        raiseError(errors::BadParameter, "menu item");
    return *i;
}

IconImpl& impl(AVIcon icon) {
    auto* i = static_cast<IconImpl*>(icon.impl);
    // Being known is enough, as icons are not retired one by one.
    if (!i || !menuState().known.count(i))
        raiseError(errors::BadParameter, "icon");
    return *i;
}

AVMenu handle(MenuImpl* m) { return AVMenu{m}; }
AVMenuItem handle(ItemImpl* i) { return AVMenuItem{i}; }

// The reference added here is the caller's to give back with avMenuRelease.
AVMenu acquired(MenuImpl* m) {
    if (!m)
        return AVMenu{};
    ++m->refs;
    return handle(m);
}

AVMenuItem acquired(ItemImpl* i) {
    if (!i)
        return AVMenuItem{};
    ++i->refs;
    return handle(i);
}

void collect(ItemImpl* item);

// A menu with neither reference nor place goes, and its items with it.
void collect(MenuImpl* menu) {
    if (!menu->live || menu->refs > 0 || menu->place != MenuPlace::None)
        return;
    menu->live = false;
    // Taken out of the menu first, so that the retired menu lists no items while they are being
    // detached.
    const std::vector<ItemImpl*> items = std::move(menu->items);
    menu->items.clear();
    for (ItemImpl* item : items) {
        // An item that somebody still holds survives this, merely without a place, and can be
        // added to another menu.
        item->parent = nullptr;
        collect(item);
    }
}

// An item with neither reference nor place goes, and its submenu with it.
void collect(ItemImpl* item) {
    if (!item->live || item->refs > 0 || item->parent)
        return;
    item->live = false;
    if (MenuImpl* sub = item->submenu) {
        item->submenu = nullptr;
        // The place must be cleared before collect, which would otherwise keep the submenu. One
        // that a caller still references stays alive and can be placed again.
        sub->place = MenuPlace::None;
        sub->parentItem = nullptr;
        collect(sub);
    }
}

// The caller gets the menu's one initial reference, and the menu has no place yet.
MenuImpl* newMenu(const std::string& title, const std::string& name) {
    auto menu = std::make_unique<MenuImpl>();
    menu->title = title;
    menu->name = name;
    MenuImpl* m = menu.get();
    menuState().known.insert(m);
    menuState().menus.push_back(std::move(menu));
    return m;
}

void checkPlaceless(const MenuImpl& menu) {
    if (menu.place != MenuPlace::None)
        raiseError(errors::BadParameter, "menu \"" + menu.name + "\" already has a place");
}

ItemImpl* newItem(const std::string& title, const std::string& name, AVMenu submenu, bool longOnly, AVIcon icon) {
    // The submenu and icon are checked before anything is made, so a refused call leaves the
    // submenu free to be placed elsewhere.
    MenuImpl* sub = submenu ? &impl(submenu) : nullptr;
    if (sub)
        checkPlaceless(*sub);
    if (icon)
        impl(icon);
    auto item = std::make_unique<ItemImpl>();
    item->title = title;
    item->name = name;
    // Decided once, at creation. Changing the title to or from "-" later does not change whether
    // the item is a separator.
    item->separator = title == "-";
    item->longOnly = longOnly;
    item->icon = icon;
    if (sub) {
        item->submenu = sub;
        // The submenu counts as placed from now on, although the new item is in no menu yet. No
        // change is noted here, because addItem does so when the item comes into a menu.
        sub->place = MenuPlace::Item;
        sub->parentItem = item.get();
    }
    ItemImpl* i = item.get();
    menuState().known.insert(i);
    menuState().items.push_back(std::move(item));
    return i;
}

// Only negative positions are refused. One past the end is allowed and means the end.
void checkPosition(int position) {
    if (position < 0)
        raiseError(errors::BadParameter, "position " + std::to_string(position));
}

template <typename T>
int indexIn(const std::vector<T*>& list, const T* entry) {
    const auto it = std::find(list.begin(), list.end(), entry);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

template <typename T>
void insertAt(std::vector<T*>& list, T* entry, int position) {
    // In a list of three, position 1 inserts before the second entry and position 99 appends. A
    // negative position would turn into a huge unsigned number and append too, so callers taking
    // one from outside run checkPosition first.
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(position), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

// Searches depth first, a menu before its submenus, so the first match in display order wins. The
// recursion ends because avMenuAddMenuItem refuses to form a cycle.
MenuImpl* findMenu(MenuImpl* menu, const std::string& name) {
    if (menu->name == name)
        return menu;
    for (ItemImpl* item : menu->items) {
        if (item->submenu) {
            if (MenuImpl* found = findMenu(item->submenu, name))
                return found;
        }
    }
    return nullptr;
}

template <typename Match>
ItemImpl* findItem(MenuImpl* menu, const Match& matches) {
    for (ItemImpl* item : menu->items) {
        if (matches(*item))
            return item;
        if (item->submenu) {
            if (ItemImpl* found = findItem(item->submenu, matches))
                return found;
        }
    }
    return nullptr;
}

bool isEnabled(const ItemImpl& item) { return item.procs.isEnabled(item.separator); }

MenuImpl* placeInBar(MenuImpl* menu, int index) {
    insertAt(menuState().bar, menu, index);
    menu->place = MenuPlace::Menubar;
    detail::noteMenusChanged();
    return menu;
}

void addItem(MenuImpl* menu, ItemImpl* item, int position) {
    insertAt(menu->items, item, position);
    // The parent is set before the change is told, so that a listener walking the menus finds both
    // links in place.
    item->parent = menu;
    detail::noteMenusChanged();
}

// A standard menu of the menubar, held by its place alone.
MenuImpl* standardMenu(const std::string& title, const std::string& name) {
    MenuImpl* menu = placeInBar(newMenu(title, name), static_cast<int>(menuState().bar.size()));
    // With no reference left, removing the menu from the menubar retires it at once, unless
    // someone has acquired it meanwhile.
    menu->refs = 0;
    return menu;
}

void standardItem(MenuImpl* menu, const std::string& title, const std::string& name, MenuImpl* submenu = nullptr) {
    ItemImpl* item = newItem(title, name, handle(submenu), false, AVIcon{});
    addItem(menu, item, static_cast<int>(menu->items.size()));
    item->refs = 0;
}

MenuImpl* standardSubmenu(const std::string& title, const std::string& name) {
    MenuImpl* menu = newMenu(title, name);
    // For a moment the menu has neither reference nor place, and collect would retire it. It has
    // to go straight into standardItem, which gives it its place.
    menu->refs = 0;
    return menu;
}

} // namespace

namespace detail {

void noteMenusChanged() {
    ChangeState& s = changeState();
    // Counted before the listener is called, so that it reads the new revision when it asks.
    ++s.revision;
    if (s.proc)
        s.proc(s.data);
}

void resetMenus() {
    MenuState& s = menuState();
    // Frees the old records and drops queued popup answers as well. Handles from before must not
    // be used again, even to release them.
    s = MenuState{};
    // Tells the listener of the emptied menubar. Each standard menu and item added below tells it
    // again.
    noteMenusChanged();
    MenuImpl* file = standardMenu("&File", "File");
    standardItem(file, "&Open...", "Open");
    standardItem(file, "&Save", "Save");
    standardItem(file, "Save &As...", "SaveAs");
    standardItem(file, "&Close", "Close");
    MenuImpl* edit = standardMenu("&Edit", "Edit");
    // The item and its submenu share a name without clashing, since menus and items are looked up
    // by separate searches.
    standardItem(edit, "Pre&ferences", "Prefs", standardSubmenu("Preferences", "Prefs"));
    MenuImpl* view = standardMenu("&View", "View");
    standardItem(view, "&Toolbars", "Toolbars", standardSubmenu("Toolbars", "Toolbars"));
    standardMenu("&Tools", "Tools");
    MenuImpl* help = standardMenu("&Help", "Help");
    standardItem(help, "About Plug-&Ins", "AboutExtensions", standardSubmenu("About Plug-Ins", "AboutExtensions"));
    standardItem(help, "-", "endAboutPlugInGroup");
}

bool runCommand(const CommandProcs& procs, bool separator, const char* kind, const std::string& name) {
    // The procedures called below may replace or clear the item's own set, so the run goes on with
    // a copy.
    const CommandProcs copy = procs;
    const bool enabled = copy.isEnabled(separator);
    // A disabled command is reported as well, for example "item Save disabled", but it is not run
    // and the answer is false.
    if (activityListened())
        activityReport(std::string(kind) + " " + name + (enabled ? "" : " disabled"));
    return enabled && copy.runAsked();
}

void queuePopupAnswer(std::optional<std::string> title) { menuState().popupAnswers.push_back(std::move(title)); }

// The button is stored as an address only. Taking the menu off again goes through avMenuRemove.
void placeMenuOnButton(AVMenu menu, const void* button) {
    MenuImpl& m = impl(menu);
    checkPlaceless(m);
    m.place = MenuPlace::Button;
    m.button = button;
    noteMenusChanged();
}

// One procedure of the three inside the module is enough to tie the command to it.
bool commandInModule(const CommandProcs& procs, const void* moduleBase) {
    return procInModule(procs.execute, moduleBase) || procInModule(procs.enabled, moduleBase) ||
           procInModule(procs.marked, moduleBase);
}

void dropMenuProcsOfModule(const void* moduleBase) {
    // Items that go stay allocated (see MenuState), so the records stay put.
    for (const auto& record : menuState().items) {
        ItemImpl* item = record.get();
        if (!item->live || !commandInModule(item->procs, moduleBase))
            continue;
        // Cleared before the change is told, so that a listener asking about the item does not
        // call into the module.
        item->procs = CommandProcs{};
        // An item outside any menu only loses its procedures. One in a menu is taken out too, and
        // goes entirely unless it is still referenced.
        if (item->parent) {
            auto& siblings = item->parent->items;
            siblings.erase(std::find(siblings.begin(), siblings.end(), item));
            item->parent = nullptr;
            noteMenusChanged();
            collect(item);
        }
    }
}

bool menuIsOnButton(AVMenu menu, const void* button) {
    // Unlike impl, this answers false for a null or retired menu instead of raising.
    const auto* m = static_cast<const MenuImpl*>(menu.impl);
    return m && menuState().known.count(m) && m->live && m->place == MenuPlace::Button && m->button == button;
}

} // namespace detail

// ---- Icons ------------------------------------------------------------------

AVIcon avIconFromBytes(const void* bytes, std::size_t size) {
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr std::size_t bmpFileHeader = 14;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    IconKind kind;
    // Size is tested before the bytes are compared, so short data is not read past its end. Null
    // data and data matching neither format raise below: ten bytes starting with "BM" are too
    // short for the 14-byte header.
    if (b && size >= sizeof pngSignature && std::memcmp(b, pngSignature, sizeof pngSignature) == 0)
        kind = IconKind::Png;
    else if (b && size >= bmpFileHeader && b[0] == 'B' && b[1] == 'M')
        kind = IconKind::Bmp;
    else
        raiseError(errors::BadParameter, "icon bytes are neither BMP nor PNG");
    // The bytes are copied, so the caller may free its own at once.
    auto icon = std::make_unique<IconImpl>(IconImpl{kind, std::vector<std::uint8_t>(b, b + size)});
    IconImpl* i = icon.get();
    menuState().known.insert(i);
    menuState().icons.push_back(std::move(icon));
    return AVIcon{i};
}

IconKind avIconGetKind(AVIcon icon) { return impl(icon).kind; }
// The reference is good until the next reset, which frees the icon.
const std::vector<std::uint8_t>& avIconGetBytes(AVIcon icon) { return impl(icon).bytes; }

// ---- Menubar ----------------------------------------------------------------

AVMenubar avAppGetMenubar() { return AVMenubar{&menubarMarker}; }

int avMenubarGetNumMenus(AVMenubar bar) {
    checkBar(bar);
    return static_cast<int>(menuState().bar.size());
}

AVMenu avMenubarAcquireMenuByIndex(AVMenubar bar, int index) {
    checkBar(bar);
    const auto& menus = menuState().bar;
    // An index out of range gives the null menu rather than an error.
    if (index < 0 || static_cast<std::size_t>(index) >= menus.size())
        return AVMenu{};
    return acquired(menus[static_cast<std::size_t>(index)]);
}

int avMenubarGetMenuIndex(AVMenubar bar, AVMenu menu) {
    checkBar(bar);
    // Looks at the menubar's top level only, so a submenu gives -1 even when the name search finds
    // it.
    return indexIn(menuState().bar, &impl(menu));
}

AVMenu avMenubarAcquireMenuByName(AVMenubar bar, const std::string& name) {
    checkBar(bar);
    for (MenuImpl* menu : menuState().bar) {
        if (MenuImpl* found = findMenu(menu, name))
            return acquired(found);
    }
    return AVMenu{};
}

AVMenuItem avMenubarAcquireMenuItemByName(AVMenubar bar, const std::string& name) {
    checkBar(bar);
    for (MenuImpl* menu : menuState().bar) {
        if (ItemImpl* found = findItem(menu, [&](const ItemImpl& item) { return item.name == name; }))
            return acquired(found);
    }
    return AVMenuItem{};
}

void avMenubarAddMenu(AVMenubar bar, AVMenu menu, int index) {
    checkBar(bar);
    MenuImpl& m = impl(menu);
    checkPosition(index);
    checkPlaceless(m);
    placeInBar(&m, index);
}

// ---- Menus ------------------------------------------------------------------

AVMenu avMenuNew(const std::string& title, const std::string& name) { return handle(newMenu(title, name)); }

AVMenu avMenuNewWithText(TextObj title, const std::string& name) { return handle(newMenu(textUtf8(title), name)); }

AVMenu avMenuAcquire(AVMenu menu) { return acquired(&impl(menu)); }

void avMenuRelease(AVMenu menu) {
    if (!menu)
        return;
    MenuImpl& m = impl(menu);
    // A menu can be live with no references, held by its place. Releasing it then would take the
    // count below zero.
    if (m.refs == 0)
        raiseError(errors::BadParameter, "menu \"" + m.name + "\" released more often than acquired");
    --m.refs;
    // A menu that still has a place stays, so a caller may release its reference right after
    // adding the menu somewhere.
    collect(&m);
}

void avMenuRemove(AVMenu menu) {
    MenuImpl& m = impl(menu);
    switch (m.place) {
    // A placeless menu that is still live is held by a reference, so there is nothing to undo or
    // tell.
    case MenuPlace::None: return;
    case MenuPlace::Menubar: menuState().bar.erase(std::find(menuState().bar.begin(), menuState().bar.end(), &m)); break;
    case MenuPlace::Item: m.parentItem->submenu = nullptr; break;
    case MenuPlace::Button: break;
    }
    m.place = MenuPlace::None;
    m.parentItem = nullptr;
    m.button = nullptr;
    detail::noteMenusChanged();
    // Comes last because it acts only on a menu without a place. With no reference left, the menu
    // and its unreferenced items go, and the handle is refused from then on.
    collect(&m);
}

Atom avMenuGetName(AVMenu menu) { return atomFromString(impl(menu).name); }
std::string avMenuGetTitle(AVMenu menu) { return impl(menu).title; }
int avMenuGetNumMenuItems(AVMenu menu) { return static_cast<int>(impl(menu).items.size()); }

AVMenuItem avMenuAcquireMenuItemByIndex(AVMenu menu, int index) {
    const auto& items = impl(menu).items;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return AVMenuItem{};
    return acquired(items[static_cast<std::size_t>(index)]);
}

// Gives -1 for an item that sits in another menu or in none.
int avMenuGetMenuItemIndex(AVMenu menu, AVMenuItem item) { return indexIn(impl(menu).items, &impl(item)); }

void avMenuAddMenuItem(AVMenu menu, AVMenuItem item, int position) {
    MenuImpl& m = impl(menu);
    ItemImpl& i = impl(item);
    checkPosition(position);
    if (i.parent)
        raiseError(errors::BadParameter, "menu item \"" + i.name + "\" already has a place");
    // An item holding this menu, directly or further up, would make a cycle.
    for (const MenuImpl* up = &m; up && up->parentItem; up = up->parentItem->parent) {
        // Suppose item Maps holds a menu whose item Layers holds a second menu. Adding Maps to
        // that second menu first meets Layers, then climbs through its parent menu to Maps and
        // raises. The climb ends at a menu that no item holds.
        if (up->parentItem == &i)
            raiseError(errors::BadParameter, "menu item \"" + i.name + "\" would hold itself");
    }
    addItem(&m, &i, position);
}

// No reference is added, so the handle must not be released and lasts only as long as the item
// does.
AVMenuItem avMenuGetParentMenuItem(AVMenu menu) { return handle(impl(menu).parentItem); }

AVMenubar avMenuGetParentMenubar(AVMenu menu) {
    return impl(menu).place == MenuPlace::Menubar ? avAppGetMenubar() : AVMenubar{};
}

namespace {

// Who answers a popup with no answer queued, kept across resets: the
// check is the session's, the presenter the window module's.
struct PopupPerson {
    std::function<bool()> answers;
    detail::PopupPresenter presenter = nullptr;
};

PopupPerson& popupPerson() {
    static PopupPerson p;
    return p;
}

// The oldest queued answer, taken; the queue must not be empty.
ItemImpl* popupAnswer(MenuImpl& m) {
    auto& answers = menuState().popupAnswers;
    // Moved out before the pop destroys the entry. The answer is used up even if it leads to no
    // choice.
    const std::optional<std::string> answer = std::move(answers.front());
    answers.pop_front();
    if (!answer)
        return nullptr;
    ItemImpl* chosen = findItem(&m, [&](const ItemImpl& item) {
        // An answer may be written either way: "Save &As..." and "Save As..." both pick the same
        // item.
        return !item.separator && (item.title == *answer || detail::shownMenuTitle(item.title) == *answer);
    });
    // Only the first item with a matching title counts. If it is disabled the result is none, even
    // when a later item has the same title.
    return chosen && isEnabled(*chosen) ? chosen : nullptr;
}

// The person's choice from the menu shown on screen; none when nobody
// answers popups now. The menu is held while it shows: the loop runs
// meanwhile, and its owner may let go of it. What was chosen must still be
// an enabled item of the menu when the person has chosen.
ItemImpl* personsChoice(MenuImpl& m) {
    const PopupPerson& person = popupPerson();
    if (!person.presenter || !person.answers || !person.answers())
        return nullptr;
    ++m.refs;
    const AVMenuItem shown = person.presenter(handle(&m));
    // The presenter's handle is compared by address without being read, as its item may have gone
    // while the menu showed. The search runs before the reference is dropped, while the menu still
    // has its items.
    ItemImpl* chosen = shown ? findItem(&m, [&](const ItemImpl& item) { return &item == shown.impl; }) : nullptr;
    --m.refs;
    collect(&m);
    // A menu retired by collect just above can still be asked for live, because its record stays
    // allocated. Its items went with it, so nothing counts as chosen then.
    return chosen && m.live && isEnabled(*chosen) ? chosen : nullptr;
}

} // namespace

void detail::setPopupPersonCheck(std::function<bool()> personAnswers) {
    popupPerson().answers = std::move(personAnswers);
}

void detail::setPopupPresenter(PopupPresenter presenter) { popupPerson().presenter = presenter; }

AVMenuItem avMenuDoPopUp(AVMenu menu) {
    MenuImpl& m = impl(menu);
    // The emptiness test also meets popupAnswer's condition that the queue hold something. The
    // chosen item is only returned, not executed, and carries no added reference.
    ItemImpl* chosen = menuState().popupAnswers.empty() ? personsChoice(m) : popupAnswer(m);
    if (activityListened())
        activityReport("popup " + m.name + " answered " + (chosen ? detail::shownMenuTitle(chosen->title) : "none"));
    return handle(chosen);
}

// ---- Menu items -------------------------------------------------------------

AVMenuItem avMenuItemNew(const std::string& title, const std::string& name, AVMenu submenu, bool longMenusOnly,
                         AVIcon icon) {
    return handle(newItem(title, name, submenu, longMenusOnly, icon));
}

AVMenuItem avMenuItemNewWithText(TextObj title, const std::string& name, AVMenu submenu, bool longMenusOnly,
                                 AVIcon icon) {
    return handle(newItem(textUtf8(title), name, submenu, longMenusOnly, icon));
}

AVMenuItem avMenuItemAcquire(AVMenuItem item) { return acquired(&impl(item)); }

void avMenuItemRelease(AVMenuItem item) {
    if (!item)
        return;
    ItemImpl& i = impl(item);
    // Items held only by their menu have a count of 0, so releasing one without acquiring it first
    // is an error.
    if (i.refs == 0)
        raiseError(errors::BadParameter, "menu item \"" + i.name + "\" released more often than acquired");
    --i.refs;
    collect(&i);
}

void avMenuItemRemove(AVMenuItem item) {
    ItemImpl& i = impl(item);
    // An item in no menu is left as it is, with no change told.
    if (!i.parent)
        return;
    auto& siblings = i.parent->items;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &i));
    i.parent = nullptr;
    detail::noteMenusChanged();
    // The item goes here if nobody references it, and its submenu with it unless that one is held.
    collect(&i);
}

Atom avMenuItemGetName(AVMenuItem item) { return atomFromString(impl(item).name); }
std::string avMenuItemGetTitle(AVMenuItem item) { return impl(item).title; }
namespace {

// A compute procedure may set the same title each time it is asked: only a
// new title is a change.
void retitle(ItemImpl& item, const std::string& title) {
    if (item.title == title)
        return;
    item.title = title;
    detail::noteMenusChanged();
}

} // namespace

void avMenuItemSetTitle(AVMenuItem item, const std::string& title) { retitle(impl(item), title); }
void avMenuItemSetTitleWithText(AVMenuItem item, TextObj title) { retitle(impl(item), textUtf8(title)); }
bool avMenuItemIsSeparator(AVMenuItem item) { return impl(item).separator; }
bool avMenuItemIsLongOnly(AVMenuItem item) { return impl(item).longOnly; }
AVIcon avMenuItemGetIcon(AVMenuItem item) { return impl(item).icon; }
// The caller must release this menu, unlike the one from avMenuItemGetParentMenu, which comes
// without a reference.
AVMenu avMenuItemAcquireSubmenu(AVMenuItem item) { return acquired(impl(item).submenu); }
AVMenu avMenuItemGetParentMenu(AVMenuItem item) { return handle(impl(item).parent); }

void avMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* clientData) {
    // No change is noted, since the title and place of the item stay the same.
    impl(item).procs.setExecute(proc, clientData);
}

void avMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc, void* clientData) {
    impl(item).procs.setEnabled(proc, clientData);
}

void avMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc, void* clientData) {
    detail::CommandProcs& procs = impl(item).procs;
    // Read before setMarked overwrites it. Exchanging one procedure for another tells the listener
    // nothing; only gaining or losing one does.
    const bool markable = procs.marked != nullptr;
    procs.setMarked(proc, clientData);
    // Whether an item can be marked decides how it shows.
    if (markable != (proc != nullptr))
        detail::noteMenusChanged();
}

std::string detail::shownMenuTitle(const std::string& title) {
    std::string shown;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // An ampersand is dropped and the character after it kept, so "&File" shows as "File" and
        // "A && B" as "A & B". One at the very end has nothing to mark and is kept.
        if (title[i] == '&' && i + 1 < title.size())
            ++i;
        shown += title[i];
    }
    return shown;
}

bool detail::menuItemIsMarkable(AVMenuItem item) { return impl(item).procs.marked != nullptr; }

bool avMenuItemIsEnabled(AVMenuItem item) { return isEnabled(impl(item)); }

bool avMenuItemIsMarked(AVMenuItem item) {
    const ItemImpl& i = impl(item);
    return i.procs.isMarked(i.separator);
}

bool avMenuItemExecute(AVMenuItem item) {
    const ItemImpl& i = impl(item);
    // The answer is false for a disabled item, whose execute procedure is not called.
    return detail::runCommand(i.procs, i.separator, "item", i.name);
}

// ---- Changes ------------------------------------------------------------------

std::uint64_t avAppMenusRevision() { return changeState().revision; }

// There is one listener, and a new one replaces it. Null stops the calls while the revision goes
// on counting. Setting it does not call it, so a new listener has to read the current menus
// itself.
void avAppSetMenusChangedProc(void (*proc)(void* clientData), void* clientData) {
    changeState().proc = proc;
    changeState().data = clientData;
}

} // namespace host
