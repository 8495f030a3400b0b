// The mail manager started, moved to another inbox and stopped, round after
// round, while writers keep dropping packages into both inbox folders: its
// watcher's and its arrivals' threads deliver to a manager that is being
// built, rewired or torn down, and each batch still reaches the
// user-interface thread as one mail event.
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/InboxArrivals.h"
#include "markuptools/collaboration/MailEvent.h"
#include "plugin/UserPreferences.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/StressRounds.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mail_manager_watcher_test {

namespace mt = vantorel::markuptools;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;

// How long a round waits for the manager's worker; never reached when
// things work.
constexpr auto kHandOffPatience = std::chrono::milliseconds(20000);

// Writers that drop packages into the inbox folders until stopped, written
// in place or renamed in from the folder's staging folder as uploads are.
// Each writer cycles through names of its own, so the folders stay small.
class PackageDroppers {
public:
    static constexpr int kWriters = 2;
    static constexpr int kNamesEach = 40;

    explicit PackageDroppers(std::vector<std::string> inboxes) : inboxes_(std::move(inboxes)) {
        for (const std::string& inbox : inboxes_)
            std::filesystem::create_directories(inbox + "/.incoming");
        for (int w = 0; w < kWriters; ++w)
            writers_.emplace_back([this, w] { drop(w); });
    }
    ~PackageDroppers() { stop(); }
    PackageDroppers(const PackageDroppers&) = delete;
    PackageDroppers& operator=(const PackageDroppers&) = delete;

    void stop() {
        stopping_ = true;
        for (std::thread& writer : writers_)
            if (writer.joinable())
                writer.join();
    }

private:
    void drop(int writer) {
        for (int i = 0; !stopping_.load(); ++i) {
            const std::string& inbox = inboxes_[size_t(i) % inboxes_.size()];
            const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i % kNamesEach) + ".twz";
            const bool upload = i % 3 == 0;
            const std::string written = (upload ? inbox + "/.incoming/" : inbox + "/") + name;
            vantorel::testing::writeFile(written, std::string(size_t(50 + i % 7), 'x'));
            if (upload)
                std::rename(written.c_str(), (inbox + "/" + name).c_str());
        }
    }

    const std::vector<std::string> inboxes_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> writers_;
};

// Each round: a manager starts on one inbox while packages arrive, hands
// something on, is moved to the other inbox (its watcher replaced while
// changes come in), hands something on there, and is stopped while the
// writers go on. What the worker handed on reaches this thread as mail
// events; what was queued to a stopped manager goes with it.
TEST(MailManagerWatcherThreads, ManagersStartMoveAndStopWhileWritersDropPackages) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    vantorel::testing::TempFolder folder("mail-manager-watcher");
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    const std::vector<std::string> inboxes{folder.pathOf("InboxA"), folder.pathOf("InboxB")};
    UserPreferences& preferences = UserPreferences::instance();
    // Nothing shows: the test counts the events, not the popup.
    preferences.setRegistryBool(UserPreferences::dismissImportNotifications(), true);
    PackageDroppers droppers(inboxes);

    mt::MailManagerTiming timing;
    timing.arrivalWait = std::chrono::milliseconds(0);
    const int rounds = vantorel::testing::stressRounds(6);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string& first = inboxes[size_t(round) % 2];
        const std::string& second = inboxes[size_t(round + 1) % 2];
        preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(first.c_str()));
        auto manager =
            std::make_unique<mt::EMailManager>(vantorel::toolkit::Config("", "", "", "", "<Collaboration/>"), timing);
        size_t eventPaths = 0;
        manager->mailEvents().Bind(mt::KVX_MAIL_EVENT, [&](mt::wxKVXMailEvent& event) {
            eventPaths += event.paths().size();
            event.Skip();
        });
        ASSERT_TRUE(manager->arrivals().waitForHandOffs(1, kHandOffPatience));
        const size_t beforeMove = manager->arrivals().handedOffCount();
        // The preference change moves the manager (update on this thread).
        preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(second.c_str()));
        EXPECT_EQ(manager->inboxFolder().toStdString(), second);
        ASSERT_TRUE(manager->arrivals().waitForHandOffs(beforeMove + 1, kHandOffPatience));
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_GT(eventPaths, 0u);
        manager.reset();
        // Whatever was queued to the stopped manager went with it.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }
    droppers.stop();
}

} // namespace mail_manager_watcher_test
