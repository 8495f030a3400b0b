/*
 * Keeps the toolbars and tool buttons in one process-wide state and gives callers handles that
 * wrap the address of an entry. A call taking a handle first looks that address up through impl,
 * which raises errors::BadParameter for one the state does not hold. Buttons are created apart
 * from toolbars and then placed on one, so taking a button off leaves it alive and its handle
 * usable. Enabled and marked answers come from client procedures, either asked directly or stored
 * per button by avToolBarUpdateButtonStates. Changes to what toolbars show are reported through
 * detail::noteMenusChanged.
 */
#include "host/AVToolbar.h"

#include "host/AVApp.h"
#include "host/AVMenuImpl.h"
#include "host/Error.h"
#include "host/ModuleProcsImpl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace host {

namespace {

struct ToolBarImpl;

struct ButtonImpl {
    Atom name;
    AVIcon icon;
    bool longOnly = false;
    bool separator = false;
    // Null while the button is on no toolbar. It is kept in step with that toolbar's buttons list:
    // both change together when a button is added, removed or dropped with its module.
    ToolBarImpl* bar = nullptr;
    int displayMode = 0;
    detail::CommandProcs procs;
    // The answers stored by the last avToolBarUpdateButtonStates; they can lag behind what the
    // procedures would say now.
    AVToolButtonState state;
    std::string helpText;
    std::string label;
    int labelPriority = 0;
    // The menu last set, which may since have left the button; avToolButtonGetMenu checks before
    // answering it.
    AVMenu menu;
};

struct ToolBarImpl {
    std::string name;
    std::string title;
    // In display order and not owning: the buttons belong to ToolBarState, so erasing one here
    // destroys nothing.
    std::vector<ButtonImpl*> buttons;
};

// Owns every toolbar and button until resetToolBars. The entries sit behind unique_ptr so that
// their addresses, which handles, menu entries and the known set hold, stay the same while the
// vectors grow.
struct ToolBarState {
    std::vector<std::unique_ptr<ToolBarImpl>> bars;
    std::vector<std::unique_ptr<ButtonImpl>> buttons;
    // Addresses of the live toolbars and buttons. Looking one up compares the pointer only, so a
    // stale handle is refused without being dereferenced.
    std::unordered_set<const void*> known;
    // Keyed by toolbar name and whether the position is for the external view (true) or the
    // browser (false). The name need not belong to an existing toolbar, so a position can be
    // registered before its toolbar is made.
    std::map<std::pair<std::string, bool>, AVToolBarPosition> positions;
};

ToolBarState& toolBarState() {
    static ToolBarState s;
    return s;
}

ToolBarImpl& impl(AVToolBar bar) {
    auto* b = static_cast<ToolBarImpl*>(bar.impl);
    if (!b || !toolBarState().known.count(b))
        raiseError(errors::BadParameter, "toolbar");
    return *b;
}

ButtonImpl& impl(AVToolButton button) {
    auto* b = static_cast<ButtonImpl*>(button.impl);
    if (!b || !toolBarState().known.count(b))
        raiseError(errors::BadParameter, "tool button");
    return *b;
}

bool isEnabled(const ButtonImpl& b) { return b.procs.isEnabled(b.separator); }

bool isMarked(const ButtonImpl& b) { return b.procs.isMarked(b.separator); }

// ---- The toolbar's entry in the "Toolbars" menu -----------------------------

// The view whose position the entries read and flip: the one the
// application runs in.
bool runsExternal() { return !avAppInBrowser(); }

// The entries' client data is their toolbar, which lives as long as they do:
// both go at the next avAppInitialize.
bool toolBarShown(void* bar) {
    AVToolBarPosition position;
    // A toolbar without a registered position counts as shown; only a registered position with
    // hidden set makes the entry unmarked.
    return !(avAppGetToolBarPosition(static_cast<ToolBarImpl*>(bar)->name, runsExternal(), &position) &&
             position.hidden);
}

void flipToolBarShown(void* bar) {
    const std::string& name = static_cast<ToolBarImpl*>(bar)->name;
    AVToolBarPosition position;  // the default position when none is registered
    // The result is ignored on purpose: with nothing registered, position keeps its defaults and
    // the flip below registers them with hidden inverted. Only the position for the current view
    // changes; the one for the other view keeps its own setting.
    avAppGetToolBarPosition(name, runsExternal(), &position);
    position.hidden = !position.hidden;
    avAppRegisterToolBarPosition(name, runsExternal(), position);
}

// Adds the entry that shows and hides the toolbar at the end of the "Toolbars" menu. Without such
// a menu the toolbar simply gets no entry.
void addToolBarsEntry(ToolBarImpl& bar) {
    const AVMenu menu = avMenubarAcquireMenuByName(avAppGetMenubar(), "Toolbars");
    if (!menu)
        return;
    const AVMenuItem entry = avMenuItemNew(bar.title, "Toolbars:" + bar.name, AVMenu{}, false, AVIcon{});
    // The toolbar's address is the client data, so bar must be the entry owned by ToolBarState,
    // not a copy.
    avMenuItemSetExecuteProc(entry, &flipToolBarShown, &bar);
    avMenuItemSetComputeMarkedProc(entry, &toolBarShown, &bar);
    avMenuAddMenuItem(menu, entry, avMenuGetNumMenuItems(menu));
    // Held by its place alone, like the host's other items.
    avMenuItemRelease(entry);
    avMenuRelease(menu);
}

} // namespace

namespace detail {

void resetToolBars() {
    // Replacing the whole state destroys toolbars and buttons and empties the known set and the
    // registered positions together, so handles from before are no longer recognised.
    toolBarState() = ToolBarState{};
    noteMenusChanged();
}

// Detaches the buttons whose procedures lie in the given module, so that nothing here calls into
// it afterwards. The button itself stays in the state without procedures, with its stored state
// back at the defaults and off its toolbar.
void dropToolBarProcsOfModule(const void* moduleBase) {
    for (const auto& button : toolBarState().buttons) {
        ButtonImpl& b = *button;
        if (!commandInModule(b.procs, moduleBase))
            continue;
        b.procs = CommandProcs{};
        b.state = AVToolButtonState{};
        if (b.bar) {
            auto& buttons = b.bar->buttons;
            // This erases from the toolbar's list, not from the owning list being looped over, so
            // the loop's iterators stay valid. The find succeeds because a non-null bar means the
            // button is in that list.
            buttons.erase(std::find(buttons.begin(), buttons.end(), &b));
            b.bar = nullptr;
            noteMenusChanged();
        }
    }
}

} // namespace detail

// ---- Toolbars ---------------------------------------------------------------

AVToolBar avToolBarNew(const std::string& name, const std::string& title) {
    if (name.empty())
        raiseError(errors::BadParameter, "toolbar name is empty");
    if (title.size() > MaxToolBarTitleBytes)
        raiseError(errors::BadParameter, "toolbar title longer than 256 bytes");
    // Names are unique because avAppGetToolBarByName and the registered positions identify a
    // toolbar by name alone.
    if (avAppGetToolBarByName(name))
        raiseError(errors::BadParameter, "toolbar \"" + name + "\" exists");
    auto bar = std::make_unique<ToolBarImpl>();
    bar->name = name;
    bar->title = title;
    ToolBarImpl* b = bar.get();
    toolBarState().known.insert(b);
    toolBarState().bars.push_back(std::move(bar));
    detail::noteMenusChanged();
    // Comes after the toolbar is stored, since the entry keeps its address as client data.
    addToolBarsEntry(*b);
    return AVToolBar{b};
}

AVToolBar avAppGetToolBarByName(const std::string& name) {
    for (const auto& bar : toolBarState().bars) {
        if (bar->name == name)
            return AVToolBar{bar.get()};
    }
    return AVToolBar{};
}

std::vector<AVToolBar> avAppGetToolBars() {
    std::vector<AVToolBar> bars;
    for (const auto& bar : toolBarState().bars)
        bars.push_back(AVToolBar{bar.get()});
    return bars;
}

std::string avToolBarGetName(AVToolBar bar) { return impl(bar).name; }
std::string avToolBarGetTitle(AVToolBar bar) { return impl(bar).title; }

void avAppRegisterToolBarPosition(const std::string& toolBarName, bool external, const AVToolBarPosition& position) {
    toolBarState().positions[{toolBarName, external}] = position;
    detail::noteMenusChanged();
}

bool avAppGetToolBarPosition(const std::string& toolBarName, bool external, AVToolBarPosition* position) {
    const auto& positions = toolBarState().positions;
    const auto it = positions.find({toolBarName, external});
    if (it == positions.end())
        return false;
    if (position)
        *position = it->second;
    return true;
}

int avToolBarGetNumButtons(AVToolBar bar) { return static_cast<int>(impl(bar).buttons.size()); }

AVToolButton avToolBarGetButtonByIndex(AVToolBar bar, int index) {
    const auto& buttons = impl(bar).buttons;
    // An index out of range answers the null button rather than raising; only a bad toolbar handle
    // raises.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size())
        return AVToolButton{};
    return AVToolButton{buttons[static_cast<std::size_t>(index)]};
}

// Answers the first match in toolbar order, since buttons may share a name; the null button when
// none matches.
AVToolButton avToolBarGetButtonByName(AVToolBar bar, Atom name) {
    for (ButtonImpl* button : impl(bar).buttons) {
        if (button->name == name)
            return AVToolButton{button};
    }
    return AVToolButton{};
}

// Without other, the button goes to the front (before) or the end. With other it goes next to it:
// on a toolbar [A, B], adding N with other B gives [A, N, B] when before is true and [A, B, N]
// when it is false. Every check comes ahead of the insertion, so a raised error leaves the toolbar
// unchanged.
void avToolBarAddButton(AVToolBar bar, AVToolButton button, bool before, AVToolButton other) {
    ToolBarImpl& t = impl(bar);
    ButtonImpl& b = impl(button);
    if (b.bar)
        raiseError(errors::BadParameter, "tool button \"" + atomToString(b.name) + "\" is on a toolbar");
    auto& buttons = t.buttons;
    auto at = before ? buttons.begin() : buttons.end();
    if (other) {
        at = std::find(buttons.begin(), buttons.end(), &impl(other));
        if (at == buttons.end())
            raiseError(errors::BadParameter, "the other tool button is not on this toolbar");
        if (!before)
            ++at;
    }
    buttons.insert(at, &b);
    b.bar = &t;
    detail::noteMenusChanged();
}

void avToolBarUpdateButtonStates(AVToolBar bar) {
    // A copy: a compute procedure may take buttons off the toolbar.
    const std::vector<ButtonImpl*> buttons = impl(bar).buttons;
    // A button taken off during the loop still gets its state stored, which works because the
    // button outlives its place on the toolbar.
    for (ButtonImpl* b : buttons)
        b->state = AVToolButtonState{isEnabled(*b), isMarked(*b)};
}

// ---- Buttons ----------------------------------------------------------------

AVToolButton avToolButtonNew(Atom name, AVIcon icon, bool longOnly, bool separator) {
    if (icon)
        avIconGetKind(icon);  // raises for an icon that is not one
    auto button = std::make_unique<ButtonImpl>();
    button->name = name;
    // A separator drops its icon, though a bad icon has already raised above.
    button->icon = separator ? AVIcon{} : icon;
    button->longOnly = longOnly;
    button->separator = separator;
    ButtonImpl* b = button.get();
    toolBarState().known.insert(b);
    toolBarState().buttons.push_back(std::move(button));
    return AVToolButton{b};
}

// Does nothing for a button on no toolbar. The button is not destroyed and can be added again, to
// the same toolbar or another.
void avToolButtonRemove(AVToolButton button) {
    ButtonImpl& b = impl(button);
    if (!b.bar)
        return;
    auto& buttons = b.bar->buttons;
    buttons.erase(std::find(buttons.begin(), buttons.end(), &b));
    b.bar = nullptr;
    detail::noteMenusChanged();
}

Atom avToolButtonGetName(AVToolButton button) { return impl(button).name; }
AVIcon avToolButtonGetIcon(AVToolButton button) { return impl(button).icon; }
bool avToolButtonIsSeparator(AVToolButton button) { return impl(button).separator; }
bool avToolButtonIsLongOnly(AVToolButton button) { return impl(button).longOnly; }

AVToolBar avToolButtonGetToolBar(AVToolButton button) { return AVToolBar{impl(button).bar}; }

void avToolButtonSetDisplayMode(AVToolButton button, int mode) {
    ButtonImpl& b = impl(button);
    if (mode < 0)
        raiseError(errors::BadParameter, "display mode " + std::to_string(mode));
    b.displayMode = mode;
}

int avToolButtonGetDisplayMode(AVToolButton button) { return impl(button).displayMode; }

void avToolButtonSetExecuteProc(AVToolButton button, AVExecuteProc proc, void* clientData) {
    impl(button).procs.setExecute(proc, clientData);
}

void avToolButtonSetComputeEnabledProc(AVToolButton button, AVComputeEnabledProc proc, void* clientData) {
    impl(button).procs.setEnabled(proc, clientData);
}

void avToolButtonSetComputeMarkedProc(AVToolButton button, AVComputeMarkedProc proc, void* clientData) {
    detail::CommandProcs& procs = impl(button).procs;
    // Read before setMarked overwrites it. Replacing one procedure with another leaves the button
    // markable and reports no change; going from none to one, or back, does.
    const bool markable = procs.marked != nullptr;
    procs.setMarked(proc, clientData);
    // Whether a button can be marked decides how it shows.
    if (markable != (proc != nullptr))
        detail::noteMenusChanged();
}

bool detail::toolButtonIsMarkable(AVToolButton button) { return impl(button).procs.marked != nullptr; }

// Runs the button's procedures now, while avToolButtonGetState answers the stored result without
// running any.
bool avToolButtonIsEnabled(AVToolButton button) { return isEnabled(impl(button)); }
bool avToolButtonIsMarked(AVToolButton button) { return isMarked(impl(button)); }
AVToolButtonState avToolButtonGetState(AVToolButton button) { return impl(button).state; }

bool avToolButtonExecute(AVToolButton button) {
    const ButtonImpl& b = impl(button);
    return detail::runCommand(b.procs, b.separator, "button", atomToString(b.name));
}

void avToolButtonSetHelpText(AVToolButton button, const std::string& text) {
    impl(button).helpText = text;
    detail::noteMenusChanged();
}
std::string avToolButtonGetHelpText(AVToolButton button) { return impl(button).helpText; }

void avToolButtonSetLabelText(AVToolButton button, TextObj label, int priority) {
    ButtonImpl& b = impl(button);
    b.label = textUtf8(label);
    b.labelPriority = priority;
    detail::noteMenusChanged();
}

std::string avToolButtonGetLabelText(AVToolButton button) { return impl(button).label; }
int avToolButtonGetLabelPriority(AVToolButton button) { return impl(button).labelPriority; }

void avToolButtonSetMenu(AVToolButton button, AVMenu menu) {
    ButtonImpl& b = impl(button);
    // Setting the menu that is already on the button changes nothing and reports no change.
    if (menu == b.menu && detail::menuIsOnButton(menu, &b))
        return;
    if (menu)
        detail::placeMenuOnButton(menu, &b);
    if (detail::menuIsOnButton(b.menu, &b))
        avMenuRemove(b.menu);
    b.menu = menu;
    detail::noteMenusChanged();
}

AVMenu avToolButtonGetMenu(AVToolButton button) {
    const ButtonImpl& b = impl(button);
    return detail::menuIsOnButton(b.menu, &b) ? b.menu : AVMenu{};
}

} // namespace host
