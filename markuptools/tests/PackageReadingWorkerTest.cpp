// The package reading worker under load: several requesters ask for
// readings while this thread, the user-interface thread of the test, forgets
// requesters and runs wx's pending events. Every delivery runs on this
// thread, in request order for its requester, once for each request not
// forgotten; of a forgotten requester only what was read or being read when
// it was forgotten comes, and a receiver that checks is spared what comes
// after it is gone. A worker destroyed while a reading is in progress and
// its deliveries are queued delivers nothing afterwards.
//
// Each delivery carries a witness that notes being copied or destroyed
// away from this thread: what a delivery holds (a receiver's weak
// reference, say) belongs to the user-interface thread.
#include "markuptools/collaboration/PackageReadingWorker.h"
#include "testsupport/StressRounds.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace package_reading_worker_test {

namespace mt = vantorel::markuptools;
using vantorel::markuptools::PackageReading;
using vantorel::toolkit::String;

// How long a round waits for the worker; never reached when things work.
constexpr auto kReadPatience = std::chrono::milliseconds(20000);

void runPendingEvents() { wxAppConsole::GetInstance()->ProcessPendingEvents(); }

// Counts what happens to a delivery's captures away from the main thread.
class ThreadWitness {
public:
    ThreadWitness(std::thread::id main, std::atomic<int>& strays) : main_(main), strays_(&strays) {}
    ThreadWitness(const ThreadWitness& other) : main_(other.main_), strays_(other.strays_) { note(); }
    ThreadWitness& operator=(const ThreadWitness&) = delete;
    ~ThreadWitness() { note(); }

private:
    void note() const {
        if (std::this_thread::get_id() != main_)
            ++*strays_;
    }

    std::thread::id main_;
    std::atomic<int>* strays_;
};

// A gate a reader waits at until the test opens it; tells the test when a
// reader has arrived.
class Gate {
public:
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool awaitArrival() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kReadPatience, [this] { return arrived_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// Readings the test lets the worker begin: each takes a permit, waiting
// for one, so that the test decides how far the worker falls behind.
class Permits {
public:
    void take() {
        std::unique_lock<std::mutex> lock(mutex_);
        granted_.wait(lock, [this] { return unlimited_ || left_ > 0; });
        if (!unlimited_)
            --left_;
    }
    void grant(unsigned count) {
        std::lock_guard<std::mutex> lock(mutex_);
        left_ += count;
        granted_.notify_all();
    }
    void grantAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        unlimited_ = true;
        granted_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable granted_;
    unsigned left_ = 0;
    bool unlimited_ = false;
};

// A request's path names its tag and its number within the tag.
String requestPath(uint64_t tag, int number) {
    return String(("/inbox/t" + std::to_string(tag) + "-" + std::to_string(number) + ".twz").c_str());
}

// One round of the load: requesters (each a receiver registered under its
// current tag), their requests, the readings begun and the deliveries.
class ReadingLoad {
public:
    static constexpr int kRequesters = 4;

    explicit ReadingLoad(unsigned seed) : random_(seed) {}

    // Every request is read here, on the worker, once permitted: its start
    // is noted; one in five throws (an unreadable package).
    PackageReading read(const String& path) {
        permits_.take();
        const std::string name = path.toStdString();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++begun_[tagOf(name)];
        }
        if (numberOf(name) % 5 == 4)
            throw std::runtime_error("damaged");
        PackageReading reading;
        reading.readable = true;
        reading.comment = path;
        return reading;
    }

    void run(mt::PackageReadingWorker& worker, int requests) {
        for (int r = 0; r < kRequesters; ++r)
            receivers_[worker.newTag()] = std::make_unique<Receiver>();
        for (int step = 0; step < requests; ++step) {
            for (auto& [tag, receiver] : receivers_)
                ask(worker, tag);
            // As many readings as were asked, on average: the queue grows
            // and shrinks.
            permits_.grant(random_() % (2 * kRequesters + 1));
            const unsigned roll = random_() % 16;
            if (roll < 5)
                runPendingEvents();
            else if (roll == 5)
                forgetOne(worker, true);
            else if (roll == 6)
                forgetOne(worker, false);
        }
        permits_.grantAll();
        ASSERT_TRUE(worker.waitUntilRead(kReadPatience));
        runPendingEvents();
    }

    // What every tag was delivered matches what it asked, what it had begun
    // when forgotten and what its receiver took.
    void check() const {
        EXPECT_EQ(strays_.load(), 0) << "a delivery was copied or destroyed off the main thread";
        EXPECT_EQ(offMain_, 0) << "deliveries run off the main thread";
        for (const auto& [tag, asked] : asked_) {
            SCOPED_TRACE("tag " + std::to_string(tag));
            const std::vector<int>& got = delivered(tag);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], int(i)) << "out of order, twice or skipped";
            const auto forgotten = begunAtForget_.find(tag);
            if (forgotten == begunAtForget_.end()) {
                EXPECT_EQ(int(got.size()), asked);
                const auto receiver = receivers_.find(tag);
                ASSERT_NE(receiver, receivers_.end());
                EXPECT_EQ(receiver->second->taken, asked);
            } else {
                // The reading taken from the queue just before the forget
                // may not have reached the reader yet: one more may come.
                EXPECT_GE(int(got.size()), forgotten->second);
                EXPECT_LE(int(got.size()), forgotten->second + 1);
                EXPECT_EQ(receivers_.count(tag), 0u);
            }
        }
    }

    int lateDeliveries() const { return late_; }
    // Requests of forgotten tags never delivered.
    int dropped() const {
        int count = 0;
        for (const auto& [tag, asked] : asked_)
            if (begunAtForget_.count(tag) != 0)
                count += asked - int(delivered(tag).size());
        return count;
    }

private:
    struct Receiver {
        int taken = 0;
    };

    static uint64_t tagOf(const std::string& name) {
        const size_t start = name.find("/t") + 2;
        return std::stoull(name.substr(start, name.find('-', start) - start));
    }
    static int numberOf(const std::string& name) {
        const size_t start = name.rfind('-') + 1;
        return std::stoi(name.substr(start, name.find('.', start) - start));
    }

    void ask(mt::PackageReadingWorker& worker, uint64_t tag) {
        const int number = asked_[tag]++;
        const String path = requestPath(tag, number);
        worker.request(tag, path, [this](const String& p) { return read(p); },
                       [this, tag, number, path, witness = ThreadWitness(main_, strays_)](
                           const PackageReading& reading) { deliver(tag, number, path, reading); });
    }

    void deliver(uint64_t tag, int number, const String& path, const PackageReading& reading) {
        if (std::this_thread::get_id() != main_)
            ++offMain_;
        delivered_[tag].push_back(number);
        EXPECT_EQ(reading.readable, number % 5 != 4) << path.toStdString();
        if (reading.readable)
            EXPECT_EQ(reading.comment.toStdString(), path.toStdString());
        else
            EXPECT_NE(reading.failure.toStdString().find("damaged"), std::string::npos);
        // The receiver's check: is the one that asked still there?
        const auto receiver = receivers_.find(tag);
        if (receiver == receivers_.end()) {
            ++late_;
            return;
        }
        ++receiver->second->taken;
    }

    // Forgets a requester's tag; it goes away, or lists afresh under a new
    // tag, as the Inbox dialog does.
    void forgetOne(mt::PackageReadingWorker& worker, bool relist) {
        if (receivers_.empty())
            return;
        auto chosen = receivers_.begin();
        std::advance(chosen, long(random_() % receivers_.size()));
        const uint64_t tag = chosen->first;
        worker.forget(tag);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            begunAtForget_[tag] = begun_[tag];
        }
        receivers_.erase(chosen);
        if (relist)
            receivers_[worker.newTag()] = std::make_unique<Receiver>();
    }

    const std::vector<int>& delivered(uint64_t tag) const {
        static const std::vector<int> none;
        const auto found = delivered_.find(tag);
        return found == delivered_.end() ? none : found->second;
    }

    const std::thread::id main_ = std::this_thread::get_id();
    std::mt19937 random_;
    std::atomic<int> strays_{0};
    // Main thread only.
    std::map<uint64_t, std::unique_ptr<Receiver>> receivers_;
    std::map<uint64_t, int> asked_;
    std::map<uint64_t, int> begunAtForget_;
    std::map<uint64_t, std::vector<int>> delivered_;
    int offMain_ = 0;
    int late_ = 0;
    // Written by the reader.
    std::mutex mutex_;
    std::map<uint64_t, int> begun_;
    Permits permits_;
};

// Round after round, four requesters ask forty readings each, some of them
// unreadable, while this thread runs the deliveries and forgets requesters
// at random points (the seed is the round).
TEST(PackageReadingWorkerThreads, DeliveriesComeOnTheMainThreadInOrderOnceForEachRequestNotForgotten) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    const int rounds = vantorel::testing::stressRounds(12);
    int late = 0;
    int dropped = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ReadingLoad load{unsigned(round)};
        {
            mt::PackageReadingWorker worker;
            load.run(worker, 40);
        }
        load.check();
        late += load.lateDeliveries();
        dropped += load.dropped();
    }
    // What the rounds went through (it depends on timing, so it is not
    // asserted): readings forgotten unread, and deliveries that came for
    // requesters gone, which the receiver's check turned away.
    RecordProperty("droppedRequests", dropped);
    RecordProperty("lateDeliveries", late);
}

// Round after round: readings 0..3 are read and their deliveries queued (and,
// every other round, already run), reading 4 is in progress, readings 5..9
// are queued; the worker is destroyed while another thread lets reading 4
// finish. No delivery runs after the destruction, and the deliveries' last
// copies go on this thread.
TEST(PackageReadingWorkerThreads, DestroyedWhileReadingItDeliversNothingAfter) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    const std::thread::id main = std::this_thread::get_id();
    constexpr int kRead = 4;
    constexpr int kRequests = 10;
    const int rounds = vantorel::testing::stressRounds(20);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<int> strays{0};
        std::atomic<int> begun{0};
        Gate gate;
        std::vector<int> delivered;
        bool destroyed = false;
        int afterDestruction = 0;
        auto worker = std::make_unique<mt::PackageReadingWorker>();
        const uint64_t tag = worker->newTag();
        for (int number = 0; number < kRequests; ++number) {
            mt::PackageReader reader = [&, number](const String& path) {
                ++begun;
                if (number == kRead)
                    gate.arriveAndWait();
                return PackageReading{true, path, String()};
            };
            worker->request(tag, requestPath(tag, number), std::move(reader),
                            [&, number, witness = ThreadWitness(main, strays)](const PackageReading&) {
                                if (destroyed)
                                    ++afterDestruction;
                                delivered.push_back(number);
                            });
        }
        ASSERT_TRUE(gate.awaitArrival());
        // One worker reads in turn: what came before reading 4 was posted.
        EXPECT_EQ(begun.load(), kRead + 1);
        const bool ranBefore = round % 2 == 0;
        if (ranBefore)
            runPendingEvents();
        std::thread opener([&gate] { gate.open(); });
        worker.reset();
        destroyed = true;
        opener.join();
        runPendingEvents();
        EXPECT_EQ(afterDestruction, 0);
        const std::vector<int> expected = ranBefore ? std::vector<int>{0, 1, 2, 3} : std::vector<int>();
        EXPECT_EQ(delivered, expected);
        EXPECT_EQ(strays.load(), 0) << "a delivery was copied or destroyed off the main thread";
    }
}

} // namespace package_reading_worker_test
