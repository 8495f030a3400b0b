// The mail manager started, moved to another inbox and stopped, round after
// round, while writers drop packages into both inbox folders: its watcher's
// and its arrivals' threads deliver to a manager that is being built,
// rewired or torn down. Every package is followed by name to its hand-off:
// the manager hands on what arrives in the inbox it watches, each package
// once, and nothing that arrives in the other folder.
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/InboxArrivals.h"
#include "markuptools/collaboration/MailEvent.h"
#include "plugin/UserPreferences.h"
#include "testsupport/PseudoTerminal.h"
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
#include <functional>
#include <map>
#include <memory>
#include <set>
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

// Writers that drop packages into the inbox folders, written in place or
// renamed in from the folder's staging folder as uploads are. Every package
// has a name of its own ("<phase>-<inbox>-w<writer>-<number>.twz"), so that
// its hand-off can be told from any other and the same-name rule of the
// manager never applies.
class PackageDroppers {
public:
    static constexpr int kWriters = 2;
    // Packages a writer drops at most while dropWhile's work runs.
    static constexpr int kMostWhile = 60;

    explicit PackageDroppers(std::vector<std::string> inboxes) : inboxes_(std::move(inboxes)) {
        for (const std::string& inbox : inboxes_)
            std::filesystem::create_directories(inbox + "/.incoming");
    }

    // Each writer drops `each` packages into every inbox, alternating;
    // returns once all are written.
    void drop(const std::string& phase, int each) {
        run(phase, [each](int dropped) { return dropped < each * 2; }, [] {});
    }

    // The writers drop packages into both inboxes, alternating, while
    // `work` runs on this thread: it starts once each writer has dropped
    // one, and they stop when it has returned.
    void dropWhile(const std::string& phase, const std::function<void()>& work) {
        std::atomic<int> begun{0};
        std::atomic<bool> done{false};
        const auto goOn = [&](int dropped) {
            if (dropped == 1)
                ++begun;
            return dropped < kMostWhile && (dropped == 0 || !done.load());
        };
        run(phase, goOn, [&] {
            EXPECT_TRUE(vantorel::testing::pollUntil([&] { return begun.load() == kWriters; }, kHandOffPatience));
            work();
            done = true;
        });
    }

    // The packages dropped into the inbox (its index) in the phase.
    const std::set<std::string>& dropped(size_t inbox, const std::string& phase) {
        return dropped_[{inbox, phase}];
    }
    bool wasDropped(const std::string& path) const { return all_.count(path) != 0; }

private:
    // Runs the writers until goOn(number dropped by that writer) says no,
    // and `meanwhile` on this thread.
    void run(const std::string& phase, const std::function<bool(int)>& goOn, const std::function<void()>& meanwhile) {
        std::vector<std::vector<std::pair<size_t, std::string>>> written(kWriters);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; goOn(i); ++i) {
                    const size_t inbox = size_t(i) % inboxes_.size();
                    written[size_t(w)].emplace_back(inbox, dropOne(phase, inbox, w, i));
                }
            });
        meanwhile();
        for (std::thread& writer : writers)
            writer.join();
        for (const auto& list : written)
            for (const auto& [inbox, path] : list) {
                dropped_[{inbox, phase}].insert(path);
                all_.insert(path);
            }
    }

    std::string dropOne(const std::string& phase, size_t inbox, int writer, int number) const {
        const std::string& folder = inboxes_[inbox];
        const std::string name = phase + "-" + std::to_string(inbox) + "-w" + std::to_string(writer) + "-" +
                                 std::to_string(number) + ".twz";
        const std::string path = folder + "/" + name;
        if (number % 3 == 0) {
            const std::string staged = folder + "/.incoming/" + name;
            vantorel::testing::writeFile(staged, std::string(size_t(50 + number % 7), 'x'));
            std::rename(staged.c_str(), path.c_str());
        } else {
            vantorel::testing::writeFile(path, std::string(size_t(50 + number % 7), 'x'));
        }
        return path;
    }

    const std::vector<std::string> inboxes_;
    std::map<std::pair<size_t, std::string>, std::set<std::string>> dropped_;
    std::set<std::string> all_;
};

// The packages one manager handed on, as its mail events brought them to
// this thread: how often each came.
class HandOffs {
public:
    explicit HandOffs(mt::EMailManager& manager) : manager_(manager) {
        // Bound after the manager's own handler, so called first; Skip lets
        // the manager announce the batch as well.
        manager.mailEvents().Bind(mt::KVX_MAIL_EVENT, [this](mt::wxKVXMailEvent& event) {
            for (const String& path : event.paths())
                ++times_[path.toStdString()];
            event.Skip();
        });
    }

    // Handles the mail events until every one of the packages was handed
    // on; false when the patience ran out first.
    bool awaitAll(const std::set<std::string>& packages) {
        const auto end = std::chrono::steady_clock::now() + kHandOffPatience;
        for (;;) {
            // Every hand-off counted here queued its event before it was
            // counted, so handling the events after the count sees them.
            const size_t counted = manager_.arrivals().handedOffCount();
            handleEvents();
            if (received(packages))
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            manager_.arrivals().waitForHandOffs(counted + 1,
                                                std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
        }
    }

    // Waits until the manager holds no arrival back, then handles every
    // event its hand-offs queued; false when it never got there.
    bool settle() {
        if (!vantorel::testing::pollUntil([this] { return manager_.arrivals().pendingCount() == 0; },
                                          kHandOffPatience))
            return false;
        const size_t counted = manager_.arrivals().handedOffCount();
        handleEvents();
        // Nothing was lost between the worker and this thread.
        EXPECT_GE(eventPaths(), counted);
        return true;
    }

    const std::map<std::string, int>& times() const { return times_; }
    size_t timesOf(const std::string& path) const {
        const auto found = times_.find(path);
        return found == times_.end() ? 0 : size_t(found->second);
    }

private:
    static void handleEvents() { wxAppConsole::GetInstance()->ProcessPendingEvents(); }
    bool received(const std::set<std::string>& packages) const {
        for (const std::string& path : packages)
            if (times_.count(path) == 0)
                return false;
        return true;
    }
    size_t eventPaths() const {
        size_t total = 0;
        for (const auto& [path, count] : times_)
            total += size_t(count);
        return total;
    }

    mt::EMailManager& manager_;
    std::map<std::string, int> times_;
};

// Each round: a manager starts on one inbox and hands on what the writers
// drop there, but nothing of what they drop into the other folder; it is
// moved to the other inbox while they keep dropping into both (its watcher
// replaced while changes come in); then it hands on what they drop into the
// new inbox and nothing that lands in the old one after the move. What was
// dropped during the move may go either way, but once at most. The manager
// is stopped with its events queued.
TEST(MailManagerWatcherThreads, AMovedManagerHandsOnWhatArrivesInItsNewInboxOnly) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    vantorel::testing::TempFolder folder("mail-manager-watcher");
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    const std::vector<std::string> inboxes{folder.pathOf("InboxA"), folder.pathOf("InboxB")};
    UserPreferences& preferences = UserPreferences::instance();
    // Nothing shows: the test follows the events, not the popup.
    preferences.setRegistryBool(UserPreferences::dismissImportNotifications(), true);
    PackageDroppers droppers(inboxes);

    mt::MailManagerTiming timing;
    timing.arrivalWait = std::chrono::milliseconds(0);
    constexpr int kEach = 4;
    const int rounds = vantorel::testing::stressRounds(4);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const size_t first = size_t(round) % 2;
        const size_t second = 1 - first;
        const std::string tag = "r" + std::to_string(round);
        preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inboxes[first].c_str()));
        auto manager =
            std::make_unique<mt::EMailManager>(vantorel::toolkit::Config("", "", "", "", "<Collaboration/>"), timing);
        HandOffs handOffs(*manager);

        droppers.drop(tag + "before", kEach);
        ASSERT_TRUE(handOffs.awaitAll(droppers.dropped(first, tag + "before")));
        // The preference change moves the manager (update on this thread).
        droppers.dropWhile(tag + "move", [&] {
            preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(),
                                          String(inboxes[second].c_str()));
        });
        EXPECT_EQ(manager->inboxFolder().toStdString(), inboxes[second]);
        droppers.drop(tag + "after", kEach);
        ASSERT_TRUE(handOffs.awaitAll(droppers.dropped(second, tag + "after")));
        ASSERT_TRUE(handOffs.settle());

        for (const std::string& path : droppers.dropped(second, tag + "before"))
            EXPECT_EQ(handOffs.timesOf(path), 0u) << "dropped into the new inbox before the move: " << path;
        for (const std::string& path : droppers.dropped(first, tag + "after"))
            EXPECT_EQ(handOffs.timesOf(path), 0u) << "dropped into the old inbox after the move: " << path;
        for (const auto& [path, times] : handOffs.times()) {
            EXPECT_TRUE(droppers.wasDropped(path)) << path;
            EXPECT_EQ(times, 1) << path;
        }
        // Whatever is queued to the stopped manager goes with it.
        manager.reset();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }
}

} // namespace mail_manager_watcher_test
