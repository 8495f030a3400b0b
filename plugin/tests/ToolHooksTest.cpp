// Installing and restoring tool-hook tables: which cancel runs when.
#include "plugin/notification/ToolHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plotwise::notification::activateToolCallbacks;
using plotwise::notification::currentToolHooks;
using plotwise::notification::defaultToolHooks;
using plotwise::notification::restoreDefaultToolHooks;
using plotwise::notification::ToolHooks;

std::vector<std::string> cancels;
void cancelA() { cancels.push_back("A"); }
void cancelB() { cancels.push_back("B"); }
bool keyA(host::AVPageView, std::uint16_t, std::uint32_t, void*) { return true; }

const char tagA[] = "a";
const char tagB[] = "b";

ToolHooks tableA() {
    ToolHooks hooks;
    hooks.cancel = &cancelA;
    hooks.keyDown = &keyA;
    hooks.tag = tagA;
    return hooks;
}

ToolHooks tableB() {
    ToolHooks hooks;
    hooks.cancel = &cancelB;
    hooks.tag = tagB;
    return hooks;
}

class ToolHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        restoreDefaultToolHooks();
        cancels.clear();
    }
    void TearDown() override { restoreDefaultToolHooks(); }
};

TEST_F(ToolHooksTest, CancelRunsOnlyWhenAnotherTagReplacesTheTable) {
    // The default has no cancel; installing A over it cancels nothing.
    activateToolCallbacks(tableA());
    EXPECT_TRUE(cancels.empty());
    EXPECT_EQ(currentToolHooks.tag, tagA);
    EXPECT_EQ(currentToolHooks.keyDown, &keyA);
    // The same tag: nothing happens, not even a copy of the new entries.
    ToolHooks sameTag = tableB();
    sameTag.tag = tagA;
    activateToolCallbacks(sameTag);
    EXPECT_TRUE(cancels.empty());
    EXPECT_EQ(currentToolHooks.cancel, &cancelA);
    // Another tag: the current table's cancel, once, then the new table.
    activateToolCallbacks(tableB());
    EXPECT_EQ(cancels, std::vector<std::string>{"A"});
    EXPECT_EQ(currentToolHooks.tag, tagB);
    EXPECT_EQ(currentToolHooks.keyDown, nullptr);
    // Restoring the default calls no cancel and empties every entry.
    restoreDefaultToolHooks();
    EXPECT_EQ(cancels, std::vector<std::string>{"A"});
    EXPECT_EQ(currentToolHooks.cancel, nullptr);
    EXPECT_EQ(currentToolHooks.tag, defaultToolHooks.tag);
}

} // namespace
