// Selector 39 of geo's function table, called through the table of the
// geo.api the host's loader loaded: the collaboration-manager client behind
// it reports a missing manager, starts a recording program as the manager,
// and, with a stand-in manager answering on its port, reports it running.
// Unloading geo while the client polls joins its thread.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/HFT.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/RawHttp.h"
#include "testsupport/RecordingProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::LoadedGeo;
using geo_module_test::Problems;
using geo_module_test::Session;
namespace vt = vantorel::testing;

const char* const kManagerProduct = "Vantorel Collaboration Manager";
const char* const kNotInstalled = "The Vantorel Collaboration Manager is not installed.";
const char* const kAlreadyRunning = "The Vantorel Collaboration Manager is already running.";

// Calls selector 39 as pinlore's menu item does.
void launchCollaborationManager(Problems& problems) {
    const host::HFT table = host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0);
    problems.check("geo's table is served", bool(table));
    if (!table)
        return;
    using LaunchProc = void (*)();
    if (auto launch = reinterpret_cast<LaunchProc>(host::hftGetEntry(table, 39)))
        launch();
    else
        problems.check("selector 39 present", false);
}

void registerManagerFolder(const std::string& folder, Problems& problems) {
    platform::RegistryKey key;
    problems.check("manager's InstallPath written",
                   key.create(platform::Hive::LocalMachine,
                              std::string("SOFTWARE\\Vantorel Technologies\\InstalledProducts\\") + kManagerProduct) ==
                           platform::RegistryStatus::Ok &&
                       key.writeValue("InstallPath", platform::RegistryValue::text(
                                                         vantorel::toolkit::registryTextBytes(folder.c_str()))) ==
                           platform::RegistryStatus::Ok);
}

// The manager's own configuration in the user's application data, enabling
// its loopback interface on the port.
void enableManagerInterface(const Session& session, int port) {
    session.folder.write("user-data/Vantorel Technologies/Vantorel Collaboration Manager/CollaborationManager.xml",
                         "<CollaborationManager><ipc><enabled>true</enabled><port>" + std::to_string(port) +
                             "</port></ipc></CollaborationManager>");
}

} // namespace

TEST(CollaborationManagerLaunch, NotInstalledShowsTheBox) {
    inChild([](Problems& problems) {
        LoadedGeo geo(problems);
        launchCollaborationManager(problems);
        problems.equal("not-installed boxes", std::to_string(geo_module_test::boxesWith(geo.answerer, kNotInstalled)),
                       "1");
    });
}

TEST(CollaborationManagerLaunch, StartsTheInstalledProgramOnceAndKeepsNoChild) {
    inChild([](Problems& problems) {
        LoadedGeo geo(problems, geo_module_test::World(), [&problems](Session& session) {
            registerManagerFolder(session.folder.pathOf("manager"), problems);
        });
        geo.session.folder.write("manager/.keep", "");
        vt::RecordingProgram program(geo.session.folder.pathOf("manager/Vantorel Collaboration Manager.exe"));
        launchCollaborationManager(problems);
        problems.check("no child kept", vt::childrenOf(getpid()).empty());
        problems.equal("arguments", std::to_string(program.nextArguments().size()), "0");
        problems.equal("manager boxes",
                       std::to_string(geo_module_test::boxesWith(geo.answerer, "Collaboration Manager")), "0");
    });
}

TEST(CollaborationManagerLaunch, ARunningManagerIsReportedAndUnloadJoinsThePoller) {
    inChild([](Problems& problems) {
        vt::TempFolder logs("qmz-gui");
        vt::LoopbackHttpServer manager({vt::LoopbackHttpServer::helper("fake_collaboration_manager.py"),
                                        logs.pathOf("requests.log")});
        problems.check("stand-in manager started", manager.port() != 0);
        LoadedGeo geo(problems, geo_module_test::World(),
                      [&manager](Session& session) { enableManagerInterface(session, manager.port()); });
        // The first call builds the client, which has not polled yet.
        launchCollaborationManager(problems);
        problems.equal("not-installed boxes", std::to_string(geo_module_test::boxesWith(geo.answerer, kNotInstalled)),
                       "1");
        // The second poll is asked only after the first "Yes" was taken in.
        const vt::CommandResult polled = vt::rawHttpExchange(manager.port(), "GET /WaitPolls?n=2 HTTP/1.0\r\n\r\n");
        problems.equal("two polls", std::to_string(polled.status), "0");
        launchCollaborationManager(problems);
        problems.equal("already-running boxes",
                       std::to_string(geo_module_test::boxesWith(geo.answerer, kAlreadyRunning)), "1");
        // The poller runs in geo.api's code: it must be gone before the
        // module is unmapped, or this child would crash here.
        geo.loader.unloadAll();
        problems.check("nothing loaded after unload", geo.loader.loaded().empty());
    });
}
