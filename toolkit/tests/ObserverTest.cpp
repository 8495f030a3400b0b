/*
 * Checks in which order a Subject calls its observers, how often, and what happens when they
 * throw, mark the event handled or change the list during a round. Recorders append one letter per
 * call to a shared string, so a single comparison shows both order and count. Passing a code to
 * notify() returns the number of visits, while passing an EventArgs returns whether it stayed
 * unhandled. The last test counts with an atomic instead, because its observers are called from a
 * second thread.
 */
#include "toolkit/Observer.h"
#include "toolkit/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Records its calls into a shared log and runs an optional action.
class Recorder : public Observer {
public:
    // The log is held by reference and must outlive the recorder.
    Recorder(std::string& log, char name, std::function<void(Subject*, EventArgs*)> action = {})
        : log_(log), name_(name), action_(std::move(action)) {}

    void update(Subject* source, EventArgs* args) override {
        // Logged before the action runs, so an observer that throws still leaves its letter.
        log_ += name_;
        lastCode = args ? args->code : -999;
        if (action_)
            action_(source, args);
    }

    int lastCode = 0;

private:
    std::string& log_;
    char name_;
    std::function<void(Subject*, EventArgs*)> action_;
};

} // namespace

TEST(Subject, NotifiesInOrderAndCountsVisits) {
    Subject subject;
    std::string log;
    EXPECT_EQ(subject.notify(7), 0);  // no observers, no arguments

    Recorder a(log, 'a'), b(log, 'b');
    subject.attach(&a);
    subject.attach(nullptr);
    subject.attach(&b);
    subject.attach(&a);
    EXPECT_EQ(subject.observerCount(), 3u);
    // The null was ignored, but 'a' was attached twice and is called once for each entry.
    EXPECT_EQ(subject.notify(7), 3);
    EXPECT_EQ(log, "aba");
    EXPECT_EQ(b.lastCode, 7);

    subject.detach(&a);  // the first entry only
    subject.detach(&a);
    subject.detach(&a);  // absent: nothing
    log.clear();
    EXPECT_EQ(subject.notify(1), 1);
    EXPECT_EQ(log, "b");
}

TEST(Subject, HandledStopsOnlyNotify) {
    Subject subject;
    std::string log;
    Recorder first(log, '1', [](Subject*, EventArgs* args) { args->handled = true; });
    Recorder second(log, '2');
    subject.attach(&first);
    subject.attach(&second);

    EventArgs args(3);
    EXPECT_FALSE(subject.notify(&args));
    EXPECT_EQ(log, "1");

    log.clear();
    // Cleared so that the round starts unhandled. The first observer sets it again halfway, and
    // notifyAll must still reach the second.
    args.handled = false;
    EXPECT_EQ(subject.notifyAll(&args), 2);
    EXPECT_EQ(log, "12");

    Subject quiet;
    Recorder plain(log, 'p');
    quiet.attach(&plain);
    EventArgs fresh;
    EXPECT_TRUE(quiet.notify(&fresh));
    EXPECT_TRUE(quiet.notify(static_cast<EventArgs*>(nullptr)));
}

TEST(Subject, ThrowingObserverDoesNotStopTheOthers) {
    Subject subject;
    std::string log;
    Recorder thrower(log, 't', [](Subject*, EventArgs*) { throw std::runtime_error("observer failed"); });
    // Not derived from std::exception, so a handler for that type alone would let it escape.
    Recorder oddThrower(log, 'o', [](Subject*, EventArgs*) { throw 42; });
    Recorder after(log, 'a');
    subject.attach(&thrower);
    subject.attach(&oddThrower);
    subject.attach(&after);
    // Observers that threw count as visited.
    EXPECT_EQ(subject.notify(0), 3);
    EventArgs args;
    EXPECT_TRUE(subject.notify(&args));
    EXPECT_EQ(log, "toatoa");
}

TEST(Subject, ChangesDuringNotification) {
    Subject subject;
    std::string log;
    Recorder late(log, 'L');
    Recorder c(log, 'c');
    Recorder b(log, 'b', [&](Subject* s, EventArgs*) { s->detach(&c); s->attach(&late); });
    Recorder a(log, 'a');

    // Removing itself must not make the notification skip 'a' behind it.
    struct SelfRemover : Observer {
        std::string& log;
        explicit SelfRemover(std::string& log) : log(log) {}
        void update(Subject* s, EventArgs*) override {
            log += 'x';
            // The next entry moves into the place of the removed one; a loop that simply stepped
            // on would miss it.
            s->detach(this);
        }
    } remover(log);

    subject.attach(&remover);
    subject.attach(&a);
    subject.attach(&b);
    subject.attach(&c);
    EXPECT_EQ(subject.notify(0), 4);  // x, a, b (drops c, adds L), L
    EXPECT_EQ(log, "xabL");

    log.clear();
    // The first round left a, b, L. Now b appends a second L, which is visited in the same round
    // because additions take effect at once.
    EXPECT_EQ(subject.notify(0), 4);  // a, b (c absent; adds L again), L, L
    EXPECT_EQ(log, "abLL");
}

TEST(Subject, EventArgsTemplates) {
    bool before = false;
    int setting = 0;
    ChangedEventArgs<bool> changed(-1, &before, &setting);
    EXPECT_EQ(changed.code, -1);
    // The arguments keep the addresses they were given, not copies of the values.
    EXPECT_EQ(changed.value, &before);
    EXPECT_EQ(changed.changed, &setting);
    EXPECT_FALSE(changed.handled);
    TypedEventArgs<String> typed(String("folder"), 2);
    EXPECT_EQ(typed.payload, "folder");
    EXPECT_EQ(typed.code, 2);
}

TEST(Subject, AttachAndDetachWhileAnotherThreadNotifies) {
    Subject subject;
    std::atomic<int> calls{0};
    struct Counter : Observer {
        std::atomic<int>& calls;
        explicit Counter(std::atomic<int>& calls) : calls(calls) {}
        void update(Subject*, EventArgs*) override { ++calls; }
    };
    Counter steady(calls);
    // All eight are in place before the thread starts and the vector never grows, so their
    // addresses stay valid until after the join.
    std::vector<Counter> transient(8, Counter(calls));
    subject.attach(&steady);

    std::atomic<bool> done{false};
    std::thread notifier([&] {
        int rounds = 0;
        // Runs at least 100 rounds, even if the main thread finishes its loop first.
        while (!done || rounds < 100) {
            // Only this thread calls notify, so the difference belongs to this round alone.
            int before = calls;
            subject.notify(1);
            EXPECT_GE(calls - before, 1);  // the steady observer is never skipped
            ++rounds;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        Counter& c = transient[round % transient.size()];
        subject.attach(&c);
        subject.detach(&c);
    }
    done = true;
    notifier.join();
    // Each transient counter was detached as often as it was attached, which leaves the steady
    // one.
    EXPECT_EQ(subject.observerCount(), 1u);
}
