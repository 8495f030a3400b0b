// The threads of a share: workers handing calls to the user-interface thread
// (UiThreadHandOff), served by that thread itself or by its event loop; and
// several share senders at once uploading to the real peer server on
// 127.0.0.1, whose failures are shown on the user-interface thread only.
#include "webkit/ShareSender.h"
#include "webkit/UiThreadHandOff.h"

#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/StressRounds.h"
#include "webkit/MailClient.h"
#include "webkit/tests/PeerUploadFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace share_sender_threads_test {

using vantorel::toolkit::String;
using vantorel::webkit::UiThreadHandOff;

// Workers that each queue their numbered calls on one hand-off. The calls
// record, unlocked, on which thread and in which order they ran: the
// hand-off alone must keep them on the serving thread and one at a time.
class HandOffWorkers {
public:
    static constexpr int kWorkers = 4;
    static constexpr int kCallsEach = 40;

    // Starts the workers; afterCall runs on the serving thread after each
    // call with the number of calls run so far. The last worker to end
    // closes the hand-off.
    void start(UiThreadHandOff& handOff, std::function<void(int)> afterCall) {
        afterCall_ = std::move(afterCall);
        for (int w = 0; w < kWorkers; ++w)
            workers_.emplace_back([this, &handOff, w] {
                for (int i = 0; i < kCallsEach; ++i)
                    handOff.runAndWait([this, w, i] {
                        onServingThread_ = onServingThread_ && std::this_thread::get_id() == serving_;
                        seen_[size_t(w)].push_back(i);
                        afterCall_(++calls_);
                    });
                if (--running_ == 0)
                    handOff.close();
            });
    }
    void join() {
        for (std::thread& worker : workers_)
            worker.join();
    }
    void expectEveryCallOnceInOrderOnTheServingThread() const {
        EXPECT_TRUE(onServingThread_);
        EXPECT_EQ(calls_, kWorkers * kCallsEach);
        std::vector<int> inOrder;
        for (int i = 0; i < kCallsEach; ++i)
            inOrder.push_back(i);
        for (const std::vector<int>& calls : seen_)
            EXPECT_EQ(calls, inOrder);
    }

private:
    const std::thread::id serving_ = std::this_thread::get_id();
    std::function<void(int)> afterCall_;
    bool onServingThread_ = true;
    int calls_ = 0;
    std::vector<std::vector<int>> seen_ = std::vector<std::vector<int>>(kWorkers);
    std::atomic<int> running_{kWorkers};
    std::vector<std::thread> workers_;
};

// The user-interface thread serves the queue itself while the calls are
// also posted to the application; the posted calls run after the hand-off
// is gone and find nothing to do.
TEST(UiHandOffThreads, ManyWorkersCallsRunInOrderOnTheServingThread) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    const int rounds = vantorel::testing::stressRounds(3);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        HandOffWorkers workers;
        {
            UiThreadHandOff handOff;
            workers.start(handOff, [](int) {});
            handOff.serveUntilClosed();
            workers.join();
        }
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        workers.expectEveryCallOnceInOrderOnTheServingThread();
    }
}

// The calls reach the user-interface thread through its event loop alone,
// which ends after the last one.
TEST(UiHandOffThreads, ManyWorkersCallsRunInOrderThroughTheEventLoop) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    ASSERT_NE(loop, nullptr);
    wxEventLoopBase::SetActive(loop.get());
    const int rounds = vantorel::testing::stressRounds(3);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        HandOffWorkers workers;
        UiThreadHandOff handOff;
        workers.start(handOff, [&loop](int calls) {
            if (calls == HandOffWorkers::kWorkers * HandOffWorkers::kCallsEach)
                loop->ScheduleExit();
        });
        loop->Run();
        workers.join();
        workers.expectEveryCallOnceInOrderOnTheServingThread();
    }
    wxEventLoopBase::SetActive(nullptr);
}

class ShareSenderThreadsTest : public vantorel::webkit::PeerUploadFixture {};

// Three senders at once, round after round, each uploading one package to
// the peer server, to a port that refuses, and to the server again: every
// upload is stored whole under a name of its own, and every refusal is one
// box on the user-interface thread (the recording answerer is not locked: a box shown on a sending
// thread would race).
TEST_F(ShareSenderThreadsTest, SendersAtOnceStoreEveryUploadAndShowEveryFailureOnTheUiThread) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    vantorel::webkit::PeerServerOpts opts;
    opts.requestsPerPeer = vantorel::webkit::HttpMongooseServer::kWorkerThreads;
    startHandler(inbox_, opts);
    vantorel::testing::RefusingLoopbackPort refusing;
    ASSERT_NE(refusing.port(), 0);
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    const std::string package = folder_.write("share.twz", std::string("PK\x03\x04", 4) + std::string(30000, 's'));

    constexpr int kSenders = 3;
    const int rounds = vantorel::testing::stressRounds(4);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<vantorel::webkit::ShareSender>> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.push_back(std::make_unique<vantorel::webkit::ShareSender>(
                std::vector<std::unique_ptr<vantorel::webkit::MailClient>>(),
                std::vector<vantorel::webkit::PeerAddress>{{String("127.0.0.1"), port_},
                                                           {String("127.0.0.1"), refusing.port()},
                                                           {String("127.0.0.1"), port_}}));
            senders.back()->setPackage(String(package), true);
        }
        for (auto& sender : senders)
            ASSERT_TRUE(sender->start());
        // The hand-offs posted so far (the refusals' boxes), while the others arrive.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        for (auto& sender : senders)
            sender->finish();
    }
    wxAppConsole::GetInstance()->ProcessPendingEvents();

    const size_t uploads = size_t(2 * kSenders * rounds);
    const std::set<std::string> names = inboxNames();
    EXPECT_EQ(names.size(), uploads);
    for (const std::string& name : names)
        EXPECT_TRUE(sameFile(package, inbox_ + "/" + name)) << name;
    ASSERT_EQ(answerer.boxes().size(), size_t(kSenders * rounds));
    for (const platform::MessageBoxRequest& box : answerer.boxes())
        EXPECT_EQ(box.caption, "Error") << box.text;
}

} // namespace share_sender_threads_test
