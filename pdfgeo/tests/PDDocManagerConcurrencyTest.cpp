// cache and uncache from two threads on the same host documents exclude
// each other: the observer keeps the set of announced documents without a
// lock of its own, so any overlap is a data race for the thread sanitizer,
// and a document deleted twice or announced after deletion trips the
// address sanitizer.
#include "pdfgeo/PDDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/PDDocManagerFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using vantorel::acrokit::PDDocManager;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::toolkit::EventArgs;
using vantorel::toolkit::Observer;
using vantorel::toolkit::Subject;

// Tracks the live cached documents from the events alone.
class LiveSet : public Observer {
public:
    void update(Subject*, EventArgs* args) override {
        if (auto* cached = dynamic_cast<PDDocManager::CacheEventArgs*>(args)) {
            if (!live.insert(cached->document).second)
                ++faults;
            ++cacheEvents;
        } else if (auto* uncached = dynamic_cast<PDDocManager::UncacheEventArgs*>(args)) {
            if (live.erase(uncached->document) != 1 || uncached->document->pageCount() != 1)
                ++faults;
        }
    }

    std::set<PdflGeoDoc*> live;
    int cacheEvents = 0;
    int faults = 0;
};

TEST(PDDocManagerConcurrencyTest, CacheAndUncacheFromTwoThreadsExcludeEachOther) {
    constexpr int kRounds = 200;
    pdfgeo_test::HostDocs docs(4);
    PDDocManager manager;
    LiveSet observer;
    manager.attach(&observer);

    auto work = [&](size_t offset) {
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < docs.size(); ++i) {
                const host::PDDoc doc = docs[(i + offset) % docs.size()];
                manager.cache(doc);
                manager.uncache(doc);
            }
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    manager.detach(&observer);

    EXPECT_EQ(observer.faults, 0);
    EXPECT_GE(observer.cacheEvents, kRounds * int(docs.size()));
    size_t cached = 0;
    for (size_t i = 0; i < docs.size(); ++i)
        cached += manager.isCached(docs[i]) ? 1 : 0;
    EXPECT_EQ(cached, observer.live.size());
}

TEST(PDDocManagerConcurrencyTest, ObserversReenteringFromTwoThreadsNeverDeadlock) {
    constexpr int kRounds = 200;
    pdfgeo_test::HostDocs docs(2);
    PDDocManager manager;
    // On every cache event of the first document the observer caches and
    // uncaches the second from inside the event, on whichever thread runs.
    class Reentering : public Observer {
    public:
        Reentering(PDDocManager& manager, host::PDDoc first, host::PDDoc second)
            : manager_(manager), first_(first), second_(second) {}
        void update(Subject*, EventArgs* args) override {
            auto* cached = dynamic_cast<PDDocManager::CacheEventArgs*>(args);
            if (cached && cached->document && cached->document->hostDocument() == first_) {
                manager_.cache(second_);
                manager_.uncache(second_);
                ++reentered;
            }
        }
        int reentered = 0;

    private:
        PDDocManager& manager_;
        host::PDDoc first_;
        host::PDDoc second_;
    } observer(manager, docs[0], docs[1]);
    manager.attach(&observer);

    auto work = [&] {
        for (int round = 0; round < kRounds; ++round) {
            manager.cache(docs[0]);
            manager.uncache(docs[0]);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    manager.detach(&observer);
    EXPECT_GE(observer.reentered, kRounds);
    EXPECT_FALSE(manager.isCached(docs[1]));
}

} // namespace
