// Whether the host shows documents in windows of their own, by its major
// version and the user's host setting, in a registry of the test's own.
#include "plugin/lifecycle/HostWindowSetting.h"

#include "host/AVApp.h"
#include "platform/Registry.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Runs hostDocumentsInOwnWindows() through a table of host versions and stored values; for each
// case the value is written to the registry and the host is then started with that version. Among
// these cases the stored value matters for version 8 alone, where an integer 0 turns the answer to
// 0, while 9 and 11 give 1 despite the same 0.
const char* const kKey = "SOFTWARE\\Adobe\\Acrobat Reader\\8.0\\AVGeneral";

TEST(HostWindowSetting, VersionAndTaskbarSetting) {
    vantorel::testing::TempFolder folder;
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    struct Case {
        const char* what;
        int major;
        std::optional<platform::RegistryValue> value;  // nullopt: the key is absent
        std::int32_t expected;
    };
    const Case cases[] = {
        {"version 7", 7, std::nullopt, 0},
        {"version 8 without the key", 8, std::nullopt, 1},
        {"version 8, value 0", 8, platform::RegistryValue::int32(0), 0},
        {"version 8, value 1", 8, platform::RegistryValue::int32(1), 1},
        {"version 8, a text 0", 8, platform::RegistryValue::text("0"), 1},
        {"version 9, value 0", 9, platform::RegistryValue::int32(0), 1},
        {"version 11, value 0", 11, platform::RegistryValue::int32(0), 1},
    };
    for (const Case& c : cases) {
        platform::RegistryKey key;
        // The cases share one registry folder, so without this a case with no value could read
        // what an earlier one wrote. Nothing has to be deleted while the key does not open.
        if (key.open(platform::Hive::CurrentUser, kKey) == platform::RegistryStatus::Ok)
            key.deleteValue("bDocumentsInTaskbar");
        if (c.value) {
            ASSERT_EQ(key.create(platform::Hive::CurrentUser, kKey), platform::RegistryStatus::Ok);
            ASSERT_EQ(key.writeValue("bDocumentsInTaskbar", *c.value), platform::RegistryStatus::Ok);
        }
        host::AppConfig config;
        config.majorVersion = c.major;
        host::avAppInitialize(config);
        EXPECT_EQ(vantorel::plugin::hostDocumentsInOwnWindows(), c.expected) << c.what;
    }
    // The host's configuration outlives the test, so the default one is put back for the tests
    // that follow.
    host::avAppInitialize(host::AppConfig{});
}

} // namespace
