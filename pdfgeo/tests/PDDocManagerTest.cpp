// The document manager on real host documents: one geo document per host
// document, hold counts, the order of its events, observers that re-enter
// it, providers that fail or throw, and growth of its table.
#include "geokit/GeoDocProvider.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "pdfgeo/PDDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/PDDocManagerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::acrokit::CachedDoc;
using vantorel::acrokit::docKeyOf;
using vantorel::acrokit::matchDocEnumProc;
using vantorel::acrokit::matchedDocKey;
using vantorel::acrokit::PDDocManager;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::GeoDoc;
using vantorel::geokit::GeoDocOpts;
using vantorel::geokit::GeoDocProvider;
using vantorel::toolkit::EventArgs;
using vantorel::toolkit::Observer;
using vantorel::toolkit::String;
using vantorel::toolkit::Subject;
using pdfgeo_test::HostDocs;

// Every cache and uncache event in order, with what the manager showed at
// that moment: whether the handle was cached and the announced document's
// page count (read through the document, so a deleted one trips the
// address sanitizer).
struct Event {
    char kind;  // 'c' or 'u'
    // Compared by address in the tests and not read through later: once a 'u' event has been
    // delivered the manager deletes the document, so a stored pointer may dangle.
    PdflGeoDoc* document;
    bool cachedThen;
    // Holds -1 when the event carried no document.
    int pages;
};

class Recorder : public Observer {
public:
    // Attaching here and detaching in the destructor means a recorder must be declared after its
    // manager, so that it is destroyed first. Events raised by the manager's own destruction are
    // therefore not recorded.
    explicit Recorder(PDDocManager& manager) : manager_(manager) { manager_.attach(this); }
    ~Recorder() override { manager_.detach(this); }

    void update(Subject*, EventArgs* args) override {
        if (auto* cached = dynamic_cast<PDDocManager::CacheEventArgs*>(args))
            record('c', cached->document);
        else if (auto* uncached = dynamic_cast<PDDocManager::UncacheEventArgs*>(args))
            record('u', uncached->document);
        // The hook runs after the event is stored, so events it causes by calling the manager
        // again land behind the one that triggered them. The re-entry test depends on this for its
        // expected order.
        if (onEvent)
            onEvent(args);
    }

    std::vector<Event> events;
    std::function<void(EventArgs*)> onEvent;

private:
    // Asks the manager from inside its own notification, so each recorded event is also a small
    // re-entry check. For a null document the cached flag is false even though an empty entry may
    // exist, because there is no host handle to ask about.
    void record(char kind, PdflGeoDoc* document) {
        const bool cached = document && manager_.isCached(document->hostDocument());
        events.push_back({kind, document, cached, document ? int(document->pageCount()) : -1});
    }

    PDDocManager& manager_;
};

// A provider put in front of the "pdf" one for one test: it counts the
// documents it made that were deleted, makes none, or throws a host error.
class TestProvider : public GeoDocProvider {
public:
    enum class Mode { Counted, Null, Throw };

    // Registration lasts as long as the object. Tests put it in an inner scope when they need the
    // regular "pdf" provider to answer again afterwards.
    explicit TestProvider(Mode mode) : mode_(mode) { registerProvider("pdf", this); }
    ~TestProvider() override { unregisterProvider("pdf"); }

    String extension() const override { return "pdf"; }
    GeoDoc* openDoc(const GeoDocOpts& opts) override {
        if (mode_ == Mode::Throw)
            throw host::Error(host::errors::DocumentDamaged, "test provider");
        if (mode_ == Mode::Null)
            return nullptr;
        // The cast is unchecked, so the options passed in must really be PdflGeoDocOpts. The
        // document gets a reference to this provider's counter, not a copy.
        return new CountedDoc(static_cast<const PdflGeoDocOpts&>(opts), deleted);
    }
    GeoDoc* createDoc(const GeoDocOpts& opts) override { return openDoc(opts); }
    // Does nothing, so the counter moves only when a document's destructor runs.
    void release(GeoDoc*) override {}
    bool handles(const String& typeName) const override { return typeName == String("pdf"); }

    int deleted = 0;

private:
    class CountedDoc : public PdflGeoDoc {
    public:
        CountedDoc(const PdflGeoDocOpts& opts, int& deleted) : PdflGeoDoc(opts), deleted_(deleted) {}
        ~CountedDoc() override { ++deleted_; }

    private:
        // Refers into the provider, which must therefore outlive the documents it made.
        int& deleted_;
    };

    Mode mode_;
};

// The second geoDocFor and the cache call must return the same pointer without raising another
// event. The flag recorded with the first event shows that the entry was already in the table when
// observers were told.
TEST(PDDocManagerTest, OneGeoDocumentPerHostDocumentAnnouncedAfterInsertion) {
    HostDocs docs(1);
    PDDocManager manager;
    Recorder recorder(manager);
    EXPECT_FALSE(manager.isCached(docs[0]));

    PdflGeoDoc* first = manager.geoDocFor(docs[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hostDocument(), docs[0]);
    EXPECT_EQ(manager.geoDocFor(docs[0]), first);
    EXPECT_EQ(manager.cache(docs[0]), first);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, 'c');
    EXPECT_EQ(recorder.events[0].document, first);
    EXPECT_TRUE(recorder.events[0].cachedThen);

    const host::PDPage page = host::pdDocAcquirePage(docs[0], 0);
    EXPECT_EQ(manager.geoDocForPage(page), first);
    EXPECT_EQ(manager.geoPageFor(page), first->page(0));
    // Without this check the equality above would also pass if both sides were null.
    EXPECT_NE(manager.geoPageFor(page), nullptr);
    host::pdPageRelease(page);
    EXPECT_EQ(manager.geoPageFor(host::PDPage()), nullptr);
    // Lookups by page, including the one with a null page, found the existing entry and announced
    // nothing.
    EXPECT_EQ(recorder.events.size(), 1u);
}

// Follows one hold count: release at 0 fails, two acquires make 2, one release leaves 1, and
// uncache then has no effect. The next release reaches 0, a further one fails without going
// negative, and only now does uncache remove the document.
TEST(PDDocManagerTest, HeldDocumentsStayAndUncacheAnnouncesBeforeDeleting) {
    HostDocs docs(1);
    PDDocManager manager;
    Recorder recorder(manager);
    PdflGeoDoc* doc = manager.geoDocFor(docs[0]);
    ASSERT_NE(doc, nullptr);

    EXPECT_FALSE(manager.releaseDoc(doc)) << "a fresh document has no hold";
    EXPECT_FALSE(manager.isHeld(doc));
    EXPECT_TRUE(manager.acquireDoc(doc));
    EXPECT_TRUE(manager.acquireDoc(doc));
    EXPECT_TRUE(manager.releaseDoc(doc));
    EXPECT_TRUE(manager.isHeld(doc));
    manager.uncache(docs[0]);
    EXPECT_TRUE(manager.isCached(docs[0]));
    EXPECT_EQ(manager.geoDocFor(docs[0]), doc);

    EXPECT_TRUE(manager.releaseDoc(doc));
    EXPECT_FALSE(manager.isHeld(doc));
    EXPECT_FALSE(manager.releaseDoc(doc)) << "a count at 0 stays there";
    manager.uncache(docs[0]);
    EXPECT_FALSE(manager.isCached(docs[0]));
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].kind, 'u');
    EXPECT_EQ(recorder.events[1].document, doc);
    // The entry has left the table before the event goes out, while the document itself is deleted
    // after it. Observers can thus still read the document but no longer find it through the
    // manager.
    EXPECT_FALSE(recorder.events[1].cachedThen);
    EXPECT_EQ(recorder.events[1].pages, 1) << "announced while still alive";

    manager.uncache(docs[0]);
    EXPECT_EQ(recorder.events.size(), 2u) << "uncaching what is not cached does nothing";
}

TEST(PDDocManagerTest, DestroyingTheManagerDeletesEveryCachedDocument) {
    HostDocs docs(3);
    // Declared before the manager so that it is destroyed after it; the documents write to its
    // counter as they are deleted.
    TestProvider provider(TestProvider::Mode::Counted);
    {
        PDDocManager manager;
        for (size_t i = 0; i < docs.size(); ++i)
            ASSERT_NE(manager.geoDocFor(docs[i]), nullptr);
        manager.acquireDoc(manager.geoDocFor(docs[1]));
        manager.resetStore();
        manager.uncache(docs[2]);
        // One deletion, from uncaching the third document. Neither the hold on the second nor
        // resetStore deleted anything.
        EXPECT_EQ(provider.deleted, 1);
    }
    // The manager's destructor adds the remaining two, 1 + 2 = 3, and the hold on the second
    // document does not keep it alive.
    EXPECT_EQ(provider.deleted, 3) << "held documents are deleted with the manager too";
}

TEST(PDDocManagerTest, AProviderWithoutDocumentLeavesAnEmptyEntryThatUncachesSilently) {
    HostDocs docs(1);
    PDDocManager manager;
    Recorder recorder(manager);
    {
        TestProvider provider(TestProvider::Mode::Null);
        EXPECT_EQ(manager.cache(docs[0]), nullptr);
    }
    EXPECT_TRUE(manager.isCached(docs[0]));
    // The regular provider is registered again by now, yet the answer is still null: an existing
    // empty entry is returned as it is and the provider is not asked a second time.
    EXPECT_EQ(manager.geoDocFor(docs[0]), nullptr) << "the empty entry stays until uncached";
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, 'c');
    EXPECT_EQ(recorder.events[0].document, nullptr);
    EXPECT_FALSE(manager.acquireDoc(nullptr));
    EXPECT_FALSE(manager.isHeld(nullptr));
    EXPECT_FALSE(manager.releaseDoc(nullptr));
    // The predicate accepts whatever it is given, so a null result means the empty entry does not
    // turn up as a found document.
    EXPECT_EQ(manager.findCachedIf([](PdflGeoDoc*, void*) { return true; }, nullptr), nullptr);

    manager.uncache(docs[0]);
    EXPECT_FALSE(manager.isCached(docs[0]));
    // Still just the 'c' event from caching: observers get no 'u' event with a null document,
    // which lets them use the uncached document without a null check.
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_NE(manager.geoDocFor(docs[0]), nullptr);
}

TEST(PDDocManagerTest, AThrowingReaderLeavesTheCacheUsable) {
    HostDocs docs(1);
    PDDocManager manager;
    {
        TestProvider provider(TestProvider::Mode::Throw);
        EXPECT_THROW(manager.cache(docs[0]), host::Error);
        // Throwing a second time shows that the first failure left no entry behind; an empty one
        // would have returned null instead.
        EXPECT_THROW(manager.geoDocFor(docs[0]), host::Error);
    }
    EXPECT_FALSE(manager.isCached(docs[0]));
    PdflGeoDoc* doc = manager.geoDocFor(docs[0]);
    ASSERT_NE(doc, nullptr);
    manager.uncache(docs[0]);
    EXPECT_FALSE(manager.isCached(docs[0]));
}

// Caching the first document raises 'c', and inside that event the observer caches the second,
// giving another 'c'. Uncaching the second later raises 'u', and inside it the observer caches the
// third, giving the last 'c'.
TEST(PDDocManagerTest, ObserversMayReenterTheManagerFromItsEvents) {
    HostDocs docs(3);
    PDDocManager manager;
    Recorder recorder(manager);
    PdflGeoDoc* nestedA = nullptr;
    PdflGeoDoc* nestedB = nullptr;
    recorder.onEvent = [&](EventArgs* args) {
        auto* cached = dynamic_cast<PDDocManager::CacheEventArgs*>(args);
        if (cached && cached->document && cached->document->hostDocument() == docs[0]) {
            // The entry is in the table before the event, so this nested call returns the document
            // being announced and does not start a second announcement.
            nestedA = manager.cache(docs[0]);
            nestedB = manager.geoDocFor(docs[1]);
            manager.uncache(docs[0]);  // the document being announced stays
        }
        auto* uncached = dynamic_cast<PDDocManager::UncacheEventArgs*>(args);
        if (uncached && uncached->document->hostDocument() == docs[1])
            manager.geoDocFor(docs[2]);
    };

    PdflGeoDoc* a = manager.geoDocFor(docs[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(nestedA, a);
    ASSERT_NE(nestedB, nullptr);
    EXPECT_TRUE(manager.isCached(docs[0]));
    EXPECT_EQ(manager.geoDocFor(docs[1]), nestedB);

    manager.uncache(docs[1]);
    EXPECT_FALSE(manager.isCached(docs[1]));
    EXPECT_TRUE(manager.isCached(docs[2]));
    ASSERT_EQ(recorder.events.size(), 4u);
    const std::string order = {recorder.events[0].kind, recorder.events[1].kind, recorder.events[2].kind,
                               recorder.events[3].kind};
    EXPECT_EQ(order, "ccuc");
    EXPECT_EQ(recorder.events[0].document, a);
    EXPECT_EQ(recorder.events[1].document, nestedB);
    EXPECT_EQ(recorder.events[2].document, nestedB);
}

TEST(PDDocManagerTest, TwoHundredDocumentsStayFoundAcrossGrowth) {
    HostDocs docs(200);
    PDDocManager manager;
    Recorder recorder(manager);
    const uint32_t initialBuckets = manager.documents().bucketCount();
    EXPECT_GE(initialBuckets, PDDocManager::kInitialBuckets);
    std::vector<PdflGeoDoc*> made;
    for (size_t i = 0; i < docs.size(); ++i)
        made.push_back(manager.geoDocFor(docs[i]));
    // The table must have grown at least once, otherwise the pointer checks below would prove
    // nothing about growth.
    EXPECT_GT(manager.documents().bucketCount(), initialBuckets);
    EXPECT_EQ(manager.documents().count(), 200u);
    EXPECT_EQ(recorder.events.size(), 200u);
    for (size_t i = 0; i < docs.size(); ++i) {
        ASSERT_NE(made[i], nullptr);
        // Growth may move entries between buckets, but each handle must still lead to the same
        // document object.
        EXPECT_EQ(manager.geoDocFor(docs[i]), made[i]) << i;
    }
    EXPECT_EQ(recorder.events.size(), 200u);

    // The lookups that walk the cache.
    int window = 0;
    made[57]->properties().put("geolocator_dialog", &window);
    // Captures nothing; the value to look for arrives through the second parameter. The null test
    // makes a search for null match no document, whatever the property lookup returns.
    auto dialogOf = [](PdflGeoDoc* doc, void* dialog) {
        return dialog && doc->properties().find("geolocator_dialog") == dialog;
    };
    EXPECT_EQ(manager.findCachedIf(dialogOf, &window), made[57]);
    EXPECT_EQ(manager.findCachedIf(dialogOf, nullptr), nullptr);
    // A false result means the walk was stopped by a match, whose key matchedDocKey then reports.
    // A walk that reaches the end returns true and leaves the key at 0, so the earlier match does
    // not linger.
    EXPECT_FALSE(manager.enumDocs(matchDocEnumProc, made[123]));
    EXPECT_EQ(matchedDocKey(), docKeyOf(docs[123]));
    HostDocs other(1);
    // Built directly and not through the manager, so no cache entry can match it. It is declared
    // after its host document and so is destroyed before that is closed.
    PdflGeoDoc stranger{PdflGeoDocOpts(other[0])};
    EXPECT_TRUE(manager.enumDocs(matchDocEnumProc, &stranger));
    EXPECT_EQ(matchedDocKey(), 0u);

    for (size_t i = 0; i < docs.size(); i += 2)
        manager.uncache(docs[i]);
    EXPECT_EQ(manager.documents().count(), 100u);
    // Removing the even indices leaves 100 of 200, and the odd ones must still be found after
    // their neighbours are gone.
    for (size_t i = 0; i < docs.size(); ++i)
        EXPECT_EQ(manager.isCached(docs[i]), i % 2 == 1) << i;
}

} // namespace
