/*
 * Runs readInboxWhileReplacing with 6 and a round count taken from stressRounds(500); no read may
 * be torn, and at least one must have happened.
 */
#include "plugin/tests/PreferencesFixture.h"
#include "plugin/tests/RecordReaders.h"
#include "testsupport/StressRounds.h"

using namespace vantorel;

namespace {

using PreferencesStress = plugin::testing::PreferencesTest;

TEST_F(PreferencesStress, InboxFolderReadWhileItIsReplacedManyTimes) {
    const int rounds = vantorel::testing::stressRounds(500);
    const plugin::testing::RecordReadRun run = plugin::testing::readInboxWhileReplacing(6, rounds);
    EXPECT_EQ(run.torn, 0u);
    EXPECT_GT(run.reads, 0u);
}

} // namespace
