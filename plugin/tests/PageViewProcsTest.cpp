// The shell's page-view procedures and 3-D mouse procedures, driven through
// the host's viewer: what reaches the tool hooks and the hub, double clicks
// on an injected clock, and the calls into the other parties' tables.
#include "plugin/notification/Mouse3D.h"
#include "plugin/notification/PageViewProcs.h"
#include "plugin/notification/ToolHooks.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/Events.h"
#include "plugin/HostTables.h"
#include "plugin/ShellServices.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/PdfText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace notification = plotwise::notification;
using notification::currentToolHooks;
using vantorel::libacro::AVDocManager;
using vantorel::libacro::CursorLocation;
namespace events = vantorel::orvanta::Events;
namespace plugin = vantorel::plugin;

// What the hooks were called with.
struct HookCall {
    std::string kind;
    host::AVPageView view;
    // Stays 0 for moves, as the move hook is given no flags.
    std::uint32_t flags = 0;
    // Stays 0 for moves and keys, which carry no click count.
    int clicks = 0;
    std::uint16_t key = 0;
    // Copied from the location record during the call. The key hook gets no such record, so its
    // calls store false.
    bool overMapframe = false;
};
// Global because the hooks are plain functions and the tests leave their user-data argument
// unused. SetUp empties it, so counts and indexes start from zero in each test.
std::vector<HookCall> hookCalls;
// The answer of every recording hook. Changing it shows whether a procedure passes the hook's
// answer on or gives one of its own.
bool hookAnswer = true;

bool recordMove(host::AVPageView view, CursorLocation& record, void*) {
    hookCalls.push_back({"move", view, 0, 0, 0, record.inMapframe});
    return hookAnswer;
}
bool recordClick(host::AVPageView view, CursorLocation& record, std::uint32_t flags, int clicks, void*) {
    hookCalls.push_back({"click", view, flags, clicks, 0, record.inMapframe});
    return hookAnswer;
}
bool recordRightClick(host::AVPageView view, CursorLocation& record, std::uint32_t flags, int clicks, void*) {
    hookCalls.push_back({"right", view, flags, clicks, 0, record.inMapframe});
    return hookAnswer;
}
bool recordKey(host::AVPageView view, std::uint16_t key, std::uint32_t flags, void*) {
    hookCalls.push_back({"key", view, flags, 0, key, false});
    return hookAnswer;
}
// Stands for a tool that fails in the middle of a move; it records nothing.
bool throwingMove(host::AVPageView, CursorLocation&, void*) { throw std::runtime_error("tool failed"); }

const char kRecordingTag[] = "recording";

// Fills the four entries the tests look at. The tag is the address of a static array, so it stays
// valid after this function returns.
notification::ToolHooks recordingHooks() {
    notification::ToolHooks hooks;
    hooks.mouseMove = &recordMove;
    hooks.click = &recordClick;
    hooks.rightClick = &recordRightClick;
    hooks.keyDown = &recordKey;
    hooks.tag = kRecordingTag;
    return hooks;
}

// The injected process clock.
std::uint32_t fakeNow = 0;
// Returns whatever the test last stored in fakeNow, so time moves only when a test moves it.
std::uint32_t fakeClock() { return fakeNow; }

// Writes the names of the hub's events it sees.
class HubLog : public vantorel::toolkit::Observer {
public:
    // The dispatcher is a process-wide instance that outlives this object, so the destructor must
    // take the observer out again.
    HubLog() { events::GUIEventDispatcher::instance().attach(this); }
    ~HubLog() override { events::GUIEventDispatcher::instance().detach(this); }
    // The concrete event type decides the text, and events of other types leave no entry. A move
    // to 37,53 becomes "move 37,53".
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        if (auto* move = dynamic_cast<events::MouseMoveEvent*>(args))
            seen.push_back("move " + std::to_string(move->x) + "," + std::to_string(move->y));
        else if (auto* window = dynamic_cast<events::MainWindowMoveEvent*>(args))
            seen.push_back("window " + std::to_string(window->x) + "," + std::to_string(window->y));
        else if (auto* move3D = dynamic_cast<events::MouseMove3DEvent*>(args))
            seen.push_back("move3D " + move3D->mapframeId.toStdString() + " page " +
                           std::to_string(move3D->pageNumber));
    }
    std::vector<std::string> seen;
};

// Records the script clicks of a document's subject.
class ScriptClickLog : public vantorel::toolkit::Observer {
public:
    // The model coordinate is a floating-point number, which std::to_string writes with six
    // decimals: 7 becomes "7.000000".
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        if (auto* click = dynamic_cast<plugin::JsMouseClickEventArgs*>(args))
            ids.push_back(click->mapframeId + " " + std::to_string(click->modelX));
    }
    std::vector<std::string> ids;
};

// Registers the shell's procedures with the host, so that the driver's cursor, click and key calls
// go through them. The 3-D procedures have no such registration here and are called directly by
// the tests.
class PageViewProcsTest : public plugin_test::MapViewTest {
protected:
    // The hook table, the recorded calls and the clock are process-wide, so each test sets them
    // afresh. The fake clock is in place before the last-click time is initialised, so that the
    // initialisation can see only fake time.
    void SetUp() override {
        MapViewTest::SetUp();
        notification::restoreDefaultToolHooks();
        hookCalls.clear();
        hookAnswer = true;
        host::avAppRegisterForPageViewAdjustCursor(&notification::onPageViewCursor, nullptr);
        host::avAppRegisterForPageViewClicks(&notification::onPageViewClick, nullptr);
        host::avAppRegisterForPageViewRightClicks(&notification::onPageViewRightClick, nullptr);
        host::avAppRegisterForPageViewKeyDown(&notification::onPageViewKeyDown, nullptr);
        fakeNow = 100000;
        notification::setProcessClock(&fakeClock);
        notification::initLastClick3DClock();
        plugin_test::resetTableFakes();
    }
    // Puts back the globals that tests change, before the base class takes down its part. Clearing
    // the services also drops callbacks that hold references to a finished test's local variables.
    void TearDown() override {
        notification::restoreDefaultToolHooks();
        notification::setProcessClock(nullptr);
        plugin::ShellServices::instance().clear();
        plugin::documentsInOwnWindows = 1;
        plugin::acroInterfaceTable = host::HFT();
        plugin::formsTable = host::HFT();
        plugin_test::resetTableFakes();
        MapViewTest::TearDown();
    }

    // The map in a view whose document the manager has cached.
    static host::AVDoc openCachedMap() {
        // The lookup must give a geo document, since the procedures under test treat uncached
        // documents differently. A failure is recorded without stopping, because a function that
        // returns a value cannot use the ASSERT macros.
        const host::AVDoc view = openMap();
        EXPECT_NE(AVDocManager::instance().geoDocForAVDoc(view), nullptr);
        return view;
    }

    // A one-page PDF without any georeference.
    static std::string plainPdf() {
        const std::string path = folder().pathOf("plain.pdf");
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << vantorel::testing::pdfText(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] >>"},
            "/Root 1 0 R");
        return path;
    }

    // A 3-D click on the view's page 0 at the fake clock's time.
    static bool click3D(host::AVDoc view, std::uint32_t at, std::uint32_t flags, double modelX = 0) {
        // The clock is set before the call, because the procedure takes the time of the click from
        // it and not from an argument.
        fakeNow = at;
        return notification::onMouseClick3D(view, 0, "frame-3d", 10, 20, 0, modelX, 2, 3, flags);
    }
};

// Goes through an uncached document, a cached map with both hook answers, and last a map frame
// turned into a 3-D one.
TEST_F(PageViewProcsTest, CursorReachesHubAndHookOnlyForCachedDocuments) {
    notification::activateToolCallbacks(recordingHooks());
    std::vector<host::AVDoc> followed;
    // The lambda refers to the local vector; TearDown clears the services, so it is not kept for
    // the next test.
    plugin::ShellServices::instance().geoToolFollowView = [&](host::AVDoc view) { followed.push_back(view); };
    HubLog hub;

    // A document without a georeference stays out of the cache even after the cursor has moved
    // over it, and neither the hub nor the hook hears of the move.
    const host::AVDoc plain = host::driver::open(plainPdf());
    EXPECT_FALSE(host::driver::moveCursor(plain, 50, 50));
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_TRUE(hub.seen.empty());
    EXPECT_FALSE(AVDocManager::instance().isCached(host::avDocGetPDDoc(plain)));

    const host::AVDoc map = openCachedMap();
    // One move has three effects: the hub event, the hook call and the follow-view service, which
    // gets the document's view.
    EXPECT_TRUE(host::driver::moveCursor(map, 37, 53));
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].kind, "move");
    EXPECT_EQ(hookCalls[0].view, host::avDocGetPageView(map));
    EXPECT_TRUE(hookCalls[0].overMapframe);
    EXPECT_EQ(hub.seen, std::vector<std::string>{"move 37,53"});
    EXPECT_EQ(followed, std::vector<host::AVDoc>{map});

    // The hook's answer is the procedure's.
    hookAnswer = false;
    EXPECT_FALSE(host::driver::moveCursor(map, 40, 60));
    EXPECT_EQ(hookCalls.size(), 2u);

    // Over a 3-D map frame the 3-D procedures speak for the tool: the event
    // is raised, the hook is not called.
    AVDocManager::instance().geoDocForAVDoc(map)->page(0)->mapframe(0).setIs3D(true);
    hookAnswer = true;
    // The hook would answer true now, so the false comes from the procedure itself. The call count
    // staying at 2 confirms that the hook was passed over, while the hub still gets 41,61.
    EXPECT_FALSE(host::driver::moveCursor(map, 41, 61));
    EXPECT_EQ(hookCalls.size(), 2u);
    EXPECT_EQ(hub.seen.back(), "move 41,61");
}

// Covers three tables in turn: the default one, one with a single entry, and one with all the
// recording hooks.
TEST_F(PageViewProcsTest, ClicksAndKeysGoToTheirHooksAndNullEntriesAreSkipped) {
    const host::AVDoc map = openCachedMap();
    const host::AVPageView pageView = host::avDocGetPageView(map);
    HubLog hub;

    // The default table: nothing handled, but a click still re-anchors the
    // mini displays.
    EXPECT_FALSE(host::driver::click(map, 10, 10));
    EXPECT_FALSE(host::driver::rightClick(map, 10, 10));
    EXPECT_FALSE(host::driver::keyDown(map, 'x'));
    EXPECT_FALSE(host::driver::moveCursor(map, 10, 10));
    EXPECT_TRUE(hookCalls.empty());
    // Four inputs leave two events: "window 0,0" from the left click and "move 10,10" from the
    // cursor. The right click and the key raise none that the log knows.
    EXPECT_EQ(hub.seen, (std::vector<std::string>{"window 0,0", "move 10,10"}));

    // Only a right-click hook: the other events pass to the host.
    notification::ToolHooks onlyRight;
    // The other entries keep their default values, so this also shows that a missing hook is
    // skipped and not called.
    onlyRight.rightClick = &recordRightClick;
    onlyRight.tag = &onlyRight;
    notification::activateToolCallbacks(onlyRight);
    EXPECT_FALSE(host::driver::click(map, 10, 10));
    EXPECT_FALSE(host::driver::keyDown(map, 'x'));
    // The hook receives the host's modifier bits unchanged, and a lone right click arrives with a
    // count of 1.
    EXPECT_TRUE(host::driver::rightClick(map, 30, 40, host::ModifierShift));
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].kind, "right");
    EXPECT_EQ(hookCalls[0].flags, std::uint32_t(host::ModifierShift));
    EXPECT_EQ(hookCalls[0].clicks, 1);

    notification::activateToolCallbacks(recordingHooks());
    hookCalls.clear();
    // A double click reaches the hook twice, the second time with a count of 2. With the key press
    // that makes three calls: index 1 is the double click and index 2 the key.
    EXPECT_TRUE(host::driver::doubleClick(map, 30, 40, host::ModifierControl));
    EXPECT_TRUE(host::driver::keyDown(map, host::driver::keys::Escape, host::ModifierAlt));
    ASSERT_EQ(hookCalls.size(), 3u);
    EXPECT_EQ(hookCalls[1].kind, "click");
    EXPECT_EQ(hookCalls[1].clicks, 2);
    EXPECT_EQ(hookCalls[1].flags, std::uint32_t(host::ModifierControl));
    EXPECT_TRUE(hookCalls[1].overMapframe);
    EXPECT_EQ(hookCalls[2].kind, "key");
    EXPECT_EQ(hookCalls[2].key, host::driver::keys::Escape);
    EXPECT_EQ(hookCalls[2].view, pageView);
}

// A tool's exception must not leave the procedure, as its caller is the host.
TEST_F(PageViewProcsTest, AHookThatThrowsAnswersNotHandled) {
    const host::AVDoc map = openCachedMap();
    notification::ToolHooks throwing;
    throwing.mouseMove = &throwingMove;
    throwing.tag = &throwing;
    notification::activateToolCallbacks(throwing);
    // Starts as true, so the false checked below can only come from the procedure's return value.
    bool handled = true;
    EXPECT_NO_THROW(handled = host::driver::moveCursor(map, 37, 53));
    EXPECT_FALSE(handled);
    // A closed view reaches the 3-D procedures as a failure, not an exception.
    host::driver::close(map);
    // The handle is the one just closed, so no document stands behind it any more. The call must
    // return false without throwing.
    EXPECT_FALSE(notification::onMouseMove3D(map, 0, "x", 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// The count depends on the time since the previous ordinary 3-D click: less than 600 ms gives 2,
// and 600 ms or more gives 1.
TEST_F(PageViewProcsTest, ThreeDClicksCountDoublesOnTheProcessClock) {
    const host::AVDoc map = openCachedMap();
    notification::activateToolCallbacks(recordingHooks());
    // 100000 is long after the start: the first click is a single one.
    // 599 ms later it is a double click, 600 ms after that a single one; the
    // double-click bit makes a double click whatever the clock says.
    EXPECT_TRUE(click3D(map, 100000, 0));
    // 100599 - 100000 = 599, just inside the limit, so this click counts 2. The next comes 101199
    // - 100599 = 600 later, just outside, and counts 1.
    EXPECT_TRUE(click3D(map, 100599, 0));
    EXPECT_TRUE(click3D(map, 101199, 0));
    // 3801 ms after the previous click the clock alone would give 1; the flag forces 2.
    EXPECT_TRUE(click3D(map, 105000, notification::kClick3DDouble));
    std::vector<int> counts;
    for (const HookCall& call : hookCalls)
        counts.push_back(call.clicks);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 2}));

    // At the very start of the process, too, the first click is single.
    fakeNow = 0;
    // The last-click time is initialised again after the clock went back to 0. Had it been left as
    // a plain 0, the click below would lie 0 ms after it and count as a double click.
    notification::initLastClick3DClock();
    hookCalls.clear();
    EXPECT_TRUE(click3D(map, 0, 0));
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].clicks, 1);
}

// The 3-D viewer's flag bits are translated into the host's modifiers before the hook sees them.
// Bit 0x20 stands for two modifiers at once, and 0x30 gives the union of both bits.
TEST_F(PageViewProcsTest, ThreeDClickFlagsBecomeHookModifiers) {
    const host::AVDoc map = openCachedMap();
    notification::activateToolCallbacks(recordingHooks());
    struct Case {
        std::uint32_t flags;
        std::uint32_t modifiers;
    };
    const std::vector<Case> cases{
        {0, 0},
        {0x10, host::ModifierShift},
        {0x20, host::ModifierControl | host::ModifierAlt},
        {0x30, host::ModifierShift | host::ModifierControl | host::ModifierAlt},
    };
    // Each click comes 1000 ms after the one before, beyond the 600 ms limit, so every count stays
    // 1 and only the modifiers vary.
    std::uint32_t at = 200000;
    for (const Case& c : cases) {
        hookCalls.clear();
        EXPECT_TRUE(click3D(map, at += 1000, c.flags)) << c.flags;
        ASSERT_EQ(hookCalls.size(), 1u) << c.flags;
        EXPECT_EQ(hookCalls[0].flags, c.modifiers) << c.flags;
        EXPECT_EQ(hookCalls[0].clicks, 1) << c.flags;
        EXPECT_EQ(hookCalls[0].view, host::avDocGetPageView(map));
    }
    // 0x4: the click hook is not called.
    hookCalls.clear();
    // The answer is false although hookAnswer is true, so it does not come from the hook.
    EXPECT_FALSE(click3D(map, at += 1000, notification::kClick3DNoHook));
    EXPECT_TRUE(hookCalls.empty());
}

// Clicks with the script flag go to the subject stored in the document's properties and bypass the
// tool hook, whether or not a subject is there.
TEST_F(PageViewProcsTest, ScriptClicksGoToTheDocumentsSubjectAndLeaveTheClockAlone) {
    const host::AVDoc map = openCachedMap();
    notification::activateToolCallbacks(recordingHooks());

    // No subject in the document: not handled, and no hook call.
    EXPECT_FALSE(click3D(map, 300000, notification::kClick3DScript));
    EXPECT_TRUE(hookCalls.empty());

    // Both objects live on the stack while the document's properties refer to the subject by
    // address. The entry must therefore be removed before the test ends.
    plugin::Js3DMouseClickSubject subject;
    ScriptClickLog log;
    subject.attach(&log);
    vantorel::acrokit::PdflGeoDoc* document = AVDocManager::instance().geoDocForAVDoc(map);
    document->properties().put("3D mouse click", &subject);
    // The subject now exists, so the click counts as handled. The observer sees the frame's id and
    // the model coordinate 7, and the hook still sees nothing.
    EXPECT_TRUE(click3D(map, 300100, notification::kClick3DScript, 7));
    EXPECT_EQ(log.ids, std::vector<std::string>{"frame-3d 7.000000"});
    EXPECT_TRUE(hookCalls.empty());

    // Script clicks do not count as the previous click of a double click.
    EXPECT_TRUE(click3D(map, 301000, 0));
    EXPECT_TRUE(click3D(map, 301400, notification::kClick3DScript));
    EXPECT_TRUE(click3D(map, 301700, 0));
    ASSERT_EQ(hookCalls.size(), 2u);
    EXPECT_EQ(hookCalls[1].clicks, 1);
    // Takes the pointer out while the subject is still alive.
    document->properties().remove("3D mouse click");
}

// With documents sharing one window, a move for a document that is not the active one must not
// reach the tool.
TEST_F(PageViewProcsTest, ThreeDMovesForABackgroundDocumentInOneWindow) {
    const host::AVDoc background = openCachedMap();
    // Opening the second map makes it the active document, which leaves the first in the
    // background.
    const host::AVDoc front = openCachedMap();
    ASSERT_EQ(host::avAppGetActiveDoc(), front);
    notification::activateToolCallbacks(recordingHooks());
    HubLog hub;

    plugin::documentsInOwnWindows = 0;
    // The hook would answer true, so the false and the empty call list show that the procedure
    // stopped before it.
    EXPECT_FALSE(notification::onMouseMove3D(background, 0, "frame-3d", 1, 2, 0, 4, 5, 6, 7, 8, 9));
    EXPECT_TRUE(hookCalls.empty());
    // The event is raised all the same.
    EXPECT_EQ(hub.seen, std::vector<std::string>{"move3D frame-3d page 0"});
    EXPECT_TRUE(notification::onMouseMove3D(front, 0, "frame-3d", 1, 2, 0, 4, 5, 6, 7, 8, 9));

    plugin::documentsInOwnWindows = 1;
    // With own windows the same move is handled. It is the second hook call, after the one for the
    // front document, so index 1 must name the background view.
    EXPECT_TRUE(notification::onMouseMove3D(background, 0, "frame-3d", 1, 2, 0, 4, 5, 6, 7, 8, 9));
    ASSERT_EQ(hookCalls.size(), 2u);
    EXPECT_EQ(hookCalls[1].view, host::avDocGetPageView(background));

    // No view given: the active geo document's view.
    EXPECT_TRUE(notification::onMouseMove3D(host::AVDoc(), 0, "frame-3d", 1, 2, 0, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(hookCalls.back().view, host::avDocGetPageView(front));
}

// The marker functions depend on the table held in acroInterfaceTable. While that is null they
// return false and call nothing, even if the table has been published.
TEST_F(PageViewProcsTest, LocationMarkerCallsReachTheThreeDTableOnlyWhenAcquired) {
    EXPECT_FALSE(plugin::showLocationMarker3D("frame-3d", 1, 2, 3));
    EXPECT_FALSE(plugin::hideLocationMarker3D("frame-3d"));
    plugin_test::publishAcroInterfaceFake();
    // Published but not acquired: still nothing.
    EXPECT_FALSE(plugin::showLocationMarker3D("frame-3d", 1, 2, 3));
    EXPECT_TRUE(plugin_test::acroInterfaceCalls().empty());

    // Acquiring by name and version gives the handle that the marker functions use. TearDown
    // resets it, so the next test starts without a table.
    plugin::acroInterfaceTable =
        host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
    ASSERT_TRUE(plugin::acroInterfaceTable);
    EXPECT_TRUE(plugin::showLocationMarker3D("frame-3d", 1.5, 2.5, 3.5));
    EXPECT_TRUE(plugin::hideLocationMarker3D("frame-3d"));
    const std::vector<plugin_test::AcroInterfaceCall>& calls = plugin_test::acroInterfaceCalls();
    // Showing takes two calls, entry 3 with the frame and position and then entry 4 with 1. Hiding
    // takes one, entry 4 with 0, which makes three.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].entry, 3u);
    EXPECT_EQ(calls[0].mapframeId, "frame-3d");
    EXPECT_EQ(calls[0].x, 1.5);
    EXPECT_EQ(calls[0].y, 2.5);
    EXPECT_EQ(calls[0].z, 3.5);
    EXPECT_EQ(calls[1].entry, 4u);
    EXPECT_EQ(calls[1].value, 1);
    EXPECT_EQ(calls[2].entry, 4u);
    EXPECT_EQ(calls[2].value, 0);

    // Entries 14 and 15 answer the points the test set.
    plugin_test::setModelPoints({1, 2, 3}, {4, 5, 6});
    double first[3] = {0, 0, 0};
    double second[3] = {0, 0, 0};
    // The table hands out entries without their signature, so each must be cast to its exact
    // procedure type before the call.
    reinterpret_cast<plugin::acrointerface::ModelPointProc>(
        host::hftGetEntry(plugin::acroInterfaceTable, plugin::acrointerface::kFirstModelPoint))("f", 0, first);
    reinterpret_cast<plugin::acrointerface::ModelPointProc>(
        host::hftGetEntry(plugin::acroInterfaceTable, plugin::acrointerface::kSecondModelPoint))("f", 0, second);
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(second[0], 4);
    // The two point queries are recorded as well: 3 marker calls + 2 = 5.
    EXPECT_EQ(plugin_test::acroInterfaceCalls().size(), 5u);
}

// Like the marker calls, the script call answers false until the table's handle has been stored.
TEST_F(PageViewProcsTest, FormsScriptRunsOnlyWhenTheTableWasAcquired) {
    const host::AVDoc map = openMap();
    const host::PDDoc document = host::avDocGetPDDoc(map);
    EXPECT_FALSE(plugin::runFormsScript(document));
    // The counter is put in place before the table is acquired, and the count below shows that the
    // acquired table goes through it.
    ASSERT_TRUE(plugin_test::countFormsScripts());
    plugin::formsTable = host::hftAcquire(host::atomFromString(host::FormsTableName), host::FormsTableVersion);
    EXPECT_TRUE(plugin::runFormsScript(document));
    EXPECT_EQ(plugin_test::formsScriptCount(), 1);
    // The host's own entry ran behind the counter, with no script text.
    ASSERT_EQ(host::formsScriptCalls().size(), 1u);
    EXPECT_EQ(host::formsScriptCalls()[0].document, document);
    // The entry is called for the document alone; no script text is passed along.
    EXPECT_FALSE(host::formsScriptCalls()[0].scriptGiven);
}

} // namespace
