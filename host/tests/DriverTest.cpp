// The driver: what a user does, through views, procedures, tools and the PD
// operations, seen in the notifications, the drawing log, the geometry and
// the files saved; the application's view queries; window records and the
// window module seam.
#include "PdfFixtures.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/ViewWindows.h"
#include "host/tests/NotificationLog.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace host;
using namespace hosttest;

namespace {

// Opens generated PDFs as views, acts on them through driver calls, and compares what the
// application reports with exact expected sequences. The fixture starts the application again
// around each test with a fixed view size. Driver input passes through registered procedures and
// then the active tool, and small recorders in this code turn each arriving event into a string.
// Recorders, hooks and the fake window module all receive their object through a client data
// pointer, so the object must stay alive while it is registered. External programs check some of
// the saved files independently of the host.
constexpr int DriverViewWidth = 400;
constexpr int DriverViewHeight = 300;

// Every notification of the selectors the views and documents raise, in order.
class ViewNotificationLog : public hosttest::NotificationLog {
public:
    // Selectors outside this list are not logged, so the exact sequences expected below hold only
    // relative to it. Adding a selector here can change the expected list of every test that uses
    // the log.
    ViewNotificationLog()
        : hosttest::NotificationLog({notify::DocWillGetView, notify::ViewOpened, notify::ViewClosing,
                                     notify::ViewClosed, notify::PageViewWillDraw, notify::PageViewDidDraw,
                                     notify::DocWillSave, notify::DocSaved, notify::PagesInserted,
                                     notify::PagesMoved, notify::PagesWillDelete, notify::PagesChanged,
                                     notify::AnnotRemoved}) {}
};

class DriverTest : public ::testing::Test {
protected:
    // Some tests end with views still open, while others begin by expecting none. Initializing
    // again here and in TearDown is what lets them run in one process in any order.
    void SetUp() override {
        AppConfig config;
        config.viewWidth = DriverViewWidth;
        config.viewHeight = DriverViewHeight;
        avAppInitialize(config);
    }
    void TearDown() override { avAppInitialize(AppConfig{}); }
};

// Records the events that reach it and answers handled as told.
struct Recorder {
    // Events are kept as text in order of arrival, so one vector comparison checks kind, position,
    // flags and sequence together.
    std::vector<std::string> events;
    // The answer given to every event. With false the event goes on to the next procedure or the
    // tool, and with true it stops here. A test may switch it midway.
    bool handle = false;

    // Static with the object passed as the last argument, so its address can be registered as a
    // plain procedure with the Recorder as client data.
    static bool cursor(AVPageView, int x, int y, void* self) {
        return static_cast<Recorder*>(self)->note("cursor " + std::to_string(x) + "," + std::to_string(y));
    }
    // Flags are written in decimal after "f" and the click count after "n": a single click at 1,2
    // with Control held becomes "click 1,2 f2 n1".
    static bool click(AVPageView, int x, int y, std::uint32_t flags, int clicks, void* self) {
        return static_cast<Recorder*>(self)->note("click " + std::to_string(x) + "," + std::to_string(y) + " f" +
                                                  std::to_string(flags) + " n" + std::to_string(clicks));
    }
    static bool key(AVPageView, std::uint16_t key, std::uint32_t flags, void* self) {
        return static_cast<Recorder*>(self)->note("key " + std::to_string(key) + " f" + std::to_string(flags));
    }
    // Records before answering, so an event that is declined still appears in the list.
    bool note(const std::string& event) {
        events.push_back(event);
        return handle;
    }
};

// A tool that records what reaches it and handles everything.
Recorder toolRecorder;
Atom probeType(AVTool, void*) { return atomFromString("Probe"); }
// The probe procedures ignore their own client data and write to the global toolRecorder, reusing
// the Recorder formats so that tool events and procedure events can be compared directly.
bool probeCursor(AVTool, AVPageView view, int x, int y, void*) { return Recorder::cursor(view, x, y, &toolRecorder); }
bool probeClick(AVTool, AVPageView view, int x, int y, std::uint32_t flags, int clicks, void*) {
    return Recorder::click(view, x, y, flags, clicks, &toolRecorder);
}
bool probeKey(AVTool, AVPageView view, std::uint16_t key, std::uint32_t flags, void*) {
    return Recorder::key(view, key, flags, &toolRecorder);
}

// Assigning a fresh Recorder drops events left by an earlier test and sets handle to true. Call it
// before the input to be observed, because whatever was recorded until then is lost.
AVTool registerProbeTool() {
    toolRecorder = Recorder{{}, true};
    AVToolProcs procs;
    procs.type = probeType;
    procs.adjustCursor = probeCursor;
    procs.click = probeClick;
    // Left and right clicks share one procedure, so the recorded text does not tell them apart.
    procs.rightClick = probeClick;
    procs.keyDown = probeKey;
    return avAppRegisterTool(procs);
}

// Draws a mark at the page point (x, y) of every page view: a filled square
// of 4 pixels around its device point.
struct PointMark {
    FixedPoint at;
    static void draw(AVPageView view, const AVDevRect&, void* self) {
        // The page point is converted on each draw, so the mark follows the zoom and scroll in
        // force at that moment.
        const AVDevPoint d = avPageViewPointToDevice(view, static_cast<PointMark*>(self)->at);
        avPageViewDrawRect(view, AVDevRect{d.x - 2, d.y - 2, d.x + 2, d.y + 2});
    }
};

TEST_F(DriverTest, OpenSaveAndCloseTellTheirNotificationsInOrder) {
    const std::string pdf = writePagesPdf("driver-order.pdf", 2);
    ViewNotificationLog log;
    const AVDoc view = driver::open(pdf);
    const PDDoc doc = avDocGetPDDoc(view);
    // Taken while the view is open, because the handle is compared with the log after the view has
    // been closed.
    const AVPageView pageView = avDocGetPageView(view);
    EXPECT_EQ(pdDocReferences(doc), 1);  // the view's own
    driver::save(view);
    driver::close(view);
    // One draw pair, 95 and 13, comes from opening alone, as no draw is asked for here. Saving
    // adds 32 and 33, and closing ends the list with 7 and 8.
    EXPECT_EQ(log.selectors(), (std::vector<NotifySelector>{51, 4, 95, 13, 32, 33, 7, 8}));
    // The positions in seen match the selector list above: index 0 belongs to 51, index 4 to 32
    // and index 5 to 33.
    EXPECT_EQ(log.seen[0].doc, doc);
    EXPECT_EQ(log.seen[1].view, view);
    EXPECT_EQ(log.seen[2].pageView, pageView);
    EXPECT_EQ(log.seen[3].pageView, log.seen[2].pageView);
    EXPECT_EQ(log.seen[4].doc, doc);
    EXPECT_EQ(log.seen[5].error, 0);
    EXPECT_EQ(log.seen[6].view, view);
    EXPECT_EQ(log.seen[7].view, view);
    bool ok = false;
    // Run after closing, on the path that was opened, since save writes back to the same file.
    const std::string check = tool("qpdf --check " + pdf, ok);
    EXPECT_TRUE(ok) << check;
}

// Done when: a GDAL-made PDF through open, cursor, click, draw, save and close.
TEST_F(DriverTest, AGeoPdfGoesThroughOpenCursorClickDrawSaveAndClose) {
    // The fixture path is empty when the file could not be made. Stopping here gives a message
    // naming the tool instead of a confusing failure to open.
    const std::string pdf = geoPdf();
    ASSERT_FALSE(pdf.empty()) << vantorel::testing::missingTool("gdal_create");
    ViewNotificationLog log;
    Recorder procs;
    avAppRegisterForPageViewAdjustCursor(&Recorder::cursor, &procs);
    avAppRegisterForPageViewClicks(&Recorder::click, &procs);
    // The tool is registered beside the two procedures, so each event can be seen at both stations
    // of the chain.
    const AVTool probe = registerProbeTool();
    avAppSetActiveTool(probe, true);

    const AVDoc view = driver::open(pdf);
    const AVPageView pageView = avDocGetPageView(view);
    EXPECT_EQ(avAppGetActiveDoc(), view);
    // Zoom is a fixed-point number, so a factor of two is written as twice FixedOne.
    avPageViewZoomTo(pageView, ZoomType::Fixed, 2 * FixedOne);
    avPageViewScrollTo(pageView, 5, 7);

    // Geometry: the crop box at zoom 2 is the size pdftoppm draws at 144 dpi,
    // its top-left at minus the scroll.
    const PDPage page = avPageViewGetPage(pageView);
    // Conversion to device space applies both zoom and scroll. The corner tests the scroll, while
    // the width and height, which scrolling does not change, test the zoom.
    const AVDevRect shown = avPageViewRectToDevice(pageView, pdPageCropBox(page));
    EXPECT_EQ(shown.left, -5);
    EXPECT_EQ(shown.top, -7);
    bool ok = false;
    // No extension here, because pdftoppm adds ".png" itself with -singlefile. The gdalinfo call
    // below appends it to find the image.
    const std::string png = scratchPath("driver-geo");
    // PDF user space has 72 units to the inch, so 144 dpi gives 144 / 72 = 2 pixels per unit, the
    // same scale as the view.
    const std::string out = tool("pdftoppm -r 144 -cropbox -png -singlefile " + pdf + " " + png, ok);
    ASSERT_TRUE(ok) << out;
    const std::string info = tool("gdalinfo " + png + ".png", ok);
    ASSERT_TRUE(ok) << info;
    // gdalinfo prints the raster size as "Size is width, height", so finding this text checks both
    // dimensions against another renderer.
    EXPECT_NE(info.find("Size is " + std::to_string(shown.right - shown.left) + ", " +
                        std::to_string(shown.bottom - shown.top)),
              std::string::npos)
        << info;

    // The cursor and a click over the middle of the page: the procedures first.
    const FixedRect crop = pdPageCropBox(page);
    // The mark is held in page coordinates and its device point is computed from it, so input and
    // drawing below use the same spot whatever the page size.
    PointMark mark{FixedPoint{(crop.left + crop.right) / 2, (crop.top + crop.bottom) / 2}};
    const AVDevPoint middle = avPageViewPointToDevice(pageView, mark.at);
    // True comes from the probe tool, since procs has handle false and passes the event on.
    EXPECT_TRUE(driver::moveCursor(view, middle.x, middle.y));
    EXPECT_TRUE(driver::click(view, middle.x, middle.y, ModifierShift));
    const std::string where = std::to_string(middle.x) + "," + std::to_string(middle.y);
    // Equal lists show that the tool got the same coordinates, flags and click count as the
    // procedure. Shift appears as f1 and the single click as n1.
    EXPECT_EQ(procs.events, (std::vector<std::string>{"cursor " + where, "click " + where + " f1 n1"}));
    EXPECT_EQ(toolRecorder.events, procs.events);

    // Draw with a mark at the middle.
    avAppRegisterForPageViewDrawing(&PointMark::draw, &mark);
    // Empties the log of what opening and the view changes drew, so the count below covers one
    // draw only.
    avPageViewClearDrawLog(pageView);
    driver::draw(view);
    const std::vector<DrawRecord>& drawn = avPageViewDrawLog(pageView);
    // Asserted rather than expected, because the following lines index into the records. The
    // mark's rectangle is last, since the drawing procedure adds it while the draw is under way.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].kind, DrawKind::Draw);
    EXPECT_EQ(drawn[2].kind, DrawKind::FilledRect);
    EXPECT_EQ(drawn[2].rect, (AVDevRect{middle.x - 2, middle.y - 2, middle.x + 2, middle.y + 2}));
    // Procedure and client data are both given, the same pair that was registered, so the mark is
    // gone before the save and close.
    avAppUnregisterForPageViewDrawing(&PointMark::draw, &mark);

    const std::string saved = scratchPath("driver-geo-saved.pdf");
    driver::saveAs(view, saved);
    driver::close(view);
    // The second pair of 95 and 13 comes from driver::draw. Zooming, scrolling and input add none
    // of the logged selectors.
    EXPECT_EQ(log.selectors(), (std::vector<NotifySelector>{51, 4, 95, 13, 95, 13, 32, 33, 7, 8}));
    EXPECT_FALSE(avAppGetActiveDoc());
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;
}

TEST_F(DriverTest, HandledStopsTheChainAndTheToolHearsWhatNoneHandled) {
    const AVDoc view = driver::open(writePagesPdf("driver-input.pdf", 1));
    Recorder first, second;
    avAppRegisterForPageViewAdjustCursor(&Recorder::cursor, &first);
    avAppRegisterForPageViewAdjustCursor(&Recorder::cursor, &second);
    avAppRegisterForPageViewClicks(&Recorder::click, &first);
    avAppRegisterForPageViewRightClicks(&Recorder::click, &first);
    avAppRegisterForPageViewKeyDown(&Recorder::key, &first);

    // Nobody handles: the default tool does nothing, so the arrow shows.
    avSysSetCursor(AVCursor{reinterpret_cast<void*>(0x1)});
    EXPECT_FALSE(driver::moveCursor(view, 3, 4));
    EXPECT_FALSE(avSysGetCursor());
    // The second procedure hears the event because the first recorded it and answered false.
    EXPECT_EQ(second.events, (std::vector<std::string>{"cursor 3,4"}));

    first.handle = true;  // handled: the second procedure and the tool hear nothing
    // Registering also empties toolRecorder, so the empty check below speaks only of events sent
    // from here on.
    avAppSetActiveTool(registerProbeTool(), true);
    EXPECT_TRUE(driver::moveCursor(view, 5, 6));
    // The size is still 1, from the earlier move to 3,4, so the move to 5,6 stopped at the first
    // procedure.
    EXPECT_EQ(second.events.size(), 1u);
    EXPECT_TRUE(toolRecorder.events.empty());

    first.events.clear();
    // A double click arrives as two click events at the same point, the first with count 1 and the
    // second with count 2.
    driver::doubleClick(view, 7, 8);
    // Flags combine by OR. Shift shows as 1 and Control as 2 elsewhere in this test, and with Alt
    // the three together give f11.
    driver::rightClick(view, 9, 10, ModifierShift | ModifierControl | ModifierAlt);
    driver::keyDown(view, driver::keys::Escape);
    driver::keyDown(view, driver::keys::Down, ModifierShift);
    // Text is sent as one key event per character without modifiers: "a" arrives as 97 and the tab
    // as 9.
    driver::typeText(view, "a\t");
    EXPECT_EQ(first.events, (std::vector<std::string>{"click 7,8 f0 n1", "click 7,8 f0 n2", "click 9,10 f11 n1",
                                                      "key 27 f0", "key 31 f1", "key 97 f0", "key 9 f0"}));
    // The second recorder is registered only for the cursor, so for keys and clicks the tool comes
    // next after the first one declines.
    first.handle = false;  // now the active tool hears them
    driver::keyDown(view, driver::keys::Return);
    driver::click(view, 1, 2, ModifierControl);
    EXPECT_EQ(toolRecorder.events, (std::vector<std::string>{"key 13 f0", "click 1,2 f2 n1"}));
    // These values are checked directly because no event above sends these keys.
    EXPECT_EQ(driver::keys::Backspace, 8);
    EXPECT_EQ(driver::keys::Delete, 127);
    EXPECT_EQ(driver::keys::Left, 28);
}

TEST_F(DriverTest, ViewQueriesFollowOpeningActivatingAndClosing) {
    EXPECT_FALSE(avAppGetActiveDoc());
    EXPECT_EQ(avAppGetNativeWindow(), nullptr);
    const AVDoc a = driver::open(writePagesPdf("driver-a.pdf", 1));
    const AVDoc b = driver::open(writePagesPdf("driver-b.pdf", 1));
    // Views are listed in the order they were opened. Activating one changes the active view,
    // which is asked for separately.
    EXPECT_EQ(avAppGetDocs(), (std::vector<AVDoc>{a, b}));
    EXPECT_EQ(avAppGetActiveDoc(), b);
    driver::activate(a);
    EXPECT_EQ(avAppGetActiveDoc(), a);
    EXPECT_EQ(avAppDocForPDDoc(avDocGetPDDoc(b)), b);
    EXPECT_EQ(avPageViewGetAVDoc(avDocGetPageView(b)), b);
    // With no window module installed, views and the application have no native window, and null
    // is the expected answer.
    EXPECT_EQ(avPageViewGetNativeWindow(avDocGetPageView(b)), nullptr);
    EXPECT_FALSE(avPageViewGetButtonFlag(avDocGetPageView(a)));
    avPageViewSetButtonFlag(avDocGetPageView(a), true);
    EXPECT_TRUE(avPageViewGetButtonFlag(avDocGetPageView(a)));
    // The document handle has to be fetched before the close, when the view can still be asked for
    // it.
    const PDDoc docOfA = avDocGetPDDoc(a);
    driver::close(a);
    // Closing the active view makes the remaining one active without a call to activate.
    EXPECT_EQ(avAppGetActiveDoc(), b);
    EXPECT_EQ(avAppGetDocs(), (std::vector<AVDoc>{b}));
    EXPECT_EQ(raisedCode([&] { pdDocPageCount(docOfA); }), errors::DocumentClosed);  // the view held the last reference
    driver::close(b);
    EXPECT_FALSE(avAppGetActiveDoc());
    EXPECT_TRUE(avAppGetDocs().empty());
}

TEST_F(DriverTest, ADamagedPdfRaisesItsErrorAndLeavesNoView) {
    const std::string path = scratchPath("driver-damaged.pdf");
    // The trailer's Root names object 7, which the file does not contain, so there is no catalog
    // to load although the header looks like a PDF.
    writeFile(path, "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 7 0 R >>\n");
    ViewNotificationLog log;
    EXPECT_EQ(raisedCode([&] { driver::open(path); }), errors::DocumentDamaged);
    // A missing file has its own error code, distinct from the one for a file that exists but
    // cannot be read as a PDF.
    EXPECT_EQ(raisedCode([&] { driver::open(scratchPath("driver-missing.pdf")); }), errors::FileNotFound);
    EXPECT_TRUE(avAppGetDocs().empty());
    EXPECT_FALSE(avAppGetActiveDoc());
    // Neither failed open raised a logged selector, not even 51, the first one of a successful
    // open.
    EXPECT_TRUE(log.seen.empty());
}

struct HookRecord {
    // Change and rectangle are stored as a pair, so a test can check that each kind of change came
    // with the right frame.
    std::vector<std::pair<WindowChange, AVDevRect>> changes;
    static void hook(void*, WindowChange change, const AVDevRect& rect, void* self) {
        static_cast<HookRecord*>(self)->changes.emplace_back(change, rect);
    }
};

TEST_F(DriverTest, WindowsAreRecordedAndMovesAndResizesReachTheHook) {
    const AVDoc view = driver::open(writePagesPdf("driver-window.pdf", 1));
    const AVWindow window = avDocGetWindow(view);
    EXPECT_EQ(avWindowGetTitle(window), "driver-window.pdf");
    EXPECT_TRUE(avWindowIsEnabled(window));
    EXPECT_EQ(avWindowGetNativeHandle(window), nullptr);
    // A new window starts at the origin with the size the fixture configured.
    EXPECT_EQ(avWindowGetFrame(window), (AVDevRect{0, 0, DriverViewWidth, DriverViewHeight}));
    avWindowSetEnabled(window, false);
    avWindowSetTitle(window, "Karte");
    EXPECT_FALSE(avWindowIsEnabled(window));
    EXPECT_EQ(avWindowGetTitle(window), "Karte");
    avWindowSetTitle(avAppGetWindow(), "Vantorel");
    EXPECT_EQ(avWindowGetTitle(avAppGetWindow()), "Vantorel");

    HookRecord hook;
    avAppRegisterWindowHook(&HookRecord::hook, &hook);
    // Without a module there is nobody to wait for, so the record changes and the hook runs within
    // the call.
    driver::moveWindow(view, 30, 40);
    driver::resize(view, 200, 100);
    driver::moveWindow(view, 30, 40);  // no move: the hook hears nothing
    ASSERT_EQ(hook.changes.size(), 2u);
    EXPECT_EQ(hook.changes[0].first, WindowChange::Move);
    EXPECT_EQ(hook.changes[0].second, (AVDevRect{30, 40, 30 + DriverViewWidth, 40 + DriverViewHeight}));
    EXPECT_EQ(hook.changes[1].first, WindowChange::Resize);
    // Resizing keeps the top-left corner set by the move: 30 + 200 = 230 and 40 + 100 = 140.
    EXPECT_EQ(hook.changes[1].second, (AVDevRect{30, 40, 230, 140}));
    // The aperture is relative to the window, so it takes the new size but stays at 0,0 although
    // the frame has moved.
    EXPECT_EQ(avPageViewGetAperture(avDocGetPageView(view)), (AVDevRect{0, 0, 200, 100}));
    // Left and right are both 0, so the frame has no width and is refused even though its height
    // of 5 is valid.
    EXPECT_EQ(raisedCode([&] { avWindowSetFrame(window, AVDevRect{0, 0, 0, 5}); }), errors::BadParameter);
}

// A frame whose corner would lie beyond the int range cannot be had: moving
// or resizing a window that far is refused, and the frame stays as it was.
TEST_F(DriverTest, FramesBeyondTheIntRangeAreRefused) {
    const AVDoc view = driver::open(writePagesPdf("driver-far-window.pdf", 1));
    const AVWindow window = avDocGetWindow(view);
    // The offset matters: from the origin a width of INT32_MAX would still end inside the int
    // range, but from 5 the right edge would lie 5 beyond it.
    driver::moveWindow(view, 5, 5);
    const AVDevRect frame{5, 5, 5 + DriverViewWidth, 5 + DriverViewHeight};
    EXPECT_EQ(raisedCode([&] { driver::resize(view, INT32_MAX, 10); }), errors::BadParameter);
    // Here the position fits and the far edge does not: INT32_MAX plus the width of 400 is out of
    // range.
    EXPECT_EQ(raisedCode([&] { driver::moveWindow(view, INT32_MAX, 0); }), errors::BadParameter);
    // Both edges fit in an int, but their distance is 4294967295, so a frame is also refused for a
    // width that cannot be represented.
    EXPECT_EQ(raisedCode([&] { avWindowSetFrame(window, AVDevRect{INT32_MIN, 0, INT32_MAX, 5}); }),
              errors::BadParameter);
    // Frame and aperture are both compared, so a refusal that had updated one of them before
    // raising would be noticed.
    EXPECT_EQ(avWindowGetFrame(window), frame);
    EXPECT_EQ(avPageViewGetAperture(avDocGetPageView(view)), (AVDevRect{0, 0, DriverViewWidth, DriverViewHeight}));
    // The extreme that is still allowed: the right edge lands exactly on INT32_MAX, and the top
    // may be INT32_MIN because adding the height moves it back towards zero.
    driver::moveWindow(view, INT32_MAX - DriverViewWidth, INT32_MIN);
    EXPECT_EQ(avWindowGetFrame(window),
              (AVDevRect{INT32_MAX - DriverViewWidth, INT32_MIN, INT32_MAX, INT32_MIN + DriverViewHeight}));
}

// A window module that makes fake native windows and records its calls.
struct FakeModule {
    std::vector<std::string> calls;
    int made = 0;
    static FakeModule* self(void* clientData) { return static_cast<FakeModule*>(clientData); }
    static NativeWindow create(AVDoc view, const WindowState& state, void* cd) {
        FakeModule* m = self(cd);
        // A null view means the application's own window, which is recorded with a different word.
        m->calls.push_back(std::string(view ? "create view " : "create app ") + state.title);
        // Counted before the handles are built, so the first is 0x1000 and not null, and every
        // window gets its own. A view's second handle is 8 higher, and the application window has
        // none.
        ++m->made;
        return NativeWindow{reinterpret_cast<void*>(std::uintptr_t(0x1000 * m->made)),
                            view ? reinterpret_cast<void*>(std::uintptr_t(0x1000 * m->made + 8)) : nullptr};
    }
    static void destroy(const NativeWindow&, void* cd) { self(cd)->calls.push_back("destroy"); }
    static void apply(const NativeWindow&, const WindowState& state, void* cd) {
        // Only the left edge and the disabled state are written down, enough to tell the requests
        // apart: "apply 50 disabled" is a disabled window asked to go to x 50.
        self(cd)->calls.push_back("apply " + std::to_string(state.frame.left) + (state.enabled ? "" : " disabled"));
    }
    static void invalidate(const NativeWindow&, const AVDevRect&, void* cd) { self(cd)->calls.push_back("invalidate"); }
    static void draw(const NativeWindow&, const DrawRecord&, void* cd) { self(cd)->calls.push_back("draw"); }
};

TEST_F(DriverTest, AWindowModuleGetsNativeWindowsAndReportsMovesBack) {
    FakeModule fake;
    ViewWindowModule module{&FakeModule::create, &FakeModule::destroy, &FakeModule::apply, &FakeModule::invalidate,
                            &FakeModule::draw, &fake};
    // Installing gives the already existing application window a native one at once, as the next
    // check shows.
    installViewWindowModule(&module);
    EXPECT_NE(avAppGetNativeWindow(), nullptr);
    const AVDoc view = driver::open(writePagesPdf("driver-module.pdf", 1));
    const AVWindow window = avDocGetWindow(view);
    void* native = avWindowGetNativeHandle(window);
    EXPECT_NE(native, nullptr);
    EXPECT_NE(avPageViewGetNativeWindow(avDocGetPageView(view)), nullptr);

    HookRecord hook;
    avAppRegisterWindowHook(&HookRecord::hook, &hook);
    // Drops the create calls made so far, so the final comparison starts with the requests below.
    fake.calls.clear();
    avWindowSetEnabled(window, false);
    driver::moveWindow(view, 50, 60);  // asks the module; the record waits for its report
    EXPECT_EQ(avWindowGetFrame(window).left, 0);
    EXPECT_TRUE(hook.changes.empty());
    // The reported rectangle is only 1 by 1, yet the frame keeps 400 by 300: a move report
    // supplies the top-left corner and its size is ignored.
    windowMoved(native, AVDevRect{50, 60, 51, 61});
    EXPECT_EQ(avWindowGetFrame(window), (AVDevRect{50, 60, 50 + DriverViewWidth, 60 + DriverViewHeight}));
    // The report runs from 50,60 to 150,160, so the view becomes 100 by 100 and the aperture
    // follows.
    windowResized(native, AVDevRect{50, 60, 150, 160});
    EXPECT_EQ(avPageViewGetAperture(avDocGetPageView(view)), (AVDevRect{0, 0, 100, 100}));
    windowMoved(reinterpret_cast<void*>(0x77), AVDevRect{});  // unknown: ignored
    ASSERT_EQ(hook.changes.size(), 2u);
    EXPECT_EQ(hook.changes[0].first, WindowChange::Move);
    EXPECT_EQ(hook.changes[1].first, WindowChange::Resize);
    driver::close(view);
    // Disabling asks with the old left edge 0, and the move asks with 50. The two reports lead to
    // no further apply, so the module is not told back what it has just reported.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"apply 0 disabled", "apply 50 disabled", "invalidate", "destroy"}));

    // Removing the module takes the native windows away, and the application's window handle reads
    // null again.
    installViewWindowModule(nullptr);
    EXPECT_EQ(avAppGetNativeWindow(), nullptr);
    EXPECT_EQ(fake.calls.back(), "destroy");
    // Every procedure was set in the module accepted above, so the missing invalidate is what gets
    // this one refused.
    module.invalidate = nullptr;
    EXPECT_EQ(raisedCode([&] { installViewWindowModule(&module); }), errors::BadParameter);
}

TEST_F(DriverTest, PageChangesAnnotRemovalAndIdleGoThroughTheirOperations) {
    const AVDoc view = driver::open(writePagesPdf("driver-pages.pdf", 3));
    // A one-page source whose page carries a single annotation. The pages made by writePagesPdf
    // have none, which lets the steps below tell the two kinds apart.
    const std::string annotated =
        writePdf("driver-annot-source.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                            "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                                            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                            "/Annots [4 0 R] >> endobj\n"
                                            "4 0 obj << /Type /Annot /Subtype /Text /Rect [0 0 9 9] >> endobj\n");
    // Created after the view is open, so the opening selectors stay out of the expected list.
    ViewNotificationLog log;
    // Inserting after page -1 puts the new page in front of page 0. The document now has 4 pages,
    // numbered 0 to 3.
    driver::insertPages(view, -1, annotated, 0, 0);
    driver::movePages(view, 3, 1, 1);
    driver::deletePages(view, 0, 0);
    driver::goToPage(view, 2);
    EXPECT_EQ(avPageViewGetPageNum(avDocGetPageView(view)), 2);
    driver::goToPage(view, 0);  // no longer the inserted page: that was deleted
    // The page shown has no annotations, so index 0 is already out of range. The failed call adds
    // nothing to the log.
    EXPECT_EQ(raisedCode([&] { driver::removeAnnot(view, 0); }), errors::ObjectRange);
    driver::insertPages(view, -1, annotated, 0, 0);
    driver::goToPage(view, 0);
    driver::removeAnnot(view, 0);
    // The four page operations each add a pair ending in 22, in call order insert, move, delete,
    // insert. Removing the annotation adds 111 alone, and going to a page adds nothing.
    EXPECT_EQ(log.selectors(), (std::vector<NotifySelector>{16, 22, 20, 22, 21, 22, 16, 22, 111}));
    const std::string saved = scratchPath("driver-pages-saved.pdf");
    driver::saveAs(view, saved);
    bool ok = false;
    // 3 pages, plus 1 inserted, minus 1 deleted, plus 1 inserted again gives 4; the move leaves
    // the count alone. qpdf ends its output with a newline.
    EXPECT_EQ(tool("qpdf --show-npages " + saved, ok), "4\n");
    EXPECT_TRUE(ok);

    int every = 0, quarter = 0;
    avAppRegisterIdleProc([](void* n) { ++*static_cast<int*>(n); }, &every, 1);
    avAppRegisterIdleProc([](void* n) { ++*static_cast<int*>(n); }, &quarter, 15);
    // A procedure registered with 1 runs on each of the 45 ticks, and the one registered with 15
    // runs 45 / 15 = 3 times.
    driver::idle(45);
    EXPECT_EQ(every, 45);
    EXPECT_EQ(quarter, 3);
}

// A tool the person chooses is told to the plug-ins each time, after it is
// active, also when it was the active tool already; a tool made active by
// a program is not.
TEST_F(DriverTest, EveryToolThePersonChoosesIsToldOnceItIsActive) {
    const AVTool hand = avAppGetDefaultTool();
    const AVTool square = avAppGetToolByType(atomFromString("Square"));
    struct Heard {
        std::vector<std::string> tools;
    } heard;
    // The owner is only an identity here. The pointer value is made up and serves to find the
    // registration again at the end.
    const ExtensionId owner{reinterpret_cast<void*>(0x70015)};
    notifyRegister(
        notify::ToolChosen, owner,
        [](const Notification&, void* h) {
            // Asks for the active tool during the notification, so a notification sent before the
            // switch would record the previous tool's name.
            static_cast<Heard*>(h)->tools.push_back(atomToString(avToolType(avAppGetActiveTool())));
        },
        &heard);
    driver::chooseTool(hand);
    driver::chooseTool(square);
    driver::chooseTool(square);
    avAppSetActiveTool(hand, true);
    EXPECT_EQ(heard.tools, (std::vector<std::string>{"Hand", "Square", "Square"}));
    // A null tool is refused before anyone is told, which is why the count stays at 3.
    expectBadParameter([] { driver::chooseTool(AVTool{}); });
    EXPECT_EQ(heard.tools.size(), 3u);
    // The registration points at the local heard, so it has to go before the test returns.
    notifyUnregisterOwner(owner);
}

TEST_F(DriverTest, AToolSetForAViewInTheBackWaitsForItsReturn) {
    const std::string pdf = writePagesPdf("driver-view-tools.pdf", 1);
    const auto byType = [](const char* type) { return avAppGetToolByType(atomFromString(type)); };
    const AVTool hand = avAppGetDefaultTool();
    const AVDoc first = driver::open(pdf);
    avDocSetActiveTool(first, byType("Text"), true);  // the front view: the active tool
    EXPECT_EQ(avAppGetActiveTool(), byType("Text"));
    const AVDoc second = driver::open(pdf);
    EXPECT_EQ(avDocGetActiveTool(second), byType("Text"));  // a view follows the active tool

    // The second view is in front, so this choice is stored with the first view and the
    // application's active tool stays as it was.
    avDocSetActiveTool(first, byType("Square"), false);
    EXPECT_EQ(avAppGetActiveTool(), byType("Text"));
    EXPECT_EQ(avDocGetActiveTool(first), byType("Square"));
    EXPECT_EQ(avDocGetLastActiveTool(first), byType("Text"));
    avDocActivate(first);
    EXPECT_EQ(avAppGetActiveTool(), byType("Square"));
    // The persistent flag waits together with the tool: false was given when Square was set for
    // the view in the back.
    EXPECT_FALSE(avAppActiveToolIsPersistent());
    EXPECT_EQ(avAppGetLastActiveTool(), byType("Text"));
    avDocActivate(second);
    EXPECT_EQ(avAppGetActiveTool(), byType("Square"));  // taken once, then followed

    // A closed view's waiting tool goes with it.
    avDocSetActiveTool(first, byType("Line"), true);
    driver::close(first);
    EXPECT_EQ(avAppGetActiveTool(), byType("Square"));
    // A closed view and a null tool are each refused with the same error, whichever argument is
    // the bad one.
    expectBadParameter([&] { avDocSetActiveTool(first, hand, true); });
    expectBadParameter([&] { avDocSetActiveTool(second, AVTool{}, true); });
    driver::close(second);
}

} // namespace
