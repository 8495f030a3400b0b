// Finding markups by id: the provider's index against a walk of its
// collections comparing id texts, through every way markups and their ids
// change; and id equality against equal texts.
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

// The first markup whose id text is the id's, collection by collection.
const Twixie* walkFind(const TwixieProvider& provider, const TwxUuid& id) {
    for (const TwixieCollection* collection : provider.collections()) {
        for (const Twixie* twixie : *collection) {
            if (twixie->getId().toText() == id.toText())
                return twixie;
        }
    }
    return nullptr;
}

// Id texts that meet in every way ids compare: generated ids, a bare and a
// braced spelling of one of them, free texts, and free texts that spell out
// a generated id's text (as a doubly prefixed text read from a file does)
// or nearly so.
std::vector<String> idTexts() {
    const TwxUuid a;
    const TwxUuid b;
    const String aText = a.toText();
    const String aBare(aText.c_str() + std::strlen(TwxUuid::kPrefix));
    return {aText,
            b.toText(),
            aBare,
            "{" + aBare + "}",
            "north gate",
            "TWXUUID-north gate",
            String(TwxUuid::kPrefix) + aText,
            String(TwxUuid::kPrefix) + String(TwxUuid::kPrefix) + aBare.toLower(),
            String(TwxUuid::kPrefix) + b.text(1),
            ""};
}

TEST(TwxUuidKeys, EqualsKeysAndHashesFollowEqualTexts) {
    const std::vector<String> texts = idTexts();
    std::vector<TwxUuid> ids;
    for (const String& text : texts) {
        ids.push_back(TwxUuid::fromText(text));
        ids.push_back(TwxUuid::fromText(text));  // a verbatim text gets new bytes each time
    }
    ids.push_back(TwxUuid());
    ids.push_back(TwxUuid::nil());
    for (const TwxUuid& a : ids) {
        for (const TwxUuid& b : ids) {
            const bool sameText = a.toText() == b.toText();
            EXPECT_EQ(sameText, a.equals(b)) << a.toText().c_str() << " / " << b.toText().c_str();
            EXPECT_EQ(sameText, TwxUuidKey(a) == TwxUuidKey(b)) << a.toText().c_str() << " / " << b.toText().c_str();
            if (sameText) {
                EXPECT_EQ(TwxUuidKey(a).hash(), TwxUuidKey(b).hash()) << a.toText().c_str();
            }
        }
    }
}

TEST(TwxUuidKeys, AVerbatimTextSpellingAnIdIsThatId) {
    const TwxUuid id;
    const TwxUuid spelled = TwxUuid::fromText(String(TwxUuid::kPrefix) + id.toText());
    ASSERT_TRUE(spelled.isVerbatim());
    EXPECT_TRUE(spelled.equals(id));
    EXPECT_TRUE(id.equals(spelled));
    EXPECT_FALSE(TwxUuid::fromText(String(TwxUuid::kPrefix) + id.text(1)).equals(id));
}

// A store whose markups are changed at random, with the lookups checked
// against the walk after every change.
class IndexedStoreRun {
public:
    explicit IndexedStoreRun(unsigned seed) : random_(seed), texts_(idTexts()) {}

    void step() {
        switch (pick(12)) {
        case 0:
        case 1:
            folder().append(newMarkup());
            break;
        case 2: {
            TwixieCollection& into = folder();
            into.insert(newMarkup(), int32_t(pick(into.count() + 1)));
            break;
        }
        case 3:
            if (Twixie* twixie = heldMarkup())
                owner(twixie)->remove(twixie);
            break;
        case 4:
            if (Twixie* twixie = heldMarkup()) {
                // Moved to another folder, or back to the end of its own.
                owner(twixie)->detach(twixie);
                folder().append(twixie);
            }
            break;
        case 5:
            if (Twixie* twixie = heldMarkup())
                twixie->setIdText(someText());
            break;
        case 6:
            if (Twixie* twixie = heldMarkup())
                twixie->setId(TwxUuid::fromText(someText()));
            break;
        case 7:
            if (Twixie* twixie = heldMarkup()) {
                std::unique_ptr<Twixie> source(newMarkup());
                twixie->copyFrom(*source, nullptr);
            }
            break;
        case 8:
            if (pick(4) == 0)
                folder().clear();
            break;
        case 9:
            if (pick(4) == 0)
                store_.provider().removeCollection(folderName(pick(kFolders)));
            break;
        case 10:
            removeAsTheWalk(TwxUuid::fromText(someText()));
            break;
        default:
            if (pick(20) == 0)
                store_.renewTwixieIds();
            break;
        }
    }

    void expectLookupsAsTheWalk(int step) {
        const TwixieProvider& provider = store_.provider();
        for (const String& text : texts_) {
            const TwxUuid id = TwxUuid::fromText(text);
            ASSERT_EQ(walkFind(provider, id), provider.findTwixie(id)) << "step " << step << ": " << text.c_str();
        }
        // Every held markup by its own id, renewed ones included.
        for (const TwixieCollection* collection : provider.collections()) {
            for (const Twixie* twixie : *collection)
                ASSERT_EQ(walkFind(provider, twixie->getId()), provider.findTwixie(twixie->getId())) << "step " << step;
        }
        ASSERT_EQ(nullptr, provider.findTwixie(TwxUuid())) << "step " << step;
    }

private:
    static constexpr uint32_t kFolders = 3;

    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
    static String folderName(uint32_t i) { return String(("folder " + std::to_string(i)).c_str()); }
    TwixieCollection& folder() { return *store_.provider().getOrCreateCollection(folderName(pick(kFolders))); }
    const String& someText() { return texts_[pick(uint32_t(texts_.size()))]; }

    Twixie* newMarkup() {
        auto* twixie = new Twixie(&store_, false);
        twixie->setIdText(someText());
        return twixie;
    }

    // removeTwixie takes the first markup of the id out of each folder.
    void removeAsTheWalk(const TwxUuid& id) {
        std::vector<const Twixie*> firsts;
        for (const TwixieCollection* collection : store_.provider().collections()) {
            for (const Twixie* twixie : *collection) {
                if (twixie->getId().toText() == id.toText()) {
                    firsts.push_back(twixie);
                    break;
                }
            }
        }
        const size_t before = heldMarkups().size();
        EXPECT_EQ(!firsts.empty(), store_.provider().removeTwixie(id)) << id.toText().c_str();
        const std::vector<Twixie*> after = heldMarkups();
        EXPECT_EQ(before - firsts.size(), after.size()) << id.toText().c_str();
        // Markups are new objects: an address taken out is no markup held now.
        for (const Twixie* first : firsts)
            EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), first)) << id.toText().c_str();
    }

    std::vector<Twixie*> heldMarkups() {
        std::vector<Twixie*> all;
        for (const TwixieCollection* collection : store_.provider().collections())
            all.insert(all.end(), collection->begin(), collection->end());
        return all;
    }

    // A markup of some folder, null when all are empty.
    Twixie* heldMarkup() {
        const std::vector<Twixie*> all = heldMarkups();
        return all.empty() ? nullptr : all[pick(uint32_t(all.size()))];
    }

    TwixieCollection* owner(const Twixie* twixie) {
        for (TwixieCollection* collection : store_.provider().collections()) {
            if (collection->indexOf(twixie) >= 0)
                return collection;
        }
        return nullptr;
    }

    std::mt19937 random_;
    std::vector<String> texts_;
    TwxStore store_;
};

TEST(TwixieIdIndex, LookupsFindWhatAWalkFindsThroughEveryChange) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        IndexedStoreRun run(seed);
        for (int step = 0; step < 400; ++step) {
            run.step();
            run.expectLookupsAsTheWalk(step);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(TwixieIdIndex, AMarkupHeldByTwoStoresIsFoundUnderItsNewIdInBoth) {
    TwxStore first;
    TwxStore second;
    TwixieCollection* owning = first.provider().getOrCreateCollection("own");
    auto* twixie = new Twixie(&first, false);
    owning->append(twixie);
    // The second store lists the same markup in a folder of its own.
    auto borrowed = std::make_unique<TwixieCollection>(&second, false);
    borrowed->name = "borrowed";
    borrowed->append(twixie);
    second.provider().addCollection(borrowed.release());

    const TwxUuid old = twixie->getId();
    EXPECT_EQ(twixie, first.provider().findTwixie(old));
    EXPECT_EQ(twixie, second.provider().findTwixie(old));

    const TwxUuid renewed;
    twixie->setId(renewed);
    for (const TwxStore* store : {&first, &second}) {
        EXPECT_EQ(nullptr, store->provider().findTwixie(old));
        EXPECT_EQ(twixie, store->provider().findTwixie(renewed));
    }

    second.provider().removeCollection("borrowed");
    EXPECT_EQ(nullptr, second.provider().findTwixie(renewed));
    twixie->setIdText("north gate");
    EXPECT_EQ(twixie, first.provider().findTwixie(TwxUuid::fromText("north gate")));
    EXPECT_EQ(nullptr, first.provider().findTwixie(renewed));
}

} // namespace
} // namespace vantorel::twx
