#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"

#include "platform/UserIdentity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string twixieStr(const String& text) {
    return text.toStdString();
}

TEST(Twixie, NewMarkupsCarryTimeUserAndOneRevision) {
    TwxStore store;
    const int64_t before = timestampToTime(nowTimestamp());
    const std::unique_ptr<Twixie> twixie(Twixie::create(&store, true));
    const int64_t after = timestampToTime(nowTimestamp());
    ASSERT_FALSE(platform::userName().empty());
    EXPECT_EQ(platform::userName(), twixieStr(twixie->getUser()));
    const int64_t stamped = timestampToTime(twixie->getTimestamp());
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    // The time stamp's revision came first, before the user was known; the
    // creation's own revision fell in the same second unless the clock moved
    // on between them.
    ASSERT_GE(twixie->revisions().count(), 1u);
    EXPECT_EQ("", twixieStr(twixie->revisions().at(0)->getUser()));
    EXPECT_EQ(twixie->getTimestamp(), twixie->revisions().at(0)->getTimestamp());
    String idValue;
    twixie->getValue(idValue, schema_ids::kTwixie, "id", String());
    EXPECT_EQ(twixie->getId().toText(), idValue);

    const std::unique_ptr<Twixie> read(Twixie::create(&store, false));
    EXPECT_EQ(0u, read->revisions().count());
    EXPECT_EQ("", twixieStr(read->getUser()));
}

// The names of the built-in values of a markup, in the order they are
// written.
std::vector<std::string> builtInNames(const Twixie& twixie) {
    std::vector<std::string> names;
    std::unique_ptr<TwxCollection<TwxSchemaData>> records(twixie.getAllSchemaData());
    for (const TwxSchemaData* record : *records) {
        if (record->schemaId != schema_ids::kTwixie)
            continue;
        record->values().forEach([&](const String& key, const TwxDataValue*) { names.push_back(twixieStr(key)); });
    }
    return names;
}

TEST(Twixie, ImportedMarkupsSetTheirIdAfterTimeAndUser) {
    // An imported markup is a new one whose id is set again after its time
    // stamp and user: the same values and revisions, written in that order.
    TwxStore store;
    const std::unique_ptr<Twixie> reset(Twixie::create(&store, true));
    reset->setId(reset->getId());
    const std::unique_ptr<Twixie> imported(Twixie::createImported(&store));
    ASSERT_TRUE(imported);
    EXPECT_EQ(builtInNames(*reset), builtInNames(*imported));
    EXPECT_EQ(3u, builtInNames(*imported).size());
    String idValue;
    imported->getValue(idValue, schema_ids::kTwixie, "id", String());
    EXPECT_EQ(imported->getId().toText(), idValue);
    EXPECT_FALSE(imported->getId().equals(reset->getId()));
    EXPECT_EQ(platform::userName(), twixieStr(imported->getUser()));
    EXPECT_EQ(reset->revisions().count(), imported->revisions().count());
    ASSERT_GE(imported->revisions().count(), 1u);
    EXPECT_EQ(imported->getTimestamp(), imported->revisions().at(0)->getTimestamp());
    EXPECT_TRUE(imported->revisions().at(0)->id.equals(imported->getId()));
}

TEST(Twixie, AStoreUserReadOnceMakesTheMarkupsItMakesWhenReadEachTime) {
    // An import reads the store's user once for all its markups: it is what
    // a markup without values of its own reads, and the markups made with it
    // carry the revisions made without it, with a store user or none.
    for (const char* user : {"", "Someone Else"}) {
        SCOPED_TRACE(std::string("store user \"") + user + "\"");
        TwxStore store;
        if (*user) {
            ASSERT_TRUE(store.setValue(String(schema_ids::kTwixie), String("user"), String(user)));
        }
        const std::unique_ptr<Twixie> plain(Twixie::create(&store, false));
        EXPECT_EQ(user, twixieStr(Twixie::storeUser(&store)));
        EXPECT_EQ(twixieStr(plain->getUser()), twixieStr(Twixie::storeUser(&store)));
        const std::unique_ptr<Twixie> eachTime(Twixie::createImported(&store));
        const std::unique_ptr<Twixie> once(Twixie::createImported(&store, Twixie::storeUser(&store)));
        ASSERT_TRUE(eachTime && once);
        EXPECT_EQ(builtInNames(*eachTime), builtInNames(*once));
        EXPECT_EQ(twixieStr(eachTime->getUser()), twixieStr(once->getUser()));
        ASSERT_EQ(eachTime->revisions().count(), once->revisions().count());
        for (uint32_t i = 0; i < once->revisions().count(); ++i)
            EXPECT_EQ(twixieStr(eachTime->revisions().at(i)->getUser()),
                      twixieStr(once->revisions().at(i)->getUser()));
    }
    EXPECT_EQ("", twixieStr(Twixie::storeUser(nullptr)));
}

TEST(Twixie, NewMarkupsFollowTheBuiltInFieldsAsTheyChange) {
    // New markups find the fields of their id, time stamp and user once per
    // schema table; a field added to the built-in schema afterwards (here a
    // "user" that allows one name only, which shadows its base's) or a store
    // of its own must be heeded by the next markup all the same.
    ASSERT_FALSE(platform::userName().empty());
    TwxStore store;
    TwxStore other;
    for (TwxStore* each : {&other, &store}) {
        const std::unique_ptr<Twixie> made(Twixie::createImported(each));
        ASSERT_TRUE(made);
        EXPECT_EQ(platform::userName(), twixieStr(made->getUser()));
    }

    TwxSchema* builtIn = store.getSchema(String(schema_ids::kTwixie));
    ASSERT_NE(nullptr, builtIn);
    auto shadow = std::make_unique<TwxSchemaField>(String("no such login"), String("user"), String("user"),
                                                   TwxSchemaField::kString, TwxSchemaField::kEntry, false, false,
                                                   false, 0, String());
    ASSERT_TRUE(builtIn->addField(shadow.get()));
    shadow.release();
    const std::unique_ptr<Twixie> refused(Twixie::createImported(&store));
    ASSERT_TRUE(refused);
    EXPECT_EQ("", twixieStr(refused->getUser()));
    String idValue;
    refused->getValue(idValue, schema_ids::kTwixie, "id", String());
    EXPECT_EQ(refused->getId().toText(), idValue);
}

TEST(Twixie, ListsMadeOnChangeBelongToOneMarkup) {
    // Unchanged lists read as empty ones shared by every markup: a change
    // to one markup's list must never reach another markup, nor a copy
    // made before.
    TwxStore store;
    Twixie changed(&store, false);
    const Twixie untouched(&store, false);
    const Twixie before(changed);
    ASSERT_TRUE(appendText(changed.tags(), "tag"));
    ASSERT_TRUE(appendText(changed.links(), "https://example.org/"));
    changed.setProperty("depth", "12");
    changed.addAttachment(TwxRef(String("#attachment")));
    for (const Twixie* other : {&untouched, &before}) {
        EXPECT_EQ(other->tags().count(), 0u);
        EXPECT_EQ(other->links().count(), 0u);
        EXPECT_EQ(other->values().count(), 0u);
        EXPECT_EQ(other->attachments().count(), 0u);
        EXPECT_FALSE(other->equals(changed));
    }
    const Twixie copy(changed);
    EXPECT_EQ(copy.tags().count(), 1u);
    EXPECT_EQ(copy.links().count(), 1u);
    EXPECT_EQ(twixieStr(copy.findValue("depth")), "12");
    EXPECT_EQ(copy.attachments().count(), 1u);
    EXPECT_TRUE(copy.equals(changed));
}

TEST(Twixie, UserAndTimestampRevisions) {
    TwxStore store;
    Twixie twixie(&store, false);
    twixie.setUser("first");
    EXPECT_EQ(0u, twixie.revisions().count());  // no user before: no revision
    twixie.setTimestamp("2020-01-01T00:00:00Z");
    twixie.addRevision(TwxRevision(TwxUuid(), "2020-01-02T00:00:00Z", "x"));
    twixie.setTimestamp("2021-06-01T12:00:00Z");
    ASSERT_EQ(1u, twixie.revisions().count());
    EXPECT_EQ("first", twixieStr(twixie.revisions().at(0)->getUser()));
    EXPECT_EQ("2021-06-01T12:00:00Z", twixieStr(twixie.getModifiedTimestamp()));
    twixie.setUser("second");
    ASSERT_EQ(2u, twixie.revisions().count());
    EXPECT_EQ("second", twixieStr(twixie.revisions().at(1)->getUser()));
    EXPECT_EQ("second", twixieStr(twixie.getUser()));
}

TEST(Twixie, NewerAndOlderByTheLastRevision) {
    TwxStore store;
    struct Case {
        const char* mine;       // null: no revision at all
        const char* theirs;
        const char* mineStamp;  // the time stamp of a markup without revisions
        int order;              // 1 newer, -1 older, 0 neither
    } cases[] = {
        {"2020-01-01T00:00:01Z", "2020-01-01T00:00:00Z", nullptr, 1},
        {"2020-01-01T00:00:00Z", "2020-01-01T00:00:01Z", nullptr, -1},
        {"2020-01-01T00:00:00Z", "2020-01-01T00:00:00Z", nullptr, 0},
        {"not a time stamp", "2020-01-01T00:00:00Z", nullptr, 1},  // counts as now
        {nullptr, "1970-01-01T00:00:01Z", nullptr, -1},             // the epoch
        {nullptr, "2020-01-01T00:00:00Z", "2021-01-01T00:00:00Z", 1},
    };
    for (const Case& c : cases) {
        Twixie mine(&store, false);
        Twixie theirs(&store, false);
        if (c.mine)
            mine.addRevision(TwxRevision(mine.getId(), c.mine, "u"));
        else if (c.mineStamp)
            mine.setValue(schema_ids::kTwixie, "timestamp", c.mineStamp);
        theirs.addRevision(TwxRevision(theirs.getId(), c.theirs, "u"));
        EXPECT_EQ(c.order > 0, mine.isNewerThan(theirs)) << (c.mine ? c.mine : "(none)");
        EXPECT_EQ(c.order < 0, mine.isOlderThan(theirs)) << (c.mine ? c.mine : "(none)");
    }
}

TEST(Twixie, IdsFromTexts) {
    TwxStore store;
    Twixie twixie(&store, false);
    twixie.setIdText("");
    EXPECT_TRUE(twixie.getId().equals(TwxUuid::nil()));
    twixie.setIdText("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const TwxUuid prefixed = twixie.getId();
    twixie.setIdText("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_TRUE(twixie.getId() == prefixed);
    String idValue;
    twixie.getValue(idValue, schema_ids::kTwixie, "id", String());
    EXPECT_EQ("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF", twixieStr(idValue));
    // The held id's own text again, as readers set it twice.
    twixie.setIdText("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_TRUE(twixie.getId() == prefixed);
    EXPECT_FALSE(twixie.getId().isVerbatim());
    // A text that is no identifier stays the id's text, also when set again.
    for (int round = 0; round < 2; ++round) {
        twixie.setIdText("site-17");
        EXPECT_TRUE(twixie.getId().isVerbatim());
        EXPECT_EQ("site-17", twixieStr(twixie.getId().toText()));
        twixie.getValue(idValue, schema_ids::kTwixie, "id", String());
        EXPECT_EQ("site-17", twixieStr(idValue));
    }
}

TEST(Twixie, GeometryStyleAndCoordinateSystemFallBack) {
    TwxStore store;
    Twixie twixie(&store, false);
    EXPECT_EQ(TwxGeometry::kPoint, twixie.getGeometry().kind());
    EXPECT_EQ(0.0, twixie.getGeometry().coordinates().at(0).x);
    EXPECT_EQ(store.defaultStyle(), twixie.getStyle());
    twixie.setStyleRef("#nowhere");
    EXPECT_EQ(store.defaultStyle(), twixie.getStyle());
    EXPECT_EQ(wgs84CoordSys().toSrsText(), twixie.getCoordSys().toSrsText());

    TwxLineStyle line;
    line.width = 3;
    twixie.setStyle(line);
    EXPECT_EQ("#" + twixieStr(line.getId()), twixieStr(twixie.styleRef()));
    EXPECT_NE(static_cast<const TwxStyle*>(&line), twixie.getStyle());
    EXPECT_TRUE(twixie.getStyle()->equals(line));

    // An equal system already held is reused; a new one is stored.
    const TwxCoordSys sameAsDefault(wgs84CoordSys().toSrsText());
    twixie.setCoordSys(sameAsDefault);
    EXPECT_EQ(1u, store.coordSystems().count());
    twixie.setCoordSysText("EPSG:4326");  // no well-known text: ignored
    EXPECT_EQ(1u, store.coordSystems().count());
    const TwxCoordSys utm(TwxCoordSys::kEpsg, "32633");
    twixie.setCoordSys(utm);
    EXPECT_EQ(2u, store.coordSystems().count());
    EXPECT_EQ("EPSG:32633", twixieStr(twixie.getCoordSys().toSrsText()));

    // Ids read from files need not be UUIDs.
    TwxCoordSys named(TwxCoordSys::kEpsg, "25832");
    named.id = TwxUuid::fromText("utm32");
    store.addCoordSys(named);
    twixie.setCoordSysRef("#utm32");
    EXPECT_EQ("EPSG:25832", twixieStr(twixie.getCoordSys().toSrsText()));
}

TEST(Twixie, CopiesAreEqualWhateverTheirStyle) {
    TwxStore store;
    Twixie original(&store, true);
    original.setName("gate");
    original.setDescription("<b>north</b>");
    appendText(original.tags(), "fence");
    auto* line = new TwxPolyLine();
    appendCoord(line->coordinates(), TwxCoord(1, 2, 0));
    appendCoord(line->coordinates(), TwxCoord(3, 4, 0));
    original.setGeometry(line);
    original.setProperty("colour", "teal");

    Twixie copy(original);
    EXPECT_TRUE(copy.equals(original));
    EXPECT_TRUE(original.equals(copy));
    TwxPolygonStyle other;
    copy.setStyle(other);
    EXPECT_TRUE(copy.equals(original));

    struct Change {
        const char* what;
        void (*apply)(Twixie&);
    } changes[] = {
        {"name", [](Twixie& t) { t.setName("other"); }},
        {"tag", [](Twixie& t) { appendText(t.tags(), "more"); }},
        {"free value", [](Twixie& t) { t.setProperty("colour", "plum"); }},
        {"geometry", [](Twixie& t) { t.setGeometry(new TwxPoint(1, 2)); }},
        {"revision", [](Twixie& t) { t.addRevision(TwxRevision(TwxUuid(), "2001-01-01T00:00:00Z", "u")); }},
        {"id", [](Twixie& t) { t.setId(TwxUuid()); }},
    };
    for (const Change& change : changes) {
        Twixie changed(original);
        change.apply(changed);
        EXPECT_FALSE(changed.equals(original)) << change.what;
    }
    std::unique_ptr<Twixie> clone(original.clone());
    EXPECT_TRUE(clone->equals(original));
}

// A markup's geometry, revisions, records and value tables come from the
// small-block arenas: copies into another store keep every coordinate,
// revision and value after the first store and its markups are gone, and a
// replaced geometry goes without taking the markup's new one with it.
TEST(Twixie, CopiesOutliveTheirStoreWithEveryPart) {
    std::unique_ptr<TwxStore> target = std::make_unique<TwxStore>();
    std::vector<std::unique_ptr<Twixie>> copies;
    {
        TwxStore source;
        for (int i = 0; i < 40; ++i) {
            std::unique_ptr<Twixie> markup(Twixie::create(&source, true));
            markup->setName(String::format("mark %d", i));
            markup->setProperty("colour", String::format("c%d", i));
            markup->addRevision(TwxRevision(TwxUuid(), "2001-01-01T00:00:00Z", "older"));
            if (i % 2 == 0) {
                markup->setGeometry(new TwxPoint(i, -i));
            } else {
                markup->setGeometry(new TwxPoint(0, 0));
                auto* line = new TwxPolyLine();
                for (int vertex = 0; vertex <= i; ++vertex)
                    appendCoord(line->coordinates(), TwxCoord(vertex, i, 0));
                markup->setGeometry(line);
            }
            auto copy = std::make_unique<Twixie>(target.get(), false);
            copy->copyFrom(*markup, nullptr);
            copies.push_back(std::move(copy));
        }
    }
    for (int i = 0; i < 40; ++i) {
        const Twixie& copy = *copies[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(String::format("mark %d", i), copy.getName());
        EXPECT_EQ(String::format("c%d", i), copy.findValue("colour"));
        ASSERT_GE(copy.revisions().count(), 2u);
        EXPECT_EQ("older", twixieStr(copy.revisions().at(0)->getUser()));
        const TwxCoordCollection& coordinates = copy.getGeometry().coordinates();
        ASSERT_EQ(i % 2 == 0 ? 1u : uint32_t(i + 1), coordinates.count());
        const TwxCoord last = coordinates.at(coordinates.count() - 1);
        EXPECT_EQ(i % 2 == 0 ? double(i) : double(i), last.x);
        EXPECT_EQ(i % 2 == 0 ? double(-i) : double(i), last.y);
    }
    copies.clear();
    target.reset();
}

TEST(TwixieCollection, SubsetsCopiesAndViews) {
    TwxStore store;
    TwixieCollection folder(&store, true);
    folder.name = "site";
    Twixie* a = new Twixie(&store, false);
    Twixie* b = new Twixie(&store, false);
    folder.append(a);
    folder.append(b);
    folder.append(new Twixie(&store, false));

    TwixieCollection borrowed(&store, false);
    borrowed.append(a);
    borrowed.append(b);
    borrowed.append(a);
    const TwxUuid id = a->getId();
    std::unique_ptr<TwixieCollection> twice(borrowed.subset(BasicTwixieComparer::byId(), &id));
    ASSERT_EQ(2u, twice->count());
    EXPECT_EQ(a, twice->itemAt(1));
    EXPECT_TRUE(twice->isSealed());
    EXPECT_THROW(twice->append(b), TwxException);
    EXPECT_EQ("site", twixieStr(std::unique_ptr<TwixieCollection>(folder.copy())->name));
    EXPECT_TRUE(containsTwixieWithId(folder, *b));

    Twixie* copied = folder.addCopy(*a, nullptr);
    EXPECT_TRUE(copied->getId() == a->getId());
    EXPECT_EQ(4u, folder.count());

    // Frames without frame ids are the same frame, whatever their page.
    TwxView* view = new TwxView("Default");
    folder.views().append(view);
    auto* first = new TwxViewFrame();
    first->page = 1;
    auto* second = new TwxViewFrame();
    second->docId = first->docId;
    second->page = 2;
    view->frames().append(first);
    view->frames().append(second);
    TwxViewFrame probe;
    probe.docId = first->docId;
    probe.page = 7;
    EXPECT_TRUE(view->removeFrame(probe));
    ASSERT_EQ(1u, view->frames().count());
    EXPECT_EQ(2, view->frames().itemAt(0)->page);
    EXPECT_TRUE(folder.removeView(TwxView("Default")));
    EXPECT_EQ(0u, folder.views().count());
}

} // namespace
} // namespace vantorel::twx
