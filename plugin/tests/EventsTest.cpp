#include "plugin/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vantorel;
using orvanta::Events::GUIEventDispatcher;

namespace {

// Calls its action for every event it sees, after writing its name and the
// event's kind into the shared log.
class LoggingObserver : public toolkit::Observer {
public:
    LoggingObserver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void update(toolkit::Subject*, toolkit::EventArgs* args) override {
        std::string kind = "other";
        if (dynamic_cast<orvanta::Events::DocOpenEvent*>(args)) {
            kind = "open";
        } else if (dynamic_cast<orvanta::Events::DocCloseEvent*>(args)) {
            kind = "close";
        } else if (auto* move = dynamic_cast<orvanta::Events::MainWindowMoveEvent*>(args)) {
            kind = "move " + std::to_string(move->x) + "," + std::to_string(move->y);
        }
        log_.push_back(name_ + ":" + kind);
        if (action) {
            action(args);
        }
    }

    std::function<void(toolkit::EventArgs*)> action;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Every test leaves the process-wide hub as it found it. The hub may hold
// observers of the product that earlier tests of the program made (the
// mini-display factory, which makes a controller for every document that
// opens): a document a test opens is closed again, as the host closes every
// document it opened, so that they drop what they made for it.
class HubTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (LoggingObserver* observer : attached_) {
            hub().detach(observer);
        }
        for (host::PDDoc doc : opened_) {
            orvanta::Events::DocCloseEvent close(doc);
            hub().notifyAll(&close);
        }
        EXPECT_EQ(hub().observerCount(), before_);
    }
    static GUIEventDispatcher& hub() { return GUIEventDispatcher::instance(); }
    void attach(LoggingObserver& observer) {
        hub().attach(&observer);
        attached_.push_back(&observer);
    }
    void open(host::PDDoc doc) {
        orvanta::Events::DocOpenEvent open(doc);
        hub().notifyAll(&open);
        opened_.push_back(doc);
    }

    uint32_t before_ = hub().observerCount();
    std::vector<LoggingObserver*> attached_;
    std::vector<host::PDDoc> opened_;
    std::vector<std::string> log_;
};

TEST_F(HubTest, ThrowingObserverDoesNotStopLaterOnes) {
    LoggingObserver thrower("thrower", log_);
    LoggingObserver later("later", log_);
    thrower.action = [](toolkit::EventArgs*) { throw std::runtime_error("observer failed"); };
    attach(thrower);
    attach(later);
    orvanta::Events::DocCloseEvent close(host::PDDoc{&log_});
    EXPECT_EQ(hub().notifyAll(&close), int(before_) + 2);
    EXPECT_EQ(log_, (std::vector<std::string>{"thrower:close", "later:close"}));
}

TEST_F(HubTest, ObserverAttachedDuringDeliveryGetsTheSameEvent) {
    // As a controller made for a newly opened document observes that
    // document's open event.
    LoggingObserver factory("factory", log_);
    LoggingObserver controller("controller", log_);
    factory.action = [&](toolkit::EventArgs* args) {
        if (dynamic_cast<orvanta::Events::DocOpenEvent*>(args)) {
            attach(controller);
        }
    };
    attach(factory);
    open(host::PDDoc{&log_});
    orvanta::Events::MainWindowMoveEvent move(0, 0);
    hub().notifyAll(&move);
    EXPECT_EQ(log_, (std::vector<std::string>{"factory:open", "controller:open", "factory:move 0,0",
                                              "controller:move 0,0"}));
}

TEST_F(HubTest, DetachingAnObserverAttachedTwiceRemovesOneEntry) {
    LoggingObserver twice("twice", log_);
    LoggingObserver other("other", log_);
    attach(twice);
    attach(other);
    attach(twice);
    hub().detach(&twice);
    orvanta::Events::MainWindowMoveEvent move(12, 34);
    hub().notifyAll(&move);
    EXPECT_EQ(log_, (std::vector<std::string>{"other:move 12,34", "twice:move 12,34"}));
    EXPECT_EQ(&GUIEventDispatcher::instance(), &hub());
}

TEST(Js3DMouseClickSubject, RaiseDeliversTheClick) {
    plugin::Js3DMouseClickSubject subject;
    struct Catcher : toolkit::Observer {
        void update(toolkit::Subject* source, toolkit::EventArgs* args) override {
            from = source;
            auto* click = dynamic_cast<plugin::JsMouseClickEventArgs*>(args);
            ASSERT_NE(click, nullptr);
            seen = click->mapframeId + " p" + std::to_string(click->pageNumber) + " " +
                   std::to_string(click->deviceY) + " " + std::to_string(click->modelZ);
            code = click->code;
        }
        toolkit::Subject* from = nullptr;
        std::string seen;
        int code = -1;
    } catcher;
    subject.attach(&catcher);
    int docView = 0;
    subject.raise(host::AVDoc{&docView}, 3, "frame-1", {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(catcher.from, &subject);
    EXPECT_EQ(catcher.seen, "frame-1 p3 2.000000 6.000000");
    EXPECT_EQ(catcher.code, 0);
}

} // namespace
