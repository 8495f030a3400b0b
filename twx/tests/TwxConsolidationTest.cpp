// Consolidating a store's styles and coordinate systems, matching systems
// through the store's content index, and recognising renamed forms.

#include "testsupport/Command.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConsolidator.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxSchema.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string consolidatedStr(const String& text) {
    return text.toStdString();
}

// What GDAL writes for EPSG:4326: the store's WGS 84 worded differently.
std::string gdalWgs84() {
    // ASSERT macros need a function that returns void, so failures are recorded with EXPECT and
    // the function goes on: without the tool the later checks fail too, and the caller gets
    // whatever text is left after trimming.
    EXPECT_TRUE(vantorel::testing::toolAvailable("gdalsrsinfo")) << vantorel::testing::missingTool("gdalsrsinfo");
    const vantorel::testing::CommandResult result = vantorel::testing::runCommand("gdalsrsinfo -o wkt1 EPSG:4326");
    EXPECT_TRUE(result.ok()) << result.output;
    std::string text = result.output;
    const size_t first = text.find_first_not_of(" \n");
    const size_t last = text.find_last_not_of(" \n");
    // Output of nothing but spaces and newlines gives npos for first, and substr from npos would
    // throw, so that case becomes an empty string and then fails the check below.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    EXPECT_EQ(0u, text.find("GEOGCS[")) << text;
    return text;
}

// A projected system with an authority code of its own. The tests count on it equalling none of
// the WGS 84 entries, so it must survive consolidation and find no match in a store that holds
// only the default.
const char* const kUtm32 =
    "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",9],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1],AUTHORITY[\"EPSG\",\"32632\"]]";

// The ids of the table in the order its walk visits them.
std::vector<std::string> coordSysOrder(const TwxStore& store) {
    std::vector<std::string> ids;
    store.coordSystems().forEach([&ids](const String& id, const TwxCoordSys*) { ids.push_back(consolidatedStr(id)); });
    return ids;
}

// The first stored system, in walk order, that equals coordSys, compared
// pair by pair.
const TwxCoordSys* firstEqualByWalk(const TwxStore& store, const TwxCoordSys& coordSys) {
    const TwxCoordSys* first = nullptr;
    store.coordSystems().forEach([&](const String&, const TwxCoordSys* stored) {
        // The callback returns nothing and cannot end the walk, so the test on first keeps later
        // equal entries from replacing the earliest one. Null means that no entry is equal.
        if (!first && stored->equals(coordSys))
            first = stored;
    });
    return first;
}

// Calls with the same folder name add to one collection. The returned pointer stays in use after
// the append, as the tests read the style or system back through the markup once consolidation has
// run.
Twixie* addEmptyMarkup(TwxStore& store, const char* folder) {
    auto* twixie = new Twixie(&store, true);
    store.provider().getOrCreateCollection(folder)->append(twixie);
    return twixie;
}

// ------------------------------------------------------------ styles

TEST(TwxStyleConsolidation, NoneOrOneStyleIsLeftAlone) {
    TwxStore store;
    store.consolidateStyles();
    EXPECT_EQ(0u, store.styles().count());

    Twixie* twixie = addEmptyMarkup(store, "site");
    TwxLineStyle line;
    twixie->setStyle(line);
    store.consolidateStyles();
    ASSERT_EQ(1u, store.styles().count());
    EXPECT_EQ(consolidatedStr(line.getId()), consolidatedStr(twixie->getStyle()->getId()));
}

// Five styles go in, each used by one markup in each of two folders, which makes ten markups. thin
// and thinAgain are equal, so five table entries shrink to four; the other three styles must keep
// their ids and their markups.
TEST(TwxStyleConsolidation, EqualStylesBecomeTheFirstAndMarkupsFollow) {
    TwxStore store;
    TwxLineStyle thin;
    TwxLineStyle thinAgain;  // equal, another id
    TwxLineStyle thick;
    thick.width = 3;
    // Same class, kind, colour and href, yet not equal: the scale differs.
    TwxIconStyle small("pin.png", "small");
    TwxIconStyle large("pin.png", "large");
    large.scale = 2;
    std::vector<std::pair<const TwxStyle*, Twixie*>> uses;
    for (const TwxStyle* style : std::vector<const TwxStyle*>{&thin, &thinAgain, &thick, &small, &large}) {
        for (const char* folder : {"a", "b"}) {
            Twixie* twixie = addEmptyMarkup(store, folder);
            twixie->setStyle(*style);
            uses.emplace_back(style, twixie);
        }
    }
    std::string kept;
    std::string removed;
    // The table's walk order decides which of the two equal styles survives, not the order in
    // which they were declared. The first id met goes to kept and the second to removed, and this
    // has to be worked out while both are still there.
    store.styles().forEach([&](const String& id, const TwxStyle*) {
        if (id == thin.getId() || id == thinAgain.getId())
            (kept.empty() ? kept : removed) = consolidatedStr(id);
    });

    store.consolidateStyles();

    EXPECT_EQ(4u, store.styles().count());
    EXPECT_EQ(nullptr, store.styles().find(String(removed)));
    ASSERT_NE(nullptr, store.styles().find(String(kept)));
    for (const auto& use : uses) {
        const std::string now = consolidatedStr(use.second->getStyle()->getId());
        if (use.first == &thin || use.first == &thinAgain)
            EXPECT_EQ(kept, now);
        else
            EXPECT_EQ(consolidatedStr(use.first->getId()), now);
    }
}

// ------------------------------------------------------------ coordinate systems

TEST(TwxConsolidator, EqualSystemsOfAnImportBecomeOneThatEveryMarkupUses) {
    TwxStore store;  // holds the WGS 84 entry of its default
    const TwxCoordSys* fromGdal = store.addCoordSys(TwxCoordSys(String(gdalWgs84())));
    const TwxCoordSys* byCode = store.addCoordSys(TwxCoordSys(String("EPSG:4326")));
    const TwxCoordSys* utm = store.addCoordSys(TwxCoordSys(String(kUtm32)));
    // The ids are copied as text before consolidation, because one of the equal entries is about
    // to be removed and a pointer such as fromGdal may then no longer be valid.
    const String wgs84Id = store.defaultCoordSys().getIdText();
    const String gdalId = fromGdal->getIdText();
    const String codeId = byCode->getIdText();
    const String utmId = utm->getIdText();
    ASSERT_EQ(4u, store.coordSystems().count());
    std::vector<std::pair<String, Twixie*>> uses;
    for (const String& id : {wgs84Id, gdalId, codeId, utmId}) {
        Twixie* twixie = addEmptyMarkup(store, "imported");
        twixie->setCoordSysRef("#" + id);
        uses.emplace_back(id, twixie);
    }
    // The first of the two equal definitions in walk order stays.
    std::string kept;
    for (const std::string& id : coordSysOrder(store)) {
        if (kept.empty() && (id == consolidatedStr(wgs84Id) || id == consolidatedStr(gdalId)))
            kept = id;
    }

    // Four entries become three: the GDAL wording and the default WGS 84 entry are equal and
    // merge, while EPSG:4326 given as a bare code and the UTM system stay apart.
    TwxConsolidator::instance().consolidate(store);

    EXPECT_EQ(3u, store.coordSystems().count());
    EXPECT_NE(nullptr, store.findCoordSysById(String(kept)));
    EXPECT_NE(nullptr, store.findCoordSysById(codeId));  // a code is not a definition
    EXPECT_NE(nullptr, store.findCoordSysById(utmId));
    for (const auto& use : uses) {
        const std::string now = consolidatedStr(use.second->getCoordSys().getIdText());
        if (use.first == wgs84Id || use.first == gdalId)
            EXPECT_EQ(kept, now);
        else
            EXPECT_EQ(consolidatedStr(use.first), now);
    }
    // A second run over the merged store finds nothing more to join, so the count stays at 3.
    TwxConsolidator::instance().consolidate(store);
    EXPECT_EQ(3u, store.coordSystems().count());
}

TEST(TwxCoordSysMatching, GdalWordingMatchesTheStoredWgs84) {
    TwxStore store;
    const TwxCoordSys* match = store.findMatchingCoordSys(TwxCoordSys(String(gdalWgs84())));
    ASSERT_NE(nullptr, match);
    EXPECT_EQ(consolidatedStr(store.defaultCoordSys().getIdText()), consolidatedStr(match->getIdText()));
    EXPECT_EQ(nullptr, store.findMatchingCoordSys(TwxCoordSys(String(kUtm32))));
}

// The index agrees with a walk of the table after adds and removes, with
// many equal entries spread over the table's chains.
TEST(TwxCoordSysMatching, FirstEqualInWalkOrderAfterAddsAndRemoves) {
    const std::string gdal = gdalWgs84();
    // Full definitions, two code forms, and a WGS 84 with the flattening cut to 298.2572. Nothing
    // here says which of them are equal; the checks only ask that the index and the walk give the
    // same answer, near misses included.
    const String texts[] = {String(gdal), String("EPSG:4326"), String(kUtm32), String("4326"),
                            String("GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.2572]],"
                                   "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]")};
    TwxStore store;
    auto checkAll = [&](const char* when) {
        for (const String& text : texts) {
            const TwxCoordSys probe(text);
            // The pointers are compared, so the index must return the very entry that the walk
            // meets first, not just an equal one, and null where the walk finds none.
            EXPECT_EQ(firstEqualByWalk(store, probe), store.findMatchingCoordSys(probe)) << when << " " << consolidatedStr(text);
        }
    };
    checkAll("empty index");  // also builds the index
    std::vector<String> ids;
    // The 400 rounds cycle through the five texts, which stores 80 entries of each. Equal texts
    // still get entries with ids of their own, as the removal by id below relies on.
    for (int round = 0; round < 400; ++round)
        ids.push_back(store.addCoordSys(TwxCoordSys(texts[round % 5]))->getIdText());
    checkAll("after adds");
    // Steps of 3 over a cycle of 5 reach copies of all five texts: 134 of the 400 go, 27 of them
    // copies of texts[0], and 53 of that text remain.
    for (size_t i = 0; i < ids.size(); i += 3)
        ASSERT_TRUE(store.removeCoordSys(ids[i]));
    checkAll("after removes");
    // Remove the current first match again and again.
    for (int round = 0; round < 40; ++round) {
        // With 53 copies of this text left, first cannot be null during the 40 rounds. Removing
        // the entry just returned forces the index to move on to the next equal one in walk order.
        const TwxCoordSys probe(texts[0]);
        const TwxCoordSys* first = store.findMatchingCoordSys(probe);
        ASSERT_EQ(firstEqualByWalk(store, probe), first) << round;
        ASSERT_TRUE(store.removeCoordSys(first->getIdText()));
    }
    // An index that kept entries from before the clear would return pointers that the walk no
    // longer finds.
    store.clear();
    checkAll("after clear");
    // The same id answers before any equal entry.
    const TwxCoordSys* utm = store.addCoordSys(TwxCoordSys(String(kUtm32)));
    EXPECT_EQ(utm, store.findMatchingCoordSys(*utm));
}

// ------------------------------------------------------------ schema mappings

TEST(TwxSchemaMappings, RecognisesARenamedFormAndSkipsItself) {
    auto fillForm = [](TwxSchema* schema, const char* lastField) {
        schema->addField(new TwxSchemaField(TwxSchemaField::kString, "name"));
        schema->addField(new TwxSchemaField(TwxSchemaField::kInt, lastField));
    };
    TwxStore target;
    fillForm(target.createSchema("form", "", true), "count");  // the same id: skipped
    fillForm(target.createSchema("form~2", "", true), "count");
    fillForm(target.createSchema("form~3", "", true), "total");  // other fields
    fillForm(target.createSchema("other~1", "", true), "count");  // another form
    fillForm(target.createSchema("based~1", "form", true), "count");
    TwxStore incoming;
    fillForm(incoming.createSchema("form", "", true), "count");
    fillForm(incoming.createSchema("based", "", true), "count");  // the base differs

    TwxSchemaMappings mappings(&target);
    // The only pair to expect is form with form~2. form~3 has another last field, other~1 has
    // another name before the tilde, and based~1 has the base form while the incoming based has
    // none.
    incoming.schemas().forEach([&](const String& key, const TwxSchema* schema) { mappings.collect(key, schema); });

    ASSERT_EQ(1u, mappings.pairs().size());
    EXPECT_EQ("form", consolidatedStr(mappings.pairs()[0].incomingId));
    EXPECT_EQ("form~2", consolidatedStr(mappings.pairs()[0].targetId));
    mappings.clear();
    EXPECT_TRUE(mappings.pairs().empty());

    // A form that differs only in a group is not the same form.
    TwxSchema* grouped = incoming.createSchema("form", "", false);
    // grouped was created with false where the other forms passed true, and the test deletes it
    // itself at the end.
    fillForm(grouped, "count");
    grouped->setGroup(new TwxSchema("#inner"));
    std::vector<TwxSchemaMappings::Pair> pairs;
    // The true result is no sign of a match: it comes back here while pairs stays empty, so a
    // caller has to look at the list.
    EXPECT_TRUE(TwxSchemaMappings::addMatches(*grouped, target, pairs));
    EXPECT_TRUE(pairs.empty());
    delete grouped;
}

} // namespace
} // namespace vantorel::twx
