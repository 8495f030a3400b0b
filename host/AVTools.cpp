/*
 * Keeps one process-wide record of tools, page-view procedures, cursors, modal and modeless
 * windows, progress and selections, filled on first use and refilled by a reset. Input for a page
 * view goes to the registered procedures first and reaches the active tool only when none of them
 * took it. A tool handle points to a record that stays in memory, but it counts only while the
 * type table holds it, so calls check handles against that table. Procedures called from here may
 * call back in, so state is generally changed before they run. Unloading a module takes out its
 * procedures, tools and selection servers without telling them.
 */
#include "host/AVTools.h"

#include "host/AVDoc.h"
#include "host/AVToolsImpl.h"
#include "host/AnnotTools.h"
#include "host/Activity.h"
#include "host/Error.h"
#include "host/ModuleProcsImpl.h"
#include "host/Notify.h"
#include "host/ProcList.h"
#include "host/RegistrationsImpl.h"

#include <algorithm>
#include <map>
#include <memory>

namespace host {

namespace {

// The procedure and its client data together identify a registration, so one procedure may be
// registered several times with different data.
template <typename Proc>
struct ProcEntry {
    Proc proc;
    void* clientData;
};

// Null is refused here because the dispatch functions call the procedure of an entry without
// testing it.
template <typename Proc>
void addProc(ProcList<ProcEntry<Proc>>& list, Proc proc, void* clientData, const char* what) {
    if (!proc)
        raiseError(errors::BadParameter, what);
    list.add(ProcEntry<Proc>{proc, clientData});
}

// Both the procedure and the client data must equal those given at registration; the same
// procedure with other data stays.
template <typename Proc>
void removeProc(ProcList<ProcEntry<Proc>>& list, Proc proc, void* clientData) {
    list.removeFirst([&](const ProcEntry<Proc>& e) { return e.proc == proc && e.clientData == clientData; });
}

// The record's address is the handle's value, so a record must not move or be freed once its
// handle is out. The type is asked for once, at registration, and kept, so that it can be read
// later without calling the plug-in.
struct ToolImpl {
    AVToolProcs procs;
    Atom type;
    // The deactivate procedure the tool was registered with, which comes
    // back when a replacement's plug-in is unloaded.
    AVToolDeactivateProc registeredDeactivate = nullptr;
};

// The data pointer is only passed back to the server's procedures; it is not read or freed here.
struct Selection {
    Atom type;
    void* data = nullptr;
};

// The tool set for a document view in the back, for its return to the front.
struct ViewTool {
    AVTool active;
    AVTool last;
    bool persistent = true;
};

// A new field also needs its line in resetState, which puts the state back field by field, and a
// new procedure list needs one in dropToolsProcsOfModule as well.
struct ToolsState {
    ProcList<ProcEntry<AVCursorProc>> cursorProcs;
    ProcList<ProcEntry<AVClickProc>> clickProcs;
    ProcList<ProcEntry<AVClickProc>> rightClickProcs;
    ProcList<ProcEntry<AVKeyDownProc>> keyDownProcs;
    ProcList<ProcEntry<AVDrawProc>> drawProcs;
    ProcList<ProcEntry<AVWindowHookProc>> windowHooks;

    // Tools live as long as the process once registered: handles handed out
    // before a reset must not dangle, so a reset only forgets them.
    std::vector<std::unique_ptr<ToolImpl>> allTools;
    // Being in this table is what makes a tool registered. There is at most one tool for a type.
    std::map<Atom, AVTool> toolsByType;
    AVTool defaultTool;
    AVTool activeTool;
    AVTool lastActiveTool;
    // The persistence given when the tool was made active; it answers only for a tool without a
    // persistent procedure of its own.
    bool activePersistent = true;
    // The tool made active whose activate procedure has not run yet (while
    // the previous tool's deactivate procedure runs).
    AVTool pendingActivation;
    // The front view as the tools last heard of it, and the tools set for
    // views in the back.
    AVDoc frontView;
    // A view without an entry here follows the application's active tool.
    std::map<AVDoc, ViewTool> viewTools;

    // The null cursor stands for the arrow.
    AVCursor cursor;
    // Plug-in cursors in the order first set, so that reports name them by
    // a number that stays the same from run to run.
    std::vector<AVCursor> cursorsSeen;
    bool waitCursor = false;
    std::uint32_t waitTimeLimit = 0;
    // Used as a stack with the innermost operation last; an entry may be null, as avAppBeginModal
    // takes any window.
    std::vector<void*> modalWindows;

    std::vector<void*> modeless;
    // Locks nest: the viewer is free again only when the count is back at 0.
    int viewerLocks = 0;

    ProgressRecord progress;

    std::map<Atom, AVSelectionServer> servers;
    // At most one selection for a page view.
    std::map<AVPageView, Selection> selections;
};

void resetState(ToolsState& s);

// A cursor avSysMakeCursor made; its address is the handle.
struct NamedCursor {
    std::string name;
    AVCursorPicture picture;
};

// Named cursors outlive resets, like tools: plug-ins keep their handles.
struct CursorRegistry {
    std::vector<std::unique_ptr<NamedCursor>> cursors;  // in the order made
    // Kept here and not in ToolsState, so a reset leaves it set.
    detail::CursorShownProc shownProc = nullptr;
};

CursorRegistry& cursorRegistry() {
    static auto* registry = new CursorRegistry;  // never destroyed: plug-ins may call in at exit
    return *registry;
}

// The named cursor behind a handle; nullptr for any other handle, which is
// never dereferenced (plug-ins may pass values of their own).
const NamedCursor* namedCursor(AVCursor cursor) {
    for (const auto& made : cursorRegistry().cursors)
        if (made.get() == cursor.impl)
            return made.get();
    return nullptr;
}

// Checks the size first, since the later tests rely on it: with both sides within 1..64 the pixel
// count is at most 4096 and cannot overflow.
void checkCursorPicture(const std::string& name, const AVCursorPicture& p) {
    const auto size = [](int n) { return n >= 1 && n <= 64; };
    if (!size(p.width) || !size(p.height))
        raiseError(errors::BadParameter, "cursor " + name + " size " + std::to_string(p.width) + "x" +
                                             std::to_string(p.height) + " (1..64 each)");
    // The hot spot counts from 0, so a picture 17 wide takes 0 to 16.
    if (p.hotX < 0 || p.hotX >= p.width || p.hotY < 0 || p.hotY >= p.height)
        raiseError(errors::BadParameter, "cursor " + name + " hot spot " + std::to_string(p.hotX) + " " +
                                             std::to_string(p.hotY) + " outside the picture");
    // There must be exactly one value for each pixel: a 17 by 17 picture needs 289.
    const std::size_t pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    if (p.argb.size() != pixels)
        raiseError(errors::BadParameter, "cursor " + name + " has " + std::to_string(p.argb.size()) +
                                             " pixels, not " + std::to_string(pixels));
}

// resetState and addTool are given the state as a parameter because they also run inside this
// initialiser. If they called toolsState() there, they would enter the initialisation of the same
// static again, which C++ leaves undefined.
ToolsState& toolsState() {
    static ToolsState* s = [] {
        auto* fresh = new ToolsState;  // never destroyed: plug-ins may call in at exit
        resetState(*fresh);
        return fresh;
    }();
    return *s;
}

ToolImpl* toolImpl(AVTool tool) { return static_cast<ToolImpl*>(tool.impl); }

// Looks the handle up by comparing it, without following the pointer, so any value can be asked
// about. A handle from before a reset still points to a live record but is not found here.
bool isRegistered(AVTool tool) {
    if (!tool)
        return false;
    for (const auto& entry : toolsState().toolsByType)
        if (entry.second == tool)
            return true;
    return false;
}

// The way in for calls that take a tool handle. The reference stays good after the tool leaves the
// table, because allTools keeps the record.
ToolImpl& registeredTool(AVTool tool) {
    if (!isRegistered(tool))
        raiseError(errors::BadParameter, "tool");
    return *toolImpl(tool);
}

// The record is made first because the type procedure is handed the tool's own handle. The tool is
// not registered yet while that procedure runs, so avToolType would raise for it then. When a
// check fails, the record is freed and the table is as before.
AVTool addTool(ToolsState& s, const AVToolProcs& procs) {
    if (!procs.type)
        raiseError(errors::BadParameter, "tool without a type procedure");
    auto impl = std::make_unique<ToolImpl>();
    impl->procs = procs;
    impl->registeredDeactivate = procs.deactivate;
    const AVTool tool{impl.get()};
    impl->type = procs.type(tool, procs.clientData);
    if (!impl->type)
        raiseError(errors::BadParameter, "tool type");
    // A second tool of a type is refused and does not replace the first, unlike selection servers,
    // where the later one wins.
    if (s.toolsByType.count(impl->type))
        raiseError(errors::BadParameter, "a tool of type " + atomToString(impl->type) + " exists");
    s.toolsByType[impl->type] = tool;
    s.allTools.push_back(std::move(impl));
    return tool;
}

Atom handType(AVTool, void*) { return atomFromString("Hand"); }

// Drops everything quietly: no deactivate or losing procedure is called and nothing is reported.
// allTools and the cursor registry are left alone on purpose.
void resetState(ToolsState& s) {
    s.cursorProcs.clear();
    s.clickProcs.clear();
    s.rightClickProcs.clear();
    s.keyDownProcs.clear();
    s.drawProcs.clear();
    s.windowHooks.clear();
    // Has to be emptied before the tools are added below, or addTool would raise because a tool of
    // type "Hand" exists already.
    s.toolsByType.clear();
    s.lastActiveTool = AVTool{};
    AVToolProcs hand;
    hand.type = handType;
    // The built-in tools get new records at each reset, so even a handle to the default tool from
    // before is no longer registered.
    s.defaultTool = addTool(s, hand);
    for (const AVToolProcs& procs : detail::annotToolProcs())
        addTool(s, procs);
    // Set directly, so no activate procedure runs for the first tool.
    s.activeTool = s.defaultTool;
    s.activePersistent = true;
    s.pendingActivation = AVTool{};
    s.frontView = AVDoc{};
    s.viewTools.clear();
    s.cursor = AVCursor{};
    s.cursorsSeen.clear();
    s.waitCursor = false;
    s.waitTimeLimit = 0;
    s.modalWindows.clear();
    s.modeless.clear();
    s.viewerLocks = 0;
    s.progress = ProgressRecord{};
    s.servers.clear();
    s.selections.clear();
}

// The active tool, or nullptr when it has gone (only between resets).
ToolImpl* activeImpl() {
    const AVTool active = toolsState().activeTool;
    return isRegistered(active) ? toolImpl(active) : nullptr;
}

// The line is already built when the test is made here, so callers that must put a longer text
// together often test activityListened themselves first.
void report(const std::string& line) {
    if (activityListened())
        activityReport(line);
}

// Gives the arrow and named cursors their names and numbers the others from 1 as they are first
// reported. If a plug-in reports cursors A, B and A again, the texts are "1", "2" and "1". A call
// may therefore add to cursorsSeen.
std::string cursorText(ToolsState& s, AVCursor cursor) {
    if (!cursor)
        return "arrow";
    if (const NamedCursor* named = namedCursor(cursor))
        return named->name;
    auto seen = std::find(s.cursorsSeen.begin(), s.cursorsSeen.end(), cursor);
    if (seen == s.cursorsSeen.end())
        seen = s.cursorsSeen.insert(s.cursorsSeen.end(), cursor);
    return std::to_string(seen - s.cursorsSeen.begin() + 1);
}

} // namespace

namespace detail {

void resetTools() { resetState(toolsState()); }

// Null for the arrow and for cursors that avSysMakeCursor did not make. The pointer stays good, as
// named cursors are not removed.
const AVCursorPicture* cursorPicture(AVCursor cursor) {
    const NamedCursor* named = namedCursor(cursor);
    return named ? &named->picture : nullptr;
}

void setCursorShownProc(CursorShownProc proc) { cursorRegistry().shownProc = proc; }

} // namespace detail

// ---- Page-view procedures ---------------------------------------------------

void avAppRegisterForPageViewAdjustCursor(AVCursorProc proc, void* clientData) {
    addProc(toolsState().cursorProcs, proc, clientData, "cursor procedure");
}
void avAppUnregisterForPageViewAdjustCursor(AVCursorProc proc, void* clientData) {
    removeProc(toolsState().cursorProcs, proc, clientData);
}
void avAppRegisterForPageViewClicks(AVClickProc proc, void* clientData) {
    addProc(toolsState().clickProcs, proc, clientData, "click procedure");
}
void avAppUnregisterForPageViewClicks(AVClickProc proc, void* clientData) {
    removeProc(toolsState().clickProcs, proc, clientData);
}
void avAppRegisterForPageViewRightClicks(AVClickProc proc, void* clientData) {
    addProc(toolsState().rightClickProcs, proc, clientData, "right-click procedure");
}
void avAppUnregisterForPageViewRightClicks(AVClickProc proc, void* clientData) {
    removeProc(toolsState().rightClickProcs, proc, clientData);
}
void avAppRegisterForPageViewKeyDown(AVKeyDownProc proc, void* clientData) {
    addProc(toolsState().keyDownProcs, proc, clientData, "key-down procedure");
}
void avAppUnregisterForPageViewKeyDown(AVKeyDownProc proc, void* clientData) {
    removeProc(toolsState().keyDownProcs, proc, clientData);
}

// True means that somebody dealt with the event. The first registered procedure that answers true
// ends the run, and the tool is then not asked.
bool avDispatchAdjustCursor(AVPageView view, int x, int y) {
    if (toolsState().cursorProcs.runUntil([&](auto& e) { return e.proc(view, x, y, e.clientData); }))
        return true;
    // Looked up only now, because a procedure that just ran may have switched the active tool.
    ToolImpl* tool = activeImpl();
    return tool && tool->procs.adjustCursor &&
           tool->procs.adjustCursor(AVTool{tool}, view, x, y, tool->procs.clientData);
}

bool avDispatchClick(AVPageView view, int x, int y, std::uint32_t flags, int clicks) {
    if (toolsState().clickProcs.runUntil([&](auto& e) { return e.proc(view, x, y, flags, clicks, e.clientData); }))
        return true;
    ToolImpl* tool = activeImpl();
    // A tool without a click procedure leaves the click unhandled, which the caller sees as false.
    return tool && tool->procs.click &&
           tool->procs.click(AVTool{tool}, view, x, y, flags, clicks, tool->procs.clientData);
}

bool avDispatchRightClick(AVPageView view, int x, int y, std::uint32_t flags, int clicks) {
    if (toolsState().rightClickProcs.runUntil([&](auto& e) { return e.proc(view, x, y, flags, clicks, e.clientData); }))
        return true;
    // Read after the registered procedures for the same reason as in avDispatchAdjustCursor.
    ToolImpl* tool = activeImpl();
    return tool && tool->procs.rightClick &&
           tool->procs.rightClick(AVTool{tool}, view, x, y, flags, clicks, tool->procs.clientData);
}

bool avDispatchKeyDown(AVPageView view, std::uint16_t key, std::uint32_t flags) {
    if (toolsState().keyDownProcs.runUntil([&](auto& e) { return e.proc(view, key, flags, e.clientData); }))
        return true;
    ToolImpl* tool = activeImpl();
    return tool && tool->procs.keyDown && tool->procs.keyDown(AVTool{tool}, view, key, flags, tool->procs.clientData);
}

// Nobody can claim this event: the broadcast goes out first and the active tool is told in any
// case.
void avDispatchLeave(AVPageView view) {
    Notification left;
    left.selector = notify::PageViewCursorLeft;
    left.pageView = view;
    notifyBroadcast(left);
    ToolImpl* tool = activeImpl();
    if (tool && tool->procs.leave)
        tool->procs.leave(AVTool{tool}, view, tool->procs.clientData);
}

// ---- Drawing procedures -----------------------------------------------------

void avAppRegisterForPageViewDrawing(AVDrawProc proc, void* clientData) {
    addProc(toolsState().drawProcs, proc, clientData, "drawing procedure");
}
void avAppUnregisterForPageViewDrawing(AVDrawProc proc, void* clientData) {
    removeProc(toolsState().drawProcs, proc, clientData);
}
void avRunPageViewDrawing(AVPageView view, const AVDevRect& update) {
    // The lambda answers false every time, so no procedure can keep the later ones from drawing.
    toolsState().drawProcs.runUntil([&](auto& e) {
        e.proc(view, update, e.clientData);
        return false;
    });
}

// ---- Tools --------------------------------------------------------------------

AVTool avAppRegisterTool(const AVToolProcs& procs) { return addTool(toolsState(), procs); }

// An unknown type gives the null handle and does not raise, so this also serves to test whether a
// tool exists.
AVTool avAppGetToolByType(Atom type) {
    const auto& tools = toolsState().toolsByType;
    auto found = tools.find(type);
    return found == tools.end() ? AVTool{} : found->second;
}

Atom avToolType(AVTool tool) { return registeredTool(tool).type; }

// A tool without a compute-enabled procedure counts as enabled.
bool avToolIsEnabled(AVTool tool) {
    ToolImpl& impl = registeredTool(tool);
    return !impl.procs.computeEnabled || impl.procs.computeEnabled(tool, impl.procs.clientData);
}

// Only the procedure changes: the new one is called with the client data the tool was registered
// with, and registeredDeactivate keeps the first one for dropTools to put back.
void avToolSetDeactivateProc(AVTool tool, AVToolDeactivateProc proc) { registeredTool(tool).procs.deactivate = proc; }

AVTool avAppGetDefaultTool() { return toolsState().defaultTool; }
AVTool avAppGetActiveTool() { return toolsState().activeTool; }
AVTool avAppGetLastActiveTool() { return toolsState().lastActiveTool; }

// The tool's own persistent procedure outranks the flag given when it was made active.
bool avAppActiveToolIsPersistent() {
    ToolImpl* tool = activeImpl();
    if (tool && tool->procs.persistent)
        return tool->procs.persistent(AVTool{tool}, tool->procs.clientData);
    return toolsState().activePersistent;
}

// Asks about the tool itself, active or not, so activePersistent is not looked at; a tool without
// the procedure counts as persistent.
bool avToolIsPersistent(AVTool tool) {
    ToolImpl& impl = registeredTool(tool);
    return !impl.procs.persistent || impl.procs.persistent(tool, impl.procs.clientData);
}

void avAppSetActiveTool(AVTool tool, bool persistent) {
    ToolImpl& next = registeredTool(tool);
    ToolsState& s = toolsState();
    // Asking for the tool that is already active does nothing at all: a different persistent value
    // is not taken over and no procedure runs.
    if (tool == s.activeTool)
        return;
    const AVTool previous = s.activeTool;
    // The state changes first, so that a deactivate procedure that asks for
    // the active tool, or changes it, sees the switch already made. A tool
    // replaced before its activation ran is not deactivated either.
    const bool previousWasActivated = previous != s.pendingActivation;
    s.lastActiveTool = previous;
    s.activeTool = tool;
    s.activePersistent = persistent;
    s.pendingActivation = tool;
    if (activityListened())
        activityReport("tool " + atomToString(next.type));
    if (previousWasActivated && isRegistered(previous)) {
        ToolImpl& old = *toolImpl(previous);
        if (old.procs.deactivate)
            old.procs.deactivate(previous, old.procs.clientData);
    }
    // Say A is active and B is chosen, and A's deactivate procedure chooses C. The inner call
    // finds B still pending, so it does not deactivate B; it activates C and clears
    // pendingActivation. Back here the pending tool is null and not B, so B's activate procedure
    // is not run after C's.
    if (s.pendingActivation != tool)
        return;  // the deactivate procedure chose another tool
    // Cleared before the activate procedure runs: if that procedure switches to yet another tool,
    // this one counts as activated and is deactivated properly.
    s.pendingActivation = AVTool{};
    if (next.procs.activate)
        next.procs.activate(tool, persistent, next.procs.clientData);
}

// ---- A document view's current tool ---------------------------------------

void avDocSetActiveTool(AVDoc view, AVTool tool, bool persistent) {
    // Only a check, made before the branches so that a bad tool raises for views in front and in
    // the back alike.
    registeredTool(tool);
    ToolsState& s = toolsState();
    // A null view means the front one, whose tool is the application's active tool.
    if (!view || view == s.frontView) {
        avAppSetActiveTool(tool, persistent);
        return;
    }
    if (!avDocIsOpen(view))
        raiseError(errors::BadParameter, "document view");
    auto found = s.viewTools.find(view);
    // Without a record the view has been following the active tool, so that is the one being
    // replaced. With Hand active, setting T for a back view records T with last Hand; setting U
    // next records U with last T. No tool procedure runs until the view comes to the front.
    const AVTool previous = found == s.viewTools.end() ? s.activeTool : found->second.active;
    if (previous != tool)
        s.viewTools[view] = ViewTool{tool, previous, persistent};
}

// A back view with no tool of its own answers with the application's active tool.
AVTool avDocGetActiveTool(AVDoc view) {
    const ToolsState& s = toolsState();
    auto found = s.viewTools.find(view);
    return !view || view == s.frontView || found == s.viewTools.end() ? s.activeTool : found->second.active;
}

AVTool avDocGetLastActiveTool(AVDoc view) {
    const ToolsState& s = toolsState();
    auto found = s.viewTools.find(view);
    return !view || view == s.frontView || found == s.viewTools.end() ? s.lastActiveTool : found->second.last;
}

// A record is used up when its view comes to the front. The view that goes to the back gets no
// record here, so it follows the active tool from then on.
void detail::frontViewChanged(AVDoc front) {
    ToolsState& s = toolsState();
    if (front == s.frontView)
        return;
    // Set before the tool is switched, so that a tool procedure calling avDocSetActiveTool for
    // this view already acts on the application's tool.
    s.frontView = front;
    auto found = s.viewTools.find(front);
    if (found == s.viewTools.end())
        return;
    // Copied because the record is erased next, and because the switch below runs tool procedures
    // that may change the map.
    const ViewTool kept = found->second;
    s.viewTools.erase(found);
    if (isRegistered(kept.active))
        avAppSetActiveTool(kept.active, kept.persistent);
}

// Clearing frontView makes a later frontViewChanged with the same handle count as a change.
void detail::forgetViewTool(AVDoc view) {
    ToolsState& s = toolsState();
    s.viewTools.erase(view);
    if (view == s.frontView)
        s.frontView = AVDoc{};
}

// ---- Cursor, wait cursor, modal operations ---------------------------------

AVCursor avSysMakeCursor(const std::string& name, const AVCursorPicture& picture) {
    if (name.empty())
        raiseError(errors::BadParameter, "cursor without a name");
    // Checked before the name is looked up, so a bad picture raises even for a cursor that exists.
    checkCursorPicture(name, picture);
    // A name already made gives back its first cursor and the new picture is ignored, so making
    // the same cursor repeatedly adds nothing.
    for (const auto& made : cursorRegistry().cursors)
        if (made->name == name)
            return AVCursor{made.get()};
    auto& cursors = cursorRegistry().cursors;
    // Each cursor has its own allocation, so handles given out earlier stay good when the vector
    // grows.
    cursors.push_back(std::make_unique<NamedCursor>(NamedCursor{name, picture}));
    return AVCursor{cursors.back().get()};
}

AVCursor avSysGetStdCursor(int id) {
    // The arrow has no picture of its own; it is the null cursor.
    if (id == kStdCursorArrow)
        return AVCursor{};
    if (id != kStdCursorCrossHair)
        raiseError(errors::BadParameter, "(standard cursor " + std::to_string(id) + ")");
    // A one-pixel black cross, open at the centre, hot spot at the crossing.
    constexpr int kSize = 17;
    // An odd size gives a true centre pixel: 17 / 2 is 8, with 8 pixels on either side.
    constexpr int kMiddle = kSize / 2;
    AVCursorPicture picture;
    picture.width = picture.height = kSize;
    picture.hotX = picture.hotY = kMiddle;
    // Zero is fully transparent in ARGB; only the pixels set below show.
    picture.argb.assign(kSize * kSize, 0);
    for (int i = 0; i < kSize; ++i) {
        // The gap covers 7 to 9, so each line is drawn from 0 to 6 and from 10 to 16.
        const bool gap = i >= kMiddle - 1 && i <= kMiddle + 1;
        if (gap)
            continue;
        // The first index walks along the middle row and the second down the middle column: for i
        // = 0 they are 136 and 8.
        picture.argb[static_cast<std::size_t>(kMiddle * kSize + i)] = 0xFF000000u;
        picture.argb[static_cast<std::size_t>(i * kSize + kMiddle)] = 0xFF000000u;
    }
    // Later calls build the picture again but get the same handle, because the name is found.
    return avSysMakeCursor("standard " + std::to_string(id), picture);
}

// Empty for the arrow and for a plug-in's own cursor values, where cursorText would give "arrow"
// or a number.
std::string avCursorName(AVCursor cursor) {
    const NamedCursor* named = namedCursor(cursor);
    return named ? named->name : std::string();
}

void avSysSetCursor(AVCursor cursor) {
    ToolsState& s = toolsState();
    // Setting the same cursor again is neither reported nor passed to the shown procedure.
    if (cursor == s.cursor)
        return;
    s.cursor = cursor;
    if (activityListened())
        activityReport("cursor " + cursorText(s, cursor));
    if (const detail::CursorShownProc shown = cursorRegistry().shownProc)
        shown(cursor);
}
AVCursor avSysGetCursor() { return toolsState().cursor; }

void avSysSetWaitCursor(bool on, std::uint32_t timeLimit) {
    // Compared before the flag is overwritten. Turning an already lit wait cursor on again still
    // takes the new time limit but reports nothing.
    const bool changed = toolsState().waitCursor != on;
    toolsState().waitCursor = on;
    toolsState().waitTimeLimit = on ? timeLimit : 0;
    if (changed)
        report(on ? "wait cursor on" : "wait cursor off");
}
bool avSysWaitCursorOn() { return toolsState().waitCursor; }
std::uint32_t avSysWaitCursorTimeLimit() { return toolsState().waitTimeLimit; }

void avAppBeginModal(void* window) {
    auto& windows = toolsState().modalWindows;
    windows.push_back(window);
    if (activityListened())
        activityReport("modal begin " + std::to_string(windows.size()));
}

void avAppEndModal() {
    auto& windows = toolsState().modalWindows;
    if (windows.empty())
        raiseError(errors::BadParameter, "no modal operation runs");
    // Taken before the pop, so that a begin and its end report the same number: two nested
    // operations give begin 1, begin 2, end 2, end 1.
    const std::size_t depth = windows.size();
    windows.pop_back();
    if (activityListened())
        activityReport("modal end " + std::to_string(depth));
}

int avAppModalDepth() { return static_cast<int>(toolsState().modalWindows.size()); }

void* avAppModalWindow() {
    const auto& windows = toolsState().modalWindows;
    // Null also when the innermost operation was begun with a null window; avAppModalDepth tells
    // the two cases apart.
    return windows.empty() ? nullptr : windows.back();
}

// ---- Window table -------------------------------------------------------------

void avWinRegisterModeless(void* window) {
    if (!window)
        raiseError(errors::BadParameter, "window");
    auto& windows = toolsState().modeless;
    // A window is listed once however often it is registered, so a single unregister call takes it
    // out.
    if (std::find(windows.begin(), windows.end(), window) != windows.end())
        return;
    windows.push_back(window);
    if (activityListened())
        activityReport("window registered (" + std::to_string(windows.size()) + " modeless)");
}

void avWinUnregisterModeless(void* window) {
    auto& windows = toolsState().modeless;
    const auto gone = std::remove(windows.begin(), windows.end(), window);
    // A window that is not listed is ignored without an error or a report.
    if (gone == windows.end())
        return;
    windows.erase(gone, windows.end());
    if (activityListened())
        activityReport("window unregistered (" + std::to_string(windows.size()) + " modeless)");
}

// Returns a copy, so the caller may register or unregister windows while going through it.
std::vector<void*> avWinModelessWindows() { return toolsState().modeless; }

void avWinLockViewer(bool lock) {
    int& locks = toolsState().viewerLocks;
    // Keeps the count from going below 0. After two locks and one unlock it is 1 and the viewer is
    // still locked.
    if (!lock && locks == 0)
        raiseError(errors::BadParameter, "the viewer is not locked");
    locks += lock ? 1 : -1;
    if (activityListened())
        activityReport((lock ? "viewer locked (" : "viewer unlocked (") + std::to_string(locks) + ")");
}

bool avWinViewerLocked() { return toolsState().viewerLocks > 0; }

// ---- Window hook --------------------------------------------------------------

void avAppRegisterWindowHook(AVWindowHookProc proc, void* clientData) {
    addProc(toolsState().windowHooks, proc, clientData, "window hook");
}
void avAppUnregisterWindowHook(AVWindowHookProc proc, void* clientData) {
    removeProc(toolsState().windowHooks, proc, clientData);
}
void avRaiseWindowChange(void* window, WindowChange change, const AVDevRect& rect) {
    // Hooks only watch: the lambda's false keeps the run going, so one hook cannot hide a change
    // from the next.
    toolsState().windowHooks.runUntil([&](auto& e) {
        e.proc(window, change, rect, e.clientData);
        return false;
    });
}

// ---- Progress monitor -----------------------------------------------------------

namespace {

// Lives outside ToolsState, so a reset puts the progress record back but leaves this procedure
// set.
detail::ProgressShownProc& progressShownProc() {
    static detail::ProgressShownProc proc = nullptr;
    return proc;
}

void progressChanged() {
    if (const detail::ProgressShownProc shown = progressShownProc())
        shown(toolsState().progress);
}

} // namespace

void detail::setProgressShownProc(ProgressShownProc proc) { progressShownProc() = proc; }

void detail::progressCancelPressed() {
    ProgressRecord& p = toolsState().progress;
    // A press counts only while a cancellable operation runs, and only the first one is reported.
    if (!p.running || !p.cancellable || p.cancelled)
        return;
    // Only raises a flag; the running operation has to ask avProgressCancelled and stop by itself.
    p.cancelled = true;
    report("progress cancelled");
}

// Duration, value and text are carried over from the previous operation, while cancelling is
// switched off, so avProgressSetCancellable has to come after this call. Begins do not nest:
// running is a plain flag, and one end clears it after any number of begins.
void avProgressBegin() {
    ProgressRecord& p = toolsState().progress;
    p.running = true;
    p.cancellable = false;
    p.cancelled = false;
    ++p.begun;
    report("progress begin");
    progressChanged();
}
// The cancelled flag is left as it is, so avProgressCancelled can still be asked after the end,
// until the next begin or reset.
void avProgressEnd() {
    ProgressRecord& p = toolsState().progress;
    p.running = false;
    ++p.ended;
    report("progress end");
    progressChanged();
}
void avProgressSetDuration(std::int32_t duration) {
    toolsState().progress.duration = duration;
    progressChanged();
}
void avProgressSetValue(std::int32_t value) {
    toolsState().progress.value = value;
    progressChanged();
}
void avProgressSetText(const std::string& text) {
    toolsState().progress.text = text;
    if (activityListened())
        activityReport("progress text " + activityText(text));
    progressChanged();
}
void avProgressSetCancellable(bool cancellable) {
    toolsState().progress.cancellable = cancellable;
    progressChanged();
}
bool avProgressCancelled() { return toolsState().progress.cancelled; }
// Refers to the live record, which goes on changing; copy it to keep a moment's values.
const ProgressRecord& avProgressRecord() { return toolsState().progress; }

// ---- Selection servers ------------------------------------------------------

void avAppRegisterSelectionServer(const AVSelectionServer& server) {
    if (!server.type)
        raiseError(errors::BadParameter, "selection server without a type procedure");
    // Asked once here; the answer is the key under which selections find their server.
    const Atom type = server.type(server.clientData);
    if (!type)
        raiseError(errors::BadParameter, "selection type");
    // The server is copied, and a later one for the same type takes its place without an error.
    toolsState().servers[type] = server;
}

bool avAppHasSelectionServer(Atom type) { return toolsState().servers.count(type) != 0; }

void avViewClearSelection(AVPageView view, bool highlight) {
    ToolsState& s = toolsState();
    auto found = s.selections.find(view);
    if (found == s.selections.end())
        return;
    // Forgotten before the server hears of it, so that the server may set a
    // new selection or ask for the view's selection without seeing this one.
    const Selection old = found->second;
    s.selections.erase(found);
    if (activityListened())
        activityReport("selection cleared " + atomToString(old.type));
    auto server = s.servers.find(old.type);
    // Each of the server's selection procedures is optional; without this one the selection just
    // goes.
    if (server != s.servers.end() && server->second.losingSelection)
        server->second.losingSelection(view, old.data, highlight, server->second.clientData);
}

void avViewSetSelection(AVPageView view, Atom type, void* data, bool highlight) {
    if (!view)
        raiseError(errors::BadParameter, "page view");
    ToolsState& s = toolsState();
    // Tested before the old selection is cleared, so a call that raises leaves the view's
    // selection alone.
    if (!s.servers.count(type))
        raiseError(errors::BadParameter, "no selection server for " + atomToString(type));
    // Runs even when the same type and data are set again, so the server hears of the loss before
    // the gain.
    avViewClearSelection(view, highlight);
    // Stored before the getting procedure is called, so that it can already ask for the view's
    // selection.
    s.selections[view] = Selection{type, data};
    if (activityListened())
        activityReport("selection " + atomToString(type));
    // A copy, so the call does not depend on the table entry if the procedure registers a server
    // of this type again.
    const AVSelectionServer server = s.servers.at(type);
    if (server.gettingSelection)
        server.gettingSelection(view, data, highlight, server.clientData);
}

Atom avViewSelectionType(AVPageView view) {
    const auto& selections = toolsState().selections;
    auto found = selections.find(view);
    return found == selections.end() ? Atom{} : found->second.type;
}

// Null also for a selection set with null data; avViewSelectionType tells whether there is a
// selection.
void* avViewSelectionData(AVPageView view) {
    const auto& selections = toolsState().selections;
    auto found = selections.find(view);
    return found == selections.end() ? nullptr : found->second.data;
}

void avViewShowSelection(AVPageView view) {
    ToolsState& s = toolsState();
    auto found = s.selections.find(view);
    if (found == s.selections.end())
        return;
    const Selection current = found->second;
    auto server = s.servers.find(current.type);
    if (server != s.servers.end() && server->second.showSelection)
        server->second.showSelection(view, current.data, server->second.clientData);
}

// ---- Dropping an unloaded module's procedures ---------------------------------

namespace {

// Goes by where the procedure's code lies and ignores the client data, since none of the module's
// entries may be called once it is unloaded.
template <typename Proc>
void dropProcs(ProcList<ProcEntry<Proc>>& list, const void* base) {
    list.removeIf([&](const ProcEntry<Proc>& e) { return detail::procInModule(e.proc, base); });
}

// A tool is the module's when any procedure it was registered with is; a
// deactivate procedure put in later does not make it so.
bool toolInModule(const ToolImpl& tool, const void* base) {
    using detail::procInModule;
    const AVToolProcs& p = tool.procs;
    return procInModule(p.type, base) || procInModule(p.activate, base) ||
           procInModule(tool.registeredDeactivate, base) ||
           procInModule(p.computeEnabled, base) || procInModule(p.click, base) ||
           procInModule(p.rightClick, base) || procInModule(p.adjustCursor, base) ||
           procInModule(p.keyDown, base) || procInModule(p.leave, base) || procInModule(p.persistent, base);
}

// One procedure in the module is enough: the whole server goes, since it could not be called in
// part.
bool serverInModule(const AVSelectionServer& server, const void* base) {
    using detail::procInModule;
    return procInModule(server.type, base) || procInModule(server.gettingSelection, base) ||
           procInModule(server.losingSelection, base) || procInModule(server.showSelection, base);
}

// The tools go from the registry (their records stay, as after a reset);
// an active one gives way to the default tool without its deactivate
// procedure being called.
void dropTools(ToolsState& s, const void* base) {
    for (auto it = s.toolsByType.begin(); it != s.toolsByType.end();) {
        const AVTool tool = it->second;
        ToolImpl& impl = *toolImpl(tool);
        // Done before the test below, so that a tool which merely had its deactivate procedure
        // replaced by this module stays registered and gets its first one back.
        if (detail::procInModule(impl.procs.deactivate, base))
            impl.procs.deactivate = impl.registeredDeactivate;
        // The default tool is kept in any case, because the views and the active tool fall back on
        // it below.
        if (tool == s.defaultTool || !toolInModule(impl, base)) {
            ++it;
            continue;
        }
        it = s.toolsByType.erase(it);
        // A view whose tool goes gets the default tool with no last tool; one that only remembers
        // it as its last tool keeps its current one.
        for (auto& [view, kept] : s.viewTools) {
            if (kept.active == tool)
                kept = ViewTool{s.defaultTool, AVTool{}, true};
            if (kept.last == tool)
                kept.last = AVTool{};
        }
        if (s.lastActiveTool == tool)
            s.lastActiveTool = AVTool{};
        // If this happens while avAppSetActiveTool is still running the previous tool's deactivate
        // procedure, that call finds the pending tool changed and does not activate the dropped
        // one.
        if (s.pendingActivation == tool)
            s.pendingActivation = AVTool{};
        if (s.activeTool == tool) {
            // Assigned directly, so the default tool's activate procedure does not run either.
            s.activeTool = s.defaultTool;
            s.activePersistent = true;
            report("tool " + atomToString(toolImpl(s.defaultTool)->type));
        }
    }
}

// The servers go with the selections of their types; their losing
// procedures are not called.
void dropSelectionServers(ToolsState& s, const void* base) {
    for (auto server = s.servers.begin(); server != s.servers.end();) {
        if (!serverInModule(server->second, base)) {
            ++server;
            continue;
        }
        // Copied before the erase, which destroys the key it comes from.
        const Atom type = server->first;
        server = s.servers.erase(server);
        for (auto selection = s.selections.begin(); selection != s.selections.end();) {
            if (selection->second.type != type) {
                ++selection;
                continue;
            }
            selection = s.selections.erase(selection);
            report("selection cleared " + atomToString(type));
        }
    }
}

} // namespace

// Has to run while the module's address range can still be recognised from its base. Named cursors
// and the shown procedures are not touched.
void detail::dropToolsProcsOfModule(const void* moduleBase) {
    ToolsState& s = toolsState();
    dropProcs(s.cursorProcs, moduleBase);
    dropProcs(s.clickProcs, moduleBase);
    dropProcs(s.rightClickProcs, moduleBase);
    dropProcs(s.keyDownProcs, moduleBase);
    dropProcs(s.drawProcs, moduleBase);
    dropProcs(s.windowHooks, moduleBase);
    dropTools(s, moduleBase);
    dropSelectionServers(s, moduleBase);
}

// Overwrites the counts and does not add to them. The tools counted include the default and
// annotation tools, so the number is not 0 right after a reset.
void detail::countToolsRecords(RegistrationCounts& counts) {
    const ToolsState& s = toolsState();
    counts.pageViewProcs = s.cursorProcs.size() + s.clickProcs.size() + s.rightClickProcs.size() +
                           s.keyDownProcs.size() + s.drawProcs.size();
    counts.windowHooks = s.windowHooks.size();
    counts.tools = s.toolsByType.size();
    counts.modelessWindows = s.modeless.size();
    counts.viewToolRecords = s.viewTools.size();
    counts.selections = s.selections.size();
}

} // namespace host
