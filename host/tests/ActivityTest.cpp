// What the host reports to an activity listener (host/Activity.h): each case
// drives host calls with a listener installed and compares the lines.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/Activity.h"
#include "host/Driver.h"
#include "host/HFT.h"
#include "host/Notify.h"
#include "host/tests/PdfFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace host;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// One vector for the whole program, reached by a plain call, so the listener needs no capture.
// What one run leaves in it stays until somebody clears it, so a test clears it before it starts
// counting.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

// Reports through the same channel as the host, so its line falls into one sequence with the
// host's own and a case can check which came first.
void noteViewOpened(const Notification&, void*) { activityReport("heard"); }
void execute(void*) { activityReport("ran"); }
// Used as the compute-enabled procedure of both menu items and tool buttons; the false answer is
// what makes the host report "disabled" instead of running them.
bool refuse(void*) { return false; }
Atom toolType(AVTool, void*) { return atomFromString("Measure"); }
Atom selectionType(void*) { return atomFromString("Feature"); }
// Stands for a server that answers but has no table to give; acquiring from it is reported with
// "none", just like acquiring from a name nobody serves.
HFT provideNothing(HFTServer, std::uint32_t, void*) { return HFT{}; }
HFT provideTable(HFTServer server, std::uint32_t, void*) { return hftNew(server, 1); }

// The caller gets the item still held and has to release it. The menu keeps its own hold: the
// popup case releases the item at once and the popup still answers with its title.
AVMenuItem newItem(AVMenu menu, const std::string& title, const std::string& name) {
    const AVMenuItem item = avMenuItemNew(title, name, AVMenu{}, false, AVIcon{});
    avMenuItemSetExecuteProc(item, &execute, nullptr);
    avMenuAddMenuItem(menu, item, 99);
    return item;
}

// Reaches the script call through the function table, by name, version and selector, and casts the
// entry back to its real signature before calling it. The acquisition is itself reported, which is
// why the script case expects a "table Forms" line first. A null script is passed on as it is.
void runScript(const char* script) {
    const PDDoc doc = hosttest::openDoc(hosttest::writePagesPdf("activity.pdf", 1));
    const HFT forms = hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
    reinterpret_cast<FormsExecuteScriptProc>(hftGetEntry(forms, FormsSelectorExecuteScript))(doc, script, TextObj{});
    pdDocClose(doc);
}

// Only the address matters: it gives the selection case a distinct, non-null view handle without
// opening a document.
int activityViewObject;
const AVPageView activityView{&activityViewObject};

// The expected lines are the complete list in order, so a surplus line fails a case just as a
// missing one does.
struct Case {
    const char* name;
    std::function<void()> drive;
    std::vector<std::string> expected;
};

// Built on the first call and kept. The procedures capture nothing; where a case needs an address
// as an identity, it uses a static local variable.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a notification nobody hears is quiet",
         [] {
             Notification n;
             n.selector = notify::PageViewDidDraw;
             notifyBroadcast(n);
         },
         {}},
        {"a notification comes once, before what its procedures do",
         [] {
             // Registering the same procedure twice is not merged: one broadcast gives one
             // "notification" line but two "heard" lines. The case leaves both registrations in
             // place, and the test that runs it removes them.
             notifyRegister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
             notifyRegister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
             Notification n;
             n.selector = notify::ViewOpened;
             notifyBroadcast(n);
         },
         {"notification ViewOpened", "heard", "heard"}},
        {"menu items run and refused, separators refused",
         [] {
             const AVMenu menu = avMenuNew("Popup", "TEST:Menu");
             const AVMenuItem on = newItem(menu, "&Zoom In", "TEST:Zoom");
             const AVMenuItem off = newItem(menu, "Off", "TEST:Off");
             // This item has an execute procedure too, so the absence of a second "ran" shows that
             // the refusal stopped it.
             avMenuItemSetComputeEnabledProc(off, &refuse, nullptr);
             // The title "-" makes the separator. It has no procedure that refuses, yet it is
             // reported as disabled. The lines carry the item's name, not its title.
             const AVMenuItem line = newItem(menu, "-", "TEST:Line");
             avMenuItemExecute(on);
             avMenuItemExecute(off);
             avMenuItemExecute(line);
             for (AVMenuItem item : {on, off, line})
                 avMenuItemRelease(item);
             avMenuRelease(menu);
         },
         {"item TEST:Zoom", "ran", "item TEST:Off disabled", "item TEST:Line disabled"}},
        {"a host item without procedure is still chosen",
         [] {
             const AVMenuItem open = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Open");
             avMenuItemExecute(open);
             avMenuItemRelease(open);
         },
         {"item Open"}},
        {"popups answer the queued title without its marks, or none",
         [] {
             const AVMenu menu = avMenuNew("Popup", "TEST:Menu");
             avMenuItemRelease(newItem(menu, "&Zoom In", "TEST:Zoom"));
             // Each popup uses up one queued answer. Three popups meet two answers here, so the
             // third finds the queue empty and reports "none", the same as the explicit empty
             // answer before it.
             driver::queuePopupAnswer(std::string("Zoom In"));
             avMenuDoPopUp(menu);
             driver::queuePopupAnswer(std::nullopt);
             avMenuDoPopUp(menu);
             avMenuDoPopUp(menu);  // nothing queued
             avMenuRelease(menu);
         },
         {"popup TEST:Menu answered Zoom In", "popup TEST:Menu answered none", "popup TEST:Menu answered none"}},
        {"tool buttons run and refused",
         [] {
             const AVToolBar bar = avToolBarNew("TEST:Bar", "Bar");
             const AVToolButton on = avToolButtonNew(atomFromString("TEST:On"), AVIcon{}, false, false);
             avToolButtonSetExecuteProc(on, &execute, nullptr);
             const AVToolButton off = avToolButtonNew(atomFromString("TEST:Off"), AVIcon{}, false, false);
             avToolButtonSetExecuteProc(off, &execute, nullptr);
             avToolButtonSetComputeEnabledProc(off, &refuse, nullptr);
             avToolBarAddButton(bar, on, false, AVToolButton{});
             avToolBarAddButton(bar, off, false, AVToolButton{});
             avToolButtonExecute(on);
             avToolButtonExecute(off);
         },
         {"button TEST:On", "ran", "button TEST:Off disabled"}},
        {"the active tool, reported when it changes",
         [] {
             AVToolProcs procs;
             procs.type = &toolType;
             const AVTool measure = avAppRegisterTool(procs);
             avAppSetActiveTool(measure, true);
             // Setting the tool that is already active adds no line. Only the switch back to the
             // default tool, reported as "Hand", does.
             avAppSetActiveTool(measure, true);
             avAppSetActiveTool(avAppGetDefaultTool(), true);
         },
         {"tool Measure", "tool Hand"}},
        {"cursors by the order first set, and the wait cursor, reported when they change",
         [] {
             // Static, so that the two addresses are distinct. The first one set becomes 1 and the
             // second 2; setting the first again later gives 1 once more, not 3. A null cursor is
             // reported as "arrow".
             static int first, second;
             avSysSetCursor(AVCursor{&first});
             avSysSetCursor(AVCursor{&first});
             avSysSetCursor(AVCursor{&second});
             avSysSetCursor(AVCursor{});
             avSysSetCursor(AVCursor{&first});
             avSysSetWaitCursor(true, 5);
             // Still on, only with another second argument, so nothing is reported until it goes
             // off.
             avSysSetWaitCursor(true, 0);
             avSysSetWaitCursor(false, 0);
         },
         {"cursor 1", "cursor 2", "cursor arrow", "cursor 1", "wait cursor on", "wait cursor off"}},
        {"cursors made by name are reported by it and take no number",
         [] {
             static int plugInCursor;
             AVCursorPicture picture;
             picture.width = picture.height = 1;
             picture.argb = {0xFF000000};
             const AVCursor named = avSysMakeCursor("1080", picture);
             avSysSetCursor(named);
             // The named cursor was set before this one, yet this one is reported as 1: names do
             // not use up numbers. Numbering also starts over for each case, since the case before
             // this one had reached 2.
             avSysSetCursor(AVCursor{&plugInCursor});
             avSysSetCursor(AVCursor{});
             avSysSetCursor(named);
         },
         {"cursor 1080", "cursor 1", "cursor arrow", "cursor 1080"}},
        {"modal operations nest; windows and locks count",
         [] {
             static int dialog, palette;
             avAppBeginModal(&dialog);
             // A null window counts as a level too. The end lines carry the depth being left, so
             // two nested operations read 1, 2, 2, 1.
             avAppBeginModal(nullptr);
             avAppEndModal();
             avAppEndModal();
             avWinRegisterModeless(&palette);
             avWinRegisterModeless(&palette);  // once only
             avWinUnregisterModeless(&dialog);  // unknown: nothing
             avWinUnregisterModeless(&palette);
             avWinLockViewer(true);
             avWinLockViewer(true);
             avWinLockViewer(false);
             avWinLockViewer(false);
         },
         {"modal begin 1", "modal begin 2", "modal end 2", "modal end 1", "window registered (1 modeless)",
          "window unregistered (0 modeless)", "viewer locked (1)", "viewer locked (2)", "viewer unlocked (1)",
          "viewer unlocked (0)"}},
        {"progress texts are cut and kept on one line",
         [] {
             avProgressBegin();
             avProgressSetText("Reading\npages");
             // 58 letters and one two-byte character make 60 bytes, which is what is kept. The
             // second such character is dropped whole and "..." follows, so the cut never leaves
             // half a character. In the text before it, the line break has become a space.
             avProgressSetText(std::string(58, 'x') + "\xc3\xa9\xc3\xa9");  // é straddles the limit
             avProgressEnd();
         },
         {"progress begin", "progress text Reading pages", "progress text " + std::string(58, 'x') + "\xc3\xa9...",
          "progress end"}},
        {"selections set, replaced and cleared",
         [] {
             AVSelectionServer server;
             server.type = &selectionType;
             avAppRegisterSelectionServer(server);
             static int road;
             avViewSetSelection(activityView, atomFromString("Feature"), &road, true);
             // Setting over an existing selection reports the old one as cleared before the new
             // one, even when both are the same object.
             avViewSetSelection(activityView, atomFromString("Feature"), &road, true);
             avViewClearSelection(activityView, true);
             avViewClearSelection(activityView, true);  // none left: nothing
         },
         {"selection Feature", "selection cleared Feature", "selection Feature", "selection cleared Feature"}},
        {"function-table servers and tables",
         [] {
             hftServerNew("TEST:Empty", &provideNothing, nullptr, nullptr);
             hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
             hftAcquire(atomFromString(FormsTableName), FormsTableVersion);  // the same answer: quiet
             hftAcquire(atomFromString("TEST:Empty"), 1);
             // No server has this name, so the answer is "none"; asking again with the same answer
             // is quiet. The version is written in hexadecimal.
             hftAcquire(atomFromString("TEST:Nobody"), 0x20000);
             hftAcquire(atomFromString("TEST:Nobody"), 0x20000);
             hftServerNew("TEST:Nobody", &provideNothing, nullptr, nullptr);
             // Creating a server is reported, destroying it is not. The same name can then be
             // registered again and gives a second "table server" line.
             hftServerDestroy(hftServerNew("TEST:Later", &provideTable, nullptr, nullptr));
             const HFTServer later = hftServerNew("TEST:Later", &provideTable, nullptr, nullptr);
             hftAcquire(atomFromString("TEST:Later"), 1);
             hftServerDestroy(later);
             hftAcquire(atomFromString("TEST:Later"), 1);  // its answer changed
         },
         {"table server TEST:Empty", "table Forms 0x10002", "table TEST:Empty 0x1 none",
          "table TEST:Nobody 0x20000 none", "table server TEST:Nobody", "table server TEST:Later",
          "table server TEST:Later", "table TEST:Later 0x1", "table TEST:Later 0x1 none"}},
        {"\"Forms\" scripts, cut at the limit",
         [] {
             // The line break becomes a space. Each run acquires the table again, but the answer
             // stays the same, so "table Forms" appears once for the three runs. The last script
             // has 70 letters, of which 60 are kept before "...".
             runScript("this.dirty = false;\napp.beep();");
             runScript(nullptr);
             runScript(std::string(70, 'y').c_str());
         },
         {"table Forms 0x10002", "forms script this.dirty = false; app.beep();", "forms script none",
          "forms script " + std::string(60, 'y') + "..."}},
        {"an alert shows its message and answers its first button",
         [] {
             // A wrong answer adds a line of its own, which makes the comparison of the lines
             // fail.
             if (avAlert(1, "Stamp missing!", "Continue", "", "", true) != 1)
                 activityReport("not the first button");
         },
         {"alert Stamp missing!"}},
    };
    return all;
}

class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override { avAppInitialize(AppConfig{}); }
    // The listener goes first, so that nothing from starting the host afresh can reach it; the
    // second test relies on this to get rid of its throwing listener. The two removals match the
    // two registrations one case makes.
    void TearDown() override {
        activitySetListener(nullptr);
        notifyUnregister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
        notifyUnregister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
        avAppInitialize(AppConfig{});
    }
};

TEST_F(ActivityTest, ReportsWhatHappensInTheHost) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The order matters: the host starts afresh and the list is emptied before the listener is
        // installed, so the lines hold only what the case itself does.
        avAppInitialize(AppConfig{});
        lines().clear();
        activitySetListener([](const std::string& line) { lines().push_back(line); });
        c.drive();
        activitySetListener(nullptr);
        EXPECT_THAT(lines(), ElementsAreArray(c.expected));
        // Runs after every case, though only one registers, so removing a procedure that is not
        // registered has to be harmless.
        notifyUnregister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
        notifyUnregister(notify::ViewOpened, ExtensionId{}, &noteViewOpened, nullptr);
    }
}

TEST_F(ActivityTest, NothingIsReportedWithoutAListenerAndAThrowingOneChangesNothing) {
    lines().clear();
    avAppBeginModal(nullptr);
    avAppEndModal();
    EXPECT_THAT(lines(), IsEmpty());

    // The exception must stay inside the reporting: neither call may let it out, and the depth of
    // 1 in between shows that the modal operation still began.
    activitySetListener([](const std::string&) { throw std::runtime_error("listener fails"); });
    EXPECT_NO_THROW(avAppBeginModal(nullptr));
    EXPECT_EQ(avAppModalDepth(), 1);
    EXPECT_NO_THROW(avAppEndModal());
}

} // namespace
