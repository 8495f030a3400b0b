#include "plugin/tests/PreferencesFixture.h"
#include "plugin/tests/RecordReaders.h"

using namespace vantorel;

namespace {

using PreferencesStress = plugin::testing::PreferencesTest;

TEST_F(PreferencesStress, InboxFolderReadWhileItIsReplacedManyTimes) {
    const plugin::testing::RecordReadRun run = plugin::testing::readInboxWhileReplacing(6, 1500);
    EXPECT_EQ(run.torn, 0u);
    EXPECT_GT(run.reads, 0u);
}

} // namespace
