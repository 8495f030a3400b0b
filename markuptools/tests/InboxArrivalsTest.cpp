// The inbox arrivals: files noted as arrived are held on the worker until
// they are unchanged, then handed on in batches; and, under load, the mail
// manager running on a real inbox while several writers drop packages into
// it, every package handed to the user-interface side exactly once.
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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace inbox_arrivals_test {

namespace fs = std::filesystem;
namespace mt = vantorel::markuptools;
using vantorel::toolkit::String;

// How long a test waits for the worker; never reached when things work.
constexpr auto kArrivalPatience = std::chrono::milliseconds(20000);

// The batches handed on, as the worker delivered them.
class BatchRecorder {
public:
    void take(std::vector<String> paths) {
        std::vector<std::string> batch;
        for (const String& path : paths)
            batch.push_back(path.toStdString());
        std::lock_guard<std::mutex> lock(lock_);
        batches_.push_back(batch);
    }
    std::vector<std::vector<std::string>> batches() const {
        std::lock_guard<std::mutex> lock(lock_);
        return batches_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::vector<std::string>> batches_;
};

mt::InboxArrivalsOpts recordingOpts(BatchRecorder& recorder, std::chrono::milliseconds settle) {
    mt::InboxArrivalsOpts opts;
    opts.settle = settle;
    opts.handOff = [&recorder](std::vector<String> paths) { recorder.take(std::move(paths)); };
    return opts;
}

std::vector<String> asStrings(const std::vector<std::string>& paths) {
    std::vector<String> strings;
    for (const std::string& path : paths)
        strings.push_back(String(path.c_str()));
    return strings;
}

// Fifty files noted together are handed on in one batch, in the order they
// were noted; a file that is gone by the check is dropped.
TEST(InboxArrivals, ABurstIsHandedOnInOneBatch) {
    vantorel::testing::TempFolder folder("inbox-arrivals");
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i)
        paths.push_back(folder.write("p" + std::to_string(49 - i) + ".twz", "package " + std::to_string(i)));
    BatchRecorder recorder;
    mt::InboxArrivals arrivals(recordingOpts(recorder, std::chrono::milliseconds(0)));
    std::vector<std::string> noted = paths;
    noted.insert(noted.begin() + 10, folder.pathOf("gone.twz"));
    arrivals.arrived(asStrings(noted));
    ASSERT_TRUE(arrivals.waitForHandOffs(paths.size(), kArrivalPatience));
    EXPECT_EQ(recorder.batches(), std::vector<std::vector<std::string>>{paths});
    EXPECT_EQ(arrivals.pendingCount(), 0u);
    EXPECT_EQ(arrivals.handedOffCount(), paths.size());
}

// A file whose size differs at the check from what was noted is still being
// written: it waits and goes in a later batch, once two checks agree; the
// steady file noted with it goes at the first check.
TEST(InboxArrivals, AFileStillWrittenWaitsUntilItIsUnchanged) {
    std::mutex lock;
    std::map<std::string, std::vector<int64_t>> sizes = {{"/in/growing.twz", {1, 2, 2}}, {"/in/steady.twz", {5, 5}}};
    BatchRecorder recorder;
    mt::InboxArrivalsOpts opts = recordingOpts(recorder, std::chrono::milliseconds(0));
    opts.probe = [&](const String& path) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<int64_t>& left = sizes.at(path.toStdString());
        mt::InboxFileState state{true, left.front(), 0};
        if (left.size() > 1)
            left.erase(left.begin());
        return state;
    };
    mt::InboxArrivals arrivals(std::move(opts));
    arrivals.arrived(asStrings({"/in/growing.twz", "/in/steady.twz"}));
    ASSERT_TRUE(arrivals.waitForHandOffs(2, kArrivalPatience));
    EXPECT_EQ(recorder.batches(),
              (std::vector<std::vector<std::string>>{{"/in/steady.twz"}, {"/in/growing.twz"}}));
}

// An arrival held for an hour keeps nobody waiting: it is pending, nothing
// is handed on, and the end wakes the worker at once.
TEST(InboxArrivals, AHeldArrivalDoesNotDelayTheEnd) {
    vantorel::testing::TempFolder folder("inbox-arrivals-held");
    BatchRecorder recorder;
    auto arrivals = std::make_unique<mt::InboxArrivals>(recordingOpts(recorder, std::chrono::hours(1)));
    arrivals->arrived(asStrings({folder.write("held.twz", "bytes")}));
    EXPECT_EQ(arrivals->pendingCount(), 1u);
    EXPECT_FALSE(arrivals->waitForHandOffs(1, std::chrono::milliseconds(0)));
    arrivals.reset();
    EXPECT_TRUE(recorder.batches().empty());
}

// Three writers drop packages into a watched inbox, round after round, some
// written in place and some renamed in from a staging folder as uploads are,
// while the mail manager runs: its worker hands every package to the
// user-interface side (mail events handled on this thread) exactly once.
TEST(InboxArrivalsStress, WritersDroppingPackagesAreEachHandedOnOnce) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    vantorel::testing::TempFolder folder("inbox-arrivals-stress");
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    using vantorel::plugin::UserPreferences;
    const std::string inbox = folder.pathOf("Inbox");
    const std::string staging = inbox + "/.incoming";
    fs::create_directories(staging);
    UserPreferences::instance().setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inbox.c_str()));
    // Nothing shows: the test sees the batches, not the popup.
    UserPreferences::instance().setRegistryBool(UserPreferences::dismissImportNotifications(), true);

    mt::MailManagerTiming timing;
    timing.arrivalWait = std::chrono::milliseconds(0);
    mt::EMailManager manager(vantorel::toolkit::Config("", "", "", "", "<Collaboration/>"), timing);
    std::map<std::string, int> handled;
    int events = 0;
    // Bound after the manager's handler, so called first; Skip lets the
    // manager announce the batch as well.
    manager.mailEvents().Bind(mt::KVX_MAIL_EVENT, [&](mt::wxKVXMailEvent& event) {
        ++events;
        for (const String& path : event.paths())
            ++handled[path.toStdString()];
        event.Skip();
    });

    constexpr int kWriters = 3;
    constexpr int kFilesPerWriter = 8;
    const int rounds = vantorel::testing::stressRounds(20);
    size_t dropped = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < kFilesPerWriter; ++i) {
                    const std::string name =
                        "r" + std::to_string(round) + "-w" + std::to_string(w) + "-" + std::to_string(i) + ".twz";
                    const bool upload = i % 2 == 1;
                    const std::string written = (upload ? staging : inbox) + "/" + name;
                    vantorel::testing::writeFile(written, std::string(size_t(100 + i), 'x'));
                    if (upload)
                        std::rename(written.c_str(), (inbox + "/" + name).c_str());
                }
            });
        for (std::thread& writer : writers)
            writer.join();
        dropped += kWriters * kFilesPerWriter;
        ASSERT_TRUE(manager.arrivals().waitForHandOffs(dropped, kArrivalPatience))
            << "round " << round << ": " << manager.arrivals().handedOffCount() << " of " << dropped;
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }
    EXPECT_EQ(handled.size(), dropped);
    for (const auto& [path, times] : handled)
        EXPECT_EQ(times, 1) << path;
    EXPECT_LE(events, int(dropped));
    EXPECT_EQ(manager.arrivals().pendingCount(), 0u);
}

} // namespace inbox_arrivals_test
