// Package names against the UTC clock read by date(1) around the call, and
// the hand-off of a worker's calls to the serving (user-interface) thread.

#include "webkit/ShareSender.h"
#include "webkit/UiThreadHandOff.h"

#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/Command.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "webkit/MailClient.h"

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

// A missing or empty package is never sent: no thread starts, so a peer
// that would store (and announce) an empty upload hears nothing.
TEST(ShareSender, SendsNoMissingOrEmptyPackage) {
    vantorel::testing::TempFolder folder("share-sender");
    const std::string log = folder.pathOf("peer.log");
    vantorel::testing::LoopbackHttpServer peer(
        {vantorel::testing::LoopbackHttpServer::helper("peer_status_server.py"), "--status", "200", "--log", log});
    ASSERT_NE(peer.port(), 0);
    for (const std::string& package : {folder.pathOf("missing.twz"), folder.write("empty.twz", "")}) {
        SCOPED_TRACE(package);
        std::vector<std::unique_ptr<vantorel::webkit::MailClient>> clients;
        clients.push_back(std::make_unique<vantorel::webkit::MailClient>());
        vantorel::webkit::ShareSender sender(std::move(clients), {{String("127.0.0.1"), peer.port()}});
        sender.setPackage(String(package), true);
        EXPECT_FALSE(sender.start());
        EXPECT_FALSE(sender.started());
        sender.finish();
    }
    // The same peer hears a real package.
    vantorel::webkit::ShareSender sender({}, {{String("127.0.0.1"), peer.port()}});
    sender.setPackage(String(folder.write("real.twz", "PK package")), true);
    ASSERT_TRUE(sender.start());
    sender.finish();
    const std::vector<std::string> heard = vantorel::testing::linesOf(vantorel::testing::readFile(log));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(std::regex_match(heard[0], std::regex("POST /twx/collection _[0-9]{14} 10"))) << heard[0];
}

// A mail the desktop's hand-off refuses is said in a box on the serving
// thread, which names the package's path so that the person can send it by
// other means; the package stays. Only once the box is answered is the
// sending done (the person's busy window goes then), on that thread too.
TEST(ShareSender, AFailedMailHandOffShowsThePackagesPath) {
    vantorel::testing::TempFolder folder("share-sender-mail");
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_MAIL_LIBRARY", VANTOREL_TEST_MAIL_RECORDER);
    env.set("VANTOREL_MAIL_RECORD", folder.pathOf("record.txt"));
    env.set("VANTOREL_MAIL_RESULT", "2");  // the hand-off's general failure
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    auto client = std::make_unique<vantorel::webkit::MailClient>();
    client->to.append(new vantorel::webkit::Recipient("Ann", "ann@example.org"));
    std::vector<std::unique_ptr<vantorel::webkit::MailClient>> clients;
    clients.push_back(std::move(client));
    vantorel::webkit::ShareSender sender(std::move(clients), {});
    const std::string package = folder.write("shared_20240101000000.twz", "PK package");
    sender.setPackage(String(package), true);
    const std::thread::id serving = std::this_thread::get_id();
    std::vector<std::size_t> boxesWhenDone;
    sender.setWhenDone([&] {
        EXPECT_EQ(std::this_thread::get_id(), serving);
        boxesWhenDone.push_back(answerer.boxes().size());
    });
    ASSERT_TRUE(sender.start());
    sender.finish();
    EXPECT_EQ(boxesWhenDone, std::vector<std::size_t>{1});
    EXPECT_NE(vantorel::testing::readFile(folder.pathOf("record.txt")).find("recipient=1|Ann|SMTP:ann@example.org"),
              std::string::npos);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    const std::string& text = answerer.boxes()[0].text;
    EXPECT_NE(text.find("There was an error sending the E-mail."), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + package), std::string::npos) << text;
    EXPECT_EQ(vantorel::testing::readFile(package), "PK package");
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
