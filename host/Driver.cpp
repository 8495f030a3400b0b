/*
 * Turns user actions on a document view into calls on the views, tools and document code, keeping
 * no state of its own. Most functions take a view, find its page view, window or document, and
 * hand the action to the matching avPageView, avDispatch or pdDoc call. Two scope guards hold the
 * resources that a call needs only while it runs: a path and an opened document. They release on
 * return and on a raised error alike, so errors can pass straight through to the caller.
 */
#include "host/Driver.h"

#include "host/AVApp.h"
#include "host/AVMenuImpl.h"
#include "host/AVTools.h"
#include "host/DocImpl.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/Notify.h"
#include "host/ViewsImpl.h"

#include <utility>

namespace host::driver {

namespace {

// A path of the default file system, released when it goes.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& text) : path_(pathFromText(defaultFileSys(), text)) {}
    ~ScopedPath() { defaultFileSys().releasePath(path_); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;
    operator Path() const { return path_; }

private:
    Path path_;
};

// A document opened for as long as the object lives.
class ScopedDoc {
public:
    // The path is needed only for the opening and is released when the constructor ends. If
    // pdDocOpen raises, the object was never built, so its destructor does not run and nothing is
    // released that was not opened.
    explicit ScopedDoc(const std::string& path) {
        const ScopedPath p(path);
        doc_ = pdDocOpen(p);
    }
    ~ScopedDoc() { pdDocRelease(doc_); }
    ScopedDoc(const ScopedDoc&) = delete;
    ScopedDoc& operator=(const ScopedDoc&) = delete;
    PDDoc get() const { return doc_; }

private:
    PDDoc doc_;
};

AVPageView pageView(AVDoc view) { return avDocGetPageView(view); }

} // namespace

AVDoc open(const std::string& path) {
    // This reference goes when the function returns or raises; the document then lives on through
    // the view's own.
    const ScopedDoc doc(path);
    const AVDoc view = avDocOpenFromPDDoc(doc.get());
    draw(view);
    return view;
}

void activate(AVDoc view) { avDocActivate(view); }
void goToPage(AVDoc view, int pageNum) { avPageViewGoTo(pageView(view), pageNum); }
void zoom(AVDoc view, ZoomType type, Fixed zoom) { avPageViewZoomTo(pageView(view), type, zoom); }
void scroll(AVDoc view, int x, int y) { avPageViewScrollTo(pageView(view), x, y); }
void resize(AVDoc view, int width, int height) { avPageViewResize(pageView(view), width, height); }

void moveWindow(AVDoc view, int left, int top) {
    const AVWindow window = avDocGetWindow(view);
    const AVDevRect frame = avWindowGetFrame(window);
    // The frame keeps its size while its corner moves: left 100 and right 500 give width 400 at
    // the new place. The edges are subtracted in 64 bits so that far-apart ones cannot overflow.
    avWindowSetFrame(window, detail::frameOfSize(left, top, std::int64_t(frame.right) - frame.left,
                                                 std::int64_t(frame.bottom) - frame.top));
}

bool moveCursor(AVDoc view, int x, int y) {
    const AVPageView pv = pageView(view);
    const bool handled = avDispatchAdjustCursor(pv, x, y);
    if (!handled)
        avSysSetCursor(AVCursor{});
    return handled;
}

void leave(AVDoc view) { avDispatchLeave(pageView(view)); }

bool click(AVDoc view, int x, int y, std::uint32_t flags) { return avDispatchClick(pageView(view), x, y, flags, 1); }

bool doubleClick(AVDoc view, int x, int y, std::uint32_t flags) {
    const AVPageView pv = pageView(view);
    // The answer of the first click is dropped on purpose: the caller hears only about the click
    // with count 2, which is sent whether or not the first was handled.
    avDispatchClick(pv, x, y, flags, 1);
    return avDispatchClick(pv, x, y, flags, 2);
}

bool rightClick(AVDoc view, int x, int y, std::uint32_t flags) {
    return avDispatchRightClick(pageView(view), x, y, flags, 1);
}

bool keyDown(AVDoc view, std::uint16_t key, std::uint32_t flags) {
    return avDispatchKeyDown(pageView(view), key, flags);
}

void typeText(AVDoc view, const std::string& text) {
    // The unsigned type keeps bytes above 127 positive: "é" in UTF-8 goes out as the keys 0xC3 and
    // 0xA9, where a signed char would widen to 0xFFC3.
    for (unsigned char c : text)
        keyDown(view, c, 0);
}

void chooseTool(AVTool tool) {
    // This comes first because it may raise, and then no choice is broadcast.
    avAppSetActiveTool(tool, true);
    Notification chosen;
    chosen.selector = notify::ToolChosen;
    notifyBroadcast(chosen);
}

void draw(AVDoc view) {
    const AVPageView pv = pageView(view);
    avPageViewInvalidateAll(pv);
    avPageViewDrawNow(pv);
}

void idle(std::int64_t ticks) { avAppRunIdle(ticks); }

void save(AVDoc view) {
    const PDDoc doc = avDocGetPDDoc(view);
    // The reference reaches into the document's own record; saveAs makes a path from it before the
    // saving starts.
    saveAs(view, docImpl(doc).path);
}

void saveAs(AVDoc view, const std::string& path) {
    const PDDoc doc = avDocGetPDDoc(view);
    const ScopedPath p(path);
    pdDocSave(doc, p);
}

void close(AVDoc view) {
    if (!view)
        raiseError(errors::BadParameter, "(document view)");
    avDocClose(view);
}

void insertPages(AVDoc view, int after, const std::string& sourcePath, int first, int last) {
    const PDDoc doc = avDocGetPDDoc(view);
    // The source must stay open until the insertion is done; the guard releases it afterwards,
    // also when the insertion raises.
    const ScopedDoc source(sourcePath);
    pdDocInsertPages(doc, after, source.get(), first, last);
}

void movePages(AVDoc view, int after, int first, int last) {
    pdDocMovePages(avDocGetPDDoc(view), after, first, last);
}

void deletePages(AVDoc view, int first, int last) { pdDocDeletePages(avDocGetPDDoc(view), first, last); }

void removeAnnot(AVDoc view, int index) { pdPageRemoveAnnot(avPageViewGetPage(pageView(view)), index); }

// The detail qualifier is needed here: the bare name would find this function first and call it
// without end.
void queuePopupAnswer(std::optional<std::string> title) { detail::queuePopupAnswer(std::move(title)); }

void setPopupPersonCheck(std::function<bool()> personAnswers) {
    detail::setPopupPersonCheck(std::move(personAnswers));
}

} // namespace host::driver
