// Dropping a module's procedures (host/ModuleProcs.h), with this test
// program standing for the module: everything registered here goes, the
// host's own registrations stay, and nothing dropped is called.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/FileSys.h"
#include "host/HFT.h"
#include "host/ModuleProcs.h"
#include "host/Notify.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace host;
using ::testing::IsEmpty;

namespace {

// A function-local static is built at its first use, so any procedure can log without regard to
// static initialisation order. It is shared by all tests of this program, which is why SetUp
// empties it.
std::vector<std::string>& ran() {
    static std::vector<std::string> r;
    return r;
}

// The procedures below log through this one, and its address also tells thisModule which module
// the program is.
void note(const char* what) { ran().push_back(what); }

// Logs and then returns true through the comma operator. A dispatch that is expected to return
// false therefore checks the result as well as the log.
bool cursor(AVPageView, int, int, void*) { return note("cursor"), true; }
bool click(AVPageView, int, int, std::uint32_t, int, void*) { return note("click"), true; }
bool key(AVPageView, std::uint16_t, std::uint32_t, void*) { return note("key"), true; }
void draw(AVPageView, const AVDevRect&, void*) { note("draw"); }
void idle(void*) { note("idle"); }
void hook(void*, WindowChange, const AVDevRect&, void*) { note("hook"); }
void notified(const Notification&, void*) { note("notification"); }
void execute(void*) { note("execute"); }
// Leaves no note, unlike deactivate, so an empty log says nothing about calls of this procedure.
// featureType and provide are silent in the same way.
Atom measureType(AVTool, void*) { return atomFromString("TEST:Measure"); }
void deactivate(AVTool, void*) { note("deactivate"); }
Atom featureType(void*) { return atomFromString("TEST:Feature"); }
void losing(AVPageView, void*, bool, void*) { note("losing selection"); }
HFT provide(HFTServer server, std::uint32_t, void*) { return hftNew(server, 1); }
void destroyed(HFTServer, void*) { note("server destroyed"); }
// These two only lend their addresses as table entries. Two distinct functions let a test replace
// an entry twice from the same module.
void replacement() {}
void otherReplacement() {}

// Forwards to the default file system and differs only in its name, which is what findFileSys
// looks for after the drop.
class ZipFileSys : public ForwardingFileSys {
public:
    ZipFileSys() : ForwardingFileSys(defaultFileSys()) {}
    Atom name() override { return atomFromString("TEST:ZipFileSys"); }
};

// Only the address of this object counts: it gives the tests a view handle that is not null
// without opening a window.
int viewObject;
const AVPageView view{&viewObject};

// Any function defined in this program would do as the argument, since all of them lie in the same
// module.
const void* thisModule() { return moduleBaseOf(reinterpret_cast<const void*>(&note)); }

class ModuleProcsTest : public ::testing::Test {
protected:
    // Initialises the host afresh for each test. The log is cleared afterwards, so that anything
    // noted during the initialisation is discarded too.
    void SetUp() override {
        avAppInitialize(AppConfig{});
        ran().clear();
    }
    // Takes zip_ out before the fixture destroys it. This also runs after tests that never
    // registered it and after a drop that already removed it.
    void TearDown() override {
        unregisterFileSys(zip_);
        avAppInitialize(AppConfig{});
    }
    ZipFileSys zip_;
};

TEST_F(ModuleProcsTest, TheModulesProceduresGoAndTheHostsStay) {
    // Both checks guard the rest of the test: with a null base, or with the host in the same
    // module as the test, the drop could not tell the two sets of procedures apart.
    ASSERT_NE(thisModule(), nullptr);
    ASSERT_NE(thisModule(), moduleBaseOf(reinterpret_cast<const void*>(&avAppInitialize)));

    avAppRegisterForPageViewAdjustCursor(&cursor, nullptr);
    avAppRegisterForPageViewClicks(&click, nullptr);
    avAppRegisterForPageViewRightClicks(&click, nullptr);
    avAppRegisterForPageViewKeyDown(&key, nullptr);
    avAppRegisterForPageViewDrawing(&draw, nullptr);
    avAppRegisterIdleProc(&idle, nullptr, 1);
    avAppRegisterWindowHook(&hook, nullptr);
    notifyRegister(notify::ViewOpened, ExtensionId{}, &notified, nullptr);

    AVToolProcs toolProcs;
    toolProcs.type = &measureType;
    toolProcs.deactivate = &deactivate;
    const AVTool measure = avAppRegisterTool(toolProcs);
    // The tool to be dropped is made the active one, so the drop also has to choose another active
    // tool, and has to do it without calling deactivate.
    avAppSetActiveTool(measure, true);

    AVSelectionServer server;
    server.type = &featureType;
    server.losingSelection = &losing;
    avAppRegisterSelectionServer(server);
    // Just an address to serve as selection data. The selection belongs to the server registered
    // above, so dropping the server has to clear it without calling losing.
    static int road;
    avViewSetSelection(view, atomFromString("TEST:Feature"), &road, true);

    const AVMenu tools = avMenubarAcquireMenuByName(avAppGetMenubar(), "Tools");
    // The test keeps its own reference to the item until the end, which lets it still ask for the
    // parent menu and try to execute the item after the drop.
    const AVMenuItem item = avMenuItemNew("Measure", "TEST:Measure", AVMenu{}, false, AVIcon{});
    avMenuItemSetExecuteProc(item, &execute, nullptr);
    avMenuAddMenuItem(tools, item, 0);
    const AVToolBar bar = avToolBarNew("TEST:Bar", "Bar");
    const AVToolButton button = avToolButtonNew(atomFromString("TEST:Button"), AVIcon{}, false, false);
    avToolButtonSetExecuteProc(button, &execute, nullptr);
    avToolBarAddButton(bar, button, false, AVToolButton{});

    hftServerNew("TEST:Table", &provide, &destroyed, nullptr);
    const HFT forms = hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
    // Read before the replacement, so this is the host's own entry, to which the drop must return.
    const HFTEntry hostScript = hftGetEntry(forms, FormsSelectorExecuteScript);
    hftReplaceEntry(forms, FormsSelectorExecuteScript, &replacement, 0);
    registerFileSys(zip_);

    dropProceduresOfModule(thisModule());

    // Nothing of this program runs any more, nor ran while dropped.
    EXPECT_FALSE(avDispatchAdjustCursor(view, 1, 2));
    EXPECT_FALSE(avDispatchClick(view, 1, 2, 0, 1));
    EXPECT_FALSE(avDispatchRightClick(view, 1, 2, 0, 1));
    EXPECT_FALSE(avDispatchKeyDown(view, 'a', 0));
    // The next calls return nothing, so the empty log below is the only evidence that draw, idle,
    // hook and notified were not reached.
    avRunPageViewDrawing(view, AVDevRect{0, 0, 10, 10});
    avAppRunIdle(2);
    avRaiseWindowChange(nullptr, WindowChange::Move, AVDevRect{});
    Notification opened;
    opened.selector = notify::ViewOpened;
    notifyBroadcast(opened);
    EXPECT_FALSE(avMenuItemExecute(item));
    EXPECT_FALSE(avToolButtonExecute(button));
    // The log has not been cleared since SetUp, so this covers the registrations, the drop itself
    // and all the dispatches after it.
    EXPECT_THAT(ran(), IsEmpty());

    EXPECT_EQ(avAppGetActiveTool(), avAppGetDefaultTool());
    EXPECT_FALSE(avAppGetToolByType(atomFromString("TEST:Measure")));
    EXPECT_FALSE(avAppHasSelectionServer(atomFromString("TEST:Feature")));
    EXPECT_FALSE(avViewSelectionType(view));
    // The item and the button still exist as handles, but each has been taken out of its menu or
    // toolbar.
    EXPECT_EQ(avMenuItemGetParentMenu(item), AVMenu{});
    EXPECT_EQ(avToolButtonGetToolBar(button), AVToolBar{});
    EXPECT_FALSE(hftAcquire(atomFromString("TEST:Table"), 1));
    EXPECT_EQ(hftGetEntry(forms, FormsSelectorExecuteScript), hostScript);
    EXPECT_EQ(findFileSys(atomFromString("TEST:ZipFileSys")), nullptr);

    // The host's own stay.
    EXPECT_EQ(hftAcquire(atomFromString(FormsTableName), FormsTableVersion), forms);
    EXPECT_EQ(avToolType(avAppGetDefaultTool()), atomFromString("Hand"));
    // Finding a host item by name shows that the menu bar lost only what this module added. The
    // acquired reference is released again.
    const AVMenuItem open = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Open");
    EXPECT_TRUE(open);
    avMenuItemRelease(open);
    avMenuItemRelease(item);
    avMenuRelease(tools);
}

TEST_F(ModuleProcsTest, AReplacedEntryGetsBackTheLatestOneOfAnotherModule) {
    // std::abort stands for another module's procedure: it lies in the C library.
    const auto other = reinterpret_cast<HFTEntry>(&std::abort);
    ASSERT_NE(moduleBaseOf(reinterpret_cast<const void*>(other)), thisModule());
    const HFT forms = hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
    // The entry goes from the host's procedure to replacement, then to other, then to
    // otherReplacement. Dropping this module removes the first and third replacements, so the one
    // in the middle becomes current and not the host's original.
    hftReplaceEntry(forms, FormsSelectorExecuteScript, &replacement, 0);
    hftReplaceEntry(forms, FormsSelectorExecuteScript, other, 0);
    hftReplaceEntry(forms, FormsSelectorExecuteScript, &otherReplacement, 0);

    dropProceduresOfModule(thisModule());
    EXPECT_EQ(hftGetEntry(forms, FormsSelectorExecuteScript), other);
}

TEST_F(ModuleProcsTest, AViewerToolWithAPlugInsDeactivateProcedureStaysAndGetsItsOwnBack) {
    // The tool is the host's own and only its deactivate procedure comes from this module. Hence
    // the drop must restore the procedure and keep the tool, whereas the first test's tool, whose
    // type procedure is the module's, goes entirely.
    const AVTool text = avAppGetToolByType(atomFromString("Text"));
    avToolSetDeactivateProc(text, &deactivate);
    avAppSetActiveTool(text, true);
    // Leaving the tool once proves that the procedure really is called at this point. Without
    // that, the empty log at the end would prove nothing.
    avAppSetActiveTool(avAppGetDefaultTool(), true);
    EXPECT_EQ(ran(), std::vector<std::string>{"deactivate"});
    ran().clear();
    // The tool is active again during the drop, which must neither switch it off nor call the
    // procedure.
    avAppSetActiveTool(text, true);

    dropProceduresOfModule(thisModule());

    EXPECT_EQ(avAppGetToolByType(atomFromString("Text")), text);
    EXPECT_EQ(avAppGetActiveTool(), text);
    // Leaves the tool a second time, now without the module's procedure, so nothing is noted.
    avAppSetActiveTool(avAppGetDefaultTool(), true);
    EXPECT_THAT(ran(), IsEmpty());
}

} // namespace
