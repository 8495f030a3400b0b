// Package names against the UTC clock read by date(1) around the call, and
// the hand-off of a worker's calls to the serving (user-interface) thread.

#include "webkit/ShareSender.h"
#include "webkit/UiThreadHandOff.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantorel::testing::runCommand;
using vantorel::toolkit::String;

std::string utcStamp() {
    const auto result = runCommand("date -u +%Y%m%d%H%M%S");
    EXPECT_TRUE(result.ok()) << result.output;
    std::string stamp = result.output;
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r'))
        stamp.pop_back();
    return stamp;
}

// prefix + root + "_" + fourteen digits of the UTC time between the two
// readings of date(1).
TEST(MakePackageFileName, PrefixRootAndTheUtcTimeStamp) {
    const struct {
        const char* root;
        const char* prefix;
    } cases[] = {{"", ""}, {"", "/tmp/.12-3/"}, {"Site 4", "/share/"}, {"Straße", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + "|" + c.prefix);
        const std::string before = utcStamp();
        const std::string name = vantorel::webkit::makePackageFileName(String(c.root), String(c.prefix)).toStdString();
        const std::string after = utcStamp();
        const std::string head = std::string(c.prefix) + c.root + "_";
        ASSERT_EQ(name.substr(0, head.size()), head) << name;
        const std::string stamp = name.substr(head.size());
        EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{14}"))) << name;
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
    }
}

// Calls queued by a worker run on the serving thread, one at a time and in
// order, each before the worker goes on; serving ends once the worker closed.
TEST(UiThreadHandOff, WorkerCallsRunOnTheServingThreadInOrder) {
    vantorel::webkit::UiThreadHandOff handOff;
    const std::thread::id serving = std::this_thread::get_id();
    std::vector<std::string> events;
    bool allOnServingThread = true;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            handOff.runAndWait([&, i] {
                allOnServingThread = allOnServingThread && std::this_thread::get_id() == serving;
                events.push_back("call " + std::to_string(i));
            });
            // The call ran before runAndWait returned; the serving thread is
            // waiting for the next one meanwhile.
            events.push_back("returned " + std::to_string(i));
        }
        handOff.runAndWait([] { throw std::runtime_error("a failing call counts as done"); });
        handOff.close();
    });
    handOff.serveUntilClosed();
    worker.join();
    EXPECT_TRUE(allOnServingThread);
    EXPECT_EQ(events, (std::vector<std::string>{"call 1", "returned 1", "call 2", "returned 2", "call 3",
                                                "returned 3"}));
}

// With an application object the call reaches the user-interface thread
// through its event loop (CallAfter), as in the host, without the thread
// serving the queue itself.
TEST(UiThreadHandOff, CallsReachTheEventLoopOfTheApplication) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    ASSERT_NE(loop, nullptr);
    wxEventLoopBase::SetActive(loop.get());
    vantorel::webkit::UiThreadHandOff handOff;
    const std::thread::id serving = std::this_thread::get_id();
    bool ranOnLoopThread = false;
    std::thread worker([&] {
        handOff.runAndWait([&] {
            ranOnLoopThread = std::this_thread::get_id() == serving;
            loop->ScheduleExit();
        });
        handOff.close();
    });
    loop->Run();
    worker.join();
    wxEventLoopBase::SetActive(nullptr);
    EXPECT_TRUE(ranOnLoopThread);
}

} // namespace
