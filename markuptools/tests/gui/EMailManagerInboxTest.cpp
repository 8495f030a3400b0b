// The mail manager's inbox: the change sets of its watcher becoming
// arrivals (the same-second rule on an injected clock), a burst announced
// as one batch with each package read once, the user-interface thread never
// waiting for an arrival, an unreadable package announced as such, the
// watcher following the inbox preference, the refused inbox, the peer
// server that does not start, and, end to end, a package uploaded with curl
// to the manager's own peer server on 127.0.0.1 being announced once in the
// popup with its comment while the inbox indicator turns to "packages
// waiting". Mail events are handled by processing wx's pending events;
// boxes are scripted.
#include "libacro/AVDocManager.h"
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/EmailNotificationFrame.h"
#include "markuptools/collaboration/EmailView.h"
#include "markuptools/collaboration/InboxArrivals.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/collaboration/MailEvent.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "markuptools/tests/support/ImportFixtures.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/Config.h"
#include "toolkit/DirectoryWatcher.h"
#include "toolkit/Exception.h"
#include "twx/TwxStore.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/PeerRequestHandler.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace mt = vantorel::markuptools;
namespace vt = vantorel::testing;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::DirectoryChanges;
using vantorel::toolkit::String;

// How long a test waits for the watcher's thread to report a change.
constexpr auto kPatience = std::chrono::seconds(20);

// Tells the test when the watcher reported a name as added. Attached after
// the manager, it sees each change set once the manager has handled it.
class AddedNameWaiter : public vantorel::toolkit::Observer {
public:
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        auto* changes = dynamic_cast<vantorel::toolkit::DirectoryChangedEventArgs*>(args);
        if (!changes || !changes->changes)
            return;
        std::lock_guard<std::mutex> guard(lock_);
        for (uint32_t i = 0; i < changes->changes->added.count(); ++i)
            added_.push_back(changes->changes->added[i].toStdString());
        seen_.notify_all();
    }
    bool waitFor(const std::string& name) {
        std::unique_lock<std::mutex> lock(lock_);
        return seen_.wait_for(lock, kPatience, [&] {
            for (const std::string& added : added_)
                if (added == name)
                    return true;
            return false;
        });
    }

private:
    std::mutex lock_;
    std::condition_variable seen_;
    std::vector<std::string> added_;
};

vantorel::toolkit::Config collaboration(const std::string& body) {
    return vantorel::toolkit::Config("", "", "", "",
                                     String(("<Collaboration>" + body + "</Collaboration>").c_str()));
}

DirectoryChanges changeSet(std::vector<std::string> added, std::vector<std::string> removed = {}) {
    DirectoryChanges changes;
    for (const std::string& name : added)
        changes.added.add(String(name.c_str()));
    for (const std::string& name : removed)
        changes.removed.add(String(name.c_str()));
    changes.firstAction = added.empty() ? DirectoryChanges::Removed : DirectoryChanges::Added;
    return changes;
}

class EMailManagerInboxTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(NotificationsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        const std::string round = std::to_string(++rounds_);
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + round));
        inbox_ = folder().pathOf("inbox-" + round);
        fs::create_directories(inbox_);
        setInbox(inbox_);
        UserPreferences::instance().setRegistryBool(UserPreferences::dismissImportNotifications(), false);
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answers_);
    }
    void TearDown() override {
        mt::stopMailManager();
        manager_.reset();
        mt::closeReceivedPackageWindows();
        wxTheApp->ProcessPendingEvents();
        scoped_.reset();
        NotificationsTest::TearDown();
    }

    static void setInbox(const std::string& path) {
        UserPreferences::instance().setRegistryString(UserPreferences::p2pImportInboxDirectory(),
                                                      String(path.c_str()));
    }

    // Arrivals taken as ready at once.
    static mt::MailManagerTiming quickTiming() {
        mt::MailManagerTiming timing;
        timing.arrivalWait = std::chrono::milliseconds(0);
        return timing;
    }

    // A manager on the test's clock.
    mt::EMailManager& makeManager(const std::string& body = std::string(),
                                  mt::MailManagerTiming timing = quickTiming()) {
        timing.clock = [this] { return now_; };
        manager_ = std::make_unique<mt::EMailManager>(collaboration(body), timing);
        return *manager_;
    }

    // A folder the watcher does not watch, holding the files; its path.
    std::string unwatchedFolder(const std::vector<std::string>& names) {
        const std::string side = folder().pathOf("side-" + std::to_string(rounds_));
        for (const std::string& name : names)
            folder().write("side-" + std::to_string(rounds_) + "/" + name, "bytes of " + name);
        return side;
    }

    // The paths announced once the arrivals' worker has handed on count
    // files in all.
    std::vector<std::string> announcedAfter(size_t count) {
        EXPECT_TRUE(manager_->arrivals().waitForHandOffs(count, kPatience));
        return announced();
    }

    // The paths announced so far: the popup's, then those queued behind it.
    static std::vector<std::string> announced() {
        wxTheApp->ProcessPendingEvents();
        std::vector<std::string> paths;
        if (mt::receivedPackageShowing())
            paths.push_back(mt::receivedPackagePopup()->item().path().toStdString());
        for (const mt::InboxItem& item : mt::queuedReceivedPackages())
            paths.push_back(item.path().toStdString());
        return paths;
    }

    std::string inPackage(const std::string& folder, const std::string& name, const std::string& comment) {
        auto store = markuptools_test::pointStore({{15.01, 45.16}, {15.03, 45.17}});
        store->setDescription(String(comment.c_str()));
        const std::string path = folder + "/" + name;
        std::string error;
        EXPECT_TRUE(markuptools_test::writeStore(*store, path, error)) << error;
        return path;
    }

    vt::ScopedEnv env_;
    std::string inbox_;
    int64_t now_ = 1000;
    std::unique_ptr<mt::EMailManager> manager_;
    platform::RecordingAnswerer answers_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    static inline int rounds_ = 0;
};

// A name added again within the same second is posted once, a second later
// again; a change set of another kind posts nothing but becomes the
// previous set, so the names it carries are held back within its second
// and the older ones are not. Paths are resolved against the folder; a
// name renamed to counts as added; shares arrive as ".twz" or ".twx", names
// of other files are not shares.
TEST_F(EMailManagerInboxTest, AddedNamesArePostedOncePerSecond) {
    mt::EMailManager& manager = makeManager();
    const std::string side = unwatchedFolder({"a.twz", "b.twz", "c.twz", "d.TWZ", "e.twx", "notes.txt"});
    const String folder(side.c_str());
    const std::string a = side + "/a.twz", b = side + "/b.twz";
    manager.onInboxChanged(changeSet({"a.twz", "notes.txt"}), folder);
    EXPECT_EQ(announcedAfter(1), std::vector<std::string>{a});
    manager.onInboxChanged(changeSet({"a.twz"}), folder);
    now_ += 1;
    manager.onInboxChanged(changeSet({"a.twz", "b.twz"}), folder);
    EXPECT_EQ(announcedAfter(3), (std::vector<std::string>{a, a, b}));
    manager.onInboxChanged(changeSet({}, {"c.twz"}), folder);
    manager.onInboxChanged(changeSet({"a.twz", "c.twz"}), folder);
    EXPECT_EQ(announcedAfter(4), (std::vector<std::string>{a, a, b, a}));
    now_ += 1;
    DirectoryChanges renamed;
    renamed.oldNames.add("d.part");
    renamed.newNames.add("d.TWZ");
    manager.onInboxChanged(renamed, folder);
    EXPECT_EQ(announcedAfter(5), (std::vector<std::string>{a, a, b, a, side + "/d.TWZ"}));
    now_ += 1;
    manager.onInboxChanged(changeSet({"e.twx"}), folder);
    EXPECT_EQ(announcedAfter(6), (std::vector<std::string>{a, a, b, a, side + "/d.TWZ", side + "/e.twx"}));
    EXPECT_EQ(manager.arrivals().handedOffCount(), 6u);
}

// The user-interface thread never waits for an arrival, however long the
// arrival wait: a file still within it is held by the arrivals' worker
// (nothing to announce, the handler free), a batch the worker hands over is
// announced at once, and the end does not wait out the held file's hour.
TEST_F(EMailManagerInboxTest, TheUserInterfaceNeverWaitsForAnArrival) {
    mt::MailManagerTiming timing;
    timing.arrivalWait = std::chrono::hours(1);
    mt::EMailManager& manager = makeManager("", timing);
    const std::string side = unwatchedFolder({"held.twz", "ready.twz"});
    manager.onInboxChanged(changeSet({"held.twz"}), String(side.c_str()));
    EXPECT_EQ(manager.arrivals().pendingCount(), 1u);
    EXPECT_TRUE(announced().empty());
    const std::string ready = side + "/ready.twz";
    manager.mailEvents().QueueEvent(new mt::wxKVXMailEvent(0, mt::wxKVXMailEvent::kFileAdded, String(ready.c_str())));
    EXPECT_EQ(announced(), std::vector<std::string>{ready});
    manager_.reset();
}

// Fifty packages noted at once reach the user-interface thread as one mail
// event: the popup shows the first, the others queue. Each package is read
// once, when it comes to be shown, so the batch costs one read at first.
TEST_F(EMailManagerInboxTest, ABurstIsAnnouncedAsOneBatchAndEachPackageReadOnce) {
    std::map<std::string, int> reads;
    mt::MailManagerTiming timing = quickTiming();
    timing.reader = [&reads](const String& path) {
        ++reads[path.toStdString()];
        return mt::PackageReading{true, String("comment of ") + path, String()};
    };
    mt::EMailManager& manager = makeManager("", timing);
    int events = 0;
    manager.mailEvents().Bind(mt::KVX_MAIL_EVENT, [&events](mt::wxKVXMailEvent& event) {
        ++events;
        event.Skip();
    });
    std::vector<std::string> names, paths;
    for (int i = 0; i < 50; ++i)
        names.push_back("burst-" + std::to_string(i) + ".twz");
    const std::string side = unwatchedFolder(names);
    for (const std::string& name : names)
        paths.push_back(side + "/" + name);
    manager.onInboxChanged(changeSet(names), String(side.c_str()));
    EXPECT_EQ(announcedAfter(names.size()), paths);
    EXPECT_EQ(events, 1);
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    EXPECT_EQ(reads, (std::map<std::string, int>{{paths[0], 1}}));
    for (const std::string& path : paths) {
        ASSERT_TRUE(markuptools_test::awaitPackageReadings());
        ASSERT_EQ(mt::receivedPackagePopup()->item().path().toStdString(), path);
        EXPECT_EQ(mt::receivedPackagePopup()->commentText()->GetValue().utf8_string(), "comment of " + path);
        mt::receivedPackagePopup()->timer().Notify();
    }
    EXPECT_EQ(reads.size(), paths.size());
    for (const auto& [path, count] : reads)
        EXPECT_EQ(count, 1) << path;
}

// A file that is no package, moved into the watched inbox, is announced as
// unreadable with the reader's reason; it cannot be imported from the popup.
TEST_F(EMailManagerInboxTest, AnUnreadableArrivalIsAnnouncedAsUnreadable) {
    makeManager();
    const std::string staged = unwatchedFolder({"broken.twz"}) + "/broken.twz";
    const std::string arrived = inbox_ + "/broken.twz";
    fs::rename(staged, arrived);
    EXPECT_EQ(announcedAfter(1), std::vector<std::string>{arrived});
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    const mt::EmailNotificationFrame& popup = *mt::receivedPackagePopup();
    EXPECT_TRUE(popup.item().unreadable());
    EXPECT_NE(popup.item().readFailure().toStdString().find(arrived), std::string::npos);
    EXPECT_EQ(popup.commentText()->GetValue().utf8_string(),
              "This package cannot be read: " + popup.item().readFailure().toStdString());
    EXPECT_FALSE(popup.viewButton()->IsEnabled());
}

// The watcher follows the preference: an empty or unchanged one leaves it
// alone; another folder (missing) is made and watched by a new watcher.
TEST_F(EMailManagerInboxTest, WatcherFollowsTheInboxPreference) {
    mt::EMailManager& manager = makeManager();
    const vantorel::toolkit::DirectoryWatcher* first = manager.inboxWatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->running());
    EXPECT_EQ(manager.inboxFolder().toStdString(), inbox_);
    for (const std::string& unchanged : {std::string(), inbox_}) {
        setInbox(unchanged);
        EXPECT_EQ(manager.inboxWatcher(), first);
        EXPECT_EQ(manager.inboxFolder().toStdString(), inbox_);
    }
    const std::string moved = folder().pathOf("moved-" + std::to_string(rounds_) + "/deep/Inbox");
    setInbox(moved);
    EXPECT_TRUE(fs::is_directory(moved));
    EXPECT_EQ(manager.inboxFolder().toStdString(), moved);
    ASSERT_NE(manager.inboxWatcher(), nullptr);
    EXPECT_TRUE(manager.inboxWatcher()->running());
    EXPECT_EQ(manager.inboxWatcher()->folder().text().toStdString(), moved);
}

// An inbox below a plain file cannot be made or watched. Set while the
// manager runs, the refusal is shown in a box and no watcher is left; at
// construction, the constructor throws the watcher error and leaves
// nothing observing the preferences.
TEST_F(EMailManagerInboxTest, AnInboxThatCannotBeWatchedIsRefused) {
    const std::string file = folder().write("plain-" + std::to_string(rounds_), "a file");
    mt::EMailManager& running = makeManager();
    setInbox(file + "/Inbox");
    ASSERT_EQ(answers_.boxes().size(), 1u);
    EXPECT_EQ(answers_.boxes()[0].text, "Cannot start DirectoryWatcher on " + file + "/Inbox");
    EXPECT_EQ(running.inboxWatcher(), nullptr);
    manager_.reset();

    setInbox(inbox_);
    setInbox(file + "/Inbox");
    const uint32_t observers = UserPreferences::instance().observerCount();
    try {
        makeManager();
        ADD_FAILURE() << "no exception";
    } catch (const vantorel::common::AdHocException& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot start DirectoryWatcher on " + file + "/Inbox");
    }
    EXPECT_EQ(UserPreferences::instance().observerCount(), observers);
    EXPECT_EQ(mt::mailManager(), nullptr);
}

// A configured peer server that cannot start is reported; the manager
// keeps the handler and works on.
TEST_F(EMailManagerInboxTest, APeerServerThatDoesNotStartIsReported) {
    mt::EMailManager& manager = makeManager("<twxServer>127.0.0.1</twxServer>");
    ASSERT_NE(manager.peerHandler(), nullptr);
    EXPECT_FALSE(manager.peerHandler()->running());
    ASSERT_EQ(answers_.boxes().size(), 1u);
    EXPECT_EQ(answers_.boxes()[0].text, "Cannot start Server");
    EXPECT_NE(manager.inboxWatcher(), nullptr);
}

// A peer uploads a package with curl to the process-wide manager's server
// (its port read from the server kept under "SERVER"): one mail event, the
// popup shows the package with its comment, and the inbox indicator shows
// waiting packages once the refresh the change set queued has run.
TEST_F(EMailManagerInboxTest, AnUploadedPackageIsAnnouncedOnce) {
    ASSERT_TRUE(vt::toolAvailable("curl")) << vt::missingTool("curl");
    env_.set("CARTELLE_DATA", VANTOREL_TEST_PRODUCT_DIR);
    mt::startMailManager(collaboration("<twxServer>127.0.0.1</twxServer><listenPort>0</listenPort>"), quickTiming());
    ASSERT_NE(mt::mailManager(), nullptr);
    auto* server = static_cast<vantorel::webkit::HttpMongooseServer*>(
        vantorel::libacro::AVDocManager::instance().properties().find("SERVER"));
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->listeningPort(), 0);
    auto* indicator = new vantorel::plugin::MiniEMailFrame(nullptr);
    ASSERT_NE(indicator->button(), nullptr);
    EXPECT_EQ(indicator->currentPicture(), &indicator->emptyInboxPicture());

    AddedNameWaiter waiter;
    mt::mailManager()->inboxWatcher()->attach(&waiter);
    const std::string package = inPackage(folder().pathOf(""), "outgoing.twz", "Mill pond, north bank");
    const auto upload = vt::runCommand(
        "curl -sS -o /dev/null -w '%{http_code}' --data-binary @" + vt::shellQuoted(package) +
        " -H 'Content-Type: application/twz' -H 'File-Name: survey' http://127.0.0.1:" +
        std::to_string(server->listeningPort()) + "/twx/collection");
    ASSERT_TRUE(upload.ok()) << upload.output;
    EXPECT_EQ(upload.output, "200");
    ASSERT_TRUE(waiter.waitFor("survey.twz"));
    // Nothing more can come once the watcher stopped.
    mt::mailManager()->inboxWatcher()->stop();
    mt::mailManager()->inboxWatcher()->detach(&waiter);

    const std::string stored = inbox_ + "/survey.twz";
    ASSERT_TRUE(mt::mailManager()->arrivals().waitForHandOffs(1, kPatience));
    EXPECT_EQ(announced(), std::vector<std::string>{stored});
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    ASSERT_NE(mt::receivedPackagePopup(), nullptr);
    EXPECT_TRUE(mt::receivedPackagePopup()->IsShown());
    EXPECT_EQ(mt::receivedPackagePopup()->item().comment().toStdString(), "Mill pond, north bank");
    EXPECT_EQ(mt::receivedPackagePopup()->commentText()->GetValue().utf8_string(), "Mill pond, north bank");
    EXPECT_EQ(indicator->currentPicture(), &indicator->waitingPackagesPicture());
    EXPECT_EQ(vt::runCommand("cmp " + vt::shellQuoted(package) + " " + vt::shellQuoted(stored)).status, 0);
    indicator->Destroy();
}

} // namespace
