#pragma once
// Inside the host: the records behind AVDoc, AVPageView and AVWindow
// handles, shared by the views, drawing and window code.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/ViewWindows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace host::detail {

struct WindowRecord {
    WindowState state;
    NativeWindow native;
};

struct PageViewRecord {
    PDPage page;  // acquired by the view
    int pageNum = 0;
    ZoomType zoomType = ZoomType::Fixed;
    Fixed zoom = FixedOne;
    int scrollX = 0;
    int scrollY = 0;
    int width = 1;
    int height = 1;
    bool invalid = false;
    AVDevRect invalidRect;
    // While avPageViewDrawNow runs: the region it draws.
    bool drawing = false;
    AVDevRect drawingRect;
    int operations = 0;
    int offscreenSuspended = 0;
    AVColor color;
    bool buttonFlag = false;
    PDAnnot focusAnnot;
    std::vector<DrawRecord> log;
};

struct DocViewRecord {
    std::uint64_t serial = 0;  // never reused; the handles are made of it
    PDDoc doc;
    bool closing = false;
    bool restricted = false;  // avDocSetRestricted
    WindowRecord window;
    PageViewRecord pageView;
};

struct ViewsState {
    std::map<std::uint64_t, std::unique_ptr<DocViewRecord>> open;  // by serial: in opening order
    std::uint64_t lastSerial = 0;
    std::uint64_t activeSerial = 0;  // 0: no active view
    WindowRecord appWindow;
    std::optional<ViewWindowModule> module;
};

ViewsState& views();

// Handles are the serial shifted left by two, the low bits telling the kind;
// the application window is serial 0.
AVDoc docViewHandle(const DocViewRecord& record);
AVPageView pageViewHandle(const DocViewRecord& record);
AVWindow windowHandle(const DocViewRecord& record);

// The record of a handle. Raise errors::BadParameter for null (or a value
// that is no such handle) and errors::ViewClosed for a closed view.
DocViewRecord& docViewRecord(AVDoc view);
DocViewRecord& docViewRecord(AVPageView view);

// The page shown, made current first when the page shown left the document.
PDPage currentPage(DocViewRecord& record);
// Sets the page view's size (and its window's), refits the zoom, invalidates
// everything.
void resizePageView(DocViewRecord& record, int width, int height);
// Resizes the view's window (top-left kept) and so its page view, as
// avWindowSetFrame does.
void resizeViewWindow(DocViewRecord& record, int width, int height);
// The frame of that size with that top-left corner; raises
// errors::BadParameter when its other corner lies beyond the int range.
AVDevRect frameOfSize(int left, int top, std::int64_t width, std::int64_t height);
// Refits the zoom of the fit zoom types to the aperture and the page shown.
void refitZoom(DocViewRecord& record);

// Closes every view without notifications (avAppInitialize).
void resetViews();

} // namespace host::detail
