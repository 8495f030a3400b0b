/*
 * Checks when BrowserRule reports itself disabled and how it keeps that answer, then how the
 * stored web plug-in preference is read. Both tests run tables of cases, with callbacks or a
 * temporary registry folder in place of the real surroundings.
 */
#include "pinlore/BrowserRule.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vantorel::pinlore::BrowserRule;

struct BrowserCase {
    const char* name;
    bool inBrowser;
    bool enabled;
    bool disabled;
    // Host queries over two calls: a disabled answer is kept.
    int queries;
};

TEST(BrowserRuleTest, DisabledOnlyInABrowserWithoutTheWebPluginAndKeptOnceFound) {
    const BrowserCase cases[] = {
        {"outside a browser", false, false, false, 2},
        {"in a browser, enabled", true, true, false, 2},
        {"in a browser, not enabled", true, false, true, 1},
    };
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE(c.name);
        int queries = 0;
        // The comma expression counts the query, then answers the case's value.
        BrowserRule rule([&] { return ++queries, c.inBrowser; }, [&] { return c.enabled; });
        EXPECT_EQ(rule.isDisabled(), c.disabled);
        EXPECT_EQ(rule.isDisabled(), c.disabled);
        // Compared before active() is called, so a query made there cannot change the count.
        EXPECT_EQ(queries, c.queries);
        EXPECT_EQ(rule.active(), !c.disabled);
    }
}

TEST(BrowserRuleTest, WebPluginPreferenceIsOnUnlessMissingOrFalse) {
    // Only a missing value and "false" switch the preference off; even the empty text and "no"
    // count as on.
    const std::optional<std::string> values[] = {std::nullopt, "false", "true", "", "no"};
    const bool expected[] = {false, false, true, true, true};
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].value_or("<missing>"));
        // A new registry folder for each case keeps one case's value from reaching the next.
        vantorel::testing::TempFolder folder("pinlore-browser");
        vantorel::testing::ScopedEnv env;
        env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
        if (values[i]) {
            ASSERT_TRUE(vantorel::toolkit::writeRegistryString(values[i]->c_str(), u"Software\\PLOTWISE\\6.0\\Preferences",
                                                               "enableWebPlugin"));
        }
        EXPECT_EQ(vantorel::pinlore::readEnableWebPlugin(), expected[i]);
    }
}

} // namespace
