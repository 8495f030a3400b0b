// The tools' calls of the 3-D view interface table: each entry by its
// position, with the map frame's identifier first, and nothing at all while
// the table was not acquired.

#include "host/AVApp.h"
#include "host/Atom.h"
#include "plugin/HostTables.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "viewtools/AcroInterface3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace viewtools = vantorel::viewtools;
namespace plugin = vantorel::plugin;
using plugin_test::AcroInterfaceCall;

class AcroInterface3DTest : public ::testing::Test {
protected:
    // The table handle and the fakes are global, so each test starts from an empty handle, which
    // stands for a table not acquired.
    void SetUp() override {
        host::avAppInitialize(host::AppConfig{});
        plugin_test::resetTableFakes();
        plugin::acroInterfaceTable = host::HFT();
    }
    // The handle is dropped before the fakes are reset and the host is set up anew, so it never
    // outlasts the table it came from.
    void TearDown() override {
        plugin::acroInterfaceTable = host::HFT();
        plugin_test::resetTableFakes();
        host::avAppInitialize(host::AppConfig{});
    }
    // The fake has to be published before it can be acquired by name and version. A failed ASSERT
    // leaves only this helper, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void acquire() {
        plugin_test::publishAcroInterfaceFake();
        plugin::acroInterfaceTable =
            host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
        ASSERT_TRUE(plugin::acroInterfaceTable);
    }
};

// The expected call lists the entry's position in the table, the map frame identifier, x, y, z and
// the flag value; arguments that an entry does not take are expected as 0.
struct EntryCase {
    const char* name;
    std::function<bool()> call;
    AcroInterfaceCall expected;
};

const std::string kId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// The three coordinates differ within each case, so swapped arguments show up. An elevation of
// HUGE_VAL or NaN must reach the table as 0, as the second and third cases check.
std::vector<EntryCase> entryCases() {
    return {
        {"centre", [] { return viewtools::centerView3D(kId, 1, 2, 3); }, {2, kId, 1, 2, 3, 0}},
        {"centre without elevation", [] { return viewtools::centerView3D(kId, 1, 2, HUGE_VAL); }, {2, kId, 1, 2, 0, 0}},
        {"centre on NaN elevation", [] { return viewtools::centerView3D(kId, 1, 2, NAN); }, {2, kId, 1, 2, 0, 0}},
        {"place flag", [] { return viewtools::placeGpsFlag3D(kId, 4, 5, 6); }, {5, kId, 4, 5, 6, 0}},
        {"show flag", [] { return viewtools::showGpsFlag3D(kId, true); }, {6, kId, 0, 0, 0, 1}},
        {"hide flag", [] { return viewtools::showGpsFlag3D(kId, false); }, {6, kId, 0, 0, 0, 0}},
        {"segment start", [] { return viewtools::segmentStart3D(kId, 7, 8, 9); }, {7, kId, 7, 8, 9, 0}},
        {"segment end", [] { return viewtools::segmentEnd3D(kId, -1, -2, -3); }, {8, kId, -1, -2, -3, 0}},
        {"begin", [] { return viewtools::beginMeasurement3D(kId); }, {9, kId, 0, 0, 0, 0}},
        {"end", [] { return viewtools::endMeasurement3D(kId); }, {10, kId, 0, 0, 0, 0}},
        {"remove last", [] { return viewtools::removeLastSegment3D(kId); }, {11, kId, 0, 0, 0, 0}},
        {"remove all", [] { return viewtools::removeAllSegments3D(kId); }, {12, kId, 0, 0, 0, 0}},
    };
}

TEST_F(AcroInterface3DTest, EachCallReachesItsEntryWithTheMapframeFirst) {
    ASSERT_NO_FATAL_FAILURE(acquire());
    for (const EntryCase& c : entryCases()) {
        SCOPED_TRACE(c.name);
        // Clearing the record for each case lets the test demand exactly one call, and the ASSERT
        // on the size guards the indexing after it.
        plugin_test::resetTableFakes();
        EXPECT_TRUE(c.call());
        const std::vector<AcroInterfaceCall>& calls = plugin_test::acroInterfaceCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entry, c.expected.entry);
        EXPECT_EQ(calls[0].mapframeId, c.expected.mapframeId);
        // The comparison is exact. A NaN passed through would fail it, since NaN equals nothing.
        EXPECT_EQ(std::vector<double>({calls[0].x, calls[0].y, calls[0].z}),
                  std::vector<double>({c.expected.x, c.expected.y, c.expected.z}));
        EXPECT_EQ(calls[0].value, c.expected.value);
    }
}

TEST_F(AcroInterface3DTest, WithoutTheTableNothingIsCalledAndEveryCallAnswersFalse) {
    // Publishing alone must not be enough: the calls have to go by the acquired handle, which is
    // still empty here.
    plugin_test::publishAcroInterfaceFake(); // published, never acquired
    for (const EntryCase& c : entryCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
    }
    EXPECT_FALSE(plugin::showLocationMarker3D(kId.c_str(), 1, 2, 3));
    EXPECT_FALSE(plugin::hideLocationMarker3D(kId.c_str()));
    // The answer false could also come from a call that was made and refused, so the empty record
    // is checked as well.
    EXPECT_TRUE(plugin_test::acroInterfaceCalls().empty());
}

TEST_F(AcroInterface3DTest, BeginAnswersWhetherTheAnnotationAcceptsTheMeasurement) {
    ASSERT_NO_FATAL_FAILURE(acquire());
    EXPECT_TRUE(viewtools::beginMeasurement3D(kId));
    plugin_test::setMeasurementAccepted(false);
    EXPECT_FALSE(viewtools::beginMeasurement3D(kId));
    // The refused measurement still reached the table: two calls are recorded, and only the answer
    // differs.
    EXPECT_EQ(plugin_test::acroInterfaceCalls().size(), 2u);
}

} // namespace
