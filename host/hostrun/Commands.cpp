#include "host/hostrun/Commands.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVToolbar.h"
#include "host/Atom.h"
#include "host/Driver.h"
#include "host/PDDoc.h"
#include "host/hostrun/Numbers.h"
#include "host/hostrun/ProcessMemory.h"
#include "host/hostrun/Session.h"
#include "host/hostrun/StateReport.h"
#include "host/hostrun/ThreeDView.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace hostrun {

void CommandCall::print(const std::string& line) const { session.transcript().line(line); }

namespace {

constexpr std::size_t Any = std::numeric_limits<std::size_t>::max();

// ---- Arguments -----------------------------------------------------------------

long long integerArg(const CommandCall& call, std::size_t index, const char* what) {
    const auto value = parseInteger(call.args().at(index));
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw CommandFailure(std::string(what) + " is not a whole number: " + call.args()[index]);
    return *value;
}

double numberArg(const CommandCall& call, std::size_t index, const char* what) {
    const auto value = parseNumber(call.args().at(index));
    if (!value)
        throw CommandFailure(std::string(what) + " is not a number: " + call.args()[index]);
    return *value;
}

// The arguments from `first` on, joined by single blanks.
std::string joinedArgs(const CommandCall& call, std::size_t first = 0) {
    std::string text;
    for (std::size_t i = first; i < call.args().size(); ++i)
        text += (i == first ? "" : " ") + call.args()[i];
    return text;
}

std::string fileArg(const CommandCall& call, std::size_t index) {
    return call.session.reader().resolvePath(call.args().at(index));
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The number `activate` takes: the view's place among the open views, from 1.
int viewNumber(host::AVDoc view) {
    const auto views = host::avAppGetDocs();
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i] == view)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int pageCount(host::AVDoc view) { return host::pdDocPageCount(host::avDocGetPDDoc(view)); }

// "1 page", "3 pages".
std::string pagesText(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

// A 1-based page number of the active view's document, made 0-based.
int pageArg(const CommandCall& call, std::size_t index, host::AVDoc view, int lowest = 1) {
    const long long page = integerArg(call, index, "the page");
    if (page < lowest || page > pageCount(view))
        throw CommandFailure("no page " + call.args()[index] + ": the document has " +
                             pagesText(pageCount(view)));
    return static_cast<int>(page) - 1;
}

// X Y [device] and, where allowed, the modifiers and "double" after them.
struct PointerArgs {
    host::AVDevPoint device;
    host::FixedPoint page;  // the page point under that device pixel, as the view maps it
    std::uint32_t flags = 0;
    bool isDouble = false;
};

std::uint32_t modifierFlag(const std::string& word) {
    if (word == "shift")
        return host::ModifierShift;
    if (word == "ctrl")
        return host::ModifierControl;
    if (word == "alt")
        return host::ModifierAlt;
    return 0;
}

bool isWholePixel(double value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() &&
           value == std::floor(value);
}

// The device pixel of page point x y in view (or pixel x y itself), and the
// page point it stands for.
PointerArgs pointerAt(host::AVDoc view, double x, double y, bool device) {
    PointerArgs result;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    if (device) {
        // Checked before the conversion: a number beyond the int range has
        // no int to become.
        if (!isWholePixel(x) || !isWholePixel(y))
            throw CommandFailure("device points are whole pixels");
        result.device = {static_cast<int>(x), static_cast<int>(y)};
    } else {
        result.device = host::avPageViewPointToDevice(pageView, {host::fixedFromDouble(x), host::fixedFromDouble(y)});
    }
    // The pointer lands on a whole device pixel: the page point it stands
    // for is that pixel's, which may lie a little off the point asked for.
    result.page = host::avPageViewDevicePointToPage(pageView, result.device);
    return result;
}

PointerArgs pointerArgs(const CommandCall& call, host::AVDoc view, bool modifiers, bool allowDouble) {
    const double x = numberArg(call, 0, "X");
    const double y = numberArg(call, 1, "Y");
    bool device = false;
    std::uint32_t flags = 0;
    bool isDouble = false;
    for (std::size_t i = 2; i < call.args().size(); ++i) {
        const std::string& word = call.args()[i];
        if (word == "device")
            device = true;
        else if (modifiers && modifierFlag(word))
            flags |= modifierFlag(word);
        else if (allowDouble && word == "double")
            isDouble = true;
        else
            throw CommandFailure("unknown word " + word);
    }
    PointerArgs result = pointerAt(view, x, y, device);
    result.flags = flags;
    result.isDouble = isDouble;
    return result;
}

std::string pointerText(const PointerArgs& p, bool handled) {
    return "device " + std::to_string(p.device.x) + " " + std::to_string(p.device.y) + ", page " +
           formatNumber(host::fixedToDouble(p.page.h)) + " " + formatNumber(host::fixedToDouble(p.page.v)) + ": " +
           (handled ? "handled" : "not handled");
}

std::uint16_t keyCode(const std::string& word) {
    static const std::pair<const char*, std::uint16_t> names[] = {
        {"Backspace", host::driver::keys::Backspace}, {"Tab", host::driver::keys::Tab},
        {"Return", host::driver::keys::Return},       {"Enter", host::driver::keys::Return},
        {"Escape", host::driver::keys::Escape},       {"Left", host::driver::keys::Left},
        {"Right", host::driver::keys::Right},         {"Up", host::driver::keys::Up},
        {"Down", host::driver::keys::Down},           {"Delete", host::driver::keys::Delete},
        {"Space", ' '},
    };
    for (const auto& [name, code] : names) {
        if (word == name)
            return code;
    }
    if (word.size() == 1)
        return static_cast<unsigned char>(word[0]);
    throw CommandFailure("unknown key " + word);
}

// ---- Documents and views -------------------------------------------------------

void openCommand(CommandCall& call) {
    const host::AVDoc view = host::driver::open(fileArg(call, 0));
    call.print("view " + std::to_string(viewNumber(view)) + ": " + fileName(call.args()[0]) + ", " +
               pagesText(pageCount(view)));
}

void activateCommand(CommandCall& call) {
    const long long number = integerArg(call, 0, "the view");
    const auto views = host::avAppGetDocs();
    if (number < 1 || number > static_cast<long long>(views.size()))
        throw CommandFailure("no view " + call.args()[0] + ": " + std::to_string(views.size()) + " open");
    host::driver::activate(views[number - 1]);
    call.print("view " + call.args()[0] + " active");
}

void pageCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const int page = pageArg(call, 0, view);
    host::driver::goToPage(view, page);
    call.print("page " + std::to_string(page + 1) + " of " + std::to_string(pageCount(view)));
}

void zoomCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const std::string& how = call.args()[0];
    if (how == "fit-page") {
        host::driver::zoom(view, host::ZoomType::FitPage, 0);
    } else if (how == "fit-width") {
        host::driver::zoom(view, host::ZoomType::FitWidth, 0);
    } else {
        const double factor = numberArg(call, 0, "the zoom");
        if (factor <= 0)
            throw CommandFailure("the zoom must be above 0: " + how);
        host::driver::zoom(view, host::ZoomType::Fixed, host::fixedFromDouble(factor));
    }
    const host::Fixed zoom = host::avPageViewGetZoom(host::avDocGetPageView(view));
    call.print("zoom " + formatNumber(host::fixedToDouble(zoom)));
}

void scrollCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    host::driver::scroll(view, static_cast<int>(integerArg(call, 0, "X")), static_cast<int>(integerArg(call, 1, "Y")));
    const host::AVDevPoint scroll = host::avPageViewGetScroll(host::avDocGetPageView(view));
    call.print("scroll " + std::to_string(scroll.x) + " " + std::to_string(scroll.y));
}

void viewSizeCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const long long width = integerArg(call, 0, "the width");
    const long long height = integerArg(call, 1, "the height");
    if (width < 1 || height < 1)
        throw CommandFailure("the view size must be 1 x 1 at least");
    host::driver::resize(view, static_cast<int>(width), static_cast<int>(height));
    call.print("view size " + std::to_string(width) + " " + std::to_string(height));
}

void windowMoveCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const int left = static_cast<int>(integerArg(call, 0, "X"));
    const int top = static_cast<int>(integerArg(call, 1, "Y"));
    host::driver::moveWindow(view, left, top);
    call.print("window at " + std::to_string(left) + " " + std::to_string(top));
}

// ---- Pointer and keys ----------------------------------------------------------

void moveCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const PointerArgs p = pointerArgs(call, view, false, false);
    call.print(pointerText(p, host::driver::moveCursor(view, p.device.x, p.device.y)));
}

// The cursor over a 3-D annotation at page point X Y: the annotation's
// viewer reports the model point (and the scene's second point, the model
// point again when not given) of the map frame ID. The page view sees no
// move of its own, as over a real 3-D view.
void move3DCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const PointerArgs p = pointerAt(view, numberArg(call, 0, "X"), numberArg(call, 1, "Y"), false);
    Move3D move;
    move.pageNumber = host::avPageViewGetPageNum(host::avDocGetPageView(view));
    move.mapframeId = call.args()[2];
    move.device = {double(p.device.x), double(p.device.y), 0};
    move.model = {numberArg(call, 3, "MX"), numberArg(call, 4, "MY"), numberArg(call, 5, "MZ")};
    move.second = move.model;
    if (call.args().size() == 9)
        move.second = {numberArg(call, 6, "SX"), numberArg(call, 7, "SY"), numberArg(call, 8, "SZ")};
    else if (call.args().size() != 6)
        throw CommandFailure("move-3d takes the second point whole: SX SY SZ");
    const std::optional<bool> handled = reportMove3D(view, move);
    if (!handled)
        throw CommandFailure("no 3-D view: no plug-in publishes its 3-D mouse table");
    call.print("3-D " + pointerText(p, *handled));
}

void leaveCommand(CommandCall& call) {
    host::driver::leave(call.session.activeView());
    call.print(kLeftThePageView);
}

// A person's pointer is over the point it clicks: the cursor moves there
// first, so that what follows the cursor (the readouts, a tool's cursor)
// sees the click's point as it would by hand.
void movePointerTo(host::AVDoc view, const PointerArgs& p) { host::driver::moveCursor(view, p.device.x, p.device.y); }

void clickCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const PointerArgs p = pointerArgs(call, view, true, true);
    movePointerTo(view, p);
    const bool handled = p.isDouble ? host::driver::doubleClick(view, p.device.x, p.device.y, p.flags)
                                    : host::driver::click(view, p.device.x, p.device.y, p.flags);
    call.print(pointerText(p, handled));
}

void rightClickCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const PointerArgs p = pointerArgs(call, view, true, false);
    movePointerTo(view, p);
    call.print(pointerText(p, host::driver::rightClick(view, p.device.x, p.device.y, p.flags)));
}

void keyCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const std::uint16_t key = keyCode(call.args()[0]);
    std::uint32_t flags = 0;
    for (std::size_t i = 1; i < call.args().size(); ++i) {
        if (!modifierFlag(call.args()[i]))
            throw CommandFailure("unknown modifier " + call.args()[i]);
        flags |= modifierFlag(call.args()[i]);
    }
    const bool handled = host::driver::keyDown(view, key, flags);
    call.print("key " + std::to_string(key) + ": " + (handled ? "handled" : "not handled"));
}

// ---- Menus, buttons, tools, popups ---------------------------------------------

// The first item of that name in the menu or its submenus, depth first
// (acquired); null when there is none.
host::AVMenuItem acquireItemBelow(host::AVMenu menu, const std::string& name) {
    host::AVMenuItem found;
    for (int i = 0; i < host::avMenuGetNumMenuItems(menu) && !found; ++i) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, i);
        if (host::atomToString(host::avMenuItemGetName(item)) == name) {
            found = item;
            break;
        }
        if (const host::AVMenu submenu = host::avMenuItemAcquireSubmenu(item)) {
            found = acquireItemBelow(submenu, name);
            host::avMenuRelease(submenu);
        }
        host::avMenuItemRelease(item);
    }
    return found;
}

// The item of that name in the menubar, else in a tool button's drop-down
// menu (acquired); null when there is none.
host::AVMenuItem acquireMenuItem(const std::string& name) {
    if (const host::AVMenuItem item = host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), name))
        return item;
    for (const host::AVToolBar toolbar : host::avAppGetToolBars()) {
        for (int i = 0; i < host::avToolBarGetNumButtons(toolbar); ++i) {
            const host::AVMenu menu = host::avToolButtonGetMenu(host::avToolBarGetButtonByIndex(toolbar, i));
            if (const host::AVMenuItem item = menu ? acquireItemBelow(menu, name) : host::AVMenuItem())
                return item;
        }
    }
    return host::AVMenuItem();
}

void menuCommand(CommandCall& call) {
    const std::string& name = call.args()[0];
    const host::AVMenuItem item = acquireMenuItem(name);
    if (!item)
        throw CommandFailure("no menu item " + name);
    const bool ran = host::avMenuItemExecute(item);
    host::avMenuItemRelease(item);
    call.print(ran ? "ran " + name : "not run: " + name + " is disabled");
}

host::AVToolButton findButton(const std::string& name) {
    const host::Atom atom = host::atomExisting(name);
    if (!atom)
        return host::AVToolButton{};
    for (const host::AVToolBar bar : host::avAppGetToolBars()) {
        const host::AVToolButton button = host::avToolBarGetButtonByName(bar, atom);
        if (button)
            return button;
    }
    return host::AVToolButton{};
}

void buttonCommand(CommandCall& call) {
    const std::string& name = call.args()[0];
    const host::AVToolButton button = findButton(name);
    if (!button)
        throw CommandFailure("no tool button " + name);
    call.print(host::avToolButtonExecute(button) ? "ran " + name : "not run: " + name + " is disabled");
}

void toolCommand(CommandCall& call) {
    const std::string& type = call.args()[0];
    const host::Atom atom = host::atomExisting(type);
    const host::AVTool tool = atom ? host::avAppGetToolByType(atom) : host::AVTool{};
    if (!tool)
        throw CommandFailure("no tool " + type);
    if (!host::avToolIsEnabled(tool))
        throw CommandFailure("the tool " + type + " is disabled");
    host::driver::chooseTool(tool);
    call.print("active tool " + host::atomToString(host::avToolType(host::avAppGetActiveTool())));
}

void popupAnswerCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    if (title == "none")
        host::driver::queuePopupAnswer(std::nullopt);
    else
        host::driver::queuePopupAnswer(title);
    call.print("next popup answers " + title);
}

void chooseCommand(CommandCall& call) {
    const std::string& word = call.args()[0];
    if (word == "cancel") {
        call.session.fileChoices().queue(std::nullopt);
        call.print("next file dialog is cancelled");
        return;
    }
    const std::string path = fileArg(call, 0);
    call.session.fileChoices().queue(path);
    call.print("next file dialog chooses " + fileName(path));
}

// ---- Drawing and time -----------------------------------------------------------

void drawCommand(CommandCall& call) {
    host::driver::draw(call.session.activeView());
    call.print("drawn");
}

void idleCommand(CommandCall& call) {
    const long long ticks = integerArg(call, 0, "the ticks");
    if (ticks < 0)
        throw CommandFailure("the ticks must not be negative");
    host::driver::idle(ticks);
    call.print("clock " + std::to_string(host::avAppIdleClock()));
}

// Runs the default GLib context, which serves the host's windows and the
// plug-ins' wx timers and events alike, until that many real milliseconds
// have passed. The deadline has the lowest priority, so that whatever else
// is due by then is served first. The script's own source is not ready
// meanwhile (the command is running), so no later command runs inside the
// wait.
void runLoopFor(guint milliseconds) {
    bool due = false;
    GSource* deadline = g_timeout_source_new(milliseconds);
    g_source_set_priority(deadline, G_PRIORITY_LOW);
    g_source_set_callback(
        deadline,
        +[](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &due, nullptr);
    g_source_attach(deadline, nullptr);
    while (!due)
        g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
}

// How far ahead `settle` looks for work that is due: GDK lays a window out
// and paints it at most once a display refresh (1/60 s), from a timeout of
// at most that long; a little more covers its rounding.
constexpr gint SettleHorizonMs = 20;
// Waits for due work a settle makes before it gives up on a loop that never
// goes quiet (a timer of a shorter period than the horizon).
constexpr int SettleMostWaits = 1000;
// Dispatches of ready sources a settle makes in a row before it gives up on
// a source that is ready again whenever it has run.
constexpr int SettleMostDispatches = 100000;

// The milliseconds until the next source of the default context is due:
// 0 when one is ready now, -1 when none has a time.
gint nextDueMs() {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return 0;
    gint priority = G_MAXINT;
    gint timeout = 0;
    if (!g_main_context_prepare(context, &priority)) {
        // Only the time is wanted: the descriptors it fills are not polled.
        GPollFD fds[32];
        g_main_context_query(context, priority, &timeout, fds, G_N_ELEMENTS(fds));
    }
    g_main_context_release(context);
    return timeout;
}

// Runs the default GLib context until it is quiet: what is ready is served
// (window events, wx's events and idle work), and work due within the
// horizon is waited for and served too, so that the layout and paint that
// the commands before caused are done. No fixed time is waited: it returns
// as soon as nothing is ready and nothing is due soon. The script's own
// source is not ready meanwhile (the command is running).
void runLoopUntilQuiet() {
    for (int waits = 0;; ++waits) {
        for (int dispatches = 0; g_main_context_iteration(nullptr, FALSE); ++dispatches) {
            if (dispatches == SettleMostDispatches)
                throw CommandFailure("the event loop is still busy after " + std::to_string(dispatches) +
                                     " dispatches");
        }
        const gint due = nextDueMs();
        if (due < 0 || due > SettleHorizonMs)
            return;
        if (waits == SettleMostWaits)
            throw CommandFailure("the event loop still has work due after " + std::to_string(waits) + " waits");
        g_main_context_iteration(nullptr, TRUE);
    }
}

void settleCommand(CommandCall& call) {
    runLoopUntilQuiet();
    call.print("settled");
}

void waitCommand(CommandCall& call) {
    const long long milliseconds = integerArg(call, 0, "the time in milliseconds");
    if (milliseconds < 0)
        throw CommandFailure("the time in milliseconds must not be negative: " + call.args()[0]);
    runLoopFor(static_cast<guint>(milliseconds));
    call.print("waited " + std::to_string(milliseconds) + " ms");
}

// Runs the event loop a slice at a time until `reached` answers true, or
// until the time limit has passed: whether it did. `reached` is asked
// before the first slice, so that a state already there costs no wait.
bool runLoopUntil(long long limitMs, const std::function<bool()>& reached) {
    constexpr guint kSliceMs = 50;
    for (long long waited = 0;; waited += kSliceMs) {
        if (reached())
            return true;
        if (waited >= limitMs)
            return false;
        runLoopFor(kSliceMs);
    }
}

long long timeLimitArg(const CommandCall& call, std::size_t index) {
    const long long limit = integerArg(call, index, "the time limit in milliseconds");
    if (limit < 0)
        throw CommandFailure("the time limit must not be negative: " + call.args()[index]);
    return limit;
}

// Runs the event loop until `show windows` lists a window of that title, or
// fails once the time limit has passed without one: for a window that a
// plug-in opens on its own, after something that happens outside the script
// (an upload from another program).
void waitWindowCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    const long long limit = timeLimitArg(call, 1);
    const std::string wanted = "window \"" + title + "\"";
    const bool shown = runLoopUntil(limit, [&] {
        for (const std::string& line : call.session.windows().showWindows()) {
            if (line.compare(0, wanted.size(), wanted) == 0)
                return true;
        }
        return false;
    });
    if (!shown)
        throw CommandFailure("no window \"" + title + "\" within " + std::to_string(limit) + " ms");
    call.print("window \"" + title + "\" shown");
}

// ---- Saving, closing, pages ------------------------------------------------------

void saveCommand(CommandCall& call) {
    host::driver::save(call.session.activeView());
    call.print("saved");
}

void saveAsCommand(CommandCall& call) {
    host::driver::saveAs(call.session.activeView(), fileArg(call, 0));
    call.print("saved as " + fileName(call.args()[0]));
}

// `close` closes the view as it is; `close ask` as a person's close does,
// asking first about unsaved changes in the viewer's box, which the
// script's next commands answer.
void closeCommand(CommandCall& call) {
    const bool ask = !call.args().empty();
    if (ask && call.args()[0] != "ask")
        throw CommandFailure("unknown word " + call.args()[0]);
    if (ask && !call.session.windowsOn())
        throw CommandFailure("close ask needs windows: no display, or --no-windows");
    const host::AVDoc view = call.session.activeView();
    const int number = viewNumber(view);
    if (!ask) {
        host::driver::close(view);
    } else if (!call.session.closeAsking(view)) {
        call.print("kept view " + std::to_string(number));
        return;
    }
    call.print("closed view " + std::to_string(number));
}

void printPages(const CommandCall& call, host::AVDoc view) {
    call.print(pagesText(pageCount(view)));
}

void insertPagesCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const int after = pageArg(call, 0, view, 0);
    const std::string source = fileArg(call, 1);
    const long long first = integerArg(call, 2, "FIRST");
    const long long last = integerArg(call, 3, "LAST");
    if (first < 1 || last < first)
        throw CommandFailure("FIRST and LAST must be pages 1 <= FIRST <= LAST");
    host::driver::insertPages(view, after, source, static_cast<int>(first) - 1, static_cast<int>(last) - 1);
    printPages(call, view);
}

void deletePagesCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const int first = pageArg(call, 0, view);
    const int last = pageArg(call, 1, view);
    if (last < first)
        throw CommandFailure("LAST comes before FIRST");
    host::driver::deletePages(view, first, last);
    printPages(call, view);
}

void movePagesCommand(CommandCall& call) {
    const host::AVDoc view = call.session.activeView();
    const int after = pageArg(call, 0, view, 0);
    const int first = pageArg(call, 1, view);
    const int last = pageArg(call, 2, view);
    if (last < first)
        throw CommandFailure("LAST comes before FIRST");
    host::driver::movePages(view, after, first, last);
    printPages(call, view);
}

// ---- Windows on screen ----------------------------------------------------------

// Whether the words end in `in TITLE` after at least one word of their own:
// the window named by its title rather than the top modal one. A text to
// type that itself ends in "in" and a word is given as one quoted word.
bool endsInTitle(const CommandCall& call) {
    const std::vector<std::string>& args = call.args();
    return args.size() >= 3 && args[args.size() - 2] == "in";
}

void answerCommand(CommandCall& call) {
    const std::vector<std::string>& args = call.args();
    if (args.size() == 1) {
        call.session.windows().answer(args[0]);
        return;
    }
    if (args.size() != 3 || !endsInTitle(call))
        throw CommandFailure("wrong arguments: usage answer LABEL [in TITLE]");
    call.session.windows().answerIn(args[2], args[0]);
    call.print("answered \"" + args[0] + "\" in \"" + args[2] + "\"");
}

void typeCommand(CommandCall& call) {
    const std::vector<std::string>& args = call.args();
    if (!endsInTitle(call)) {
        call.session.windows().type(joinedArgs(call));
        return;
    }
    std::string text;
    for (std::size_t i = 0; i + 2 < args.size(); ++i)
        text += (i == 0 ? "" : " ") + args[i];
    call.session.windows().typeIn(args.back(), text);
}

void fillCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    const long long number = integerArg(call, 1, "the field");
    call.session.windows().fill(title, static_cast<int>(number), joinedArgs(call, 2));
    call.print("filled field " + std::to_string(number) + " of \"" + title + "\"");
}

void enterCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    const long long number = integerArg(call, 1, "the field");
    call.session.windows().enter(title, static_cast<int>(number));
    call.print("entered field " + std::to_string(number) + " of \"" + title + "\"");
}

void pressCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    const std::string& label = call.args()[1];
    call.session.windows().press(title, label);
    call.print("pressed \"" + label + "\" in \"" + title + "\"");
}

void activateItemCommand(CommandCall& call) {
    const std::string& title = call.args()[0];
    const std::string text = joinedArgs(call, 1);
    call.session.windows().activateItem(title, text);
    call.print("activated item \"" + text + "\" in \"" + title + "\"");
}

void windowClickCommand(CommandCall& call) {
    // Whole numbers in int's range; a window or point that is not there is
    // refused by the click itself.
    const int position = static_cast<int>(integerArg(call, 0, "the window number"));
    call.session.windows().clickWindow(position, static_cast<int>(integerArg(call, 1, "X")),
                                       static_cast<int>(integerArg(call, 2, "Y")));
    call.print("clicked window " + call.args()[0] + " at " + call.args()[1] + " " + call.args()[2]);
}

void snapshotCommand(CommandCall& call) {
    if (call.args().size() == 2)
        call.session.windows().snapshotOf(fileArg(call, 0), call.args()[1]);
    else
        call.session.windows().snapshot(fileArg(call, 0));
}

void interactCommand(CommandCall& call) { call.session.windows().interact(call.session.transcript()); }

// ---- Reports and checks ---------------------------------------------------------

void printAll(const CommandCall& call, const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        call.print(line);
}

// The parts `show` prints, in the order a bare `show` names them. A bare
// `show` leaves "screen" out (it is for window tests, with screen
// coordinates), and "registrations" and "memory": their figures are for
// soaks, not for transcripts; "windows" only with windows on.
// `peek` gives the same lines as `report` but leaves what report empties
// (the drawing log) as it is; null where report empties nothing.
struct ShowPart {
    const char* name;
    std::vector<std::string> (*report)(const CommandCall& call);
    bool inBareShow;
    std::vector<std::string> (*peek)(const CommandCall& call) = nullptr;
};

const std::vector<ShowPart>& showParts() {
    static const std::vector<ShowPart> parts = {
        {"docs", [](const CommandCall&) { return reportDocs(); }, true},
        {"menus", [](const CommandCall&) { return reportMenus(); }, true},
        {"toolbar", [](const CommandCall&) { return reportToolbars(); }, true},
        {"drawing", [](const CommandCall&) { return reportDrawing(); }, true,
         [](const CommandCall&) { return peekDrawing(); }},
        {"windows", [](const CommandCall& call) { return call.session.windows().showWindows(); }, true},
        {"screen", [](const CommandCall& call) { return call.session.windows().showScreen(); }, false},
        {"registrations", [](const CommandCall&) { return reportRegistrations(); }, false},
        {"memory", [](const CommandCall&) { return reportMemory(); }, false},
    };
    return parts;
}

const ShowPart& showPart(const std::string& name) {
    std::string names;
    for (const ShowPart& part : showParts()) {
        if (name == part.name)
            return part;
        names += std::string(names.empty() ? "" : ", ") + part.name;
    }
    throw CommandFailure("cannot show " + name + ": " + names);
}

void showCommand(CommandCall& call) {
    std::vector<const ShowPart*> parts;
    for (const std::string& name : call.args())
        parts.push_back(&showPart(name));
    if (parts.empty()) {
        for (const ShowPart& part : showParts()) {
            if (part.inBareShow && (std::string(part.name) != "windows" || call.session.windowsOn()))
                parts.push_back(&part);
        }
    }
    for (const ShowPart* part : parts) {
        call.print(std::string(part->name) + ":");
        printAll(call, part->report(call));
    }
}

// The most lines of the part a failed `wait-for` quotes.
constexpr std::size_t kQuotedLines = 12;

std::string quotedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < kQuotedLines; ++i)
        text += "\n  " + lines[i];
    if (lines.size() > kQuotedLines)
        text += "\n  ... " + std::to_string(lines.size() - kQuotedLines) + " more lines";
    return text;
}

// Runs the event loop until a line of what `show PART` prints holds the
// text, or fails once the time limit has passed, quoting the part as it
// last stood: for a state that the plug-ins reach on their own, on a timer
// or after events (a GPS position read, a view scrolled to it). The drawing
// log is looked at, not emptied, so that a `show drawing` after the wait
// still lists what it holds.
void waitForCommand(CommandCall& call) {
    const ShowPart& part = showPart(call.args()[0]);
    const long long limit = timeLimitArg(call, 1);
    const std::string text = joinedArgs(call, 2);
    const auto look = part.peek ? part.peek : part.report;
    std::vector<std::string> lines;
    const bool shown = runLoopUntil(limit, [&] {
        lines = look(call);
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    });
    if (!shown)
        throw CommandFailure("no line of show " + call.args()[0] + " holds \"" + text + "\" within " +
                             std::to_string(limit) + " ms; it shows:" + quotedLines(lines));
    call.print(call.args()[0] + " shows \"" + text + "\"");
}

void echoCommand(CommandCall& call) { call.print(joinedArgs(call)); }

void expectCommand(CommandCall& call) {
    const std::string text = joinedArgs(call);
    if (!call.session.transcript().takeExpected(text))
        throw CommandFailure("expected output not found: " + text);
}

} // namespace

CommandTable::CommandTable()
    : commands_{
          {"open", {&openCommand, 1, 1, "FILE", "open the PDF file in a new view, which becomes the active one"}},
          {"activate", {&activateCommand, 1, 1, "N", "make the Nth open view (from 1) the active one"}},
          {"page", {&pageCommand, 1, 1, "N", "go to page N (from 1) of the active view"}},
          {"zoom", {&zoomCommand, 1, 1, "FACTOR|fit-page|fit-width", "zoom the active view (1: 72 pixels an inch)"}},
          {"scroll", {&scrollCommand, 2, 2, "X Y", "scroll the active view so that device point X Y is its top-left"}},
          {"view-size", {&viewSizeCommand, 2, 2, "W H", "resize the active page view to W x H pixels"}},
          {"window-move", {&windowMoveCommand, 2, 2, "X Y", "move the active view's window to X Y on the screen"}},
          {"window-click", {&windowClickCommand, 3, 3, "N X Y",
                            "click at X Y (from its top-left) in the Nth window (from 1) that `show windows` lists "
                            "(display)"}},
          {"move", {&moveCommand, 2, 3, "X Y [device]",
                    "move the cursor to page point X Y (device: to the device pixel X Y)"}},
          {"move-3d", {&move3DCommand, 6, 9, "X Y ID MX MY MZ [SX SY SZ]",
                       "move the cursor over the 3-D view of map frame ID at page point X Y, where it points at "
                       "model point MX MY MZ (second point SX SY SZ)"}},
          {"leave", {&leaveCommand, 0, 0, "", "move the cursor out of the active page view"}},
          {"click", {&clickCommand, 2, 7, "X Y [device] [shift] [ctrl] [alt] [double]",
                     "move the cursor to X Y (as move) and click there, with modifier keys held; double: a "
                     "double click"}},
          {"right-click", {&rightClickCommand, 2, 6, "X Y [device] [shift] [ctrl] [alt]",
                           "move the cursor to X Y (as move) and right-click there, with modifier keys held"}},
          {"key", {&keyCommand, 1, 4, "NAME|CHAR [shift] [ctrl] [alt]",
                   "press a key in the active view: a character, or Return, Tab, Escape, Left, Space..."}},
          {"menu", {&menuCommand, 1, 1, "NAME", "run the menu item of that name (menubar or tool button menus)"}},
          {"button", {&buttonCommand, 1, 1, "NAME", "press the toolbar button of that name"}},
          {"tool", {&toolCommand, 1, 1, "TYPE", "make the tool of that type the active one"}},
          {"popup-answer", {&popupAnswerCommand, 1, 1, "TITLE|none",
                            "the item the next popup menu chooses (none: it chooses nothing)"}},
          {"choose", {&chooseCommand, 1, 1, "PATH|cancel",
                      "the next file dialog a plug-in opens chooses PATH (cancel: it is cancelled); "
                      "queued in order"}},
          {"draw", {&drawCommand, 0, 0, "", "draw the active view's page"}},
          {"idle", {&idleCommand, 1, 1, "TICKS", "let TICKS ticks (1/60 s) of idle time pass: idle procedures run"}},
          {"wait", {&waitCommand, 1, 1, "MS",
                     "run the event loop for MS real milliseconds: timers and window events are served, idle "
                     "procedures are not"}},
          {"settle", {&settleCommand, 0, 0, "",
                      "run the event loop until it is quiet: what is ready is served and what is due within a "
                      "display refresh (the layout and paint of the windows) is waited for; idle procedures "
                      "do not run"}},
          {"wait-window", {&waitWindowCommand, 2, 2, "TITLE MS",
                            "run the event loop until a window titled TITLE is listed; fail when none is after "
                            "MS real milliseconds (display)"}},
          {"wait-for", {&waitForCommand, 3, Any, "PART MS TEXT",
                         "run the event loop until a line that `show PART` prints holds TEXT (the drawing log is "
                         "not emptied); fail when none does after MS real milliseconds"}},
          {"save", {&saveCommand, 0, 0, "", "save the active view's document"}},
          {"save-as", {&saveAsCommand, 1, 1, "FILE", "save the active view's document as FILE"}},
          {"close", {&closeCommand, 0, 1, "[ask]",
                     "close the active view; with ask, first ask about unsaved changes as File > Close does "
                     "(display)"}},
          {"insert-pages", {&insertPagesCommand, 4, 4, "AFTER FILE FIRST LAST",
                            "insert pages FIRST to LAST of FILE after page AFTER (0: before the first)"}},
          {"delete-pages", {&deletePagesCommand, 2, 2, "FIRST LAST", "delete pages FIRST to LAST"}},
          {"move-pages", {&movePagesCommand, 3, 3, "AFTER FIRST LAST",
                          "move pages FIRST to LAST after page AFTER (0: before the first)"}},
          {"answer", {&answerCommand, 1, 3, "LABEL [in TITLE]",
                      "press the button of that label (a picture button: of that tip), or toggle the check-list "
                      "entry of that text, or click the check box or radio button of that text, or else select "
                      "the list row of that text, in the top dialog or the window titled TITLE (display)"}},
          {"type", {&typeCommand, 1, Any, "TEXT [in TITLE]",
                    "type the text into the focused field of the top dialog or of the window titled TITLE "
                    "(display)"}},
          {"fill", {&fillCommand, 3, Any, "TITLE N TEXT",
                    "fill field N of the window titled TITLE with TEXT (display)"}},
          {"enter", {&enterCommand, 2, 2, "TITLE N",
                     "press Enter in field N of the window titled TITLE (display)"}},
          {"press", {&pressCommand, 2, 2, "TITLE LABEL",
                     "press the button of that label (a picture button: of that tip) in the window titled TITLE "
                     "(display)"}},
          {"activate-item", {&activateItemCommand, 2, Any, "TITLE TEXT",
                             "activate the item reading TEXT (as `show windows` lists it) in the window titled "
                             "TITLE, as a double click on it does (display)"}},
          {"show", {&showCommand, 0, 8,
                    "[docs] [menus] [toolbar] [drawing] [windows] [screen] [registrations] [memory]",
                    "print the state of each part named (none: all but screen, registrations and memory); "
                    "screen: what the front view's window shows, read from its widgets (display): \"page view "
                    "at X Y W H\", each menu bar menu as \"menu TITLE (NAME) at X Y W H\" and its items as "
                    "`show menus` prints them, each toolbar as \"toolbar NAME \\\"TITLE\\\"[ hidden]\" and its "
                    "buttons as `show toolbar` prints them, a button's menu arrow as \"NAME flyout\" and its "
                    "items as `show menus` prints them; \" at X Y W H\" (screen pixels) follows what is "
                    "on screen"}},
          {"snapshot", {&snapshotCommand, 1, 2, "FILE [TITLE]",
                        "write a PNG picture of the screen over the application window and the front document "
                        "window, or with TITLE over the window of that title (as `show windows` lists it), what "
                        "lies over them included (display)"}},
          {kInteractCommand, {&interactCommand, 0, 0, "",
                        "hand the session to the person at the display until the application window is "
                        "closed or no document is open (the last one closed by its window or File > Close)"}},
          {"echo", {&echoCommand, 0, Any, "TEXT", "print the text"}},
          {"expect", {&expectCommand, 1, Any, "TEXT",
                      "fail unless the output since the previous expect holds the text"}},
      } {}

void CommandTable::run(Session& session, const ScriptCommand& command) const {
    const auto it = commands_.find(command.name);
    if (it == commands_.end())
        throw CommandFailure("unknown command " + command.name);
    const CommandSpec& spec = it->second;
    const std::size_t count = command.args.size();
    if (count < spec.minArgs || count > spec.maxArgs)
        throw CommandFailure("wrong arguments: usage " + command.name + (spec.usage[0] ? " " : "") + spec.usage);
    CommandCall call{session, command};
    spec.run(call);
}

std::string CommandTable::helpText() const {
    std::string text;
    for (const auto& [name, spec] : commands_) {
        std::string head = "  " + name + (spec.usage[0] ? " " : "") + spec.usage;
        // Long argument lists put the description on a line of its own.
        constexpr std::size_t column = 30;
        head += head.size() + 2 <= column ? std::string(column - head.size(), ' ') : "\n" + std::string(column, ' ');
        text += head + spec.description + "\n";
    }
    return text;
}

} // namespace hostrun
