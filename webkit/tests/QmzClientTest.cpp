// The collaboration-manager client against a stand-in manager on a loopback
// port (testsupport/helpers/fake_collaboration_manager.py, which logs each
// request decoded), and its launch of a recording program.
#include "webkit/QmzClient.h"

#include "webkit/tests/FakeCollaborationManager.h"

#include "platform/Registry.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/RecordingProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "toolkit/FormattedText.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vantorel;
using qmzkit::QmzClient;
using toolkit::String;
namespace vt = vantorel::testing;
using webkit_test::FakeManager;
using webkit_test::qmzConfig;

namespace {

// A client whose poller waits for an hour: commands only (stop wakes it).
qmzkit::QmzClientOpts commandsOnly() {
    qmzkit::QmzClientOpts opts;
    opts.pollInterval = std::chrono::hours(1);
    return opts;
}

// Records the start and stop events and lets the test wait for a count.
class EventLog : public toolkit::Observer {
public:
    void update(toolkit::Subject*, toolkit::EventArgs* args) override {
        // An event of another type is recorded as -1, which equals neither true (1) nor false (0),
        // so it makes the list comparisons in the tests fail.
        auto* event = dynamic_cast<qmzkit::QmzStartStopEvent*>(args);
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event ? event->running : -1);
        changed_.notify_all();
    }
    // Returns a copy taken under the lock, so the caller can compare it while the poller goes on.
    // After 60 seconds it returns whatever has arrived, and the caller's comparison fails on the
    // short list instead of the test hanging.
    std::vector<int> waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is checked before the first wait, so an event recorded before this call
        // counts too.
        changed_.wait_for(guard, std::chrono::seconds(60), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    // Guards events_, which the polling thread appends to while the test thread reads.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> events_;
};

} // namespace

TEST(QmzClient, PollingReportsOneStartThenOneStop) {
    // Held by pointer so that the test can end the manager midway while the client lives on.
    auto manager = std::make_unique<FakeManager>(std::vector<std::string>{"--running-from", "3"});
    ASSERT_NE(manager->server.port(), 0);
    qmzkit::QmzClientOpts opts;
    opts.pollInterval = std::chrono::milliseconds(5);
    // Declared before the client, so it is destroyed after it: the client holds its address from
    // attach to detach.
    EventLog events;
    QmzClient client(qmzConfig(true, manager->server.port()), opts);
    client.attach(&events);
    EXPECT_EQ(client.baseUrl(), String("127.0.0.1:" + std::to_string(manager->server.port())));
    // The fifth poll is asked only after the fourth answer was handled.
    manager->waitForPolls(5);
    // Several polls have been answered by now, yet there is one entry: events mark a change of
    // state, not each poll.
    EXPECT_EQ(events.waitFor(1), std::vector<int>{true});
    EXPECT_TRUE(client.running());
    // With the manager gone the next polls find nobody, which the client must report as a stop:
    // the list goes from 1 to 1, 0.
    manager.reset();
    EXPECT_EQ(events.waitFor(2), (std::vector<int>{true, false}));
    client.stop();
    EXPECT_FALSE(client.polling());
    // Two events are already there, so this returns at once. Since the poller has ended, it shows
    // that stop() itself added no third event.
    EXPECT_EQ(events.waitFor(2), (std::vector<int>{true, false}));
    EXPECT_FALSE(client.running());
    client.detach(&events);
}

TEST(QmzClient, CommandsReachTheManagerWithTheirValuesIntact) {
    FakeManager manager;
    QmzClient client(qmzConfig(true, manager.server.port()), commandsOnly());
    toolkit::StringVec forms;
    forms.add("A");
    forms.add("B");
    // Holds characters with a meaning of their own in a URL, and the two UTF-8 bytes of an
    // accented letter. Sent unescaped, the & would end the file value after "a" and the # would
    // cut off the rest.
    const std::string path = "/tmp/my maps/a&b#c%d+e=\xC3\xA9.twx";
    EXPECT_TRUE(client.importFile(String(path), forms));
    EXPECT_TRUE(client.lockForm("Spot&Report#1~2"));
    EXPECT_TRUE(client.unlockForm("50%"));
    // An empty list still sends the forms parameter, with an empty value, as the last expected
    // entry shows.
    EXPECT_TRUE(client.importFile("x.twx", toolkit::StringVec()));
    EXPECT_EQ(manager.requests(),
              (std::vector<std::string>{"/Import\tfile=" + path + "\tforms=A,B", "/LockForm\tform=Spot&Report#1~2",
                                        "/UnlockForm\tform=50%", "/Import\tfile=x.twx\tforms="}));
}

TEST(QmzClient, ReplyBodiesDecideWhateverTheStatus) {
    const struct {
        std::vector<std::string> options;
        bool locked;
    } cases[] = {
        {{"--body", "LockForm=No"}, false},
        {{"--body", "LockForm=Yes, more"}, true},
        {{"--body", "LockForm=Yes", "--status", "LockForm=500"}, true},
    };
    // A fresh manager for each case, since the reply is fixed by the options it is started with.
    // Text after "Yes" does no harm, and a "Yes" sent with status 500 still counts as locked.
    for (const auto& c : cases) {
        FakeManager manager(c.options);
        QmzClient client(qmzConfig(true, manager.server.port()), commandsOnly());
        EXPECT_EQ(client.lockForm("F"), c.locked) << c.options[1];
    }
}

TEST(QmzClient, FavouriteFormsAreTheReplyCutAtCommas) {
    FakeManager manager({"--body", "FavoriteForms=Spot Report,Damage~1"});
    QmzClient client(qmzConfig(true, manager.server.port()), commandsOnly());
    toolkit::StringVec forms;
    // An entry already in the list must survive: the reply's two names are appended, giving 1 + 2
    // = 3, with the new ones at indexes 1 and 2.
    forms.add("Kept");
    ASSERT_TRUE(client.favoriteForms(forms));
    ASSERT_EQ(forms.count(), 3u);
    EXPECT_EQ(forms[1], String("Spot Report"));
    EXPECT_EQ(forms[2], String("Damage~1"));
}

TEST(QmzClient, AStalledOrMissingManagerFailsWithinTheLimit) {
    FakeManager manager;
    vt::RefusingLoopbackPort refusing;
    qmzkit::QmzClientOpts opts = commandsOnly();
    // Short limits, used by both clients below, so that the ten seconds allowed for the hanging
    // request leave ample room on a slow machine.
    opts.http = webkit::HttpClientOpts{500, 1000};
    QmzClient stalled(qmzConfig(true, manager.server.port()), opts);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(stalled.sendCommand("/Hang"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    QmzClient absent(qmzConfig(true, refusing.port()), opts);
    toolkit::StringVec forms;
    EXPECT_FALSE(absent.favoriteForms(forms));
    // A failed request adds nothing to the caller's list.
    EXPECT_EQ(forms.count(), 0u);
    EXPECT_FALSE(absent.lockForm("F"));
}

TEST(QmzClient, ADeadProxyInTheEnvironmentChangesNothing) {
    FakeManager manager;
    vt::RefusingLoopbackPort deadProxy;
    // Set before the client is made, so the variables are in place whether they are read at
    // construction or with each request.
    vt::ScopedEnv env;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"})
        env.set(name, "http://127.0.0.1:" + std::to_string(deadProxy.port()));
    env.set("no_proxy", std::nullopt);
    QmzClient client(qmzConfig(true, manager.server.port()), commandsOnly());
    EXPECT_TRUE(client.lockForm("F"));
}

TEST(QmzClient, ADisabledInterfaceStartsNoThreadAndAnswersFalse) {
    QmzClient client(qmzConfig(false, 1));
    EXPECT_FALSE(client.polling());
    EXPECT_TRUE(client.baseUrl().isEmpty());
    EXPECT_FALSE(client.lockForm("F"));
    EXPECT_FALSE(client.running());
}

class QmzLaunchTest : public ::testing::Test {
protected:
    // Points the registry at the scratch folder, so each test starts with no install path and
    // leaves the machine's own settings alone. The client already exists by then, so the path has
    // to be looked up at launch.
    void SetUp() override { env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry")); }

    // A failed ASSERT here leaves only this helper, not the test that called it; the test is
    // marked failed but runs on.
    void registerInstallPath(const std::string& folder) {
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::Hive::LocalMachine, std::string("SOFTWARE\\Vantorel Technologies\\"
                                                                       "InstalledProducts\\") +
                                                               QmzClient::kProductName),
                  platform::RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(toolkit::registryTextBytes(
                                                    folder.c_str()))),
                  platform::RegistryStatus::Ok);
    }

    // Declared first and so destroyed last, after the environment and the client that refer to it.
    vt::TempFolder folder_{"qmz-launch"};
    vt::ScopedEnv env_;
    QmzClient client_{qmzConfig(false, 1)};
};

TEST_F(QmzLaunchTest, StartsTheProgramBelowTheInstallFolderAndKeepsNoChild) {
    folder_.write("manager/.keep", "");
    registerInstallPath(folder_.pathOf("manager"));
    // The path was registered without a final slash; installFolder() adds it, so the program name
    // can be appended directly.
    EXPECT_EQ(QmzClient::installFolder(), String(folder_.pathOf("manager") + "/"));
    vt::RecordingProgram program(folder_.pathOf("manager/") + QmzClient::kProgramName);
    ASSERT_TRUE(client_.launch());
    // Not even an ended child waiting to be reaped may remain under the test process.
    EXPECT_TRUE(vt::childrenOf(getpid()).empty());
    EXPECT_EQ(program.nextArguments(), std::vector<std::string>{});
    ASSERT_TRUE(client_.launchWith("-open \"two words\""));
    // The quotes group the two words into one argument and are themselves removed.
    EXPECT_EQ(program.nextArguments(), (std::vector<std::string>{"-open", "two words"}));
    EXPECT_TRUE(client_.errorText().isEmpty());
}

TEST_F(QmzLaunchTest, NotInstalledOrNotExecutableFails) {
    EXPECT_TRUE(QmzClient::installFolder().isEmpty());
    EXPECT_FALSE(client_.launch());
    // Without an install path there is no system error to report, so the text stays empty, unlike
    // the failure below.
    EXPECT_TRUE(client_.errorText().isEmpty());
    const std::string program = folder_.write(std::string("manager/") + QmzClient::kProgramName, "#!/bin/sh\n");
    // The file exists but has no execute bit, so the launch fails with EACCES rather than a
    // missing file. This holds for root as well.
    ASSERT_EQ(chmod(program.c_str(), 0644), 0);
    registerInstallPath(folder_.pathOf("manager"));
    EXPECT_FALSE(client_.launch());
    EXPECT_EQ(client_.errorText(), toolkit::systemErrorText(EACCES));
}
