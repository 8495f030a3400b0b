#pragma once
// geo's shell in the test process as pinlore reaches it: the shell's
// notifications over the GDAL-made map (plugin_test::NotificationsTest),
// geo's exported table published through the host and handed to pinlore's
// calls, taken back after each test.

#include "host/Atom.h"
#include "host/HFT.h"
#include "pinlore/PlotwiseCalls.h"
#include "plugin/exported/ExportedTable.h"
#include "plugin/tests/NotificationsFixture.h"

#include <gtest/gtest.h>

namespace pinlore_test {

class InProcessGeoTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        ASSERT_TRUE(vantorel::plugin::createExportedTable());
        vantorel::pinlore::geo::setTable(
            host::hftAcquire(host::atomFromString(vantorel::plugin::kExportedTableName), 0));
        ASSERT_TRUE(vantorel::pinlore::geo::table());
    }
    void TearDown() override {
        vantorel::pinlore::geo::setTable(host::HFT());
        NotificationsTest::TearDown();
    }
};

} // namespace pinlore_test
