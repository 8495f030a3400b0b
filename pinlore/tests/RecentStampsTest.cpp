// The recent-stamp list: its order after a placement, and what the "Recent"
// submenu makes of registry values, damaged ones included, over a catalogue
// of ten stamps filled in by the test. The registry is a scratch folder.
#include "pinlore/RecentStamps.h"
#include "pinlore/StampCatalogue.h"
#include "pinlore/StampMenu.h"
#include "pinlore/tests/InProcessGeoFixture.h"

#include "host/AVDoc.h"
#include "host/Driver.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <string>
#include <vector>

namespace {

namespace pin = vantorel::pinlore;
using RecentList = pin::RecentStampList;

// Gives each test ten stamps at catalogue indices 0 to 9, a registry folder of its own and an
// empty submenu. A recent slot holds such an index, so 9999, the empty-slot value, lies outside
// the catalogue.
class RecentStampsTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        env_.set("VANTOREL_REGISTRY_DIR", registry_.path());
        // The catalogue is shared by the whole process, so leftovers from another test would shift
        // every index below.
        pin::stampCatalogue().clear();
        for (int i = 0; i < 10; ++i) {
            vantorel::acrokit::StampCatalogEntry entry;
            entry.title = "Library";
            entry.label = ("Stamp " + std::to_string(i)).c_str();
            entry.name = ("s" + std::to_string(i)).c_str();
            entry.path = "/nonexistent/Library.pdf";
            entry.page = i;
            pin::stampCatalogue().push_back(entry);
        }
        submenu_ = host::avMenuNew("Recent", pin::kRecentMenuName);
    }
    void TearDown() override {
        host::avMenuRelease(submenu_);
        pin::stampCatalogue().clear();
        InProcessGeoTest::TearDown();
    }
    // Slot 0 goes to the value ending in 1. A list shorter than five leaves the later values
    // unwritten. A failed assertion here ends only this helper, not the test calling it.
    void store(const std::vector<std::string>& values) {
        for (std::size_t slot = 0; slot < values.size(); ++slot)
            ASSERT_TRUE(vantorel::toolkit::writeRegistryString(
                values[slot].c_str(), pin::kRecentStampsKey, ("rovuder_recent" + std::to_string(slot + 1)).c_str()));
    }
    // The reference is given back at once, so the submenu alone keeps the item alive; fetch it
    // again after a rebuild.
    host::AVMenuItem entry(int index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(submenu_, index);
        host::avMenuItemRelease(item);
        return item;
    }

    // Members are destroyed in reverse order, so env_ goes before the folder its variable names.
    vantorel::testing::TempFolder registry_{"recent-registry"};
    vantorel::testing::ScopedEnv env_;
    host::AVMenu submenu_;
};

TEST_F(RecentStampsTest, PlacementMovesTheStampToTheFront) {
    struct Case {
        RecentList before;
        std::int32_t placed;
        RecentList after;
    };
    // Only entries ahead of the placed stamp move: placing 4 in 1,2,3,4,5 leaves 5 last, while the
    // new stamp 8 pushes 5 out. Index 0 is a real stamp, not an empty slot.
    const Case cases[] = {
        {{3, 7, 1, 9999, 9999}, 7, {7, 3, 1, 9999, 9999}},
        {{7, 3, 1, 9999, 9999}, 7, {7, 3, 1, 9999, 9999}},
        {{1, 2, 3, 4, 5}, 4, {4, 1, 2, 3, 5}},
        {{1, 2, 3, 4, 5}, 5, {5, 1, 2, 3, 4}},
        {{1, 2, 3, 4, 5}, 8, {8, 1, 2, 3, 4}},
        {{9999, 9999, 9999, 9999, 9999}, 0, {0, 9999, 9999, 9999, 9999}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pin::withRecentStamp(c.before, c.placed), c.after);
    }
    // Stored and read back through the registry.
    store({"3", "7", "1", "9999", "9999"});
    // The stamp to remember is taken from the selection, so it must be set first.
    pin::setSelectedStampIndex(7);
    pin::rememberRecentStamp();
    EXPECT_EQ(pin::readRecentStamps(), (RecentList{7, 3, 1, 9999, 9999}));
}

TEST_F(RecentStampsTest, EntriesFromRegistryValuesDamagedOnesDisabled) {
    struct Case {
        const char* what;
        std::vector<std::string> stored;  // fewer than five: the rest missing
        RecentList read;
        std::vector<bool> enabled;
    };
    // Reading and enabling are judged apart: "-1" and "99999" are read as numbers but name no
    // stamp, "abc" and "2x" are read as 9999, and only "4" gives an enabled entry.
    const Case cases[] = {
        {"valid", {"7", "3", "1", "9999", "9999"}, {7, 3, 1, 9999, 9999}, {true, true, true, false, false}},
        {"all empty", {"9999", "9999", "9999", "9999", "9999"}, {9999, 9999, 9999, 9999, 9999},
         {false, false, false, false, false}},
        {"missing values", {}, {9999, 9999, 9999, 9999, 9999}, {false, false, false, false, false}},
        {"damaged", {"-1", "abc", "99999", "2x", "4"}, {-1, 9999, 99999, 9999, 4}, {false, false, false, false, true}},
    };
    // The map stays open through the loop, so a missing document cannot be why an item is
    // disabled.
    const host::AVDoc view = openMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's values; otherwise "missing values" would find five stored
        // 9999s and pass without testing absence.
        registry_.write("hkcu.reg", "");
        std::remove(registry_.pathOf("hkcu.reg").c_str());
        store(c.stored);
        const RecentList list = pin::readRecentStamps();
        EXPECT_EQ(list, c.read);
        pin::rebuildRecentStampMenu(list, submenu_);
        // Rebuilding also selects the first slot's value, even one naming no stamp: the damaged
        // list leaves -1 selected.
        EXPECT_EQ(pin::selectedStampIndex(), c.read[0]);
        ASSERT_EQ(host::avMenuGetNumMenuItems(submenu_), 5);
        for (int index = 0; index < 5; ++index) {
            const host::AVMenuItem item = entry(index);
            SCOPED_TRACE(index);
            EXPECT_EQ(host::atomToString(host::avMenuItemGetName(item)),
                      "PXRW:AddRovUder_recent" + std::to_string(index));
            EXPECT_EQ(host::avMenuItemIsEnabled(item), c.enabled[index]);
            if (c.enabled[index]) {
                EXPECT_EQ(host::avMenuItemGetTitle(item), "Library: Stamp " + std::to_string(c.read[index]));
                continue;
            }
            EXPECT_EQ(host::avMenuItemGetTitle(item), "- n/a -");
            EXPECT_FALSE(host::avMenuItemGetIcon(item));
            // Running it does nothing: the selection stays.
            pin::setSelectedStampIndex(5);
            // No stored list contains 5, so a selection made by the item would show.
            EXPECT_FALSE(host::avMenuItemExecute(item));
            EXPECT_EQ(pin::selectedStampIndex(), 5);
        }
    }
    // An index naming no stamp names no entry, at either end.
    for (const std::int64_t index : {-1LL, -2147483648LL, 10LL, 9999LL, 99999LL})
        EXPECT_EQ(pin::stampCatalogueEntry(index), nullptr) << index;
    pin::setSelectedStampIndex(-1);
    EXPECT_EQ(pin::selectedStampEntry(), nullptr);
    pin::selectStamp(pin::stampIndexData(-1));
    EXPECT_EQ(pin::selectedStampIndex(), -1);
    host::driver::close(view);
}

} // namespace
