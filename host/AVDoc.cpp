/*
 * Keeps the open document views in one map, keyed by a serial number that a view gets when it
 * opens, and packs that number with a type tag into the handles callers hold. A call decodes its
 * handle back to the record, so a handle to a closed view is noticed rather than followed. Opening
 * and closing change the map, the active serial and the document references between notifications,
 * whose procedures may call back in. Window state is recorded here first or, once a native window
 * exists, travels through the installed module, which reports frame changes back to windowMoved
 * and windowResized.
 */
#include "host/AVDoc.h"

#include "host/AVToolsImpl.h"
#include "host/AVApp.h"
#include "host/DocImpl.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/ViewsImpl.h"

#include <cstdint>
#include <cstdlib>

namespace host {

namespace detail {

namespace {

// The low two bits of a handle tell its type and the rest is the view's serial. Serial 5 gives 20
// for the document view, 21 for its page view and 22 for its window. The value 3 serves both as
// the mask and as the application window's tag.
enum HandleBits : std::uintptr_t { DocBits = 0, PageViewBits = 1, WindowBits = 2, BitsMask = 3 };
// A document view with this serial would have the handle value 0, the same as null, so recordOf
// refuses it.
constexpr std::uint64_t AppWindowSerial = 0;

// The result is a number in the shape of a pointer and must not be dereferenced.
void* handleValue(std::uint64_t serial, HandleBits bits) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>((serial << 2) | bits));
}

DocViewRecord& recordOf(void* impl, HandleBits bits, const char* what) {
    const auto value = reinterpret_cast<std::uintptr_t>(impl);
    // A handle of the wrong type fails the tag test: a page view's 21 passed as a document view is
    // a bad parameter, not a closed view.
    if (!impl || (value & BitsMask) != bits || (value >> 2) == AppWindowSerial)
        raiseError(errors::BadParameter, what);
    ViewsState& s = views();
    const auto found = s.open.find(value >> 2);
    // Serials are not reused, so a well-formed handle without an entry is taken for a view that
    // has closed.
    if (found == s.open.end())
        raiseError(errors::ViewClosed);
    return *found->second;
}

} // namespace

ViewsState& views() {
    static ViewsState* s = [] {
        auto* fresh = new ViewsState;  // never destroyed: plug-ins may call in at exit
        fresh->appWindow.state.frame = AVDevRect{0, 0, avAppViewWidth(), avAppViewHeight()};
        return fresh;
    }();
    return *s;
}

AVDoc docViewHandle(const DocViewRecord& record) { return AVDoc{handleValue(record.serial, DocBits)}; }
AVPageView pageViewHandle(const DocViewRecord& record) {
    return AVPageView{handleValue(record.serial, PageViewBits)};
}
AVWindow windowHandle(const DocViewRecord& record) { return AVWindow{handleValue(record.serial, WindowBits)}; }

DocViewRecord& docViewRecord(AVDoc view) { return recordOf(view.impl, DocBits, "(document view)"); }
DocViewRecord& docViewRecord(AVPageView view) { return recordOf(view.impl, PageViewBits, "(page view)"); }

// Works quietly: no notification goes out and no view tool is told. The serial counter is left
// alone, so handles from before the reset cannot come to name a view opened after it.
void resetViews() {
    ViewsState& s = views();
    for (auto& entry : s.open) {
        auto& record = entry.second;
        if (s.module && record->window.native.window)
            s.module->destroyWindow(record->window.native, s.module->clientData);
        // The two releases are guarded separately, so trouble with the page does not keep the
        // document's reference from being dropped.
        guardedRun([&] { pdPageRelease(record->pageView.page); });
        guardedRun([&] { pdDocRelease(record->doc); });
    }
    s.open.clear();
    s.activeSerial = 0;
    // The application window keeps its native window through a reset. Only its recorded state
    // returns to the start values, which are then pushed to the screen.
    s.appWindow.state = WindowState{true, AVDevRect{0, 0, avAppViewWidth(), avAppViewHeight()}, ""};
    if (s.module && s.appWindow.native.window)
        s.module->applyState(s.appWindow.native, s.appWindow.state, s.module->clientData);
}

} // namespace detail

using namespace detail;

namespace {

// "/maps/city.pdf" gives "city.pdf", and a path without a slash is returned whole.
std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WindowRecord& windowRecord(AVWindow window) {
    const auto value = reinterpret_cast<std::uintptr_t>(window.impl);
    // The application window is tested first because its tag, 3, would fail the test for view
    // windows below.
    if (value == ((AppWindowSerial << 2) | 3))
        return views().appWindow;
    if (!window.impl || (value & 3) != 2)
        raiseError(errors::BadParameter, "(window)");
    const auto found = views().open.find(value >> 2);
    if (found == views().open.end())
        raiseError(errors::ViewClosed);
    return found->second->window;
}

// Finds the view by the address of its window record. The application window is not in the map and
// so gives null, which frameChanged relies on to leave page views alone.
DocViewRecord* viewOfWindow(const WindowRecord& window) {
    for (auto& [serial, record] : views().open)
        if (&record->window == &window)
            return record.get();
    return nullptr;
}

void applyWindowState(WindowRecord& window) {
    ViewsState& s = views();
    if (s.module && window.native.window)
        s.module->applyState(window.native, window.state, s.module->clientData);
}

// A record that already has a native window keeps it, so a caller wanting a fresh one must destroy
// the old one first. The null view stands for the application window.
void createNativeWindow(WindowRecord& window, AVDoc view) {
    ViewsState& s = views();
    if (s.module && !window.native.window)
        window.native = s.module->createWindow(view, window.state, s.module->clientData);
}

void destroyNativeWindow(WindowRecord& window) {
    ViewsState& s = views();
    if (s.module && window.native.window)
        s.module->destroyWindow(window.native, s.module->clientData);
    // Cleared even without a module, so that createNativeWindow can fill the record again and
    // windowOfNative no longer matches the old window.
    window.native = NativeWindow{};
}

// Wide enough for any frame a caller may ask for.
std::int64_t width(const AVDevRect& r) { return std::int64_t(r.right) - r.left; }
std::int64_t height(const AVDevRect& r) { return std::int64_t(r.bottom) - r.top; }

// Records a new frame: a view's page view follows its size; the window
// hook hears of the move and of the resize.
void frameChanged(WindowRecord& window, const AVDevRect& frame) {
    const AVDevRect old = window.state.frame;
    // Stored before the page view and the hook are told, so that code they call reads the new
    // frame.
    window.state.frame = frame;
    // Going from {0, 0, 800, 600} to {32, 32, 832, 632} counts as a move only, since width and
    // height stay 800 and 600.
    const bool moved = old.left != frame.left || old.top != frame.top;
    const bool resized = width(old) != width(frame) || height(old) != height(frame);
    if (resized)
        if (DocViewRecord* view = viewOfWindow(window))
            resizePageView(*view, static_cast<int>(width(frame)), static_cast<int>(height(frame)));
    // Read before the first hook call, so that nothing is needed from the record once a hook has
    // run.
    void* native = window.native.window;
    if (moved)
        avRaiseWindowChange(native, WindowChange::Move, frame);
    if (resized)
        avRaiseWindowChange(native, WindowChange::Resize, frame);
}

// A new view's window comes up a step right of and below the places of the
// views' windows open before it, so that two maps opened together never
// cover each other exactly (a window manager keeps the place a program asks
// for): the first of the steps from the screen's corner that lies at least a
// step away from every open window's corner (a window manager's frame moves
// a window's corner by less). After the last step the count of open views
// picks one.
constexpr int kCascadeStep = 32;
constexpr int kCascadeSteps = 10;

// With windows at corners 0 and 32 the first free step is 2, so the new one goes to (64, 64). Both
// coordinates must be near for a corner to count as taken: a window at (0, 300) does not block (0,
// 0).
AVDevRect cascadedFrame(int width, int height) {
    const ViewsState& s = views();
    const auto farFromOpen = [&s](int corner) {
        for (const auto& entry : s.open) {
            const AVDevRect& frame = entry.second->window.state.frame;
            if (std::abs(frame.left - corner) < kCascadeStep && std::abs(frame.top - corner) < kCascadeStep)
                return false;
        }
        return true;
    };
    int step = 0;
    while (step < kCascadeSteps && !farFromOpen(step * kCascadeStep))
        ++step;
    if (step == kCascadeSteps)
        step = int(s.open.size() % kCascadeSteps);
    const int corner = step * kCascadeStep;
    return AVDevRect{corner, corner, corner + width, corner + height};
}

void checkOpenDoc(PDDoc doc) {
    if (!doc)
        raiseError(errors::BadParameter, "(document)");
    pdDocReferences(doc);  // raises errors::DocumentClosed for a closed one
}

} // namespace

AVDoc avDocOpenFromPDDoc(PDDoc doc) {
    checkOpenDoc(doc);
    Notification willGetView;
    willGetView.selector = notify::DocWillGetView;
    willGetView.doc = doc;
    notifyBroadcast(willGetView);
    checkOpenDoc(doc);  // a procedure may have closed it

    ViewsState& s = views();
    auto record = std::make_unique<DocViewRecord>();
    record->doc = doc;
    // Taken before the document's own reference, so that a failure to get the first page leaves no
    // document reference behind.
    record->pageView.page = pdDocAcquirePage(doc, 0);
    pdDocAcquire(doc);
    record->serial = ++s.lastSerial;
    // The record is not in the map yet, so its own frame does not count as an open window's
    // corner.
    record->window.state.frame = cascadedFrame(avAppViewWidth(), avAppViewHeight());
    record->window.state.title = fileName(docImpl(doc).path);
    // The record lives on the heap, so this reference stays good when the owning pointer moves
    // into the map.
    DocViewRecord& r = *record;
    s.open.emplace(r.serial, std::move(record));
    resizePageView(r, avAppViewWidth(), avAppViewHeight());
    const AVDoc view = docViewHandle(r);
    createNativeWindow(r.window, view);
    // Set before ViewOpened goes out, so its procedures already find the new view when they ask
    // for the active one.
    s.activeSerial = r.serial;
    detail::frontViewChanged(view);

    Notification opened;
    opened.selector = notify::ViewOpened;
    opened.view = view;
    notifyBroadcast(opened);
    return view;
}

void avDocClose(AVDoc view) {
    if (!view)
        return;
    DocViewRecord& r = docViewRecord(view);
    if (r.closing)
        return;  // closed from one of its own closing procedures
    // From here avDocIsOpen answers false, yet the handle still resolves, so closing procedures
    // can still ask for the document, page view and window.
    r.closing = true;
    Notification closing;
    closing.selector = notify::ViewClosing;
    closing.view = view;
    notifyBroadcast(closing);

    avViewClearSelection(pageViewHandle(r), false);
    destroyNativeWindow(r.window);
    guardedRun([&] { pdPageRelease(r.pageView.page); });
    guardedRun([&] { pdDocRelease(r.doc); });
    ViewsState& s = views();
    // Copied because erasing the entry destroys the record that r refers to.
    const std::uint64_t serial = r.serial;
    detail::forgetViewTool(view);
    s.open.erase(serial);
    if (s.activeSerial == serial) {
        // The last entry has the highest serial, hence the view opened most recently. With views
        // 3, 5 and 8 open, closing the active 8 makes 5 active, while closing 3 leaves 8 active.
        s.activeSerial = s.open.empty() ? 0 : s.open.rbegin()->first;
        detail::frontViewChanged(avAppGetActiveDoc());
    }

    Notification closed;
    closed.selector = notify::ViewClosed;
    closed.view = view;
    notifyBroadcast(closed);
}

bool avDocIsOpen(AVDoc view) {
    // The lookup raises for null and closed handles, and the guard turns that into false.
    return guardedCall<bool>([&] { return !docViewRecord(view).closing; }, false);
}

PDDoc avDocGetPDDoc(AVDoc view) { return docViewRecord(view).doc; }
AVPageView avDocGetPageView(AVDoc view) { return pageViewHandle(docViewRecord(view)); }
AVWindow avDocGetWindow(AVDoc view) { return windowHandle(docViewRecord(view)); }

void avDocSetRestricted(AVDoc view, bool restricted) { docViewRecord(view).restricted = restricted; }
bool avDocIsRestricted(AVDoc view) { return docViewRecord(view).restricted; }

AVDoc avAppGetActiveDoc() {
    ViewsState& s = views();
    // With no view open the active serial is 0, which no view has, so the search fails and the
    // null view is returned.
    const auto found = s.open.find(s.activeSerial);
    return found == s.open.end() ? AVDoc{} : docViewHandle(*found->second);
}

void avDocActivate(AVDoc view) {
    // The lookup raises for a null or closed view before the active serial changes.
    views().activeSerial = docViewRecord(view).serial;
    detail::frontViewChanged(view);
}

std::vector<AVDoc> avAppGetDocs() {
    std::vector<AVDoc> docs;
    for (const auto& [serial, record] : views().open)
        docs.push_back(docViewHandle(*record));
    return docs;
}

AVDoc avAppDocForPDDoc(PDDoc doc) {
    for (const auto& [serial, record] : views().open)
        if (record->doc == doc)
            return docViewHandle(*record);
    return AVDoc{};
}

AVWindow avAppGetWindow() { return AVWindow{reinterpret_cast<void*>(std::uintptr_t{(AppWindowSerial << 2) | 3})}; }
void* avAppGetNativeWindow() { return views().appWindow.native.window; }

void avWindowSetEnabled(AVWindow window, bool enabled) {
    WindowRecord& w = windowRecord(window);
    w.state.enabled = enabled;
    applyWindowState(w);
}

bool avWindowIsEnabled(AVWindow window) { return windowRecord(window).state.enabled; }

void avWindowSetFrame(AVWindow window, const AVDevRect& frame) {
    // A page view's size is an int, as the window's frame is.
    if (width(frame) < 1 || height(frame) < 1 || width(frame) > INT32_MAX || height(frame) > INT32_MAX)
        raiseError(errors::BadParameter, "(window frame)");
    WindowRecord& w = windowRecord(window);
    if (views().module && w.native.window) {
        // The module reports the change back through windowMoved and windowResized.
        WindowState wanted = w.state;
        // The wanted frame goes to the module in a copy. Storing it in the record now would make
        // frameChanged compare the new frame with itself later, and neither page view nor hook
        // would hear of it. Until the module reports, avWindowGetFrame answers the old frame.
        wanted.frame = frame;
        views().module->applyState(w.native, wanted, views().module->clientData);
        return;
    }
    frameChanged(w, frame);
}

AVDevRect avWindowGetFrame(AVWindow window) { return windowRecord(window).state.frame; }

void avWindowSetTitle(AVWindow window, const std::string& title) {
    WindowRecord& w = windowRecord(window);
    w.state.title = title;
    applyWindowState(w);
}

const std::string& avWindowGetTitle(AVWindow window) { return windowRecord(window).state.title; }
void* avWindowGetNativeHandle(AVWindow window) { return windowRecord(window).native.window; }

// Keeps the top left corner and moves the right and bottom edges.
void detail::resizeViewWindow(DocViewRecord& record, int width, int height) {
    const AVDevRect& frame = record.window.state.frame;
    avWindowSetFrame(windowHandle(record), frameOfSize(frame.left, frame.top, width, height));
}

// Sums in 64 bits so that overflow shows: left 2147483000 with width 1000 gives 2147484000, above
// the int limit of 2147483647, and raises.
AVDevRect detail::frameOfSize(int left, int top, std::int64_t width, std::int64_t height) {
    const std::int64_t right = left + width, bottom = top + height;
    if (right < INT32_MIN || right > INT32_MAX || bottom < INT32_MIN || bottom > INT32_MAX)
        raiseError(errors::BadParameter, "(window frame beyond the screen's range)");
    return AVDevRect{left, top, static_cast<int>(right), static_cast<int>(bottom)};
}

// ---- The window module seam ---------------------------------------------------

void installViewWindowModule(const ViewWindowModule* module) {
    ViewsState& s = views();
    // Tested before anything is torn down, so that a refused module leaves the installed one and
    // its windows as they were.
    if (module && (!module->createWindow || !module->destroyWindow || !module->applyState || !module->invalidate ||
                   !module->draw))
        raiseError(errors::BadParameter, "(window module procedure)");
    // Windows must go while their own module is still installed, since destroyNativeWindow calls
    // through it.
    destroyNativeWindow(s.appWindow);
    for (auto& [serial, record] : s.open)
        destroyNativeWindow(record->window);
    s.module.reset();
    if (!module)
        return;
    // The table of procedures is copied, but its clientData pointer must stay valid as long as the
    // module is installed.
    s.module = *module;
    createNativeWindow(s.appWindow, AVDoc{});
    for (auto& [serial, record] : s.open)
        createNativeWindow(record->window, docViewHandle(*record));
}

namespace {

WindowRecord* windowOfNative(void* native) {
    ViewsState& s = views();
    // Records without a window hold null too, so a null argument would otherwise match one of
    // them.
    if (!native)
        return nullptr;
    if (s.appWindow.native.window == native)
        return &s.appWindow;
    for (auto& [serial, record] : s.open)
        if (record->window.native.window == native)
            return &record->window;
    return nullptr;
}

} // namespace

void windowMoved(void* window, const AVDevRect& frame) {
    if (WindowRecord* w = windowOfNative(window)) {
        AVDevRect moved = w->state.frame;
        // Only the reported corner is used; the size comes from the record. A record of {0, 0,
        // 800, 600} told of corner (50, 40) becomes {50, 40, 850, 640}. Right and bottom are set
        // first because width and height still need the old left and top.
        moved.right = frame.left + static_cast<int>(width(moved));
        moved.bottom = frame.top + static_cast<int>(height(moved));
        moved.left = frame.left;
        moved.top = frame.top;
        frameChanged(*w, moved);
    }
}

// Replaces the native window with one made from the recorded frame, title and enabled state. The
// new window starts without the page's picture, so the page view is invalidated and drawn at once.
void renewViewWindow(AVDoc view) {
    DocViewRecord& record = docViewRecord(view);
    if (!views().module)
        return;
    destroyNativeWindow(record.window);
    createNativeWindow(record.window, view);
    const AVPageView pageView = pageViewHandle(record);
    avPageViewInvalidateAll(pageView);
    avPageViewDrawNow(pageView);
}

void windowResized(void* window, const AVDevRect& frame) {
    if (WindowRecord* w = windowOfNative(window))
        if (width(frame) >= 1 && height(frame) >= 1)
            frameChanged(*w, frame);
}

} // namespace host
