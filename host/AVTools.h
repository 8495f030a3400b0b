#pragma once
// What happens to a page view's user input before the views code handles it
// itself: page-view procedures and tools; page-view drawing procedures; the
// cursor, modal operations, the window table and the window hook; the active
// document's progress monitor; selection servers and a view's selection.
//
// Everything here belongs to the user-interface thread: nothing is locked.
// Registration lists may change while they run (a procedure may unregister
// itself or another one): a run walks the entries present when it started
// and skips those unregistered meanwhile. avAppInitialize (host/AVApp.h)
// forgets every registration and record of this header but the cursors
// made by avSysMakeCursor;
// dropProceduresOfModule (host/ModuleProcs.h) those of an unloaded plug-in.
//
// Device points are pixels of the page view's window, origin at its
// top-left, y downward.

#include "host/AVTypes.h"
#include "host/Atom.h"
#include "host/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A rectangle in device or screen pixels; right and bottom are exclusive.
struct AVDevRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const AVDevRect& a, const AVDevRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// Modifier flags of clicks and keys.
enum ModifierFlag : std::uint32_t { ModifierShift = 1, ModifierControl = 2, ModifierAlt = 8 };

// ---- Page-view procedures -------------------------------------------------
// Each answers whether it handled the event. The dispatch calls below run
// the procedures of a kind in registration order until one answers handled,
// and then, when none did, the active tool's procedure of the same kind.
// Unregistering takes the first registration of that procedure and client
// data; an unknown pair does nothing.

using AVCursorProc = bool (*)(AVPageView view, int x, int y, void* clientData);
using AVClickProc = bool (*)(AVPageView view, int x, int y, std::uint32_t flags, int clicks, void* clientData);
using AVKeyDownProc = bool (*)(AVPageView view, std::uint16_t key, std::uint32_t flags, void* clientData);

void avAppRegisterForPageViewAdjustCursor(AVCursorProc proc, void* clientData);
void avAppUnregisterForPageViewAdjustCursor(AVCursorProc proc, void* clientData);
void avAppRegisterForPageViewClicks(AVClickProc proc, void* clientData);
void avAppUnregisterForPageViewClicks(AVClickProc proc, void* clientData);
void avAppRegisterForPageViewRightClicks(AVClickProc proc, void* clientData);
void avAppUnregisterForPageViewRightClicks(AVClickProc proc, void* clientData);
void avAppRegisterForPageViewKeyDown(AVKeyDownProc proc, void* clientData);
void avAppUnregisterForPageViewKeyDown(AVKeyDownProc proc, void* clientData);

// Called by the views code for the events of a page view; each answers
// whether a procedure or the active tool handled the event (when not, the
// views code goes on with its own handling).
bool avDispatchAdjustCursor(AVPageView view, int x, int y);
bool avDispatchClick(AVPageView view, int x, int y, std::uint32_t flags, int clicks);
bool avDispatchRightClick(AVPageView view, int x, int y, std::uint32_t flags, int clicks);
bool avDispatchKeyDown(AVPageView view, std::uint16_t key, std::uint32_t flags);
// The cursor left the page view: notify::PageViewCursorLeft, so that what
// follows the cursor hears of it whichever tool is active, then the active
// tool's leave procedure.
void avDispatchLeave(AVPageView view);

// ---- Page-view drawing procedures -----------------------------------------
// Drawing procedures draw on top of the page, for every page view, after the
// page itself was drawn. The update rectangle is the part being drawn.
using AVDrawProc = void (*)(AVPageView view, const AVDevRect& update, void* clientData);
void avAppRegisterForPageViewDrawing(AVDrawProc proc, void* clientData);
void avAppUnregisterForPageViewDrawing(AVDrawProc proc, void* clientData);
// Called by the views code once the page is drawn: runs every drawing
// procedure in registration order.
void avRunPageViewDrawing(AVPageView view, const AVDevRect& update);

// ---- Tools ------------------------------------------------------------------
using AVTool = Handle<struct AVToolTag>;

// A tool's procedures; any may be null. Every procedure gets the tool and
// the record's client data.
struct AVToolProcs {
    // The tool's type, by which it is found; required.
    Atom (*type)(AVTool tool, void* clientData) = nullptr;
    void (*activate)(AVTool tool, bool persistent, void* clientData) = nullptr;
    void (*deactivate)(AVTool tool, void* clientData) = nullptr;
    // Whether the tool can be chosen now; null: always.
    bool (*computeEnabled)(AVTool tool, void* clientData) = nullptr;
    bool (*click)(AVTool tool, AVPageView view, int x, int y, std::uint32_t flags, int clicks, void* clientData) = nullptr;
    bool (*rightClick)(AVTool tool, AVPageView view, int x, int y, std::uint32_t flags, int clicks, void* clientData) = nullptr;
    bool (*adjustCursor)(AVTool tool, AVPageView view, int x, int y, void* clientData) = nullptr;
    bool (*keyDown)(AVTool tool, AVPageView view, std::uint16_t key, std::uint32_t flags, void* clientData) = nullptr;
    // The cursor left a page view.
    void (*leave)(AVTool tool, AVPageView view, void* clientData) = nullptr;
    // Whether the tool stays active after one use; null: as it was made
    // active (the persistent flag of avAppSetActiveTool).
    bool (*persistent)(AVTool tool, void* clientData) = nullptr;
    void* clientData = nullptr;
};

// Registers a tool; the procedures are copied. Raises errors::BadParameter
// when the type procedure is missing or answers the null atom, or when a
// tool of that type is registered already.
AVTool avAppRegisterTool(const AVToolProcs& procs);
// The tool of a type; the null tool when none is registered.
AVTool avAppGetToolByType(Atom type);
Atom avToolType(AVTool tool);
// The tool's compute-enabled answer (true when it has none).
bool avToolIsEnabled(AVTool tool);

// A tool's record is writable in one place: the deactivate procedure may be
// replaced (null: none), by a plug-in that wants to hear when the viewer
// leaves a tool it made active, the viewer's own tools included. The tool
// keeps its client data. When the plug-in that owns the replacement is
// unloaded, the tool gets back the procedure it was registered with.
// Raises errors::BadParameter for a tool that is not registered.
using AVToolDeactivateProc = void (*)(AVTool tool, void* clientData);
void avToolSetDeactivateProc(AVTool tool, AVToolDeactivateProc proc);

// The default tool, of type "Hand", registered by avAppInitialize and
// active after it. It handles no event itself. avAppInitialize registers
// the viewer's annotation tools beside it (host/AnnotTools.h).
AVTool avAppGetDefaultTool();
AVTool avAppGetActiveTool();
// The tool that was active before the active one (the null tool at first).
AVTool avAppGetLastActiveTool();
// Whether the active tool stays active after one use: its persistent
// procedure, else the flag it was made active with.
bool avAppActiveToolIsPersistent();
// Whether the tool stays active after one use: its persistent procedure;
// true for a tool without one. Raises errors::BadParameter for a tool that
// is not registered.
bool avToolIsPersistent(AVTool tool);
// Makes a tool the active one. When it is the active tool already nothing
// happens; otherwise the previous tool becomes the last active one and is
// deactivated (once), then the tool is activated. A deactivate procedure
// that itself changes the active tool takes effect: the tool given here is
// then neither activated nor deactivated. Raises errors::BadParameter for the null tool or one
// that is not registered.
void avAppSetActiveTool(AVTool tool, bool persistent);

// ---- A document view's current tool ---------------------------------------
// The front view's current tool is the application's active tool above, and
// a view follows it while it has no tool of its own: the active tool stays
// when another view comes to the front. A tool set for a view in the back
// (with its persistence) waits there, and becomes the active tool when that
// view comes to the front; from then on the view follows the application's
// again. A closed view's tool is forgotten; a tool dropped with its plug-in
// gives way to the default tool.

// Makes a tool the view's current tool: for the front view, and for the
// null view, avAppSetActiveTool; for a view in the back the tool is kept for
// it (no procedure of either tool runs until the view comes to the front).
// Raises errors::BadParameter for the null tool, a tool that is not
// registered, or a view that is not open.
void avDocSetActiveTool(AVDoc view, AVTool tool, bool persistent);
// The view's current tool and the tool current before it; the null view
// answers for the front view.
AVTool avDocGetActiveTool(AVDoc view);
AVTool avDocGetLastActiveTool(AVDoc view);

// ---- Cursor, wait cursor, modal operations ---------------------------------
using AVCursor = Handle<struct AVCursorTag>;

// The picture of a cursor made here.
struct AVCursorPicture {
    int width = 0, height = 0;        // pixels, 1..64 each
    int hotX = 0, hotY = 0;           // the hot spot, inside the picture
    std::vector<std::uint32_t> argb;  // width*height pixels, rows top first, 0xAARRGGBB
};
// Makes a named cursor (the activity log and hostrun print "cursor <name>").
// Raises errors::BadParameter for an empty name or a picture whose sizes
// disagree (a size outside 1..64, a hot spot outside the picture, a pixel
// count other than width*height). A name made before answers the cursor
// made first (its picture kept). Cursors live as long as the process:
// avAppInitialize keeps them, so a plug-in may make its cursors once.
AVCursor avSysMakeCursor(const std::string& name, const AVCursorPicture& picture);
// The name of a cursor made by avSysMakeCursor; "" for the null cursor and
// other handles.
std::string avCursorName(AVCursor cursor);

// The viewer's standard cursor of that number: 0 the arrow (the null
// cursor), kStdCursorCrossHair a thin cross-hair, named "standard 1000".
// Raises errors::BadParameter for another number.
constexpr int kStdCursorArrow = 0;
constexpr int kStdCursorCrossHair = 1000;
AVCursor avSysGetStdCursor(int id);

// Sets the cursor shown over the page views; null is the standard arrow.
// Any handle is recorded; with windows on screen (host/GtkViewWindows.h)
// a cursor made by avSysMakeCursor shows as the pointer over every page
// view, and any other handle as the arrow.
void avSysSetCursor(AVCursor cursor);
AVCursor avSysGetCursor();
// The wait cursor, on with a time limit in seconds (0: none) or off.
void avSysSetWaitCursor(bool on, std::uint32_t timeLimit);
bool avSysWaitCursorOn();
std::uint32_t avSysWaitCursorTimeLimit();

// A modal operation (a plug-in's modal dialog over the viewer) begins and
// ends; they nest. The window is the dialog's native window (may be null).
// avAppEndModal without a matching begin raises errors::BadParameter.
void avAppBeginModal(void* window);
void avAppEndModal();
int avAppModalDepth();
// The window of the innermost running modal operation; null when none.
void* avAppModalWindow();

// ---- Window table ----------------------------------------------------------
// Native windows that plug-ins keep beside the viewer as modeless dialogs.
// Registering a window twice keeps one entry; unregistering an unknown
// window does nothing; the null window raises errors::BadParameter.
void avWinRegisterModeless(void* window);
void avWinUnregisterModeless(void* window);
// The registered windows in registration order.
std::vector<void*> avWinModelessWindows();
// Locking the viewer keeps it from taking user input; locks nest.
// Unlocking an unlocked viewer raises errors::BadParameter.
void avWinLockViewer(bool lock);
bool avWinViewerLocked();

// ---- Window hook -----------------------------------------------------------
// Told of every move and every resize of a host window (the application
// window, a document view's window, a page view), with the window's native
// handle and its new rectangle in screen pixels.
enum class WindowChange { Move, Resize };
using AVWindowHookProc = void (*)(void* window, WindowChange change, const AVDevRect& rect, void* clientData);
void avAppRegisterWindowHook(AVWindowHookProc proc, void* clientData);
void avAppUnregisterWindowHook(AVWindowHookProc proc, void* clientData);
// Called by the windows code after a host window moved or was resized: runs
// every hook in registration order.
void avRaiseWindowChange(void* window, WindowChange change, const AVDevRect& rect);

// ---- Progress monitor ------------------------------------------------------
// The active document's progress monitor; every call is recorded.
void avProgressBegin();
void avProgressEnd();
void avProgressSetDuration(std::int32_t duration);
void avProgressSetValue(std::int32_t value);
void avProgressSetText(const std::string& text);

// A progress the person may stop, asked for after avProgressBegin (each
// begin makes the progress one that cannot be stopped again). With windows
// on screen, once such a progress has run for half a second it shows in a
// window of its own (its text as the title and above a bar of value out of
// duration, and a Cancel button), and whenever the value is set (at most
// ten times a second) the display's events are served there: that window
// takes the person's input meanwhile, the other windows take none, and the
// views paint what changed only once it is served no more. Cancel, Escape
// or the window's close box make avProgressCancelled answer true until the
// next begin: the caller stops at its next step, with nothing left half
// done. The window goes with avProgressEnd. Without windows nothing shows
// and nothing is cancelled.
void avProgressSetCancellable(bool cancellable);
bool avProgressCancelled();

struct ProgressRecord {
    bool running = false;
    int begun = 0;  // how many times it began
    int ended = 0;  // and ended
    std::int32_t duration = 0;
    std::int32_t value = 0;
    std::string text;
    bool cancellable = false;
    bool cancelled = false;
};
const ProgressRecord& avProgressRecord();

// ---- Selection servers and a view's selection ------------------------------
// A server handles the selections of one type: the host tells it when a
// selection of its type becomes a view's selection (gettingSelection), stops
// being it (losingSelection; the server frees the data there) and is to be
// brought into view (showSelection). Any procedure but type may be null.
struct AVSelectionServer {
    Atom (*type)(void* clientData) = nullptr;
    void (*gettingSelection)(AVPageView view, void* data, bool highlight, void* clientData) = nullptr;
    void (*losingSelection)(AVPageView view, void* data, bool highlight, void* clientData) = nullptr;
    void (*showSelection)(AVPageView view, void* data, void* clientData) = nullptr;
    void* clientData = nullptr;
};
// Registers a server; a later server of the same type replaces the earlier.
// Raises errors::BadParameter when the type procedure is missing or answers
// the null atom.
void avAppRegisterSelectionServer(const AVSelectionServer& server);
// Whether a server of the type is registered.
bool avAppHasSelectionServer(Atom type);

// Makes data of a type the view's selection: the previous selection is
// cleared first (its server's losingSelection), then the new server's
// gettingSelection runs. Raises errors::BadParameter for the null view or a
// type without a server.
void avViewSetSelection(AVPageView view, Atom type, void* data, bool highlight);
// Clears the view's selection (its server's losingSelection); nothing when
// it has none.
void avViewClearSelection(AVPageView view, bool highlight);
// The type and data of the view's selection; the null atom and null data
// when it has none.
Atom avViewSelectionType(AVPageView view);
void* avViewSelectionData(AVPageView view);
// Asks the selection's server to bring it into view; nothing without one.
void avViewShowSelection(AVPageView view);

} // namespace host
