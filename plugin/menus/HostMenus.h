#pragma once
// Thin holders and helpers over the viewer layer's menus, tool buttons and
// text objects, as the plug-in puts its items into the host's user
// interface.
//
// Ownership: MenuRef and MenuItemRef hold one host reference each and drop it
// when they end; what the helpers create is handed to the caller with its
// creator's reference (the caller puts it in a place and releases it, or
// keeps it). ASTextObj owns its host text object.
// Failure: host calls given a dead handle raise the host's errors; the
// helpers pass them on, except where a comment says otherwise.
// Thread: the user-interface thread only, as every viewer call.

#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/Atom.h"
#include "host/Notify.h"
#include "host/Text.h"
#include "libacro/HostCallGuard.h"
#include "toolkit/RefCounted.h"

#include <wx/string.h>

#include <string>
#include <type_traits>

namespace vantorel::libacro {

// One host menu handle, or none; released when the holder ends.
class MenuRef {
public:
    MenuRef() = default;
    // Takes over a reference the caller already holds (acquired or created).
    explicit MenuRef(host::AVMenu menu) : menu_(menu) {}
    ~MenuRef() { reset(); }
    MenuRef(MenuRef&& other) noexcept : menu_(other.release()) {}
    MenuRef& operator=(MenuRef&& other) noexcept;
    MenuRef(const MenuRef&) = delete;
    MenuRef& operator=(const MenuRef&) = delete;

    // The named menu of the menubar, its submenus included; none when absent.
    static MenuRef byName(host::AVMenubar bar, const std::string& name);

    host::AVMenu get() const { return menu_; }
    explicit operator bool() const { return bool(menu_); }
    // Gives up the reference without releasing it.
    host::AVMenu release();
    void reset();

private:
    host::AVMenu menu_{};
};

// One host menu-item handle, or none; released when the holder ends.
class MenuItemRef {
public:
    MenuItemRef() = default;
    explicit MenuItemRef(host::AVMenuItem item) : item_(item) {}
    ~MenuItemRef() { reset(); }
    MenuItemRef(MenuItemRef&& other) noexcept : item_(other.release()) {}
    MenuItemRef& operator=(MenuItemRef&& other) noexcept;
    MenuItemRef(const MenuItemRef&) = delete;
    MenuItemRef& operator=(const MenuItemRef&) = delete;

    // The named item of the menubar's menus and submenus; none when absent.
    static MenuItemRef byName(host::AVMenubar bar, const std::string& name);
    // A new item (no submenu, no icon); the title "-" makes a separator.
    static MenuItemRef create(const std::string& title, const std::string& name, bool longMenusOnly);
    // A new item with the title of the text object, an optional submenu (one
    // without a place yet; it becomes the item's) and an optional icon.
    static MenuItemRef newWithText(host::TextObj title, const std::string& name, host::AVMenu submenu,
                                   host::AVIcon icon);

    host::AVMenuItem get() const { return item_; }
    explicit operator bool() const { return bool(item_); }
    host::AVMenuItem release();
    void reset();

private:
    host::AVMenuItem item_{};
};

// A host text object made from a wx string, counted by reference: the count
// starts at 1 and the last release destroys the host text. An empty string
// makes no text object (get() answers the null handle).
class ASTextObj : public toolkit::RefCounted {
public:
    explicit ASTextObj(const wxString& text);
    host::TextObj get() const { return text_; }

protected:
    void destroy() override { delete this; }
    ~ASTextObj() override;

private:
    host::TextObj text_{};
};

// A holder of one ASTextObj reference for the plug-in's own short uses.
class TextHolder {
public:
    explicit TextHolder(const wxString& text) : text_(new ASTextObj(text)) {}
    ~TextHolder() { text_->release(); }
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;
    host::TextObj get() const { return text_->get(); }

private:
    ASTextObj* text_;
};

// A new menu with the title of the text object.
MenuRef newMenuWithText(host::TextObj title, const std::string& name);

// The procedures of menu items and tool buttons, guarded (HostCallGuard.h):
// made with guarded<body> from a body of the host's procedure type.
// A default (null) one sets no procedure. Compute-enabled and compute-marked
// procedures share their type.
using ExecuteProc = HostProc<host::AVExecuteProc>;
using StateProc = HostProc<host::AVComputeEnabledProc>;
static_assert(std::is_same_v<host::AVComputeEnabledProc, host::AVComputeMarkedProc>);

// Set the item's procedures; the host calls them with null client data.
void setMenuItemExecuteProc(host::AVMenuItem item, ExecuteProc proc);
void setMenuItemEnabledProc(host::AVMenuItem item, StateProc proc);
void setMenuItemMarkedProc(host::AVMenuItem item, StateProc proc);

// A new item with title and icon, its three procedures set (any may be
// null), appended to the menu.
void addFlyoutItem(host::TextObj title, const std::string& name, host::AVIcon icon, ExecuteProc execute,
                   StateProc enabled, StateProc marked, host::AVMenu menu);

// Sets the button's execute procedure; the host calls it with null client
// data.
void setToolButtonExecuteProc(host::AVToolButton button, ExecuteProc proc);
// Sets the button's help text from the text object (UTF-8, the host's
// encoding); a null text clears it.
void setToolButtonHelpText(host::AVToolButton button, host::TextObj text);

// The label priority and display modes of the plug-in's buttons.
constexpr int kLabelPriority = 600;
constexpr int kDisplayModeLabelled = 3;
constexpr int kDisplayModePlain = 2;

// Creates a button (long-toolbar flag set, not a separator) with display
// mode 3, adds it at the end of the toolbar, sets the three procedures, the
// help text and the label (priority 600; a null label sets none), and
// updates the toolbar's button states.
host::AVToolButton newToolButton(host::Atom name, host::AVIcon icon, host::AVToolBar toolbar, ExecuteProc execute,
                                 StateProc enabled, StateProc marked, host::TextObj helpText, host::TextObj label);

// A host text object (owned by the caller, textDestroy) from UTF-16 text.
host::TextObj hostTextFromWide(const std::u16string& text);
// Appends the second text to the first.
void concatHostText(host::TextObj to, host::TextObj from);

// Retitles the flag item of the GPS button's flyout menu; does nothing when
// the toolbar, the button, its menu or the item is absent.
void setGpsFlagMenuTitle(host::TextObj title);

// A host notification registration that keeps what unregistering needs.
struct ManagedAVAppNotification {
    host::NotifySelector selector = 0;
    host::ExtensionId owner{};
    host::NotifyProc proc = nullptr;
    void* clientData = nullptr;

    // Registers the four values with the host.
    void registerWithHost() const { host::notifyRegister(selector, owner, proc, clientData); }
    // Removes that registration (an unknown one does nothing).
    void unregisterFromHost() const { host::notifyUnregister(selector, owner, proc, clientData); }
};

} // namespace vantorel::libacro
