// Page-view procedures, tools, drawing procedures, cursor and modal state,
// the window table and hook, the progress monitor and selections.
#include "host/AVApp.h"
#include "host/AVTools.h"
#include "host/AVToolsImpl.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host;

namespace {

// Every procedure appends "<name>:<event>" to the trace it is given as
// client data, and answers whether its name is in the handling set.
struct Trace {
    std::vector<std::string> calls;
    std::string handlers;  // names of the procedures that answer handled
    // This is a substring search: an empty list matches none of the names, and a list may simply
    // be one name. A name contained in a listed one would match too, so the names used together in
    // a test must not contain one another.
    bool handles(const std::string& name) const { return handlers.find(name) != std::string::npos; }
};

Trace* traceOf(void* data) { return static_cast<Trace*>(data); }

// The call is recorded before the answer is worked out, so procedures that decline an event appear
// in the trace as well as the one that handles it.
bool record(void* data, const std::string& name, const std::string& event) {
    traceOf(data)->calls.push_back(name + ":" + event);
    return traceOf(data)->handles(name);
}

// Spells out every argument, so a test can see that they arrive unchanged and in order. A click at
// 10,20 with flags 3 and count 2 is recorded as "A:click 10,20 f3 n2". The procedures below leave
// out most arguments and only show that they were reached.
bool clickA(AVPageView, int x, int y, std::uint32_t flags, int clicks, void* d) {
    return record(d, "A", "click " + std::to_string(x) + "," + std::to_string(y) + " f" + std::to_string(flags) +
                              " n" + std::to_string(clicks));
}
bool clickB(AVPageView, int, int, std::uint32_t, int, void* d) { return record(d, "B", "click"); }
bool rightA(AVPageView, int, int, std::uint32_t, int, void* d) { return record(d, "A", "right"); }
bool cursorA(AVPageView, int, int, void* d) { return record(d, "A", "cursor"); }
bool keyA(AVPageView, std::uint16_t key, std::uint32_t, void* d) { return record(d, "A", "key " + std::to_string(key)); }

// A tool of type "T<letter>" whose procedures trace into the client data;
// the tool's letter decides whether it handles events.
struct TestTool {
    std::string letter;
    Trace* trace;
};
TestTool* toolOf(void* data) { return static_cast<TestTool*>(data); }
// The tool's name in the trace is "T" plus its letter, the same text as its type, so a handler
// list of "Tx" makes the tool with letter x handle its events.
bool toolRecord(void* data, const std::string& event) { return record(toolOf(data)->trace, "T" + toolOf(data)->letter, event); }

// The lambdas capture nothing and reach the tool only through the client data. The procedures keep
// the address of the TestTool, so it has to outlive every call made to the registered tool. The
// enabled and persistent procedures stay unset; a test that needs them adds them to the result.
AVToolProcs toolProcs(TestTool& tool) {
    AVToolProcs procs;
    procs.type = [](AVTool, void* d) { return atomFromString("T" + toolOf(d)->letter); };
    procs.activate = [](AVTool, bool persistent, void* d) { toolRecord(d, persistent ? "activate persistent" : "activate"); };
    procs.deactivate = [](AVTool, void* d) { toolRecord(d, "deactivate"); };
    procs.click = [](AVTool, AVPageView, int, int, std::uint32_t, int clicks, void* d) {
        return toolRecord(d, "click n" + std::to_string(clicks));
    };
    procs.rightClick = [](AVTool, AVPageView, int, int, std::uint32_t, int, void* d) { return toolRecord(d, "right"); };
    procs.adjustCursor = [](AVTool, AVPageView, int, int, void* d) { return toolRecord(d, "cursor"); };
    procs.keyDown = [](AVTool, AVPageView, std::uint16_t, std::uint32_t, void* d) { return toolRecord(d, "key"); };
    procs.leave = [](AVTool, AVPageView, void* d) { toolRecord(d, "leave"); };
    procs.clientData = &tool;
    return procs;
}

int viewObject;
// The handle only needs an address that differs from other views. It points at a plain int, so
// nothing in these tests may treat it as a real page view.
const AVPageView view{&viewObject};

class AVToolsTest : public ::testing::Test {
protected:
    // Googletest makes a new fixture object for each test, so the trace starts empty. Initialising
    // again also forgets the tools, the current cursor and the modeless windows a previous test
    // left behind.
    void SetUp() override { avAppInitialize(AppConfig{}); }
    Trace trace;
};

} // namespace

TEST_F(AVToolsTest, ProceduresRunInOrderUntilOneHandlesThenTheActiveTool) {
    TestTool tool{"x", &trace};
    avAppSetActiveTool(avAppRegisterTool(toolProcs(tool)), true);
    // Activating the tool has already recorded "Tx:activate persistent", which must not mix with
    // the events under test.
    trace.calls.clear();
    avAppRegisterForPageViewClicks(clickA, &trace);
    avAppRegisterForPageViewClicks(clickB, &trace);

    // Each row names who handles the click and how far the click should then get. With nobody
    // handling, it passes A, B and the active tool and the answer is false. When B handles it, the
    // tool is not asked; when A does, B is not asked either.
    struct Case {
        std::string handlers;
        bool handled;
        std::vector<std::string> calls;
    } cases[] = {
        {"", false, {"A:click 10,20 f3 n2", "B:click", "Tx:click n2"}},
        {"B", true, {"A:click 10,20 f3 n2", "B:click"}},
        {"A", true, {"A:click 10,20 f3 n2"}},
        {"Tx", true, {"A:click 10,20 f3 n2", "B:click", "Tx:click n2"}},
    };
    for (const Case& c : cases) {
        trace.calls.clear();
        trace.handlers = c.handlers;
        // Shift and control together show up in the trace as f3, so the flags reach the procedure
        // combined as they were given.
        EXPECT_EQ(avDispatchClick(view, 10, 20, ModifierShift | ModifierControl, 2), c.handled) << c.handlers;
        EXPECT_EQ(trace.calls, c.calls) << c.handlers;
    }

    // The other kinds go the same way to their own procedures and tool entry.
    avAppRegisterForPageViewRightClicks(rightA, &trace);
    avAppRegisterForPageViewAdjustCursor(cursorA, &trace);
    avAppRegisterForPageViewKeyDown(keyA, &trace);
    // All three dispatches and the leaving share one trace, so the expected list also proves that
    // an event of one kind does not reach the procedures registered for another. Only the tool
    // hears the leaving here, since no notification is registered.
    trace.calls.clear();
    trace.handlers = "";
    EXPECT_FALSE(avDispatchRightClick(view, 1, 1, 0, 1));
    EXPECT_FALSE(avDispatchAdjustCursor(view, 1, 1));
    EXPECT_FALSE(avDispatchKeyDown(view, 27, 0));
    avDispatchLeave(view);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"A:right", "Tx:right", "A:cursor", "Tx:cursor", "A:key 27",
                                                      "Tx:key", "Tx:leave"}));

    // Unregistered procedures are no longer asked; the default tool handles nothing.
    avAppUnregisterForPageViewClicks(clickA, &trace);
    avAppSetActiveTool(avAppGetDefaultTool(), true);
    // Switching to the default tool has just made the old tool record its deactivation, so the
    // trace is emptied before the click.
    trace.calls.clear();
    EXPECT_FALSE(avDispatchClick(view, 0, 0, 0, 1));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"B:click"}));
}

namespace {

struct SelfRemoving {
    Trace trace;
};
bool removesItselfAndNext(AVPageView, int, int, std::uint32_t, int, void* d) {
    // Unregistering needs the procedure and the client data it was registered with. This works for
    // clickB too because the test registers both with the same trace, which is d here.
    avAppUnregisterForPageViewClicks(removesItselfAndNext, d);
    avAppUnregisterForPageViewClicks(clickB, d);
    avAppRegisterForPageViewClicks(clickA, d);  // joins the next dispatch, not this one
    return record(d, "R", "click");
}

} // namespace

namespace {
void leftNotice(const Notification& notification, void* d) {
    // Comparing the view shows that the notification carries the view that was dispatched, not
    // merely that one was sent.
    record(d, "N", notification.pageView == view ? "left" : "left another view");
}
} // namespace

// Whatever tool is active, registered procedures hear that the cursor left;
// the notification comes before the tool's own leave procedure.
TEST_F(AVToolsTest, LeavingIsNotifiedThenToldToTheActiveTool) {
    // The address serves only to tell owners apart and is never followed. It lets the registration
    // be taken back by owner at the end of the test.
    const ExtensionId owner{reinterpret_cast<void*>(0x1eaf)};
    notifyRegister(notify::PageViewCursorLeft, owner, leftNotice, &trace);
    avDispatchLeave(view);
    // The default tool is active at this point and records nothing, so only the notification
    // shows.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"N:left"}));

    TestTool tool{"x", &trace};
    avAppSetActiveTool(avAppRegisterTool(toolProcs(tool)), true);
    trace.calls.clear();
    avDispatchLeave(view);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"N:left", "Tx:leave"}));
    // The registration holds the address of the fixture's trace, which goes away with the test, so
    // it has to be ended before that.
    notifyUnregisterOwner(owner);
}

TEST_F(AVToolsTest, UnregisteringDuringADispatchIsSafe) {
    avAppRegisterForPageViewClicks(removesItselfAndNext, &trace);
    avAppRegisterForPageViewClicks(clickB, &trace);
    // While the first procedure runs it removes itself and clickB and adds clickA. The dispatch
    // then calls neither the removed clickB nor the newly added clickA, so a single entry is
    // recorded.
    EXPECT_FALSE(avDispatchClick(view, 5, 5, 0, 1));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"R:click"}));
    trace.calls.clear();
    // By now clickA is the only procedure left, and it hears this click with its arguments.
    // Neither dispatch is handled, because the handler list is empty.
    EXPECT_FALSE(avDispatchClick(view, 5, 5, 0, 1));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"A:click 5,5 f0 n1"}));
}

TEST_F(AVToolsTest, SwitchingToolsDeactivatesThePreviousOnce) {
    // After initialising, the default tool is already active and persistent, without any call to
    // avAppSetActiveTool.
    const AVTool hand = avAppGetDefaultTool();
    EXPECT_EQ(avAppGetActiveTool(), hand);
    EXPECT_EQ(avToolType(hand), atomFromString("Hand"));
    EXPECT_EQ(avAppGetToolByType(atomFromString("Hand")), hand);
    EXPECT_TRUE(avAppActiveToolIsPersistent());

    TestTool first{"1", &trace}, second{"2", &trace};
    const AVTool one = avAppRegisterTool(toolProcs(first));
    const AVTool two = avAppRegisterTool(toolProcs(second));
    EXPECT_EQ(avAppGetToolByType(atomFromString("T1")), one);
    EXPECT_EQ(avAppGetToolByType(atomFromString("T2")), two);
    EXPECT_FALSE(avAppGetToolByType(atomFromString("no such tool")));

    // The sequence yields four entries from four calls. Repeating the active tool gives neither a
    // second activation nor a deactivation; going to T2 deactivates T1 before T2 is activated;
    // going to the default tool only shows T2 leaving. The last active tool is the one just left,
    // T2.
    avAppSetActiveTool(one, false);
    avAppSetActiveTool(one, false);  // already active: nothing
    avAppSetActiveTool(two, true);
    avAppSetActiveTool(hand, true);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"T1:activate", "T1:deactivate", "T2:activate persistent",
                                                      "T2:deactivate"}));
    EXPECT_EQ(avAppGetActiveTool(), hand);
    EXPECT_EQ(avAppGetLastActiveTool(), two);

    // A second tool of a type, a tool without a type, and unknown tools are refused.
    EXPECT_THROW(avAppRegisterTool(toolProcs(first)), Error);
    EXPECT_THROW(avAppRegisterTool(AVToolProcs{}), Error);
    EXPECT_THROW(avAppSetActiveTool(AVTool{}, true), Error);
    // Left without a value because only its address is used. A non-empty handle that was never
    // registered is refused just like an empty one.
    int notATool;
    EXPECT_THROW(avAppSetActiveTool(AVTool{&notATool}, true), Error);

    // Initialising again forgets the registered tools; the default is active.
    avAppInitialize(AppConfig{});
    EXPECT_FALSE(avAppGetToolByType(atomFromString("T1")));
    EXPECT_EQ(avAppGetActiveTool(), avAppGetDefaultTool());
    // The handle was valid before the second initialise. It is now refused, so callers must
    // register again and use the new handle.
    EXPECT_THROW(avAppSetActiveTool(one, true), Error);
}

namespace {

// A tool whose deactivation hands over to the default tool, as a tool that
// ends its own mode does.
void deactivateToDefault(AVTool, void* d) {
    toolRecord(d, "deactivate");
    // This call runs inside the avAppSetActiveTool that is deactivating the tool, so one switch is
    // nested in another. The outer switch has to notice that the active tool has changed under it.
    avAppSetActiveTool(avAppGetDefaultTool(), false);
}

} // namespace

TEST_F(AVToolsTest, ToolProceduresAnswerEnabledAndPersistentAndMayHandOver) {
    TestTool plain{"p", &trace}, handing{"h", &trace}, next{"n", &trace};
    AVToolProcs plainProcs = toolProcs(plain);
    // Answers from the trace's handler list, so the test can turn the tool on and off by changing
    // that string. It is asked afresh each time: false while the list is empty, true once it says
    // "enabled".
    plainProcs.computeEnabled = [](AVTool, void* d) { return toolOf(d)->trace->handles("enabled"); };
    plainProcs.persistent = [](AVTool, void*) { return false; };
    const AVTool plainTool = avAppRegisterTool(plainProcs);
    EXPECT_FALSE(avToolIsEnabled(plainTool));
    trace.handlers = "enabled";
    EXPECT_TRUE(avToolIsEnabled(plainTool));
    EXPECT_TRUE(avToolIsEnabled(avAppGetDefaultTool()));
    // Asks for persistence, while the tool's own procedure says no. The tool's answer decides.
    avAppSetActiveTool(plainTool, true);
    EXPECT_FALSE(avAppActiveToolIsPersistent());  // its own answer wins
    EXPECT_FALSE(avToolIsPersistent(plainTool));
    EXPECT_TRUE(avToolIsPersistent(avAppGetDefaultTool()));  // no procedure: it stays
    hosttest::expectBadParameter([] { avToolIsPersistent(AVTool{}); });

    AVToolProcs handingProcs = toolProcs(handing);
    handingProcs.deactivate = deactivateToDefault;
    const AVTool handingTool = avAppRegisterTool(handingProcs);
    const AVTool nextTool = avAppRegisterTool(toolProcs(next));
    avAppSetActiveTool(handingTool, true);
    // Drops the entry made when the handing tool was activated, so only the effects of the switch
    // below are compared.
    trace.calls.clear();
    // The switch to T"n" deactivates the handing tool, which makes the default tool active from
    // within. The outer switch then gives up: T"n" is never activated, and the handing tool is
    // deactivated once although two switches were leaving it.
    avAppSetActiveTool(nextTool, true);
    // The tool it was leaving for never became active, so it is not deactivated.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"Th:deactivate"}));
    EXPECT_EQ(avAppGetActiveTool(), avAppGetDefaultTool());
    // The default tool has no persistence procedure, so here the flag from the handover counts,
    // and that was false. This differs from avToolIsPersistent, which asks the tool alone and
    // answered true for the same tool above.
    EXPECT_FALSE(avAppActiveToolIsPersistent());
}

namespace {

struct DrawLog {
    std::vector<std::string> calls;
};
// Records the right and bottom edges. They read as width and height only because the rectangles in
// the test start at 0,0.
void drawFirst(AVPageView, const AVDevRect& r, void* d) {
    static_cast<DrawLog*>(d)->calls.push_back("first " + std::to_string(r.right) + "x" + std::to_string(r.bottom));
}
void drawSecond(AVPageView, const AVDevRect&, void* d) {
    static_cast<DrawLog*>(d)->calls.push_back("second");
    // Takes itself off while the drawing procedures are being run, with the same client data it
    // was registered with.
    avAppUnregisterForPageViewDrawing(drawSecond, d);
}

} // namespace

TEST_F(AVToolsTest, DrawingProceduresRunAfterThePageInOrder) {
    DrawLog log;
    avAppRegisterForPageViewDrawing(drawFirst, &log);
    avAppRegisterForPageViewDrawing(drawSecond, &log);
    // The first run reaches both procedures in the order they were registered, and the second one
    // removes itself. The next run therefore records only the first procedure, with the new
    // rectangle.
    avRunPageViewDrawing(view, AVDevRect{0, 0, 640, 480});
    avRunPageViewDrawing(view, AVDevRect{0, 0, 10, 10});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first 640x480", "second", "first 10x10"}));
}

namespace {

// A picture of the size with every pixel the colour; the hot spot at 0 0.
AVCursorPicture solidCursorPicture(int width, int height, std::uint32_t argb) {
    AVCursorPicture picture;
    picture.width = width;
    picture.height = height;
    // The width is widened before the multiplication, so the product is formed as a size and not
    // as an int. The pixel count has to equal width times height for avSysMakeCursor to accept the
    // picture.
    picture.argb.assign(static_cast<std::size_t>(width) * height, argb);
    return picture;
}

} // namespace

TEST_F(AVToolsTest, MakeCursorRefusesAnEmptyNameAndPicturesWhoseSizesDisagree) {
    struct BadPicture {
        const char* what;
        AVCursorPicture picture;
    };
    // The pictures below start out valid and then have one thing broken each. A hot spot must lie
    // on a pixel: with a width of 32 the columns run from 0 to 31, so 32 is just outside, as is a
    // row of -1.
    AVCursorPicture hotRight = solidCursorPicture(32, 32, 0);
    hotRight.hotX = 32;
    AVCursorPicture hotAbove = solidCursorPicture(32, 32, 0);
    hotAbove.hotY = -1;
    AVCursorPicture shortOfPixels = solidCursorPicture(32, 32, 0);
    // A picture of 32 by 32 needs 1024 pixels; taking one away leaves 1023, the number looked for
    // in the error text at the end.
    shortOfPixels.argb.pop_back();
    AVCursorPicture unsized = solidCursorPicture(1, 1, 0);
    unsized.width = 0;
    // The oversized pictures have a side of 65, one more than the 64 accepted further down, and
    // their pixel count is right, so the side alone is at fault.
    const BadPicture cases[] = {
        {"no width", unsized},
        {"too wide", solidCursorPicture(65, 1, 0)},
        {"too high", solidCursorPicture(1, 65, 0)},
        {"hot spot right of the picture", hotRight},
        {"hot spot above it", hotAbove},
        {"a pixel short", shortOfPixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses a name of its own, so a refusal cannot come from a name that is already
        // in use.
        hosttest::expectBadParameter([&] { avSysMakeCursor(std::string("TestBad ") + c.what, c.picture); });
    }
    hosttest::expectBadParameter([] { avSysMakeCursor("", solidCursorPicture(8, 8, 0)); });
    // A refused picture leaves the name free.
    const AVCursor made = avSysMakeCursor("TestBad a pixel short", solidCursorPicture(64, 64, 0xFF000000));
    EXPECT_EQ(avCursorName(made), "TestBad a pixel short");
    // Caught by hand and not through expectBadParameter, because the message matters here: it must
    // name the number of pixels that was found. Reaching the line after the call means nothing was
    // raised, which counts as a failure.
    try {
        avSysMakeCursor("TestBad count", shortOfPixels);
        ADD_FAILURE() << "no error raised";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("1023 pixels"), std::string::npos) << e.what();
    }
}

TEST_F(AVToolsTest, ANameMadeAgainAnswersTheFirstCursorWhichOutlivesInitialize) {
    const AVCursor cross = avSysMakeCursor("TestCross", solidCursorPicture(2, 1, 0xFF112233));
    const AVCursor dot = avSysMakeCursor("TestDot", solidCursorPicture(1, 1, 0x80FFFFFF));
    EXPECT_NE(cross, dot);
    // The name alone decides. The second picture has another size and colour, but it is ignored
    // and the first cursor is returned, both before and after initialising again.
    EXPECT_EQ(avSysMakeCursor("TestCross", solidCursorPicture(4, 4, 0)), cross);
    avAppInitialize(AppConfig{});
    EXPECT_EQ(avSysMakeCursor("TestCross", solidCursorPicture(4, 4, 0)), cross);
    EXPECT_EQ(avCursorName(cross), "TestCross");
    EXPECT_EQ(avCursorName(dot), "TestDot");
    const AVCursorPicture* kept = detail::cursorPicture(cross);
    ASSERT_NE(kept, nullptr);
    // The width of 2 and the two equal pixels are those of the first picture, not of the 4 by 4
    // ones offered later under the same name.
    EXPECT_EQ(kept->width, 2);
    EXPECT_EQ(kept->argb, (std::vector<std::uint32_t>{0xFF112233, 0xFF112233}));
    // Handles not made here have no name and no picture, and are never read.
    EXPECT_EQ(avCursorName(AVCursor{}), "");
    EXPECT_EQ(avCursorName(AVCursor{reinterpret_cast<void*>(0x1)}), "");
    EXPECT_EQ(detail::cursorPicture(AVCursor{reinterpret_cast<void*>(0x1)}), nullptr);
    // Cursors outlive an initialise, but the choice of the current one does not: the next
    // initialise leaves no cursor set.
    avSysSetCursor(dot);
    EXPECT_EQ(avSysGetCursor(), dot);
}

TEST_F(AVToolsTest, StandardCursorsAreTheArrowAndANamedCrossHair) {
    // The arrow is the empty handle, the same value that stands for no cursor set, whereas the
    // cross hair is a made cursor with a name and a picture. Asking for it again gives the same
    // handle.
    EXPECT_EQ(avSysGetStdCursor(kStdCursorArrow), AVCursor{});
    const AVCursor cross = avSysGetStdCursor(kStdCursorCrossHair);
    EXPECT_EQ(avCursorName(cross), "standard 1000");
    EXPECT_EQ(avSysGetStdCursor(kStdCursorCrossHair), cross);
    const AVCursorPicture* picture = detail::cursorPicture(cross);
    ASSERT_NE(picture, nullptr);
    // The index hotY times width is the leftmost pixel of the hot spot's row. Opaque black there
    // shows that the horizontal line of the cross reaches the left edge.
    EXPECT_EQ(picture->argb[static_cast<std::size_t>(picture->hotY * picture->width)], 0xFF000000u);
    hosttest::expectBadParameter([] { avSysGetStdCursor(7); });
}

TEST_F(AVToolsTest, CursorModalAndWindowTableAreRecorded) {
    // Only the addresses of these variables are used, as stand-alone identities for a cursor and
    // two windows.
    int cursorObject, dialog1, dialog2;
    EXPECT_FALSE(avSysGetCursor());
    avSysSetCursor(AVCursor{&cursorObject});
    EXPECT_EQ(avSysGetCursor(), AVCursor{&cursorObject});
    avSysSetWaitCursor(true, 3600);
    EXPECT_TRUE(avSysWaitCursorOn());
    EXPECT_EQ(avSysWaitCursorTimeLimit(), 3600u);
    avSysSetWaitCursor(false, 0);
    EXPECT_FALSE(avSysWaitCursorOn());

    // Modal windows nest: the latest one begun is the current one, and ending it brings back the
    // one before. An end without a matching begin raises an error, so every begin needs exactly
    // one end.
    avAppBeginModal(&dialog1);
    avAppBeginModal(&dialog2);
    EXPECT_EQ(avAppModalDepth(), 2);
    EXPECT_EQ(avAppModalWindow(), &dialog2);
    avAppEndModal();
    EXPECT_EQ(avAppModalWindow(), &dialog1);
    avAppEndModal();
    EXPECT_EQ(avAppModalDepth(), 0);
    EXPECT_THROW(avAppEndModal(), Error);

    avWinRegisterModeless(&dialog1);
    avWinRegisterModeless(&dialog2);
    // Registering a window twice neither adds a second entry nor moves it: dialog1 stays first.
    // That is why a single unregister below removes it completely. Unregistering a window that is
    // not in the table does nothing.
    avWinRegisterModeless(&dialog1);
    EXPECT_EQ(avWinModelessWindows(), (std::vector<void*>{&dialog1, &dialog2}));
    avWinUnregisterModeless(&dialog1);
    avWinUnregisterModeless(&cursorObject);
    EXPECT_EQ(avWinModelessWindows(), (std::vector<void*>{&dialog2}));
    EXPECT_THROW(avWinRegisterModeless(nullptr), Error);

    // Locks are counted. After two locks and one unlock the viewer is still locked; the second
    // unlock frees it, and a third raises an error because the count may not go below zero.
    avWinLockViewer(true);
    avWinLockViewer(true);
    avWinLockViewer(false);
    EXPECT_TRUE(avWinViewerLocked());
    avWinLockViewer(false);
    EXPECT_FALSE(avWinViewerLocked());
    EXPECT_THROW(avWinLockViewer(false), Error);

    avAppInitialize(AppConfig{});
    EXPECT_TRUE(avWinModelessWindows().empty());
    EXPECT_FALSE(avSysGetCursor());
}

namespace {

struct HookLog {
    std::vector<std::string> calls;
};
// Writes the rectangle as left, top, right and bottom edges, not as a size: a window at 10,20 that
// is 400 wide and 300 high is recorded as 10,20,410,320.
void hook(void* window, WindowChange change, const AVDevRect& r, void* d) {
    static_cast<HookLog*>(d)->calls.push_back(std::string(window ? "w " : "null ") +
                                              (change == WindowChange::Move ? "move " : "resize ") +
                                              std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                              std::to_string(r.right) + "," + std::to_string(r.bottom));
}

} // namespace

TEST_F(AVToolsTest, WindowHookHearsEveryMoveAndResize) {
    HookLog log, other;
    int window;
    avAppRegisterWindowHook(hook, &log);
    // The same function is registered twice with different client data, and both registrations are
    // called. Unregistering goes by the pair, so taking off the second leaves the first in place:
    // it hears three changes, the other two.
    avAppRegisterWindowHook(hook, &other);
    avRaiseWindowChange(&window, WindowChange::Move, AVDevRect{10, 20, 810, 620});
    avRaiseWindowChange(&window, WindowChange::Resize, AVDevRect{10, 20, 410, 320});
    avAppUnregisterWindowHook(hook, &other);
    avRaiseWindowChange(&window, WindowChange::Move, AVDevRect{0, 0, 400, 300});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w move 10,20,810,620", "w resize 10,20,410,320",
                                                    "w move 0,0,400,300"}));
    EXPECT_EQ(other.calls.size(), 2u);
}

TEST_F(AVToolsTest, ProgressMonitorRecordsItsCalls) {
    avProgressBegin();
    avProgressSetDuration(9);
    avProgressSetText("Processing Data...");
    avProgressSetValue(4);
    // Checked between begin and end, because the final record can only show that the monitor has
    // stopped.
    EXPECT_TRUE(avProgressRecord().running);
    avProgressSetValue(9);
    avProgressEnd();
    // Ending the monitor clears only the running state. The duration, the text and the last value
    // set, 9 in place of the earlier 4, can still be read afterwards.
    const ProgressRecord& p = avProgressRecord();
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.begun, 1);
    EXPECT_EQ(p.ended, 1);
    EXPECT_EQ(p.duration, 9);
    EXPECT_EQ(p.value, 9);
    EXPECT_EQ(p.text, "Processing Data...");
}

namespace {

struct ServerLog {
    std::vector<std::string> calls;
};
ServerLog* serverLog(void* d) { return static_cast<ServerLog*>(d); }
// The data is read as text up to its closing zero, so the selections in the test must pass
// non-null, zero-terminated strings.
std::string dataText(void* data) { return static_cast<const char*>(data); }

// The server keeps the address of the log as its client data, so the log has to live as long as
// selections are made through it.
AVSelectionServer server(const char* type, ServerLog& log) {
    AVSelectionServer s;
    s.clientData = &log;
    // The type is kept in the log's first entry, so one procedure serves both servers.
    log.calls.push_back(type);
    // Reads the first entry every time the type is asked for, so a log must not be cleared while
    // its server is registered. This is also why the expected lists start with the type.
    s.type = [](void* d) { return atomFromString(serverLog(d)->calls.front()); };
    s.gettingSelection = [](AVPageView, void* data, bool highlight, void* d) {
        serverLog(d)->calls.push_back("getting " + dataText(data) + (highlight ? " h" : ""));
    };
    s.losingSelection = [](AVPageView v, void* data, bool highlight, void* d) {
        // The view's selection is gone by the time its server hears of it.
        serverLog(d)->calls.push_back("losing " + dataText(data) + (highlight ? " h" : "") +
                                      (avViewSelectionData(v) ? " still set" : ""));
    };
    // Showing has no highlight argument, so its entries never end in " h".
    s.showSelection = [](AVPageView, void* data, void* d) { serverLog(d)->calls.push_back("show " + dataText(data)); };
    return s;
}

} // namespace

TEST_F(AVToolsTest, SelectionsGoThroughTheServerOfTheirType) {
    ServerLog features, points;
    avAppRegisterSelectionServer(server("pxrw:Feature", features));
    avAppRegisterSelectionServer(server("test:Point", points));
    const Atom featureType = atomFromString("pxrw:Feature");
    const Atom pointType = atomFromString("test:Point");
    EXPECT_TRUE(avAppHasSelectionServer(featureType));
    int otherViewObject;
    const AVPageView otherView{&otherViewObject};

    // Arrays that can be written to, because the selection data is passed as a plain void pointer.
    // The view hands back that same pointer, which the test compares by address.
    char road[] = "road", river[] = "river", well[] = "well";
    avViewSetSelection(view, featureType, road, true);
    // Replacing a selection tells the server about the loss first and the gain second, even within
    // one type. Both get the flag of the new call: road was set with highlight but is recorded as
    // "losing road", without the h.
    avViewSetSelection(view, featureType, river, false);
    avViewSetSelection(otherView, pointType, well, true);
    EXPECT_EQ(avViewSelectionType(view), featureType);
    EXPECT_EQ(avViewSelectionData(view), river);
    EXPECT_EQ(avViewSelectionType(otherView), pointType);
    avViewShowSelection(view);
    // The new selection has another type, so the loss goes to the features server and the gain to
    // the points server. River was selected without highlight, yet its loss is recorded with it,
    // because this call passes true.
    avViewSetSelection(view, pointType, well, true);
    avViewClearSelection(view, true);
    avViewClearSelection(view, true);  // none: nothing
    EXPECT_FALSE(avViewSelectionType(view));
    EXPECT_EQ(avViewSelectionData(view), nullptr);
    // With no selection left there is no server to ask, so showing records nothing.
    avViewShowSelection(view);

    EXPECT_EQ(features.calls, (std::vector<std::string>{"pxrw:Feature", "getting road h", "losing road",
                                                         "getting river", "show river", "losing river h"}));
    // The first gain is the other view's and the second this view's. Only one loss follows,
    // because each view has its own selection and clearing this one leaves the other's in place.
    EXPECT_EQ(points.calls, (std::vector<std::string>{"test:Point", "getting well h", "getting well h", "losing well h"}));

    // A selection needs a registered server for its type and a view that is not empty, and a
    // server needs a type procedure. Each of these calls breaks one of those rules.
    EXPECT_THROW(avViewSetSelection(view, atomFromString("no server"), road, true), Error);
    EXPECT_THROW(avViewSetSelection(AVPageView{}, featureType, road, true), Error);
    EXPECT_THROW(avAppRegisterSelectionServer(AVSelectionServer{}), Error);
}
