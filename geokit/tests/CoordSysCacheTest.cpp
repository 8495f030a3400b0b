// The definition cache as its users see it: texts read again share the living
// or kept definition, released definitions are kept until newer ones push
// them out and then take their texts with them, geographic parts are shared
// without a definition holding itself, and threads making and dropping the
// same systems at once always get whole, correct definitions.

#include "geokit/CoordSys.h"
#include "geokit/CoordSysCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CoordSysCache;
using vantorel::toolkit::String;

namespace {

// A system no other test makes: a transverse Mercator with its own false
// easting, so that its definition lives only as long as the test holds it.
std::string ownTransverseMercator(int falseEasting) {
    return "PROJCS[\"Cache test " + std::to_string(falseEasting) +
           "\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
           "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
           "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",1],"
           "PARAMETER[\"false_easting\"," +
           std::to_string(falseEasting) + "],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
}

// A geographic system no other test makes.
const char* const kOwnGeographic =
    "GEOGCS[\"Cache test sphere\",DATUM[\"Cache_test\",SPHEROID[\"Cache test\",6371234,0]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

// Runs work(t) on threads t = 0 .. count - 1, released together once every
// one has started, so that their first uses of a shared object overlap.
template <class Work>
void runAtOnce(int count, Work work) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < count) {
            }
            work(t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

TEST(CoordSysCache, RepeatedTextsShareTheLivingOrKeptDefinition) {
    const std::string text = ownTransverseMercator(123457);
    const CoordSys::Cs* first = nullptr;
    String proj4;
    {
        CoordSys a(text.c_str());
        ASSERT_EQ(a.error(), nullptr);
        first = a.def();
        proj4 = first->proj4;
        CoordSys b(text.c_str());
        EXPECT_EQ(b.def(), first);
        EXPECT_EQ(first->refCount(), 2u);
        EXPECT_EQ(b.text(), String(text.c_str()));
    }
    // Released by its holders: the cache kept it, with a reference of its
    // own, and the text finds it again.
    CoordSys again(text.c_str());
    ASSERT_EQ(again.error(), nullptr);
    EXPECT_EQ(again.def(), first);
    EXPECT_EQ(again.def()->refCount(), 2u);
    EXPECT_EQ(again.def()->proj4, proj4);
    EXPECT_EQ(again.name(), String("Cache test 123457"));

    // An equal system from another text shares the definition, and that
    // text then finds it too.
    const std::string spaced = "  " + text + "\n";
    CoordSys other(spaced.c_str());
    EXPECT_EQ(other.def(), again.def());
    EXPECT_EQ(CoordSys(spaced.c_str()).def(), again.def());

    // A text PROJ refuses keeps its definition and reason when read again.
    CoordSys refused("+proj=tmerc +lat_0=91 +datum=WGS84");
    ASSERT_NE(refused.error(), nullptr);
    CoordSys refusedAgain("+proj=tmerc +lat_0=91 +datum=WGS84");
    EXPECT_EQ(refusedAgain.def(), refused.def());
    EXPECT_STREQ(refusedAgain.error(), refused.error());
}

namespace {

// Makes and releases twice as many systems of its own as the cache keeps,
// so that the kept definitions are this test's alone, whatever ran before:
// the first round pushes out the definitions earlier tests left kept, and
// any definition their going releases (the geographic part a kept system
// still held joins the kept ones when the system goes); the second pushes
// those out in turn.
void keepOnlyOwnDefinitions(int firstFalseEasting) {
    for (size_t i = 0; i < 2 * CoordSysCache::kKeptDefinitions; ++i)
        ASSERT_EQ(CoordSys(ownTransverseMercator(firstFalseEasting + int(i)).c_str()).error(), nullptr);
}

} // namespace

TEST(CoordSysCache, ReleasedDefinitionsAreKeptUntilNewerOnesPushThemOut) {
    keepOnlyOwnDefinitions(323450);
    const std::string oldest = ownTransverseMercator(223450);
    const CoordSys::Cs* kept = nullptr;
    {
        const CoordSys system(oldest.c_str());
        ASSERT_EQ(system.error(), nullptr);
        kept = system.def();
    }
    EXPECT_EQ(CoordSys(oldest.c_str()).def(), kept);

    // As many newer definitions released as the cache keeps: the oldest
    // goes, and its text is read afresh. A stale entry would hand out the
    // deleted definition (AddressSanitizer reports the read).
    std::vector<std::string> newer;
    for (size_t i = 0; i < CoordSysCache::kKeptDefinitions; ++i) {
        newer.push_back(ownTransverseMercator(223451 + int(i)));
        ASSERT_EQ(CoordSys(newer.back().c_str()).error(), nullptr);
    }
    const CoordSys again(oldest.c_str());
    ASSERT_EQ(again.error(), nullptr);
    EXPECT_EQ(again.def()->refCount(), 1u);
    EXPECT_EQ(again.name(), String("Cache test 223450"));
    // The oldest of the newer ones is still kept.
    EXPECT_EQ(CoordSys(newer.front().c_str()).def()->refCount(), 2u);
}

namespace {

// A geographic system on a datum no other test uses, by its own name.
std::string ownNamedGeographic(const char* name) {
    return std::string("GEOGCS[\"") + name +
           "\",DATUM[\"Kept_test\",SPHEROID[\"Kept test\",6371345,0]],PRIMEM[\"Greenwich\",0],"
           "UNIT[\"degree\",0.0174532925199433]]";
}

} // namespace

// A kept definition answers only its own texts: a new text equal to it, or
// to its geographic part, keeps its own name, as when nothing is held.
TEST(CoordSysCache, KeptDefinitionsAreNotSharedWithNewEqualTexts) {
    { const CoordSys dropped(ownNamedGeographic("Kept A").c_str()); }
    EXPECT_EQ(CoordSys(ownNamedGeographic("Kept B").c_str()).name(), String("Kept B"));

    const std::string projected = "PROJCS[\"Kept projected\"," + ownNamedGeographic("Kept C") +
                                  ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
                                  "PARAMETER[\"central_meridian\",3],"
                                  "PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],"
                                  "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    {
        const CoordSys dropped(projected.c_str());
        ASSERT_EQ(dropped.error(), nullptr) << dropped.error();
        ASSERT_EQ(dropped.geographic().name(), String("Kept C"));
    }
    EXPECT_EQ(CoordSys(ownNamedGeographic("Kept D").c_str()).name(), String("Kept D"));
    // The kept system's geographic part is still found by its text.
    EXPECT_EQ(CoordSys(projected.c_str()).geographic().name(), String("Kept C"));
}

TEST(CoordSysCache, GeographicPartsAreSharedWithoutSelfReference) {
    const CoordSys utm(ownTransverseMercator(123458).c_str());
    const CoordSys geographic = utm.geographic();
    ASSERT_EQ(geographic.error(), nullptr);
    EXPECT_TRUE(geographic.isGeographic());
    EXPECT_EQ(utm.geographic().def(), geographic.def());
    EXPECT_EQ(geographic.name(), String("WGS 84"));

    // A geographic system is its own geographic part, and holds no
    // reference on itself: its count stays that of its holders.
    const CoordSys sphere(kOwnGeographic);
    ASSERT_EQ(sphere.error(), nullptr);
    const uint32_t held = sphere.def()->refCount();
    {
        const CoordSys part = sphere.geographic();
        EXPECT_EQ(part.def(), sphere.def());
        EXPECT_EQ(part.error(), nullptr);
        EXPECT_EQ(sphere.def()->refCount(), held + 1);
    }
    EXPECT_EQ(sphere.def()->refCount(), held);
    EXPECT_EQ(held, 1u);
}

// Threads make and drop the same systems again and again, more of them than
// the cache keeps, so that final releases and evictions race look-ups by
// text and by definition, and first parses race each other.
TEST(CoordSysCache, ThreadsMakingAndDroppingTheSameTextsGetWholeDefinitions) {
    std::vector<std::string> texts = {
        ownTransverseMercator(123459),
        "+proj=utm +zone=31 +ellps=intl +units=m +no_defs",
        kOwnGeographic,
    };
    for (size_t i = 0; i < CoordSysCache::kKeptDefinitions; ++i)
        texts.push_back(ownTransverseMercator(323460 + int(i)));
    const size_t count = texts.size();
    std::vector<String> expected(count);
    std::vector<String> expectedGeographic(count);
    for (size_t i = 0; i < count; ++i) {
        const CoordSys system(texts[i].c_str());
        ASSERT_EQ(system.error(), nullptr) << texts[i];
        expected[i] = system.def()->proj4;
        expectedGeographic[i] = system.geographic().def()->proj4;
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Three threads share a text now and then; one strides
                // through all of them, pushing kept ones out.
                const size_t i = t == 0 ? size_t(round * 7) % count : size_t(round + t) % 3;
                const CoordSys system(texts[i].c_str());
                const CoordSys copy = system;
                if (system.error() || system.def()->proj4 != expected[i] || copy.def() != system.def())
                    ++wrong;
                else if (round % 4 == 0 && system.geographic().def()->proj4 != expectedGeographic[i])
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Once newer definitions pushed them out, no reference on them is left:
    // every text parses afresh, held only by its reader.
    for (size_t i = 0; i < CoordSysCache::kKeptDefinitions; ++i)
        ASSERT_EQ(CoordSys(ownTransverseMercator(423460 + int(i)).c_str()).error(), nullptr);
    for (size_t i = 0; i < count; ++i) {
        const CoordSys system(texts[i].c_str());
        EXPECT_EQ(system.def()->refCount(), 1u) << texts[i];
        EXPECT_EQ(system.def()->proj4, expected[i]);
    }
}

// A system read from an EPSG code, and its geographic part, get the shift
// the parse chose on their first use: threads asking for them at once,
// through the part itself, the system's WKT and its ESRI WKT, all see them
// with that shift.
TEST(CoordSysCache, ThreadsTakingAFreshSystemOrGeographicPartAllSeeItsShift) {
    const char* const codes[] = {"EPSG:2074", "EPSG:2164", "EPSG:2215", "EPSG:2326", "EPSG:2394", "EPSG:2429"};
    std::vector<CoordSys> systems;
    for (const char* code : codes) {
        systems.emplace_back(code);
        ASSERT_EQ(systems.back().error(), nullptr) << code;
        ASSERT_TRUE(systems.back().def()->hasTowgs84) << code;
    }
    auto textsOf = [](const CoordSys& system) {
        return std::vector<std::string>{system.geographic().toWkt().toStdString(), system.toWkt().toStdString(),
                                        system.toEsriWkt().toStdString()};
    };
    constexpr int kThreads = 4;
    std::vector<std::vector<std::vector<std::string>>> seen(kThreads);
    runAtOnce(kThreads, [&](int t) {
        for (size_t k = 0; k < systems.size(); ++k) {
            // Each thread starts at another system.
            seen[size_t(t)].push_back(textsOf(systems[(k + size_t(t)) % systems.size()]));
        }
    });
    for (size_t k = 0; k < systems.size(); ++k) {
        const std::vector<std::string> expected = textsOf(systems[k]);
        for (const std::string& text : expected)
            EXPECT_NE(text.find("TOWGS84["), std::string::npos) << codes[k] << ": " << text;
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][(k + systems.size() - size_t(t) % systems.size()) % systems.size()], expected)
                << codes[k] << " in thread " << t;
    }
}

// A system read from an EPSG code makes its PROJ system on first use, which
// may come from several threads at once: each sees the one object, made once,
// and converting with it works. Any other text PROJ refuses is still refused
// when it is read, with PROJ's reason.
TEST(CoordSysCache, ACodeMakesItsProjSystemOnceOnFirstUseAndOtherTextsAreRefusedWhenRead) {
    const char* const codes[] = {"EPSG:2035", "EPSG:3995", "EPSG:27397", " epsg:4813\n", "EPSG:22739", "EPSG:6933"};
    std::vector<CoordSys> systems;
    for (const char* code : codes) {
        systems.emplace_back(code);
        ASSERT_EQ(systems.back().error(), nullptr) << code;
        EXPECT_TRUE(systems.back().def()->readRefusal().isEmpty()) << code;
    }
    constexpr int kThreads = 4;
    std::vector<std::vector<const void*>> seen(kThreads);
    runAtOnce(kThreads, [&](int t) {
        for (const CoordSys& system : systems)
            seen[size_t(t)].push_back(system.def()->projection());
    });
    for (size_t k = 0; k < systems.size(); ++k) {
        EXPECT_NE(seen[0][k], nullptr) << codes[k];
        EXPECT_TRUE(systems[k].def()->projError().isEmpty()) << codes[k];
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][k], seen[0][k]) << codes[k] << " in thread " << t;
    }

    // Refused when read: WKT whose latitude PROJ refuses, and the code of a
    // vertical system, whose PROJ text PROJ refuses.
    const char* const refused[] = {
        "EPSG:5703",
        "PROJCS[\"Refused\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "PARAMETER[\"latitude_of_origin\",91],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",1],"
        "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
    };
    for (const char* text : refused) {
        const CoordSys system(text);
        ASSERT_NE(system.error(), nullptr) << text;
        ASSERT_NE(system.def(), nullptr) << text;
        EXPECT_EQ(system.def()->readRefusal(), system.def()->projError()) << text;
        EXPECT_STREQ(system.error(), system.def()->projError().c_str()) << text;
        EXPECT_EQ(system.def()->projection(), nullptr) << text;
    }
}
