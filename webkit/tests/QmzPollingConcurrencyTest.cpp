// The collaboration-manager client's polling thread against the stand-in
// manager on 127.0.0.1, polling without pause: observers come and go while it
// notifies, commands run on other threads meanwhile, and another thread than
// the one that made the client stops it.
#include "webkit/QmzClient.h"

#include "testsupport/StressRounds.h"
#include "webkit/tests/FakeCollaborationManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qmz_polling_test {

using vantorel::qmzkit::QmzClient;
using vantorel::toolkit::String;

// Counts the start and stop events it is told, from whichever thread.
class StartStopCounter : public vantorel::toolkit::Observer {
public:
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        auto* event = dynamic_cast<vantorel::qmzkit::QmzStartStopEvent*>(args);
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event ? int(event->running) : -1);
    }
    std::vector<int> events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    mutable std::mutex lock_;
    std::vector<int> events_;
};

// Each round a new client polls a manager of its own, which says it runs
// only once told to: the one start event reaches the observer attached
// throughout, while two threads attach and detach observers of their own and
// two more send commands; a thread of its own stops the client. Nothing is
// told after the stop.
TEST(QmzPollingThreads, ObserversAndCommandsComeAndGoWhileThePollerNotifies) {
    vantorel::qmzkit::QmzClientOpts opts;
    opts.pollInterval = std::chrono::milliseconds(0);
    constexpr int kChurners = 2;
    constexpr int kCommanders = 2;
    constexpr int kCommandsEach = 5;
    constexpr int kChurns = 200;
    const int rounds = vantorel::testing::stressRounds(6);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        webkit_test::FakeManager manager({"--running-from", "0"});
        ASSERT_NE(manager.server.port(), 0);
        StartStopCounter steady;
        auto client = std::make_unique<QmzClient>(webkit_test::qmzConfig(true, manager.server.port()), opts);
        client->attach(&steady);
        std::atomic<int> lockedForms{0};
        std::vector<std::thread> threads;
        std::vector<StartStopCounter> churned(kChurners);
        for (int c = 0; c < kChurners; ++c)
            threads.emplace_back([&, c] {
                for (int i = 0; i < kChurns; ++i) {
                    client->attach(&churned[size_t(c)]);
                    client->detach(&churned[size_t(c)]);
                }
            });
        for (int c = 0; c < kCommanders; ++c)
            threads.emplace_back([&, c] {
                for (int i = 0; i < kCommandsEach; ++i)
                    if (client->lockForm(String("form-" + std::to_string(c) + "-" + std::to_string(i))))
                        ++lockedForms;
                (void)client->running();
            });
        // The poll after the next one follows the notification of the start.
        const int pollsBefore = std::stoi(manager.ask("/Start"));
        manager.waitForPolls(pollsBefore + 2);
        for (std::thread& thread : threads)
            thread.join();
        std::thread stopper([&] { client->stop(); });
        stopper.join();
        EXPECT_FALSE(client->polling());
        EXPECT_TRUE(client->running());
        EXPECT_EQ(lockedForms.load(), kCommanders * kCommandsEach);
        EXPECT_EQ(steady.events(), std::vector<int>{true});
        for (const StartStopCounter& counter : churned)
            for (int event : counter.events())
                EXPECT_EQ(event, int(true));
        client->detach(&steady);
    }
}

} // namespace qmz_polling_test
