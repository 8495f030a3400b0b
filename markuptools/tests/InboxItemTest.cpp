// A received package's record: its move into History, its deletion, and
// the failed operations that the next import tries once more.
#include "markuptools/collaboration/InboxItem.h"
#include "plugin/UserPreferences.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using vantorel::markuptools::InboxItem;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;
namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class InboxItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        history_ = folder_.pathOf("deep/History");
        UserPreferences::instance().setRegistryString(UserPreferences::p2pImportHistoryDirectory(),
                                                      String(history_.c_str()));
        fs::create_directories(folder_.pathOf("Inbox"));
    }
    void TearDown() override { vantorel::markuptools::retryPendingInboxOperations(); }

    std::string inboxFile(const std::string& name, const std::string& text) {
        return folder_.write("Inbox/" + name, text);
    }

    vantorel::testing::TempFolder folder_{"inbox-item"};
    vantorel::testing::ScopedEnv env_;
    std::string history_;
};

// The move creates History with its parents, carries the bytes, deletes the
// inbox file and points the record at its new place.
TEST_F(InboxItemTest, MoveToHistoryMovesTheFileAndTheRecord) {
    InboxItem item(String(inboxFile("a.twz", "package a").c_str()));
    ASSERT_TRUE(item.moveToHistory());
    const std::string target = history_ + "/a.twz";
    EXPECT_EQ(item.path().toStdString(), target);
    EXPECT_TRUE(item.inHistory());
    EXPECT_EQ(readText(target), "package a");
    EXPECT_FALSE(fs::exists(folder_.pathOf("Inbox/a.twz")));
}

// History keeps an older package of the same name: the move is refused and
// nothing changes; queued, the retry after the next import moves it once
// the name is free, and the list is empty afterwards.
TEST_F(InboxItemTest, MoveRefusesAnExistingHistoryFileAndIsRetriedOnce) {
    fs::create_directories(history_);
    std::ofstream(history_ + "/b.twz") << "older";
    const std::string source = inboxFile("b.twz", "newer");
    InboxItem item(String(source.c_str()));
    EXPECT_FALSE(item.moveToHistory());
    EXPECT_EQ(item.path().toStdString(), source);
    EXPECT_FALSE(item.inHistory());
    EXPECT_EQ(readText(history_ + "/b.twz"), "older");
    EXPECT_EQ(readText(source), "newer");

    vantorel::markuptools::queuePendingMove(item);
    ASSERT_EQ(vantorel::markuptools::pendingMoves().size(), 1u);
    fs::remove(history_ + "/b.twz");
    vantorel::markuptools::retryPendingInboxOperations();
    EXPECT_TRUE(vantorel::markuptools::pendingMoves().empty());
    EXPECT_EQ(readText(history_ + "/b.twz"), "newer");
    EXPECT_FALSE(fs::exists(source));
}

// A file that cannot be deleted is queued once; the retry tries it once
// and forgets it, deleted or not.
TEST_F(InboxItemTest, FailedDeletionIsQueuedAndTriedOnceMore) {
    InboxItem deleted(String(inboxFile("c.twz", "c").c_str()));
    EXPECT_TRUE(deleted.deleteFile());
    EXPECT_TRUE(vantorel::markuptools::pendingDeletions().empty());

    const std::string missing = folder_.pathOf("Inbox/gone.twz");
    InboxItem failing(String(missing.c_str()));
    EXPECT_FALSE(failing.deleteFile());
    ASSERT_EQ(vantorel::markuptools::pendingDeletions().size(), 1u);
    EXPECT_EQ(vantorel::markuptools::pendingDeletions()[0].path().toStdString(), missing);
    vantorel::markuptools::retryPendingInboxOperations();
    EXPECT_TRUE(vantorel::markuptools::pendingDeletions().empty());
}

} // namespace
