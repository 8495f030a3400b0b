#include "plugin/UserPreferences.h"
#include "plugin/tests/PreferencesFixture.h"
#include "plugin/tests/RecordReaders.h"

using namespace vantorel;

namespace {

using PreferencesThreadTest = plugin::testing::PreferencesTest;

// Peer-server workers read the inbox folder while the user-interface thread
// replaces it: every read is one of the folders set, whole.
TEST_F(PreferencesThreadTest, InboxFolderReadWhileItIsReplaced) {
    const plugin::testing::RecordReadRun run = plugin::testing::readInboxWhileReplacing(3, 60);
    EXPECT_EQ(run.torn, 0u);
    EXPECT_GT(run.reads, 0u);
}

} // namespace
