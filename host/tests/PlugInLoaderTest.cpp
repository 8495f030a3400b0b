// The plug-in loader over the test plug-ins of VANTOREL_TEST_PLUGINS_DIR
// (host/tests/plugins/): a.api and b.api load; c.api answers an old
// handshake version, d.api fails to initialise, e.api has no entry point,
// f.api is not a module.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/HFT.h"
#include "host/Notify.h"
#include "host/PlugInLoader.h"
#include "host/tests/plugins/TestLog.h"
#include "testsupport/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace host;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

std::vector<std::string>& pluginLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Lines logged while a plug-in's unload runs.
std::vector<std::string>& unloadingLines() {
    static std::vector<std::string> lines;
    return lines;
}

void recordLine(const char* line) {
    pluginLines().push_back(line);
    if (plugInUnloadInProgress())
        unloadingLines().push_back(line);
}

HFT provideLog(HFTServer server, std::uint32_t version, void*) {
    const HFT table = hftNew(server, 1);
    hftReplaceEntry(table, testplugins::LogSelectorLine, reinterpret_cast<HFTEntry>(&recordLine), 0);
    return table;
}

// Lines the plug-ins logged since the last call.
std::vector<std::string> takeLines() {
    std::vector<std::string> lines;
    lines.swap(pluginLines());
    return lines;
}

void broadcastViewOpened() {
    Notification opened;
    opened.selector = notify::ViewOpened;
    notifyBroadcast(opened);
}

class PlugInLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        avAppInitialize(AppConfig{});
        hftServerNew(testplugins::LogTableName, &provideLog, nullptr, nullptr);
        pluginLines().clear();
        unloadingLines().clear();
    }
};

TEST_F(PlugInLoaderTest, RunsThePhasesInOrderAndUnloadsInReverse) {
    std::ostringstream printed;
    PlugInLoader loader(printed);
    loader.load(VANTOREL_TEST_PLUGINS_DIR);

    // Every export precedes every import, so "a" finds the table of "b";
    // each module counts its lines itself, and the host's atoms are shared.
    const std::string sharedAtom = std::to_string(atomFromString("TEST:SHARED").id);
    EXPECT_THAT(takeLines(), ElementsAre("c 1 handshake", "a 1 export", "b 1 export",
                                         "a 2 import: TEST:B:HFT answers 42, atom TEST:SHARED is " + sharedAtom,
                                         "a 3 import", "b 2 import", "d 1 import", "a 4 initialise",
                                         "b 3 initialise", "d 2 initialise fails", "d 3 unload", "b 4 app started"));
    EXPECT_THAT(loader.loaded(), ElementsAre(atomFromString("TEST:A"), atomFromString("TEST:B")));
    EXPECT_THAT(unloadingLines(), ElementsAre("d 3 unload"));
    EXPECT_FALSE(plugInUnloadInProgress());

    const std::string report = printed.str();
    EXPECT_THAT(report, HasSubstr("c.api: not loaded: handshake version 0x10000 instead of 0x20000\n"));
    EXPECT_THAT(report, HasSubstr("d.api: failed initialising: unloaded\n"));
    EXPECT_THAT(report, HasSubstr("e.api: not loaded: no PlugInMain\n"));
    EXPECT_THAT(report, HasSubstr("f.api: not loaded: "));
    EXPECT_THAT(report, Not(HasSubstr("notes.txt")));
    EXPECT_THAT(report, Not(HasSubstr("a.api")));
    EXPECT_THAT(report, Not(HasSubstr("b.api")));

    // What "a" registered reaches it; the notification of "d" went with it.
    const AVMenuItem item = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "TEST:A:Item");
    ASSERT_TRUE(item);
    EXPECT_TRUE(avMenuItemExecute(item));
    avMenuItemRelease(item);
    const AVToolBar bar = avAppGetToolBarByName("TEST:A:Bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(avToolButtonExecute(avToolBarGetButtonByName(bar, atomFromString("TEST:A:Button"))));
    broadcastViewOpened();
    EXPECT_TRUE(avDispatchAdjustCursor(AVPageView{}, 3, 4));
    avAppRunIdle(1);
    EXPECT_THAT(takeLines(), ElementsAre("a 5 menu item", "a 6 button", "a 7 view opened", "a 8 cursor 3 4", "a 9 idle"));

    // "a" unregisters nothing itself: what its module registered is dropped
    // after its unload procedure ran, while the unload counts as running.
    loader.unloadAll();
    EXPECT_THAT(takeLines(), ElementsAre("b 5 unload", "a 10 unload"));
    EXPECT_THAT(unloadingLines(), ElementsAre("d 3 unload", "b 5 unload", "a 10 unload"));
    EXPECT_FALSE(plugInUnloadInProgress());
    EXPECT_THAT(loader.loaded(), IsEmpty());
    broadcastViewOpened();
    EXPECT_FALSE(avDispatchAdjustCursor(AVPageView{}, 3, 4));
    avAppRunIdle(1);
    EXPECT_THAT(takeLines(), IsEmpty());
    EXPECT_FALSE(avMenubarAcquireMenuItemByName(avAppGetMenubar(), "TEST:A:Item"));
    EXPECT_EQ(avToolBarGetNumButtons(avAppGetToolBarByName("TEST:A:Bar")), 0);
    EXPECT_FALSE(hftAcquire(atomFromString("TEST:B:HFT"), 1));
}

// A product keeps its modules in a folder of its own below the plug-ins
// folder: those load with the others, in the order of their paths, and
// nothing deeper down is looked at. Copies of the test plug-ins, so that
// each loads afresh and counts its lines from 1.
TEST_F(PlugInLoaderTest, LoadsThePlugInsOfSubfoldersInPathOrder) {
    namespace fs = std::filesystem;
    const vantorel::testing::TempFolder folder("plug-in-loader");
    const fs::path from(VANTOREL_TEST_PLUGINS_DIR);
    fs::create_directories(folder.pathOf("0/deeper"));
    fs::copy_file(from / "b.api", folder.pathOf("0/b.api"));
    fs::copy_file(from / "a.api", folder.pathOf("a.api"));
    fs::copy_file(from / "c.api", folder.pathOf("0/deeper/c.api"));
    fs::create_directories(folder.pathOf("empty"));

    std::ostringstream printed;
    PlugInLoader loader(printed);
    loader.load(folder.path());
    // By file name "a" would come first; by path "0/b.api" does.
    EXPECT_THAT(loader.loaded(), ElementsAre(atomFromString("TEST:B"), atomFromString("TEST:A")));
    const std::vector<std::string> lines = takeLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 2), ElementsAre("b 1 export", "a 1 export"));
    EXPECT_THAT(lines, Not(::testing::Contains(HasSubstr("c 1"))));
    EXPECT_EQ(printed.str(), "");

    // A failure names the file by its path below the plug-ins folder.
    loader.unloadAll();
    const vantorel::testing::TempFolder broken("plug-in-loader");
    broken.write("plotwise/bad.api", "not a module\n");
    PlugInLoader brokenLoader(printed);
    brokenLoader.load(broken.path());
    EXPECT_THAT(printed.str(), HasSubstr("plotwise/bad.api: not loaded: "));
}

TEST_F(PlugInLoaderTest, AMissingFolderIsPrintedAndLoadsNothing) {
    std::ostringstream printed;
    PlugInLoader loader(printed);
    loader.load(std::string(VANTOREL_TEST_PLUGINS_DIR) + "/missing");
    EXPECT_THAT(printed.str(), HasSubstr("missing: "));
    EXPECT_THAT(loader.loaded(), IsEmpty());
}

} // namespace
